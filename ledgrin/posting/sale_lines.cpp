// "Ledgrin.Sales": the running sale's line writer every ordinary line goes
// through, the free line, and the inventory item lines with their search
// order and the expansion of kits into their components.
#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/masterdata/linked_item_expander.h"
#include "ledgrin/posting/sale_internal.h"
#include "ledgrin/posting/sales.h"

namespace zov {

using sale::kSource;
using sale::Text;

namespace {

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

// A number column of a list object's current row into *out (Null reads 0).
// A value that cannot be read fails the line (the list object's own failure,
// or one naming the column), so that no line goes out with a cost or a
// department of 0 in place of what the books hold; so does a value of a
// short column (a department) that is no whole number within a short, which
// the line's column would not keep.
HRESULT ListNumber(IZovList* list, const char* column, double* out, bool isShort) {
  Bstr name(column);
  Variant value;
  const HRESULT hr = list->GetFieldValue(name.Get(), value.Put());
  if (FAILED(hr)) return hr;
  try {
    *out = VariantToDouble(value);
  } catch (const VariantConversionError&) {
    return SetComErrorInfoText(kSource, ItemColumnNotANumber(column), kErrGeneral);
  }
  if (isShort && !IsShortNumber(*out)) return SetComErrorInfoText(kSource, ItemColumnNotANumber(column), kErrGeneral);
  return S_OK;
}

// The item columns an item line takes, by UPC and by id. The inventory
// object's list is in id order and a find lands on the first match: a UPC
// is looked for without the order first (no sort), and only when two items
// share it is the first in id order asked for. An id and pack size are
// unique.
#define ZOV_SALE_ITEM_COLUMNS \
  "SELECT inv_type, id, description, pack_size, department, subdepartment, ave_cost FROM t_inv "
constexpr char kSaleItemByUpcSql[] = ZOV_SALE_ITEM_COLUMNS "WHERE UPC_code = ? AND UPC_pack_size = ?";
constexpr char kFirstSaleItemByUpcSql[] =
    ZOV_SALE_ITEM_COLUMNS "WHERE UPC_code = ? AND UPC_pack_size = ? ORDER BY id, pack_size, t_inv.rowid";
constexpr char kSaleItemByIdSql[] = ZOV_SALE_ITEM_COLUMNS "WHERE id = ? AND pack_size = ?";
#undef ZOV_SALE_ITEM_COLUMNS
enum ItemColumn {
  kItemInvType,
  kItemId,
  kItemDescription,
  kItemPackSize,
  kItemDepartment,
  kItemSubdepartment,
  kItemAveCost
};

}  // namespace

// ---- The line writer ------------------------------------------------------------------

void CA::WriteSaleLine(LONG saleId, const SaleLineRow& line) {
  SaleWriter::CheckLine(line);
  WriteSaleLineAt(saleId, line, SaleWriter::ExtendedList(line.qty, line.list, line.discount));
}

void CA::WriteSaleLineAt(LONG saleId, const SaleLineRow& line, double ex) {
  const Money discount = SaleWriter::CheckLine(line);
  const LONG number = line.lineNumber != 0 ? line.lineNumber : sale_.nextLine;
  writer_->InsertLine(saleId, number, line, ex);
  // Counted once the row is stored.
  sale_.discountTotal += discount;
  if (line.lineNumber == 0) ++sale_.nextLine;
}

HRESULT CA::WriteLine(const SaleLineRow& line) {
  return Write(Rows::kOne, [&] {
    WriteSaleLine(sale_.saleId, line);
    return S_OK;
  });
}

HRESULT CA::AddSaleLineItem(BSTR Type, BSTR Code, BSTR InvID, SHORT PackSize, BSTR Description, SHORT Dept,
                            SHORT SubDept, DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, BSTR EmployeeID,
                            BSTR LocationID) {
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
  return AddLine(line);
}

HRESULT CA::AddLine(const SaleLineRow& line) {
  if (!sales_ || !HasSale()) return ReportStationNotSetup();
  return WriteLine(line);
}

// ---- Kits ---------------------------------------------------------------------------------

HRESULT CA::ExpandSaleLine(const std::string& itemId, SHORT packSize, double qty, double* list, double* ex,
                           double* discount, LONG masterLine, std::unique_ptr<WriteLevel>* level) {
  if (!expand_) return S_OK;
  // The numbers after the master's are for its components.
  sale_.nextLine = masterLine + 1;
  // While no client holds the inventory or the links the kit is read in SQL.
  LinkedItemExpander expander(inventory_.Get(), links_.Get(), masterShared_ ? nullptr : kits_.On(StationDatabase()));
  std::vector<LinkedItemLine> parts;
  std::string message;
  const long n = expander.Expand(itemId, packSize, qty, *ex, masterLine, 0, &parts, &message);
  if (n < 0) return SetComErrorInfoText(kSource, message, kErrLinkedItemExpander);
  if (n == 0) {
    sale_.nextLine = masterLine;
    return S_OK;
  }
  // The components and the master row go together.
  *level = std::make_unique<WriteLevel>(*StationDatabase());
  for (const LinkedItemLine& part : parts) {
    SaleLineRow row;
    row.type = part.type;
    row.code = part.code;
    row.invId = part.invId;
    row.packSize = part.packSize;
    row.description = part.description;
    row.dept = part.department;
    row.subdept = part.subdepartment;
    row.qty = part.qty;
    row.list = part.list;
    row.discount = part.discount;
    row.cost = part.cost;
    row.sizeDescription = part.itemSizeDescriptionTypeId;
    row.sizeAmount = part.itemSizeDescriptionAmount;
    // The checks every line of a sale passes.
    const Money partDiscount = SaleWriter::CheckLine(row);
    writer_->InsertLine(sale_.saleId, part.lineId, row, part.extendedList, masterLine);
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
  return AddItemLine(BstrView(SearchOrder), Text(InvID), PackSize, Qty, List, Discount, Text(EmployeeID),
                     Text(LocationID), Text(ItemSizeDescription), ItemSizeDescriptionAmount);
}

std::optional<bool> CA::ReadSaleItem(char16_t kind, const std::string& key, SHORT packSize, SaleItem* item) {
  // The first row of sql: 0 none, 1 found, 2 found and another follows
  // (looked for unless the key is unique); nullopt when SQL cannot answer.
  const auto read = [&](const char* sql, bool unique) -> std::optional<int> {
    if (!kept_.Prepared(sql)) return std::nullopt;
    KeptRun run(kept_, sql);
    run.Text(1, key);
    run.Long(2, packSize);
    if (!run.Step()) return 0;
    // Only the kinds of value the object's columns give the same way: text
    // or Null in the texts, whole numbers of their width or Null in the
    // small numbers, numbers or Null in the cost.
    for (int col : {kItemInvType, kItemId, kItemDescription}) {
      const int type = run.TypeAt(col);
      if (type != SQLITE_TEXT && type != SQLITE_NULL) return std::nullopt;
    }
    for (int col : {kItemPackSize, kItemDepartment, kItemSubdepartment}) {
      const int type = run.TypeAt(col);
      if (type == SQLITE_NULL) continue;
      if (type != SQLITE_INTEGER) return std::nullopt;
      const int64_t value = run.RowIdAt(col);
      if (value < SHRT_MIN || value > SHRT_MAX) return std::nullopt;
    }
    const int costType = run.TypeAt(kItemAveCost);
    if (costType != SQLITE_INTEGER && costType != SQLITE_FLOAT && costType != SQLITE_NULL) return std::nullopt;
    item->invType = run.BstrTextAt(kItemInvType);
    item->id = run.BstrTextAt(kItemId);
    item->description = run.BstrTextAt(kItemDescription);
    item->packSize = run.NumberAt(kItemPackSize);
    item->dept = run.NumberAt(kItemDepartment);
    item->subdept = run.NumberAt(kItemSubdepartment);
    item->cost = run.NumberAt(kItemAveCost);
    return unique || !run.Step() ? 1 : 2;
  };
  if (kind == u'I') {
    const std::optional<int> rows = read(kSaleItemByIdSql, true);
    if (!rows) return std::nullopt;
    return *rows != 0;
  }
  std::optional<int> rows = read(kSaleItemByUpcSql, false);
  // Two items share the UPC: the object finds the first in its id order.
  if (rows && *rows == 2) rows = read(kFirstSaleItemByUpcSql, true);
  if (!rows) return std::nullopt;
  return *rows != 0;
}

HRESULT CA::FindSaleItemByObject(std::u16string_view order, const std::string& key, SHORT packSize, SaleItem* item,
                                 bool* found) {
  *found = false;
  Bstr text(key);
  for (char16_t c : order) {
    const char16_t kind = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    VARIANT_BOOL hit = VARIANT_FALSE;
    HRESULT hr;
    if (kind == u'U') {
      hr = inventory_->FindUPC(text.Get(), packSize, &hit);
    } else if (kind == u'I') {
      hr = inventory_->FindID(text.Get(), packSize, &hit);
    } else {
      return SetComErrorInfoText(kSource, msg::kUnknownSearchOrder + Utf16ToUtf8(std::u16string_view(&kind, 1)),
                                 kErrSearchOrder);
    }
    if (FAILED(hr)) return hr;
    if (hit == VARIANT_TRUE) {
      *found = true;
      break;
    }
  }
  if (!*found) return S_OK;
  IZovList* list = inventory_.Get();
  item->invType = ListText(list, "inv_type");
  // An expense item is refused before its numbers are read.
  if (item->invType == "X") return S_OK;
  const struct {
    const char* column;
    double* value;
    bool isShort;
  } numbers[] = {{"pack_size", &item->packSize, true},
                 {"department", &item->dept, true},
                 {"subdepartment", &item->subdept, true},
                 {"ave_cost", &item->cost, false}};
  for (const auto& number : numbers) {
    const HRESULT hr = ListNumber(list, number.column, number.value, number.isShort);
    if (FAILED(hr)) return hr;
  }
  item->id = ListText(list, "id");
  item->description = ListText(list, "description");
  return S_OK;
}

HRESULT CA::AddItemLine(std::u16string_view order, const std::string& invId, SHORT PackSize, double Qty, double List,
                        double Discount, std::string employee, std::string location, std::string sizeDescription,
                        double ItemSizeDescriptionAmount) {
  if (!sales_ || !inventory_ || !HasSale()) return ReportStationNotSetup();
  double extended = 0;
  const HRESULT checked = GuardMember(kSource, [&] {
    CheckFinite(Qty, "Qty");
    CheckFinite(List, "List");
    CheckFinite(ItemSizeDescriptionAmount, "ItemSizeDescriptionAmount");
    Money::Of(Discount, "Discount");
    extended = SaleWriter::ExtendedList(Qty, List, Discount);
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  const std::string id = writer_->StoredItemId(invId);

  // The search: each character in turn, until one finds the item. While no
  // client holds the inventory object its current item is seen by no one,
  // and the item is read in SQL alone.
  if (order.empty()) return SetComErrorInfoText(kSource, msg::kNoSearchOrder, kErrSearchOrder);
  SaleItem item;
  bool found = false;
  bool byObject = masterShared_;
  if (!byObject) {
    const HRESULT hr = GuardMember(kSource, [&] {
      for (char16_t c : order) {
        const char16_t kind = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
        // An unknown kind is reported by the object's search, in its turn.
        const std::optional<bool> hit =
            kind == u'U' || kind == u'I' ? ReadSaleItem(kind, id, PackSize, &item) : std::nullopt;
        if (!hit) {
          byObject = true;
          break;
        }
        if (*hit) {
          found = true;
          break;
        }
      }
      return S_OK;
    });
    if (FAILED(hr)) return hr;
  }
  if (byObject) {
    const HRESULT hr = FindSaleItemByObject(order, id, PackSize, &item, &found);
    if (FAILED(hr)) return hr;
  }
  if (!found) return SetComErrorInfoText(kSource, msg::kUnknownInventoryItem + id, kErrUnknownInventoryItem);
  if (item.invType == "X") return SetComErrorInfoText(kSource, msg::kExpenseItem + id, kErrExpenseItem);

  SaleLineRow line;
  line.type = "I";
  line.code = "N";
  line.invId = std::move(item.id);
  line.packSize = static_cast<SHORT>(item.packSize);
  line.dept = static_cast<SHORT>(item.dept);
  line.subdept = static_cast<SHORT>(item.subdept);
  line.description = std::move(item.description);
  line.cost = item.cost;
  line.qty = Qty;
  line.list = List;
  line.discount = Discount;
  line.employee = std::move(employee);
  line.location = std::move(location);
  line.sizeDescription = std::move(sizeDescription);
  line.sizeAmount = ItemSizeDescriptionAmount;

  // One row, or a kit's components and its master row in a level of their own.
  return Write(Rows::kOne, [&] {
    std::unique_ptr<WriteLevel> level;
    double ex = extended;  // RoundTo(Qty x List - Discount, 2), found by the check
    const LONG master = sale_.nextLine;
    const HRESULT hr =
        ExpandSaleLine(line.invId, line.packSize, Qty, &line.list, &ex, &line.discount, master, &level);
    if (FAILED(hr)) return hr;
    line.lineNumber = master;
    WriteSaleLineAt(sale_.saleId, line, ex);
    if (sale_.nextLine == master) ++sale_.nextLine;
    if (level) level->Commit();
    return S_OK;
  });
}

}  // namespace zov
