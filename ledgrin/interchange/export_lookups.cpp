// The accounts index, the site number and the site's collections.
#include "ledgrin/interchange/export_lookups.h"

#include <cctype>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/interchange/export_values.h"

namespace zov {

const char kChargeSalesSql[] =
    "SELECT id, cust_id, ref_no, taxable, date_in, date_out, ve_id, emp_id, po_number, cust_name, license, odometer, "
    "total, total_tax, included_tax, discount, post_type, card_number, category FROM tx_sales INNER JOIN t_sequence "
    "ON tx_sales.sale_closed_seq_no = t_sequence.seq_no WHERE %s AND %s AND type = 'S' AND EXISTS (SELECT payment "
    "FROM tx_customer_payments WHERE tx_customer_payments.id = tx_sales.id AND pay_id = 2) %s";
const char kDepartmentAccountsSql[] =
    "SELECT t_accounts.account_no, t_accounts.gl, td_department_accounts.dept_no, td_department_accounts.tax1_no, "
    "td_department_accounts.tax2_no, td_department_accounts.tax3_no, td_department_accounts.tax4_no, "
    "t_accounts.name FROM t_accounts LEFT JOIN td_department_accounts ON t_accounts.account_no = "
    "td_department_accounts.account_no";
const char kChargeSaleLinesSql[] = "SELECT dept_no, amount, cost FROM tx_sales_invoice_accounts WHERE id = ?";
const char kAccountGlsSql[] = "SELECT account_no, gl FROM t_accounts";

namespace {

// Account numbers compare as the database compares them (ASCII letters in
// any case).
std::string AccountKey(std::string_view text) {
  std::string key(text);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

constexpr char kCollectionSalesSql[] =
    "SELECT tx_sales.id, tx_sales.cust_id, tx_sales.ref_no, t_sequence.seq_dttm FROM tx_sales INNER JOIN t_sequence "
    "ON tx_sales.sale_closed_seq_no = t_sequence.seq_no WHERE %s AND %s AND tx_sales.type = 'C'";
// The site's first collection row of a sale (in table order).
constexpr char kSiteCollectionSql[] =
    "SELECT id, site_no, check_no FROM tx_ar_collections WHERE site_no = ? AND collection_id = ? ORDER BY id";
// The first of the site's collections of the sale that has lines, with
// their sum.
constexpr char kCollectionTotalSql[] =
    "SELECT txd_ar_collections.id AS id, SUM(txd_ar_collections.amount) AS total FROM tx_ar_collections INNER JOIN "
    "txd_ar_collections ON tx_ar_collections.id = txd_ar_collections.id WHERE tx_ar_collections.site_no = ? AND "
    "tx_ar_collections.collection_id = ? GROUP BY txd_ar_collections.id ORDER BY txd_ar_collections.id";
constexpr char kCollectionLinesSql[] =
    "SELECT tx_ar.stat_no, tx_ar.ref_no, txd_ar_collections.amount FROM (tx_ar_collections INNER JOIN "
    "txd_ar_collections ON tx_ar_collections.id = txd_ar_collections.id) INNER JOIN tx_ar ON "
    "txd_ar_collections.charge_id = tx_ar.id WHERE tx_ar.stat_no = ? AND tx_ar_collections.id = ? ORDER BY "
    "txd_ar_collections.charge_id";

}  // namespace

AccountIndex::AccountIndex(dao::Database& db, std::string_view sql, std::string_view deptColumn) {
  auto rs = db.OpenRecordset(sql, dao::RecordsetType::ForwardOnly);
  for (int i = 0; i < rs->FieldCount(); ++i) columns_.push_back(rs->Field(i).name);
  const int account = rs->FieldIndex("account_no");
  const int dept = deptColumn.empty() ? -1 : rs->FieldIndex(deptColumn);
  for (; !rs->IsEOF(); rs->MoveNext()) {
    Row row;
    row.reserve(columns_.size());
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) row.push_back(rs->GetField(i));
    const size_t at = rows_.size();
    if (account >= 0 && row[account].Type() != VT_NULL) byAccount_.emplace(AccountKey(VariantToString(row[account])), at);
    if (dept >= 0 && row[dept].Type() != VT_NULL) byDepartment_.emplace(VariantToLong(row[dept]), at);
    rows_.push_back(std::move(row));
  }
}

const AccountIndex::Row* AccountIndex::FindAccount(std::string_view accountNo) const {
  auto it = byAccount_.find(AccountKey(accountNo));
  return it == byAccount_.end() ? nullptr : &rows_[it->second];
}

const AccountIndex::Row* AccountIndex::FindDepartment(const Variant& deptNo) const {
  if (deptNo.Type() == VT_NULL || deptNo.Type() == VT_EMPTY) return nullptr;
  auto it = byDepartment_.find(VariantToLong(deptNo));
  return it == byDepartment_.end() ? nullptr : &rows_[it->second];
}

const Variant& AccountIndex::Value(const Row& row, std::string_view column) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].size() == column.size() && AccountKey(columns_[i]) == AccountKey(column)) return row[i];
  throw dao::DaoException(3265, "Item not found in this collection.");
}

bool AccountIndex::AccountText(std::string_view accountNo, std::string_view column, std::string* out) const {
  const Row* row = FindAccount(accountNo);
  if (!row) return false;
  *out = ColumnText(Value(*row, column));
  return true;
}

LONG ReadSiteNumber(dao::Database& station) {
  auto current = station.OpenRecordset("SELECT stat_no FROM t_current", dao::RecordsetType::ForwardOnly);
  const LONG site = VariantToLong(current->GetField("stat_no"));  // 3021 when there is no row
  current->Close();
  return site;
}

void ForEachSiteCollection(ExportWalk& walk, const PeriodConditions& period, LONG siteNumber,
                           const std::function<void(const SiteCollection&)>& send) {
  auto sales = OpenForwardOnly(walk.station, FillStatement(kCollectionSalesSql, {period.begin, period.end}));
  const Variant site = Variant::FromLong(siteNumber);
  for (; !sales->IsEOF(); sales->MoveNext()) {
    SiteCollection c;
    c.saleId = sales->GetField("id");
    const Variant keys[] = {site, c.saleId};
    auto collection = walk.corporate.OpenRecordset(kSiteCollectionSql, dao::RecordsetType::ForwardOnly, 0, keys);
    if (collection->IsEOF()) continue;
    c.id = collection->GetField("id");
    c.siteNo = collection->GetField("site_no");
    c.checkNo = collection->GetField("check_no");
    collection->Close();
    auto total = walk.corporate.OpenRecordset(kCollectionTotalSql, dao::RecordsetType::ForwardOnly, 0, keys);
    if (total->IsEOF()) continue;  // a collection without lines
    c.total = ColumnText(total->GetField("total"));
    total->Close();
    c.custId = sales->GetField("cust_id");
    c.refNo = sales->GetField("ref_no");
    c.seqDttm = sales->GetField("seq_dttm");
    send(c);
  }
}

std::vector<CollectionLine> SiteCollectionLines(dao::Database& corporate, const Variant& id, LONG siteNumber) {
  const Variant keys[] = {Variant::FromLong(siteNumber), id};
  auto rs = corporate.OpenRecordset(kCollectionLinesSql, dao::RecordsetType::ForwardOnly, 0, keys);
  std::vector<CollectionLine> lines;
  for (; !rs->IsEOF(); rs->MoveNext())
    lines.push_back({rs->GetField("stat_no"), rs->GetField("ref_no"), rs->GetField("amount")});
  return lines;
}

}  // namespace zov
