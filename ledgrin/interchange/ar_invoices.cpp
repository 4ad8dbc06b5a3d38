// "Ledgrin.ARInvoices": the charge sales (type 'S' with a customer payment
// of pay_id 2) closed in the period, each as an "Invoice" with one "Tax"
// per tax row and one "Detail" per department line.
#include "ledgrin/interchange/accounting_readers.h"
#include "ledgrin/interchange/export_lookups.h"
#include "ledgrin/interchange/export_values.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.ARInvoices";

constexpr char kTaxesSql[] =
    "SELECT tx_sales_invoice_taxes.id, tx_sales_invoice_taxes.account_no, Nz(t_accounts.name,) AS name, "
    "Nz(t_accounts.gl,) AS gl, tx_sales_invoice_taxes.amount FROM tx_sales_invoice_taxes LEFT JOIN t_accounts ON "
    "tx_sales_invoice_taxes.account_no = t_accounts.account_no WHERE tx_sales_invoice_taxes.id = ?";

}  // namespace

CARInvoices::CARInvoices(IUnknown* outer) : PeriodExportReader(outer, kSource, IID_IZovARInvoices) {}

HRESULT CARInvoices::Build(IUnknown* Builder) {
  return RunBuild(Builder, &kArInvoicesByDateIid, [&](ExportWalk& walk) { Walk(walk); });
}

void CARInvoices::Walk(ExportWalk& walk) {
  HierarchyDataBuilder& out = walk.builder;
  const PeriodConditions period = Period();
  auto sales = OpenForwardOnly(
      walk.station,
      FillStatement(kChargeSalesSql, {period.begin, period.end,
                                walk.dateOrder ? "ORDER BY tx_sales.date_in" : "ORDER BY tx_sales.id"}));
  const AccountIndex accounts(walk.station, kDepartmentAccountsSql, "dept_no");
  std::string arGl, salesTaxGl;
  const bool hasArGl = accounts.AccountText("A/R", "gl", &arGl);
  const bool hasSalesTaxGl = accounts.AccountText("SALES TAX", "gl", &salesTaxGl);
  const std::string station = StationText(siteReference_.Text(), StationNumber());

  for (; !sales->IsEOF(); sales->MoveNext()) {
    const Variant id = sales->GetField("id");
    const Variant custId = sales->GetField("cust_id");
    out.Create("Invoice");  // what the builder answers is not looked at
    out.AddValueString("id", ColumnText(id));
    out.AddValueString("cust_id", ExternalId(walk.corporate, custId, "C"));
    if (hasArGl) out.AddValueString("ar_gl", arGl);
    if (hasSalesTaxGl) out.AddValueString("sales_tax_gl", salesTaxGl);
    out.AddValueString("ref_no", ColumnText(sales->GetField("ref_no")));
    out.AddValueString("taxable", FlagText(sales->GetField("taxable")));
    out.AddValueString("date", DateText(sales->GetField("date_in")));
    out.AddValueString("due_date", DateText(sales->GetField("date_out")));
    for (const char* column : {"ve_id", "emp_id", "po_number", "cust_name", "license", "odometer"})
      out.AddValueString(column, ColumnText(sales->GetField(column)));
    out.AddValueString("total", MoneyText(sales->GetField("total")));
    out.AddValueString("station", station);
    for (const char* column : {"total_tax", "included_tax", "discount"})
      out.AddValueString(column, MoneyText(sales->GetField(column)));
    for (const char* column : {"post_type", "card_number", "category"})
      out.AddValueString(column, ColumnText(sales->GetField(column)));

    auto taxes = OpenForwardOnly(walk.station, kTaxesSql, id);
    for (; !taxes->IsEOF(); taxes->MoveNext()) {
      out.Create("Tax");
      out.AddValueString("account_no", ColumnText(taxes->GetField("account_no")));
      out.AddValueString("amount", MoneyText(taxes->GetField("amount")));
      out.AddValueString("tax_gl", ColumnText(taxes->GetField("gl")));
      out.AddValueString("tax_name", ColumnText(taxes->GetField("name")));
      out.Done();
    }
    taxes->Close();

    auto lines = OpenForwardOnly(walk.station, kChargeSaleLinesSql, id);
    for (; !lines->IsEOF(); lines->MoveNext()) {
      const Variant deptNo = lines->GetField("dept_no");
      const std::string dept = ColumnText(deptNo);
      out.Create("Detail");
      out.AddValueString("dept_no", dept);
      out.AddValueString("amount", MoneyText(lines->GetField("amount")));
      out.AddValueString("cost", MoneyText(lines->GetField("cost")));
      if (const AccountIndex::Row* account = accounts.FindDepartment(deptNo)) {
        bool taxable = false;
        for (const char* tax : {"tax1_no", "tax2_no", "tax3_no", "tax4_no"})
          taxable = taxable || !ColumnText(accounts.Value(*account, tax)).empty();
        out.AddValueString("gl", ColumnText(accounts.Value(*account, "gl")));
        out.AddValueString("detail_taxable", taxable ? "1" : "0");
        out.AddValueString("name", ColumnText(accounts.Value(*account, "name")));
      } else if (dept == "1") {
        out.AddValueString("gl", defaultChargesaleAR_.Text());
        out.AddValueString("detail_taxable", "0");
        out.AddValueString("name", "CHARGESALE");
      } else {
        out.AddValueString("gl", varianceAccount_.Text());
        out.AddValueString("name", "DEPT# " + dept + " HAS BEEN DELETED");
        out.AddValueString("detail_taxable", "0");
      }
      out.Done();
    }
    lines->Close();
    out.Done();
  }
}

HRESULT CreateARInvoices(IUnknown* outer, CUnknown** object) { return CreateObject<CARInvoices>(outer, object); }

}  // namespace zov
