// "Ledgrin.Sales": a sale's department and tax totals, the taxes a client
// gives, payments, the close, the department-totals cursor, the work order,
// remarks, follow-ups and the adjustment type.
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/posting/sale_internal.h"
#include "ledgrin/posting/sales.h"

namespace zov {

using sale::kSource;
using sale::Text;

namespace {

// The saved query of the same input, one sale of it.
constexpr char kTaxInputSql[] = "SELECT * FROM qry_sale_tax_input WHERE id = ?";
// The header's two flags the tax totalling checks.
constexpr char kTaxFlagsSql[] = "SELECT tax_override, taxable FROM tx_sales WHERE id = ?";
// The tax input read in SQL, its columns in the order ReadTaxInput takes them
// (every column of the query, so that the engine reads the rows in the
// same order as for the set).
constexpr char kTaxInputColumnsSql[] =
    "SELECT id, amount, qty, added_included, tax1_no, tax1_account_no, tax1_unit_tax, tax1_amount, tax2_no, "
    "tax2_account_no, tax2_unit_tax, tax2_amount, tax3_no, tax3_account_no, tax3_unit_tax, tax3_amount, tax4_no, "
    "tax4_account_no, tax4_unit_tax, tax4_amount, dept_no FROM qry_sale_tax_input WHERE id = ?";
// The follow-up and remark rows of the sale.
constexpr char kFollowUpsSql[] = "SELECT * FROM tx_follow_up WHERE id = ?";
constexpr char kRemarksSql[] = "SELECT * FROM tx_sales_remarks WHERE id = ?";

Variant Flag(bool on) { return Variant::FromShort(on ? -1 : 0); }

}  // namespace

// ---- Totals --------------------------------------------------------------------------------

std::optional<CA::TaxFlags> CA::ReadTaxFlags() {
  if (!kept_.Prepared(kTaxFlagsSql)) return std::nullopt;
  KeptRun run(kept_, kTaxFlagsSql);
  run.Long(1, sale_.saleId);
  if (!run.Step() || run.TypeAt(0) != SQLITE_INTEGER || run.TypeAt(1) != SQLITE_INTEGER) return std::nullopt;
  return TaxFlags{run.RowIdAt(0) != 0, run.RowIdAt(1) != 0};
}

std::optional<std::vector<calc::SaleTaxInputRow>> CA::ReadTaxInput() {
  if (!taxInputQuery_ || !kept_.Prepared(kTaxInputColumnsSql)) return std::nullopt;
  KeptRun run(kept_, kTaxInputColumnsSql);
  run.Long(1, sale_.saleId);
  // Only the kinds of value the set's fields read the same way: whole
  // numbers or Null, numbers or Null, text or Null.
  const auto whole = [&](int col, long* out) {
    const int type = run.TypeAt(col);
    if (type == SQLITE_NULL) return true;
    if (type != SQLITE_INTEGER) return false;
    const int64_t value = run.RowIdAt(col);
    if (value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<long>(value);
    return true;
  };
  const auto number = [&](int col, double* out) {
    const int type = run.TypeAt(col);
    if (type != SQLITE_NULL && type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
    *out = run.NumberAt(col);
    return true;
  };
  const auto text = [&](int col, std::string* out) {
    const int type = run.TypeAt(col);
    if (type != SQLITE_NULL && type != SQLITE_TEXT) return false;
    *out = run.BstrTextAt(col);
    return true;
  };
  std::vector<calc::SaleTaxInputRow> rows;
  while (run.Step()) {
    calc::SaleTaxInputRow& row = rows.emplace_back();
    if (!whole(0, &row.id) || !number(1, &row.amount) || !number(2, &row.qty) || !text(3, &row.addedIncluded))
      return std::nullopt;
    for (int i = 0; i < 4; ++i) {
      calc::SaleTaxInputRow::Slot& slot = row.slots[i];
      const int col = 4 + 4 * i;
      if (!whole(col, &slot.taxNo) || !text(col + 1, &slot.account) || !number(col + 2, &slot.unitTax) ||
          !number(col + 3, &slot.amount))
        return std::nullopt;
    }
  }
  return rows;
}

HRESULT CA::TotalSaleLineItems() {
  if (!StationDatabase() || !HasSale() || !deptTotals_) return ReportStationNotSetup();
  return Write(Rows::kSeveral, [&] {
    const double total = writer_->TotalDepartments(sale_.saleId);
    // The cursor members list the rows written.
    const Variant params[] = {Variant::FromLong(sale_.saleId)};
    deptTotals_->Requery(params);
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
        const std::optional<TaxFlags> flags = ReadTaxFlags();
        dao::Recordset* header = flags ? nullptr : &Header();
        if (flags ? flags->taxOverride : HeaderFlag(*header, "tax_override"))
          return SetComErrorInfoText(kSource, msg::kTaxOverrideEnabled, kErrTaxOverrideEnabled);
        if (!(flags ? flags->taxable : HeaderFlag(*header, "taxable")))
          return SetComErrorInfoText(kSource, msg::kInvoiceNotTaxable, kErrInvoiceNotTaxable);
        double taxTotal = sale_.taxTotal.ToDouble();
        double included = 0.0;
        const LONG saleId = sale_.saleId;
        const calc::SaleTaxWriter write = [&](const std::string& account, double amount) {
          writer_->SetTaxAmount(saleId, account, amount);
        };
        const std::optional<std::vector<calc::SaleTaxInputRow>> rows = ReadTaxInput();
        const int r =
            rows ? calc::SaleTaxTotals(write, *rows, saleId, taxTotal, included, calc::kSaleTaxPerAccount)
                 : calc::SaleTaxTotals(write,
                                       SaleSet(&taxInput_, taxInputQuery_ ? kTaxInputSql : SaleTaxInputSql().c_str(),
                                               dao::RecordsetType::Snapshot),
                                       saleId, taxTotal, included, calc::kSaleTaxPerAccount);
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

HRESULT CA::AddSalesTax(BSTR Account, DOUBLE Amount) { return AddTax(Text(Account), Amount); }

HRESULT CA::AddTax(const std::string& account, double Amount) {
  if (!StationDatabase() || !HasSale() || !sales_) return ReportStationNotSetup();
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
        // The sale's few tax rows; the writer finds the account's row.
        writer_->AddTaxAmount(sale_.saleId, account, Amount);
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
    if (!payments_) payments_ = StationDatabase()->OpenRecordset(kSalePaymentsSql, dao::RecordsetType::Dynaset);
    SaleWriter::WritePayment(*payments_, sale_.saleId, SalePayID, PayAmount);
    sale_.paymentTotal += amount;
    return S_OK;
  });
}

HRESULT CA::CloseSale(BOOL Reserved) {
  if (!sales_ || !HasSale()) return ReportNoHeader();
  const HRESULT hr = Write(Rows::kOne, [&] {
    const Money total = sale_.taxTotal + sale_.lineTotal;
    const LONG shift = Reserved != 0 ? seqNumber_ : 0;
    if (writer_->CloseHeader(sale_.saleId, sale_.discountTotal.Stored(), sale_.taxTotal.Stored(),
                             sale_.includedTax.Stored(), total.Stored(), shift))
      return S_OK;
    // No header row: the set reports it as it reports a header that is gone.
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
  return SetWorkOrderText(Text(EmpID), Text(PO), Text(VehicleID), Text(License), Odometer, SuppliesFee != 0);
}

HRESULT CA::SetWorkOrderText(const std::string& employee, const std::string& po, const std::string& vehicle,
                             const std::string& license, LONG odometer, bool suppliesFee) {
  if (!sales_ || !HasSale()) return ReportNoHeader();
  return Write(Rows::kOne, [&] {
    SaleWriter::WriteWorkOrder(HeaderForEdit(), employee, po, vehicle, license, odometer, suppliesFee, false);
    return S_OK;
  });
}

HRESULT CA::AddFollowUp(BSTR FormID, SHORT Months) { return AddFollowUpRow(Text(FormID), Months); }

HRESULT CA::AddFollowUpRow(const std::string& form, SHORT Months) {
  if (!StationDatabase() || !HasSale()) return ReportStationNotSetup();
  return Write(Rows::kOne, [&] {
    const Variant params[] = {Variant::FromLong(sale_.saleId)};
    auto set = StationDatabase()->OpenRecordset(kFollowUpsSql, dao::RecordsetType::Dynaset, 0, params);
    SaleWriter::WriteFollowUp(*set, sale_.saleId, form, Months);
    set->Close();
    return S_OK;
  });
}

HRESULT CA::AddRemark(BSTR Type, BSTR Remark) { return AddRemarkRow(Text(Type), Text(Remark)); }

HRESULT CA::AddRemarkRow(const std::string& type, const std::string& remark) {
  if (!StationDatabase() || !HasSale()) return ReportStationNotSetup();
  // Only customer ("C") and employee ("E") remarks, in either case.
  if (type.size() != 1 || (std::toupper(static_cast<unsigned char>(type[0])) != 'C' &&
                           std::toupper(static_cast<unsigned char>(type[0])) != 'E'))
    return S_OK;
  return Write(Rows::kOne, [&] {
    const Variant params[] = {Variant::FromLong(sale_.saleId)};
    auto set = StationDatabase()->OpenRecordset(kRemarksSql, dao::RecordsetType::Dynaset, 0, params);
    SaleWriter::WriteRemark(*set, sale_.saleId, type, remark);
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
    SetTextField(header, "adjust_type", type);
    if (!type.empty()) header.SetField("post_type", Variant::FromString("H"));
    header.Update();
    return S_OK;
  });
}

}  // namespace zov
