// Look-ups the accounting readers share: the accounts read once per Build
// and found as a find-first on their snapshot would find them, the site
// number of the station's t_current, and the site's collections with their
// totals and lines (the A/R payments reader and its negative twins walk
// the same collection sales).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledgrin/interchange/export_reader.h"

namespace zov {

// The charge sales of a period: type 'S' with a customer payment of pay_id
// 2, closed in the period; "%s" three times: the begin and end conditions
// and the order clause.
extern const char kChargeSalesSql[];
// The accounts with their department rows, for the charge sales' readers.
extern const char kDepartmentAccountsSql[];

// A charge sale's department lines ("?": the sale's id).
extern const char kChargeSaleLinesSql[];
// Every account's G/L number.
extern const char kAccountGlsSql[];

// The rows of an accounts query, read once. A find answers the first row in
// the query's order whose account number (without regard to case) or
// department number (as a number) equals the key; null when none.
class AccountIndex {
 public:
  using Row = std::vector<Variant>;

  // Reads every row of `sql`; `deptColumn` names the department column
  // to index, or is empty.
  AccountIndex(dao::Database& db, std::string_view sql, std::string_view deptColumn = {});

  const Row* FindAccount(std::string_view accountNo) const;
  const Row* FindDepartment(const Variant& deptNo) const;
  // The column of a row found here.
  const Variant& Value(const Row& row, std::string_view column) const;
  // The column text of `column` of the account's row; false (and `out`
  // untouched) when the account has no row.
  bool AccountText(std::string_view accountNo, std::string_view column, std::string* out) const;

 private:
  std::vector<std::string> columns_;
  std::vector<Row> rows_;
  std::unordered_map<std::string, size_t> byAccount_;
  std::unordered_map<LONG, size_t> byDepartment_;
};

// stat_no of the first row of t_current; a database exception when the
// table is empty.
LONG ReadSiteNumber(dao::Database& station);

// A collection sale of the period whose collection belongs to the site and
// has lines.
struct SiteCollection {
  Variant saleId, custId, refNo, seqDttm;  // the sale and the sequence that closed it
  Variant id, siteNo, checkNo;             // the site's first tx_ar_collections row of the sale
  std::string total;                       // the sum of that collection's line amounts, as column text
};

// Walks the collection sales (tx_sales of type 'C') closed in the period,
// in the order the station database returns them, and calls `send` for each
// whose collection at the site (by collection_id) exists and has lines.
void ForEachSiteCollection(ExportWalk& walk, const PeriodConditions& period, LONG siteNumber,
                           const std::function<void(const SiteCollection&)>& send);

// A line of a site's collection with the charge it pays, the charge being
// one of the site's.
struct CollectionLine {
  Variant stationNo, refNo, amount;
};
// The lines of collection `id` whose charge belongs to the site, by charge.
std::vector<CollectionLine> SiteCollectionLines(dao::Database& corporate, const Variant& id, LONG siteNumber);

}  // namespace zov
