// "Ledgrin.ARPayments": the collections taken at the current site in the
// period, each as a "Collection" with one "Detail" per charge of the site
// that it pays.
#include <cstdlib>

#include "ledgrin/interchange/accounting_readers.h"
#include "ledgrin/interchange/export_lookups.h"
#include "ledgrin/interchange/export_values.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.ARPayments";

// "#" station "-" reference of a paid charge; empty when either is.
std::string ChargeMemo(const CollectionLine& line) {
  const std::string station = ColumnText(line.stationNo), ref = ColumnText(line.refNo);
  return station.empty() || ref.empty() ? std::string() : "#" + station + "-" + ref;
}

}  // namespace

CARPayments::CARPayments(IUnknown* outer) : PeriodExportReader(outer, kSource, IID_IZovARPayments) {}

HRESULT CARPayments::Build(IUnknown* Builder) {
  return RunBuild(Builder, nullptr, [&](ExportWalk& walk) { Walk(walk); });
}

void CARPayments::Walk(ExportWalk& walk) {
  HierarchyDataBuilder& out = walk.builder;
  const LONG site = ReadSiteNumber(walk.station);
  const PeriodConditions period = Period();
  const AccountIndex accounts(walk.station, kAccountGlsSql);
  std::string cashGl, arGl;
  const bool hasCashGl = accounts.AccountText("CASH", "gl", &cashGl);
  const bool hasArGl = accounts.AccountText("A/R", "gl", &arGl);

  ForEachSiteCollection(walk, period, site, [&](const SiteCollection& c) {
    const std::string date = DateText(c.seqDttm);
    const std::string checkNo = ColumnText(c.checkNo);
    const std::vector<CollectionLine> lines = SiteCollectionLines(walk.corporate, c.id, site);
    std::string memo;
    for (const CollectionLine& line : lines) {
      const std::string charge = ChargeMemo(line);
      if (!charge.empty()) memo += " " + charge;
    }
    out.Create("Collection");  // what the builder answers is not looked at
    out.AddValueString("id", ColumnText(c.id));
    out.AddValueString("cust_id", ExternalId(walk.corporate, c.custId, "C"));
    if (hasCashGl) out.AddValueString("cash_gl", cashGl);
    if (hasArGl) out.AddValueString("ar_gl", arGl);
    out.AddValueString("ref_no", ColumnText(c.refNo));
    out.AddValueString("date", date);
    out.AddValueString("total", MoneyText(c.total));
    out.AddValueString("station", StationText("", std::atoi(ColumnText(c.siteNo).c_str())));
    out.AddValueString("paymeth", checkNo.empty() ? "Cash" : "Check");
    out.AddValueString("check_no", checkNo);
    out.AddValueString("memo", memo);
    for (const CollectionLine& line : lines) {
      out.Create("Detail");
      out.AddValueString("detail_memo", ChargeMemo(line));
      out.AddValueString("amount", MoneyText(line.amount));
      out.AddValueString("invoice_date", date);
      out.Done();
    }
    out.Done();
  });
}

HRESULT CreateARPayments(IUnknown* outer, CUnknown** object) { return CreateObject<CARPayments>(outer, object); }

}  // namespace zov
