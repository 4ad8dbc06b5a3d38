// "Ledgrin.Sales": the line writer every ordinary line goes through, a line's
// included tax, the free line, and the inventory item lines with their
// search order and the expansion of kits into their components.
#include <cctype>
#include <cmath>
#include <vector>

#include "ledgrin/calc/calc.h"
#include "ledgrin/masterdata/linked_item_expander.h"
#include "ledgrin/posting/sale_internal.h"
#include "ledgrin/posting/sales.h"
#include "ledgrin/station/variant_helpers.h"

namespace zov {

using sale::Guard;
using sale::kSource;
using sale::Text;

namespace {

// The department's row of the tax setup when its taxes are included in its
// prices.
constexpr char kIncludedDeptCriteria[] = "dept_no = ? AND added_included = 'I'";

// An included tax this small is stored as 0.
constexpr double kIncludedTaxFloor = 0.001;

// The line's extended list: RoundTo(qty x list - discount, 2), refused when
// it is no amount of money.
double ExtendedList(double qty, double list, double discount) {
  const double ex = calc::RoundTo(qty * list - discount, 2);
  Money::Of(ex, "The line's amount");
  return ex;
}

// The included tax as the line stores it.
double StoredIncludedTax(double tax) {
  if (!std::isfinite(tax) || std::fabs(tax) <= kIncludedTaxFloor) return 0.0;
  return calc::RoundTo(tax, 3);
}

// The text of a list object's column in its current row ("" when it
// cannot be read).
std::string ListText(IZovList* list, const char* column) {
  Bstr name(column);
  Variant value;
  if (FAILED(list->GetFieldValue(name.Get(), value.Put()))) return {};
  try {
    return VariantToString(value);
  } catch (const std::exception&) {
    return {};
  }
}

double ListNumber(IZovList* list, const char* column) {
  Bstr name(column);
  Variant value;
  if (FAILED(list->GetFieldValue(name.Get(), value.Put()))) return 0;
  try {
    return VariantToDouble(value);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// ---- The line writer ------------------------------------------------------------------

double CA::LineIncludedTax(SHORT dept, double qty, double list, double discount) {
  if (!deptTax_) return 0.0;
  try {
    const Variant key[] = {Variant::FromShort(dept)};
    if (!deptTax_->FindFirst(kIncludedDeptCriteria, key)) return 0.0;
    const double ext = qty * list - discount;
    double rates = 0, amounts = 0;
    for (const char* column : {"tax1_unit_tax", "tax2_unit_tax", "tax3_unit_tax", "tax4_unit_tax"})
      rates += VariantToDouble(deptTax_->GetField(column));
    for (const char* column : {"tax1_amount", "tax2_amount", "tax3_amount", "tax4_amount"})
      amounts += VariantToDouble(deptTax_->GetField(column));
    const double tax = (rates * ext + qty * amounts) / (rates + 1);
    return std::isfinite(tax) ? tax : 0.0;
  } catch (const std::exception&) {
    return 0.0;
  }
}

void CA::WriteSaleLine(dao::Recordset& set, LONG saleId, const SaleLineRow& line) {
  CheckFinite(line.qty, "Qty");
  CheckFinite(line.list, "List");
  CheckFinite(line.cost, "Cost");
  CheckFinite(line.sizeAmount, "ItemSizeDescriptionAmount");
  const Money discount = Money::Of(line.discount, "Discount");
  const double ex = ExtendedList(line.qty, line.list, line.discount);
  const LONG number = line.lineNumber != 0 ? line.lineNumber : sale_.nextLine;

  set.AddNew();
  set.SetField("sale_id", Variant::FromLong(saleId));
  set.SetField("line_id", Variant::FromLong(number));
  SetTextField(set, "type", line.type, sale::kTypeWidth);
  SetTextField(set, "code", line.code, sale::kTypeWidth);
  SetTextField(set, "inv_id", line.invId, sale::kInvIdWidth);
  set.SetField("pack_size", Variant::FromShort(line.packSize));
  set.SetField("qty", Variant::FromDouble(line.qty));
  set.SetField("list", Variant::FromDouble(line.list));
  set.SetField("ex_list", Variant::FromDouble(ex));
  set.SetField("discount", Variant::FromDouble(line.discount));
  set.SetField("dept_no", Variant::FromShort(line.dept));
  set.SetField("subdepartment", Variant::FromShort(line.subdept));
  SetTextField(set, "description", line.description, sale::kDescriptionWidth);
  set.SetField("cost", Variant::FromDouble(line.cost));
  SetTextField(set, "employee_id", line.employee, sale::kEmployeeWidth);
  SetTextField(set, "inv_location_id", line.location, sale::kLocationWidth);
  SetTextField(set, "item_size_description_type_id", line.sizeDescription, sale::kSizeDescriptionWidth);
  set.SetField("item_size_description_amount", Variant::FromDouble(line.sizeAmount));
  if (includedTaxColumn_)
    set.SetField("included_tax",
                 Variant::FromDouble(StoredIncludedTax(LineIncludedTax(line.dept, line.qty, line.list, line.discount))));
  set.Update();

  // Counted once the row is stored.
  sale_.discountTotal += discount;
  if (line.lineNumber == 0) ++sale_.nextLine;
}

HRESULT CA::WriteLine(const SaleLineRow& line) {
  return Write([&] {
    WriteSaleLine(*lines_, sale_.saleId, line);
    return S_OK;
  });
}

HRESULT CA::AddSaleLineItem(BSTR Type, BSTR Code, BSTR InvID, SHORT PackSize, BSTR Description, SHORT Dept,
                            SHORT SubDept, DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, BSTR EmployeeID,
                            BSTR LocationID) {
  if (!lines_ || !HasSale()) return ReportStationNotSetup();
  SaleLineRow line;
  line.type = Text(Type);
  line.code = Text(Code);
  line.invId = Text(InvID);
  line.packSize = PackSize;
  line.description = Text(Description);
  line.dept = Dept;
  line.subdept = SubDept;
  line.qty = Qty;
  line.list = List;
  line.discount = Discount;
  line.cost = Cost;
  line.employee = Text(EmployeeID);
  line.location = Text(LocationID);
  return WriteLine(line);
}

// ---- Kits ---------------------------------------------------------------------------------

HRESULT CA::ExpandSaleLine(const std::string& itemId, SHORT packSize, double qty, double* list, double* ex,
                           double* discount, LONG masterLine) {
  if (!expand_) return S_OK;
  // The numbers after the master's are for its components.
  sale_.nextLine = masterLine + 1;
  LinkedItemExpander expander(inventory_.Get(), links_.Get());
  std::vector<LinkedItemLine> parts;
  std::string message;
  const long n = expander.Expand(itemId, packSize, qty, *ex, masterLine, 0, &parts, &message);
  if (n < 0) return SetComErrorInfoText(kSource, message, kErrLinkedItemExpander);
  if (n == 0) {
    sale_.nextLine = masterLine;
    return S_OK;
  }
  for (const LinkedItemLine& part : parts) {
    const Money partDiscount = Money::Of(part.discount, "Discount");
    lines_->AddNew();
    lines_->SetField("sale_id", Variant::FromLong(sale_.saleId));
    lines_->SetField("line_id", Variant::FromLong(part.lineId));
    SetTextField(*lines_, "type", part.type, sale::kTypeWidth);
    SetTextField(*lines_, "code", part.code, sale::kTypeWidth);
    SetTextField(*lines_, "inv_id", part.invId, sale::kInvIdWidth);
    lines_->SetField("pack_size", Variant::FromShort(part.packSize));
    lines_->SetField("cost", Variant::FromDouble(part.cost));
    lines_->SetField("qty", Variant::FromDouble(part.qty));
    lines_->SetField("list", Variant::FromDouble(part.list));
    lines_->SetField("discount", Variant::FromDouble(part.discount));
    lines_->SetField("ex_list", Variant::FromDouble(part.extendedList));
    lines_->SetField("dept_no", Variant::FromShort(part.department));
    lines_->SetField("subdepartment", Variant::FromShort(part.subdepartment));
    SetTextField(*lines_, "description", part.description, sale::kDescriptionWidth);
    lines_->SetField("parent_line_id", Variant::FromLong(masterLine));
    SetTextField(*lines_, "item_size_description_type_id", part.itemSizeDescriptionTypeId,
                 sale::kSizeDescriptionWidth);
    lines_->SetField("item_size_description_amount", Variant::FromDouble(part.itemSizeDescriptionAmount));
    if (includedTaxColumn_)
      lines_->SetField("included_tax", Variant::FromDouble(StoredIncludedTax(
                                           LineIncludedTax(part.department, part.qty, part.list, part.discount))));
    lines_->Update();
    sale_.discountTotal += partDiscount;
    if (part.lineId >= sale_.nextLine) sale_.nextLine = part.lineId + 1;
  }
  // The master carries its quantity; the components carry the money.
  *list = 0;
  *discount = 0;
  *ex = 0;
  return S_OK;
}

// ---- Item lines ----------------------------------------------------------------------------

HRESULT CA::AddItemSale(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List, DOUBLE Discount) {
  Bstr order("UI");
  return static_cast<ILedgrinSales*>(this)->AddItemSaleSearch2(order.Get(), InvID, PackSize, Qty, List, Discount,
                                                               nullptr, nullptr, nullptr, 1.0);
}

HRESULT CA::AddItemSale2(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List, DOUBLE Discount, BSTR EmployeeID) {
  Bstr order("UI");
  return static_cast<ILedgrinSales*>(this)->AddItemSaleSearch2(order.Get(), InvID, PackSize, Qty, List, Discount,
                                                               EmployeeID, nullptr, nullptr, 1.0);
}

HRESULT CA::AddItemSale3(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List, DOUBLE Discount, BSTR EmployeeID,
                         BSTR LocationID) {
  Bstr order("UI");
  return static_cast<ILedgrinSales*>(this)->AddItemSaleSearch2(order.Get(), InvID, PackSize, Qty, List, Discount,
                                                               EmployeeID, LocationID, nullptr, 1.0);
}

HRESULT CA::AddItemSale4(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List, DOUBLE Discount, BSTR EmployeeID,
                         BSTR LocationID, BSTR ItemSizeDescription, DOUBLE ItemSizeDescriptionAmount) {
  Bstr order("UI");
  return static_cast<ILedgrinSales*>(this)->AddItemSaleSearch2(order.Get(), InvID, PackSize, Qty, List, Discount,
                                                               EmployeeID, LocationID, ItemSizeDescription,
                                                               ItemSizeDescriptionAmount);
}

HRESULT CA::AddItemSaleSearch(BSTR SearchOrder, BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List, DOUBLE Discount,
                              BSTR EmployeeID, BSTR LocationID) {
  return static_cast<ILedgrinSales*>(this)->AddItemSaleSearch2(SearchOrder, InvID, PackSize, Qty, List, Discount,
                                                               EmployeeID, LocationID, nullptr, 1.0);
}

HRESULT CA::AddItemSaleSearch2(BSTR SearchOrder, BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE List,
                               DOUBLE Discount, BSTR EmployeeID, BSTR LocationID, BSTR ItemSizeDescription,
                               DOUBLE ItemSizeDescriptionAmount) {
  if (!lines_ || !inventory_ || !HasSale()) return ReportStationNotSetup();
  const HRESULT checked = Guard([&] {
    CheckFinite(Qty, "Qty");
    CheckFinite(List, "List");
    CheckFinite(ItemSizeDescriptionAmount, "ItemSizeDescriptionAmount");
    Money::Of(Discount, "Discount");
    ExtendedList(Qty, List, Discount);
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  const std::string id = Text(InvID, sale::kInvIdWidth);

  // The search: each character in turn, until one finds the item.
  const std::u16string_view order = BstrView(SearchOrder);
  if (order.empty()) return SetComErrorInfoText(kSource, msg::kNoSearchOrder, kErrSearchOrder);
  Bstr key(id);
  bool found = false;
  for (char16_t c : order) {
    const char16_t kind = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    VARIANT_BOOL hit = VARIANT_FALSE;
    HRESULT hr;
    if (kind == u'U') {
      hr = inventory_->FindUPC(key.Get(), PackSize, &hit);
    } else if (kind == u'I') {
      hr = inventory_->FindID(key.Get(), PackSize, &hit);
    } else {
      return SetComErrorInfoText(kSource, msg::kUnknownSearchOrder + Utf16ToUtf8(std::u16string_view(&kind, 1)),
                                 kErrSearchOrder);
    }
    if (FAILED(hr)) return hr;
    if (hit == VARIANT_TRUE) {
      found = true;
      break;
    }
  }
  if (!found) return SetComErrorInfoText(kSource, msg::kUnknownInventoryItem + id, kErrUnknownInventoryItem);

  IZovList* item = inventory_.Get();
  if (ListText(item, "inv_type") == "X")
    return SetComErrorInfoText(kSource, msg::kExpenseItem + id, kErrExpenseItem);
  SaleLineRow line;
  line.type = "I";
  line.code = "N";
  line.invId = ListText(item, "id");
  line.packSize = static_cast<SHORT>(ListNumber(item, "pack_size"));
  line.dept = static_cast<SHORT>(ListNumber(item, "department"));
  line.subdept = static_cast<SHORT>(ListNumber(item, "subdepartment"));
  line.description = ListText(item, "description");
  line.cost = ListNumber(item, "ave_cost");
  line.qty = Qty;
  line.list = List;
  line.discount = Discount;
  line.employee = Text(EmployeeID, sale::kEmployeeWidth);
  line.location = Text(LocationID, sale::kLocationWidth);
  line.sizeDescription = Text(ItemSizeDescription);
  line.sizeAmount = ItemSizeDescriptionAmount;

  return Write([&] {
    double ex = calc::RoundTo(Qty * List - Discount, 2);
    const LONG master = sale_.nextLine;
    const HRESULT hr = ExpandSaleLine(line.invId, line.packSize, Qty, &line.list, &ex, &line.discount, master);
    if (FAILED(hr)) return hr;
    line.lineNumber = master;
    WriteSaleLine(*lines_, sale_.saleId, line);
    if (sale_.nextLine == master) ++sale_.nextLine;
    return S_OK;
  });
}

}  // namespace zov
