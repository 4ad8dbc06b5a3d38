// The negative A/R readers: collections whose lines sum below zero, sent as
// invoices ("Ledgrin.BusinessWorksNegativeARPaymentsReader" without lines,
// "Ledgrin.QuickBooksNegativeARPaymentsReader" with one), and charge sales
// with a total below zero, sent as collections
// ("Ledgrin.QuickBooksNegativeARInvoicesReader"). Amounts go out negated,
// "%f".
#include <cstdlib>

#include "ledgrin/interchange/accounting_readers.h"
#include "ledgrin/interchange/export_lookups.h"
#include "ledgrin/interchange/export_values.h"

namespace zov {
namespace {

constexpr char16_t kBusinessWorksPaymentsSource[] = u"Ledgrin.BusinessWorksNegativeARPaymentsReader";
constexpr char16_t kQuickBooksPaymentsSource[] = u"Ledgrin.QuickBooksNegativeARPaymentsReader";
constexpr char16_t kQuickBooksInvoicesSource[] = u"Ledgrin.QuickBooksNegativeARInvoicesReader";

// The site's collections of the period whose lines sum below zero, with
// that sum.
void ForEachNegativeCollection(ExportWalk& walk, const PeriodConditions& period,
                               const std::function<void(const SiteCollection&, double)>& send) {
  const LONG site = ReadSiteNumber(walk.station);
  ForEachSiteCollection(walk, period, site, [&](const SiteCollection& c) {
    const double total = std::atof(c.total.c_str());
    if (total < 0) send(c, total);
  });
}

}  // namespace

// ---- BusinessWorks payments -------------------------------------------------------------

CBusinessWorksNegativeARPaymentsReader::CBusinessWorksNegativeARPaymentsReader(IUnknown* outer)
    : PeriodExportReader(outer, kBusinessWorksPaymentsSource, IID_IZovBusinessWorksNegativeARPaymentsReader) {}

HRESULT CBusinessWorksNegativeARPaymentsReader::Build(IUnknown* Builder) {
  return RunBuild(Builder, nullptr, [&](ExportWalk& walk) { Walk(walk); });
}

void CBusinessWorksNegativeARPaymentsReader::Walk(ExportWalk& walk) {
  HierarchyDataBuilder& out = walk.builder;
  ForEachNegativeCollection(walk, Period(), [&](const SiteCollection& c, double total) {
    const std::string date = DateText(c.seqDttm);
    out.Create("Invoice");  // what the builder answers is not looked at
    out.AddValueString("id", ColumnText(c.id));
    out.AddValueString("cust_id", ExternalId(walk.corporate, c.custId, std::nullopt));
    out.AddValueString("ref_no", ColumnText(c.refNo));
    out.AddValueString("date", date);
    out.AddValueString("due_date", date);
    out.AddValueString("total", NegatedAmountText(total));
    out.Done();
  });
}

// ---- QuickBooks payments -------------------------------------------------------------------

CQuickBooksNegativeARPaymentsReader::CQuickBooksNegativeARPaymentsReader(IUnknown* outer)
    : PeriodExportReader(outer, kQuickBooksPaymentsSource, IID_IZovQuickBooksNegativeARPaymentsReader) {}

HRESULT CQuickBooksNegativeARPaymentsReader::Build(IUnknown* Builder) {
  return RunBuild(Builder, nullptr, [&](ExportWalk& walk) { Walk(walk); });
}

void CQuickBooksNegativeARPaymentsReader::Walk(ExportWalk& walk) {
  HierarchyDataBuilder& out = walk.builder;
  const PeriodConditions period = Period();
  const AccountIndex accounts(walk.station, kAccountGlsSql);
  std::string arGl;
  const bool hasArGl = accounts.AccountText("A/R", "gl", &arGl);
  const std::string station = StationText("", StationNumber());
  ForEachNegativeCollection(walk, period, [&](const SiteCollection& c, double total) {
    const std::string amount = NegatedAmountText(total);
    out.Create("Invoice");  // what the builder answers is not looked at
    out.AddValueString("id", ColumnText(c.id));
    out.AddValueString("cust_id", ExternalId(walk.corporate, c.custId, std::nullopt));
    out.AddValueString("ref_no", ColumnText(c.refNo));
    if (hasArGl) out.AddValueString("ar_gl", arGl);
    out.AddValueString("date", DateText(c.seqDttm));
    out.AddValueString("total", amount);
    out.AddValueString("sales_tax_gl", "");
    out.AddValueString("po_number", "");
    out.AddValueString("total_tax", "0");
    out.AddValueString("station", station);
    out.Create("Detail");
    out.AddValueString("gl", defaultChargesaleAR_.Text());
    out.AddValueString("detail_taxable", "0");
    out.AddValueString("name", "CHARGESALE (NEG. PAYMENT)");
    out.AddValueString("amount", amount);
    out.Done();
    out.Done();
  });
}

// ---- QuickBooks invoices -------------------------------------------------------------------

CQuickBooksNegativeARInvoicesReader::CQuickBooksNegativeARInvoicesReader(IUnknown* outer)
    : PeriodExportReader(outer, kQuickBooksInvoicesSource, IID_IZovQuickBooksNegativeARInvoicesReader) {}

HRESULT CQuickBooksNegativeARInvoicesReader::Build(IUnknown* Builder) {
  return RunBuild(Builder, nullptr, [&](ExportWalk& walk) { Walk(walk); });
}

void CQuickBooksNegativeARInvoicesReader::Walk(ExportWalk& walk) {
  HierarchyDataBuilder& out = walk.builder;
  const PeriodConditions period = Period();
  // Always by the day the sale was taken, whatever the builder.
  auto sales = OpenForwardOnly(walk.station,
                               FillStatement(kChargeSalesSql, {period.begin, period.end, "ORDER BY tx_sales.date_in"}));
  const AccountIndex accounts(walk.station, kDepartmentAccountsSql);
  std::string arGl;
  const bool hasArGl = accounts.AccountText("A/R", "gl", &arGl);
  const std::string station = StationText(siteReference_.Text(), StationNumber());
  for (; !sales->IsEOF(); sales->MoveNext()) {
    const double total = VariantToDouble(sales->GetField("total"));
    if (!(total < 0)) continue;
    const Variant id = sales->GetField("id");
    out.Create("Collection");  // what the builder answers is not looked at
    out.AddValueString("id", ColumnText(id));
    out.AddValueString("cust_id", ExternalId(walk.corporate, sales->GetField("cust_id"), std::nullopt));
    if (hasArGl) out.AddValueString("ar_gl", arGl);
    out.AddValueString("ref_no", ColumnText(sales->GetField("ref_no")));
    out.AddValueString("paymeth", "Cash");
    out.AddValueString("memo", "Negative Charge");
    out.AddValueString("date", DateText(sales->GetField("date_in")));
    out.AddValueString("total", NegatedAmountText(total));
    out.AddValueString("station", station);
    auto lines = OpenForwardOnly(walk.station, kChargeSaleLinesSql, id);
    for (; !lines->IsEOF(); lines->MoveNext()) {
      out.Create("Detail");
      out.AddValueString("amount", NegatedAmountText(VariantToDouble(lines->GetField("amount"))));
      out.AddValueString("detail_memo", "Negative Charge");
      out.Done();
    }
    lines->Close();
    out.Done();
  }
}

HRESULT CreateBusinessWorksNegativeARPaymentsReader(IUnknown* outer, CUnknown** object) {
  return CreateObject<CBusinessWorksNegativeARPaymentsReader>(outer, object);
}
HRESULT CreateQuickBooksNegativeARPaymentsReader(IUnknown* outer, CUnknown** object) {
  return CreateObject<CQuickBooksNegativeARPaymentsReader>(outer, object);
}
HRESULT CreateQuickBooksNegativeARInvoicesReader(IUnknown* outer, CUnknown** object) {
  return CreateObject<CQuickBooksNegativeARInvoicesReader>(outer, object);
}

}  // namespace zov
