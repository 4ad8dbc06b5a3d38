// "Ledgrin.Sales": a sale's department and tax totals, the taxes a client
// gives, payments, the close, the department-totals cursor, the work order,
// remarks, follow-ups and the adjustment type, with the small row writers
// the sale imports share.
#include <cctype>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/posting/sale_internal.h"
#include "ledgrin/posting/sales.h"

namespace zov {

using sale::kSource;
using sale::Text;

namespace {

constexpr char kLineSumsSql[] =
    "SELECT SUM(ex_list) as total_list, sum(qty*cost) as total_cost, dept_no FROM tx_sales_line_items "
    "WHERE sale_id = ? GROUP BY dept_no";
constexpr char kSaleTaxesSql[] = "SELECT * FROM tx_sales_invoice_taxes WHERE id = ?";
constexpr char kAccountTaxSql[] = "SELECT * FROM tx_sales_invoice_taxes WHERE id = ? AND account_no = ?";
// The tax input of a sale: each department total of the sale whose
// department is an account of type "DE", with the department's four taxes
// and the quantity its lines sold.
constexpr char kTaxJoinSql[] =
    "SELECT tx_sales_invoice_accounts.dept_no, tx_sales_invoice_accounts.id, tx_sales_invoice_accounts.amount, "
    "td_department_accounts.tax1_no, td_department_accounts.tax2_no, td_department_accounts.tax3_no, "
    "td_department_accounts.tax4_no, td_department_accounts.added_included, "
    "t1.account_no AS tax1_account_no, t2.account_no AS tax2_account_no, t3.account_no AS tax3_account_no, "
    "t4.account_no AS tax4_account_no, "
    "t1.unit_tax AS tax1_unit_tax, t2.unit_tax AS tax2_unit_tax, t3.unit_tax AS tax3_unit_tax, "
    "t4.unit_tax AS tax4_unit_tax, "
    "t1.amount AS tax1_amount, t2.amount AS tax2_amount, t3.amount AS tax3_amount, t4.amount AS tax4_amount, "
    "(SELECT SUM(tx_sales_line_items.qty) FROM tx_sales_line_items WHERE tx_sales_line_items.sale_id = "
    "tx_sales_invoice_accounts.id AND tx_sales_line_items.dept_no = tx_sales_invoice_accounts.dept_no) AS qty "
    "FROM (((((tx_sales_invoice_accounts INNER JOIN td_department_accounts ON tx_sales_invoice_accounts.dept_no = "
    "td_department_accounts.dept_no) "
    "INNER JOIN t_accounts ON t_accounts.account_no = td_department_accounts.account_no) "
    "LEFT JOIN t_taxes AS t1 ON td_department_accounts.tax1_no = t1.tax_no) "
    "LEFT JOIN t_taxes AS t2 ON td_department_accounts.tax2_no = t2.tax_no) "
    "LEFT JOIN t_taxes AS t3 ON td_department_accounts.tax3_no = t3.tax_no) "
    "LEFT JOIN t_taxes AS t4 ON td_department_accounts.tax4_no = t4.tax_no "
    "WHERE (((t_accounts.type)='DE') AND ((tx_sales_invoice_accounts.id)=?))";
// The saved query of the same input, one sale of it.
constexpr char kTaxInputSql[] = "SELECT * FROM qry_sale_tax_input WHERE id = ?";
// Every payment, to append to; the follow-up and remark rows of the sale.
constexpr char kPaymentsSql[] = "SELECT * FROM tx_customer_payments ORDER BY id, pay_id";
constexpr char kFollowUpsSql[] = "SELECT * FROM tx_follow_up WHERE id = ?";
constexpr char kRemarksSql[] = "SELECT * FROM tx_sales_remarks WHERE id = ?";

constexpr int kAccountWidth = 16;

Variant Flag(bool on) { return Variant::FromShort(on ? -1 : 0); }

}  // namespace

// ---- Row writers ----------------------------------------------------------------------------

void CA::WriteWorkOrder(dao::Recordset& set, std::string_view employee, std::string_view po,
                        std::string_view vehicle, std::string_view license, LONG odometer, bool suppliesFee,
                        bool thankYou) {
  set.Edit();
  SetTextField(set, "emp_id", employee, 10);
  SetTextField(set, "po_number", po, 20);
  SetTextField(set, "ve_id", vehicle, 10);
  SetTextField(set, "license", license, 10);
  set.SetField("odometer", Variant::FromLong(odometer));
  set.SetField("supplies_fee", Flag(suppliesFee));
  set.SetField("thank_you", Flag(thankYou));
  set.Update();
}

void CA::AddTaxAmount(dao::Recordset& set, LONG saleId, std::string_view account, double amount) {
  // Found as it is stored: cut to the column's width.
  const std::string stored = CutToCharacters(account, kAccountWidth);
  const Money add = Money::Of(amount, "Amount");
  const Variant key[] = {Variant::FromLong(saleId), Variant::FromString(stored)};
  Money sum = add;
  if (set.FindFirst("id = ? AND account_no = ?", key)) {
    sum += Money::Of(VariantToDouble(set.GetField("amount")), "The tax row's amount");
    set.Edit();
  } else {
    set.AddNew();
    set.SetField("id", key[0]);
    SetTextField(set, "account_no", stored, kAccountWidth);
  }
  set.SetField("amount", Variant::FromDouble(sum.ToDouble()));
  set.Update();
}

void CA::WritePayment(dao::Recordset& set, LONG saleId, SHORT payId, double amount) {
  Money::Of(amount, "PayAmount");
  set.AddNew();
  set.SetField("id", Variant::FromLong(saleId));
  set.SetField("pay_id", Variant::FromShort(payId));
  set.SetField("payment", Variant::FromDouble(amount));
  set.Update();
}

void CA::WriteFollowUp(dao::Recordset& set, LONG saleId, std::string_view formId, SHORT months) {
  set.AddNew();
  set.SetField("id", Variant::FromLong(saleId));
  SetTextField(set, "form_id", formId, 10);
  set.SetField("tickle", Variant::FromShort(months));
  set.Update();
}

void CA::WriteRemark(dao::Recordset& set, LONG saleId, std::string_view type, std::string_view remark) {
  set.AddNew();
  set.SetField("id", Variant::FromLong(saleId));
  SetTextField(set, "type", type, 1);
  SetTextField(set, "remark", remark, -1);
  set.Update();
}

// ---- Totals --------------------------------------------------------------------------------

HRESULT CA::TotalSaleLineItems() {
  if (!StationDatabase() || !HasSale() || !deptTotals_) return ReportStationNotSetup();
  return Write(Rows::kSeveral, [&] {
    const Variant params[] = {Variant::FromLong(sale_.saleId)};
    auto sums = StationDatabase()->OpenRecordset(kLineSumsSql, dao::RecordsetType::Snapshot, 0, params);
    const double total = calc::SaleDepartmentTotals(*deptTotals_, *sums, sale_.saleId);
    sums->Close();
    sale_.deptLineTotal = Money::Of(total, "The line total");
    sale_.lineTotal = sale_.deptLineTotal;
    return S_OK;
  });
}

HRESULT CA::TotalSalesTax() {
  if (!StationDatabase() || !HasSale() || !sales_) return ReportStationNotSetup();
  return Write(
      Rows::kSeveral,
      [&]() -> HRESULT {
        dao::Recordset& header = Header();
        if (HeaderFlag(header, "tax_override"))
          return SetComErrorInfoText(kSource, msg::kTaxOverrideEnabled, kErrTaxOverrideEnabled);
        if (!HeaderFlag(header, "taxable"))
          return SetComErrorInfoText(kSource, msg::kInvoiceNotTaxable, kErrInvoiceNotTaxable);
        const Variant params[] = {Variant::FromLong(sale_.saleId)};
        dao::Database& db = *StationDatabase();
        auto taxes = db.OpenRecordset(kSaleTaxesSql, dao::RecordsetType::Dynaset, 0, params);
        auto input =
            db.OpenRecordset(taxInputQuery_ ? kTaxInputSql : kTaxJoinSql, dao::RecordsetType::Snapshot, 0, params);
        double taxTotal = sale_.taxTotal.ToDouble();
        double included = 0.0;
        const int r = calc::SaleTaxTotals(*taxes, *input, sale_.saleId, taxTotal, included, calc::kSaleTaxPerAccount);
        input->Close();
        taxes->Close();
        // The sale's included tax is what this totalling found (totalling
        // again replaces it), and the line total is the departments' total
        // without it.
        sale_.taxTotal = Money::Of(taxTotal, "The tax total");
        sale_.includedTax = Money::Of(included, "The included tax");
        sale_.lineTotal = sale_.deptLineTotal - sale_.includedTax;
        if (r != calc::kSaleTaxOk) return SetComErrorInfoText(kSource, msg::kTaxTotalingFailed, kErrTaxTotalingFailed);
        return S_OK;
      },
      /*keepCodedFailure=*/true);
}

HRESULT CA::AddSalesTax(BSTR Account, DOUBLE Amount) {
  if (!StationDatabase() || !HasSale() || !sales_) return ReportStationNotSetup();
  const std::string account = Text(Account, kAccountWidth);
  return Write(
      Rows::kSeveral,
      [&]() -> HRESULT {
        const Money amount = Money::Of(Amount, "Amount");
        // The override is marked before the taxable check, so a sale that
        // is not taxable is marked too.
        dao::Recordset& header = Header();
        if (!HeaderFlag(header, "tax_override")) {
          header.Edit();
          header.SetField("tax_override", Flag(true));
          header.Update();
        }
        if (!HeaderFlag(header, "taxable"))
          return SetComErrorInfoText(kSource, msg::kInvoiceNotTaxable, kErrInvoiceNotTaxable);
        const Variant params[] = {Variant::FromLong(sale_.saleId), Variant::FromString(account)};
        auto taxes = StationDatabase()->OpenRecordset(kAccountTaxSql, dao::RecordsetType::Dynaset, 0, params);
        AddTaxAmount(*taxes, sale_.saleId, account, Amount);
        taxes->Close();
        sale_.taxTotal += amount;
        return S_OK;
      },
      /*keepCodedFailure=*/true);
}

HRESULT CA::get_Total(DOUBLE* pTotal) {
  if (!pTotal) return E_POINTER;
  *pTotal = 0;
  if (!HasSale()) return ReportStationNotSetup();
  *pTotal = (sale_.taxTotal + sale_.lineTotal).Stored();
  return S_OK;
}

HRESULT CA::get_TotalTax(DOUBLE* pTax) {
  if (!pTax) return E_POINTER;
  *pTax = sale_.taxTotal.Stored();
  return S_OK;
}

HRESULT CA::AddPayment(SHORT SalePayID, DOUBLE PayAmount) {
  if (!StationDatabase() || !HasSale()) return ReportStationNotSetup();
  return Write(Rows::kOne, [&] {
    const Money amount = Money::Of(PayAmount, "PayAmount");
    // Opened once and only appended to: it never reads the table's rows.
    if (!payments_) payments_ = StationDatabase()->OpenRecordset(kPaymentsSql, dao::RecordsetType::Dynaset);
    WritePayment(*payments_, sale_.saleId, SalePayID, PayAmount);
    sale_.paymentTotal += amount;
    return S_OK;
  });
}

HRESULT CA::CloseSale(BOOL Reserved) {
  if (!sales_ || !HasSale()) return ReportNoHeader();
  const HRESULT hr = Write(Rows::kOne, [&] {
    const Money total = sale_.taxTotal + sale_.lineTotal;
    dao::Recordset& header = HeaderForEdit();
    header.Edit();
    header.SetField("discount", Variant::FromDouble(sale_.discountTotal.Stored()));
    header.SetField("total_tax", Variant::FromDouble(sale_.taxTotal.Stored()));
    header.SetField("included_tax", Variant::FromDouble(sale_.includedTax.Stored()));
    header.SetField("total", Variant::FromDouble(total.Stored()));
    if (Reserved != 0 && seqNumber_ != 0) header.SetField("sale_closed_seq_no", Variant::FromLong(seqNumber_));
    header.Update();
    return S_OK;
  });
  if (SUCCEEDED(hr)) EndSale();
  return hr;
}

// ---- The department-totals cursor ---------------------------------------------------------

HRESULT CA::get_DepartmentTotal(SHORT Dept, DOUBLE* Total) {
  if (!Total) return E_POINTER;
  *Total = 0;
  if (!deptTotals_) return ReportHeaderNotSetup(kSource);
  return GuardMember(kSource, [&] {
    const Variant key[] = {Variant::FromShort(Dept)};
    if (deptTotals_->FindFirst("dept_no = ?", key)) *Total = VariantToDouble(deptTotals_->GetField("amount"));
    return S_OK;
  });
}

HRESULT CA::MoveFirstDeptTotal(BOOL* Success) {
  if (!Success) return E_POINTER;
  *Success = 0;
  if (!deptTotals_) return ReportHeaderNotSetup(kSource);
  return GuardMember(kSource, [&] {
    if (!(deptTotals_->IsBOF() && deptTotals_->IsEOF())) {
      deptTotals_->MoveFirst();
      *Success = -1;
    }
    return S_OK;
  });
}

HRESULT CA::MoveNextDeptTotal(BOOL* Success) {
  if (!Success) return E_POINTER;
  *Success = 0;
  if (!deptTotals_) return ReportHeaderNotSetup(kSource);
  return GuardMember(kSource, [&] {
    if (!deptTotals_->IsEOF()) {
      deptTotals_->MoveNext();
      if (!deptTotals_->IsEOF()) *Success = -1;
    }
    return S_OK;
  });
}

HRESULT CA::FindFirstDeptTotal(SHORT Dept, BOOL* Success) {
  if (!Success) return E_POINTER;
  *Success = 0;
  if (!deptTotals_) return ReportHeaderNotSetup(kSource);
  return GuardMember(kSource, [&] {
    const Variant key[] = {Variant::FromShort(Dept)};
    if (deptTotals_->FindFirst("dept_no = ?", key)) *Success = -1;
    return S_OK;
  });
}

HRESULT CA::GetDepartmentTotals(SHORT* Dept, DOUBLE* List, DOUBLE* Cost) {
  if (!Dept || !List || !Cost) return E_POINTER;
  *Dept = 0;
  *List = 0;
  *Cost = 0;
  if (!deptTotals_) return ReportHeaderNotSetup(kSource);
  return GuardMember(kSource, [&] {
    if (!deptTotals_->IsBOF() && !deptTotals_->IsEOF()) {
      *Dept = static_cast<SHORT>(VariantToLong(deptTotals_->GetField("dept_no")));
      *List = VariantToDouble(deptTotals_->GetField("amount"));
      *Cost = VariantToDouble(deptTotals_->GetField("cost"));
    }
    return S_OK;
  });
}

// ---- Work order, follow-ups, remarks, adjustment type ---------------------------------------

HRESULT CA::SetWorkOrder(BSTR EmpID, BSTR PO, BSTR VehicleID, BSTR License, LONG Odometer, BOOL SuppliesFee) {
  if (!sales_ || !HasSale()) return ReportNoHeader();
  return Write(Rows::kOne, [&] {
    WriteWorkOrder(HeaderForEdit(), Text(EmpID), Text(PO), Text(VehicleID), Text(License), Odometer,
                   SuppliesFee != 0, false);
    return S_OK;
  });
}

HRESULT CA::AddFollowUp(BSTR FormID, SHORT Months) {
  if (!StationDatabase() || !HasSale()) return ReportStationNotSetup();
  return Write(Rows::kOne, [&] {
    const Variant params[] = {Variant::FromLong(sale_.saleId)};
    auto set = StationDatabase()->OpenRecordset(kFollowUpsSql, dao::RecordsetType::Dynaset, 0, params);
    WriteFollowUp(*set, sale_.saleId, Text(FormID), Months);
    set->Close();
    return S_OK;
  });
}

HRESULT CA::AddRemark(BSTR Type, BSTR Remark) {
  if (!StationDatabase() || !HasSale()) return ReportStationNotSetup();
  const std::string type = Text(Type);
  // Only customer ("C") and employee ("E") remarks, in either case.
  if (type.size() != 1 || (std::toupper(static_cast<unsigned char>(type[0])) != 'C' &&
                           std::toupper(static_cast<unsigned char>(type[0])) != 'E'))
    return S_OK;
  return Write(Rows::kOne, [&] {
    const Variant params[] = {Variant::FromLong(sale_.saleId)};
    auto set = StationDatabase()->OpenRecordset(kRemarksSql, dao::RecordsetType::Dynaset, 0, params);
    WriteRemark(*set, sale_.saleId, type, Text(Remark));
    set->Close();
    return S_OK;
  });
}

HRESULT CA::get_AdjustmentType(BSTR* Data) {
  if (Data) *Data = nullptr;
  if (!sales_ || !HasSale()) return ReportNoHeader();
  if (!Data) return E_POINTER;
  return GuardMember(kSource, [&] { return GetStringProperty(VariantToString(Header().GetField("adjust_type")), Data); });
}

HRESULT CA::put_AdjustmentType(BSTR Data) {
  if (!sales_ || !HasSale()) return ReportNoHeader();
  const std::string type = Text(Data);
  return Write(Rows::kOne, [&] {
    dao::Recordset& header = HeaderForEdit();
    header.Edit();
    SetTextField(header, "adjust_type", type, sale::kWideTextWidth);
    if (!type.empty()) header.SetField("post_type", Variant::FromString("H"));
    header.Update();
    return S_OK;
  });
}

}  // namespace zov
