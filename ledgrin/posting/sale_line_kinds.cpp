// "Ledgrin.Sales": the lines that do not come from the item master (non-stock,
// non-stock labor, labor priced from a service, department amounts, charges,
// the supplies fee) and the department cost they use.
#include <cstdio>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/posting/sale_internal.h"
#include "ledgrin/posting/sales.h"

namespace zov {

using sale::kSource;
using sale::Text;

namespace {

// Charges post to department 1, whose department lines read "CHARGESALE".
constexpr SHORT kChargeDept = 1;
constexpr char kChargeDescription[] = "CHARGESALE";
// The one supplies-fee line of a sale.
constexpr LONG kSuppliesFeeLine = 32000;
constexpr char kSuppliesFeeSql[] = "SELECT * FROM tx_sales_line_items WHERE sale_id = ? AND type = 'S'";

SaleLineRow NonStockLine(const char* code, const char* invId, SHORT packSize, double qty, double list,
                         double discount, double cost, SHORT dept, SHORT subdept, std::string description,
                         std::string employee) {
  SaleLineRow line;
  line.type = "N";
  line.code = code;
  line.invId = invId;
  line.packSize = packSize;
  line.description = std::move(description);
  line.dept = dept;
  line.subdept = subdept;
  line.qty = qty;
  line.list = list;
  line.discount = discount;
  line.cost = cost;
  line.employee = std::move(employee);
  return line;
}

}  // namespace

namespace sale {

SaleLineRow NonStockSaleLine(double qty, double list, double discount, double cost, SHORT dept, SHORT subdept,
                             std::string description, std::string employee) {
  return NonStockLine("N", "NON STOCK", 0, qty, list, discount, cost, dept, subdept, std::move(description),
                      std::move(employee));
}

SaleLineRow NonStockLaborSaleLine(double qty, double list, double discount, double cost, SHORT dept,
                                  std::string description, std::string employee) {
  return NonStockLine("L", "LABOR", 1, qty, list, discount, cost, dept, 0, std::move(description),
                      std::move(employee));
}

}  // namespace sale

// ---- Non-stock and labor -------------------------------------------------------------------

HRESULT CA::AddNonStockSale(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept, BSTR Description) {
  return AddNonStockSale3(Qty, List, Discount, Cost, Dept, 0, Description, nullptr);
}

HRESULT CA::AddNonStockSale2(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept, SHORT Subdepartment,
                             BSTR Description) {
  return AddNonStockSale3(Qty, List, Discount, Cost, Dept, Subdepartment, Description, nullptr);
}

HRESULT CA::AddNonStockSale3(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept, SHORT Subdepartment,
                             BSTR Description, BSTR EmployeeID) {
  return AddLine(
      sale::NonStockSaleLine(Qty, List, Discount, Cost, Dept, Subdepartment, Text(Description), Text(EmployeeID)));
}

HRESULT CA::AddNonStockLaborSale(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept,
                                 BSTR Description) {
  return AddNonStockLaborSale2(Qty, List, Discount, Cost, Dept, Description, nullptr);
}

HRESULT CA::AddNonStockLaborSale2(DOUBLE Qty, DOUBLE List, DOUBLE Discount, DOUBLE Cost, SHORT Dept,
                                  BSTR Description, BSTR EmployeeID) {
  return AddLine(sale::NonStockLaborSaleLine(Qty, List, Discount, Cost, Dept, Text(Description), Text(EmployeeID)));
}

HRESULT CA::AddLaborSale(BSTR ServiceID, DOUBLE Qty, DOUBLE List, DOUBLE Discount) {
  return static_cast<ILedgrinSales*>(this)->AddLaborSale2(ServiceID, Qty, List, Discount, nullptr);
}

HRESULT CA::AddLaborSale2(BSTR ServiceID, DOUBLE Qty, DOUBLE List, DOUBLE Discount, BSTR EmployeeID) {
  if (!sales_ || !services_ || !HasSale()) return ReportStationNotSetup();
  const HRESULT checked = GuardMember(kSource, [&] {
    CheckFinite(List, "List");
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  VARIANT_BOOL found = VARIANT_FALSE;
  HRESULT hr = services_->FindFirst(ServiceID, &found);
  if (FAILED(hr)) return hr;
  if (found != VARIANT_TRUE)
    return SetComErrorInfoText(kSource, msg::kUnknownLaborItem + Text(ServiceID), kErrUnknownLaborItem);
  SaleLineRow line;
  line.type = "L";
  line.code = "L";
  line.invId = Text(ServiceID);
  line.packSize = 1;
  {
    Bstr dept("dept_no"), description("description");
    Variant value;
    try {
      if (SUCCEEDED(services_->GetFieldValue(dept.Get(), value.Put())))
        line.dept = static_cast<SHORT>(VariantToLong(value));
      if (SUCCEEDED(services_->GetFieldValue(description.Get(), value.Put())))
        line.description = VariantToString(value);
    } catch (const std::exception&) {
      // A value that cannot be read stays 0 or empty.
    }
  }
  // The department's cost of the price; a department that is not in the
  // list costs 0.
  if (departments_) {
    VARIANT_BOOL known = VARIANT_FALSE;
    if (SUCCEEDED(departments_->FindFirst(line.dept, &known)) && known == VARIANT_TRUE) {
      double cost = 0;
      departments_->GetCostAmount(List, &cost);
      line.cost = cost;
    }
  }
  line.qty = Qty;
  line.list = List;
  line.discount = Discount;
  line.employee = Text(EmployeeID);
  return WriteLine(line);
}

// ---- Departments ------------------------------------------------------------------------------

HRESULT CA::GetDeptCost(SHORT Dept, DOUBLE List, DOUBLE* pCost) {
  if (!pCost) return E_POINTER;
  *pCost = 0;
  if (!departments_) return ReportStationNotSetup();
  const HRESULT checked = GuardMember(kSource, [&] {
    CheckFinite(List, "List");
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  VARIANT_BOOL found = VARIANT_FALSE;
  const HRESULT hr = departments_->FindFirst(Dept, &found);
  if (FAILED(hr)) return hr;
  if (found != VARIANT_TRUE)
    return SetComErrorInfoFormat(kSource, kErrUnknownDepartment, msg::kZovDepartmentMissing, Dept);
  // The department stays current, for the department line's name.
  double cost = 0;
  departments_->GetCostAmount(List, &cost);
  *pCost = cost;
  return S_OK;
}

HRESULT CA::AddDepartmentSale(SHORT Dept, DOUBLE Amount) {
  if (!sales_ || !departments_ || !HasSale()) return ReportStationNotSetup();
  Money rounded;
  const HRESULT checked = GuardMember(kSource, [&] {
    rounded = Money::Of(calc::RoundTo(CheckFinite(Amount, "Amount"), 2), "Amount");
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  if (rounded.IsZero()) return S_OK;
  const double amount = rounded.ToDouble();
  SaleLineRow line;
  line.type = "D";
  line.code = "D";
  char invId[24];
  std::snprintf(invId, sizeof invId, "*****%d", Dept);
  line.invId = invId;
  line.dept = Dept;
  line.qty = 1.0;
  line.list = amount;
  if (Dept == kChargeDept) {
    line.description = kChargeDescription;
  } else {
    double cost = 0;
    const HRESULT hr = static_cast<ILedgrinSales*>(this)->GetDeptCost(Dept, amount, &cost);
    if (FAILED(hr)) return hr;
    line.cost = cost;
    Bstr name("name");
    Variant value;
    if (SUCCEEDED(departments_->GetFieldValue(name.Get(), value.Put()))) {
      try {
        line.description = VariantToString(value);
      } catch (const std::exception&) {
      }
    }
  }
  return WriteLine(line);
}

// ---- Charges ----------------------------------------------------------------------------------

HRESULT CA::AddChargeSale(BSTR RefNumber, BSTR PONumber, DOUBLE Amount) {
  return static_cast<ILedgrinSales*>(this)->AddChargeSaleQty(RefNumber, PONumber, 1.0, Amount, 0.0);
}

HRESULT CA::AddChargeSaleQty(BSTR RefNumber, BSTR PONumber, DOUBLE Qty, DOUBLE List, DOUBLE Discount) {
  Bstr description(kChargeDescription);
  return static_cast<ILedgrinSales*>(this)->AddDescriptionChargeSaleQty(RefNumber, PONumber, Qty, List, Discount,
                                                                        description.Get());
}

HRESULT CA::AddDescriptionChargeSale(BSTR RefNumber, BSTR PONumber, DOUBLE Amount, BSTR Description) {
  return static_cast<ILedgrinSales*>(this)->AddDescriptionChargeSaleQty(RefNumber, PONumber, 1.0, Amount, 0.0,
                                                                        Description);
}

HRESULT CA::AddGradeTimeChargeSale(BSTR RefNumber, BSTR PONumber, DOUBLE Amount, BSTR Grade, DATE Time) {
  return static_cast<ILedgrinSales*>(this)->AddGradeTimeChargeSaleQty(RefNumber, PONumber, 1.0, Amount, 0.0, Grade,
                                                                      Time);
}

HRESULT CA::AddGradeTimeChargeSaleQty(BSTR RefNumber, BSTR PONumber, DOUBLE Qty, DOUBLE List, DOUBLE Discount,
                                      BSTR Grade, DATE Time) {
  SYSTEMTIME parts{};
  const HRESULT checked = GuardMember(kSource, [&] {
    parts = SaleDateParts(Time, "Time");
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  char clock[16];
  std::snprintf(clock, sizeof clock, " %02d:%02d", parts.wHour, parts.wMinute);
  std::string description = Text(Grade) + clock;
  description.erase(0, description.find_first_not_of(" \t\r\n"));
  Bstr text(description);
  return static_cast<ILedgrinSales*>(this)->AddDescriptionChargeSaleQty(RefNumber, PONumber, Qty, List, Discount,
                                                                        text.Get());
}

HRESULT CA::AddDescriptionChargeSaleQty(BSTR RefNumber, BSTR PONumber, DOUBLE Qty, DOUBLE List, DOUBLE Discount,
                                        BSTR Description) {
  return AddChargeLine(Text(RefNumber), Text(PONumber), Qty, List, Discount, Text(Description));
}

HRESULT CA::AddChargeLine(const std::string& reference, const std::string& po, double qty, double list,
                          double discount, std::string description) {
  if (!sales_ || !HasSale()) return ReportStationNotSetup();
  SaleLineRow line;
  line.type = "F";
  line.code = "F";
  line.invId = sale::Trimmed(reference + " " + po);
  line.description = std::move(description);
  line.dept = kChargeDept;
  line.qty = qty;
  line.list = list;
  line.discount = discount;
  return WriteLine(line);
}

// ---- The supplies fee ---------------------------------------------------------------------------

HRESULT CA::AddSuppliesFee(SHORT Dept, DOUBLE Fee, BSTR Description) {
  if (!sales_ || !HasSale()) return ReportStationNotSetup();
  const std::string description = Text(Description);
  return Write(Rows::kOne, [&]() -> HRESULT {
    const Money fee = Money::Of(Fee, "Fee");
    if (!HeaderFlag(Header(), "supplies_fee"))
      return SetComErrorInfoText(kSource, msg::kSuppliesFeeNotEnabled, kErrSuppliesFeeNotEnabled);
    // The sale's one fee line, found among its own lines only.
    const Variant params[] = {Variant::FromLong(sale_.saleId)};
    auto set = StationDatabase()->OpenRecordset(kSuppliesFeeSql, dao::RecordsetType::Dynaset, 0, params);
    if (!set->IsEOF()) {
      set->Edit();
    } else {
      set->AddNew();
      set->SetField("sale_id", params[0]);
      set->SetField("line_id", Variant::FromShort(static_cast<SHORT>(kSuppliesFeeLine)));
      set->SetField("type", Variant::FromString("S"));
      set->SetField("code", Variant::FromString("S"));
      set->SetField("inv_id", Variant::FromString("****SUPPLIES FEE"));
      set->SetField("pack_size", Variant::FromShort(0));
      set->SetField("qty", Variant::FromDouble(1.0));
    }
    const Money list = Money::Of(VariantToDouble(set->GetField("list")), "The fee line's list") + fee;
    set->SetField("dept_no", Variant::FromShort(Dept));
    set->SetField("list", Variant::FromDouble(list.ToDouble()));
    set->SetField("ex_list", Variant::FromDouble(list.ToDouble()));
    SetTextField(*set, "description", description);
    set->Update();
    set->Close();
    return S_OK;
  });
}

HRESULT CA::TotalSuppliesFee() {
  if (!sales_ || !HasSale()) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    if (!HeaderFlag(Header(), "supplies_fee"))
      return SetComErrorInfoText(kSource, msg::kSuppliesFeeNotEnabled, kErrSuppliesFeeNotEnabled);
    SetComErrorInfoText(kSource, msg::kUnimplemented, kErrGeneral);
    return E_POINTER;
  });
}

}  // namespace zov
