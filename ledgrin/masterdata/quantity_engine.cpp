// The quantity engine: historical quantities, the carrier shift and sale,
// the adjustor that writes corrections, and the folding of open quantities.
#include "ledgrin/masterdata/quantity_engine.h"

#include <cmath>
#include <strings.h>

#include "ledgrin/base/clock.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/write_level.h"

namespace zov {
namespace {

// The date as a Jet literal; every part -1 for an invalid date, which the
// engine then refuses.
std::string DateLiteral(const OleDateTime& date) { return JetDateTimeLiteral(date.date, !date.valid()); }

// The sale lines of type "I" and the purchase lines of type "I" or "X"
// closed before the date (placeholder %s), each a sum of units.
constexpr char kSoldBefore[] =
    "FROM (tx_sales_line_items INNER JOIN tx_sales ON tx_sales_line_items.sale_id = tx_sales.id) "
    "INNER JOIN t_sequence ON tx_sales.sale_closed_seq_no = t_sequence.seq_no "
    "WHERE tx_sales_line_items.type = 'I' AND t_sequence.seq_dttm < ";
constexpr char kBoughtBefore[] =
    "FROM (tx_purchases_line_items INNER JOIN tx_invoices ON tx_purchases_line_items.purchase_id = tx_invoices.id) "
    "INNER JOIN t_sequence ON tx_invoices.pay_closed_seq_no = t_sequence.seq_no "
    "WHERE (tx_purchases_line_items.type = 'I' OR tx_purchases_line_items.type = 'X') AND t_sequence.seq_dttm < ";

bool SameId(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

OleDateTime ReadAsOfDate(dao::Database& db) {
  Variant start = LookupSingleValue(db, "seq_dttm",
                                    "t_current INNER JOIN t_sequence ON t_current.seq_no = t_sequence.seq_no", "");
  if (start.Type() == VT_NULL || start.Type() == VT_EMPTY) return {MachineLocalNow(CurrentClock()), OleDateTime::Status::Valid};
  if (start.Type() == VT_DATE) return {start.Get()->date, OleDateTime::Status::Valid};
  try {
    return VariantToDate(start);
  } catch (const VariantConversionError&) {
    return OleDateTime::Invalid();
  }
}

double HistoricalQuantity(dao::Database& db, std::string_view id, short packSize, const OleDateTime& before) {
  if (packSize != 1) return 0;
  const std::string date = DateLiteral(before);
  const std::string sql =
      std::string("SELECT 'S' AS invoice_type, SUM(tx_sales_line_items.qty * tx_sales_line_items.pack_size) "
                  "AS total_qty ") +
      kSoldBefore + date +
      " AND tx_sales_line_items.inv_id = ? UNION ALL "
      "SELECT 'P', SUM(tx_purchases_line_items.qty * tx_purchases_line_items.pack_size) " +
      kBoughtBefore + date + " AND tx_purchases_line_items.inv_id = ?";
  const Variant key = Variant::FromString(id);
  const Variant params[] = {key, key};
  auto rows = db.OpenRecordset(sql, dao::RecordsetType::ForwardOnly, 0, params);
  double quantity = 0;
  for (; !rows->IsEOF(); rows->MoveNext()) {
    const double units = VariantToDouble(rows->GetField(1));
    quantity += VariantToString(rows->GetField(0)) == "S" ? -units : units;
  }
  rows->Close();
  return quantity;
}

LONG FindOrCreateCarrierShift(dao::Database& db, SHORT station) {
  auto shifts = db.OpenRecordset("SELECT * FROM t_sequence WHERE seq_dttm = #1/1/1980#", dao::RecordsetType::Dynaset);
  if (shifts->IsEOF() && shifts->IsBOF()) {
    shifts->AddNew();
    shifts->SetField("site_no", Variant::FromShort(station));
    shifts->SetField("shift_no", Variant::FromShort(1));
    shifts->SetField("seq_date", Variant::FromDate(kCarrierShiftDate));
    shifts->SetField("beg_time", Variant::FromDate(0));  // 12:00 AM
    shifts->SetField("end_time", Variant::FromDate(0));
    shifts->SetField("num_shifts", Variant::FromShort(1));
    shifts->SetField("seq_dttm", Variant::FromDate(kCarrierShiftDate));
    shifts->Update();
    shifts->SetBookmark(shifts->LastModified());
  }
  const LONG seq = VariantToLong(shifts->GetField("seq_no"));
  shifts->Close();
  return seq;
}

LONG FindOrCreateCarrierSale(dao::Database& db, SHORT station) {
  const LONG seq = FindOrCreateCarrierShift(db, station);
  if (seq == 0) return 0;
  const Variant params[] = {Variant::FromLong(seq)};
  auto sales = db.OpenRecordset(
      "SELECT * FROM tx_sales WHERE sale_closed_seq_no = ? AND ref_no = '010180X' AND [type] = 'S'",
      dao::RecordsetType::Dynaset, 0, params);
  if (sales->IsEOF() && sales->IsBOF()) {
    sales->AddNew();
    sales->SetField("type", Variant::FromString("S"));
    sales->SetField("ref_no", Variant::FromString(kCarrierSaleRefNo));
    sales->SetField("taxable", Variant::FromShort(0));
    sales->SetField("date_in", Variant::FromDate(kCarrierShiftDate));
    sales->SetField("date_out", Variant::FromDate(kCarrierShiftDate));
    sales->SetField("sale_closed_seq_no", Variant::FromLong(seq));
    sales->SetField("post_type", Variant::FromString("X"));
    sales->Update();
    sales->SetBookmark(sales->LastModified());
  }
  const LONG id = VariantToLong(sales->GetField("id"));
  sales->Close();
  return id;
}

std::unique_ptr<InventoryAdjustor> InventoryAdjustor::Make(dao::Database& db, SHORT station) {
  const LONG sale = FindOrCreateCarrierSale(db, station);
  if (sale == 0) return nullptr;
  return std::unique_ptr<InventoryAdjustor>(new InventoryAdjustor(db, station, sale));
}

LONG InventoryAdjustor::NextLineId() {
  const Variant params[] = {Variant::FromLong(saleId_)};
  auto last = db_.OpenRecordset("SELECT MAX(line_id) FROM tx_sales_line_items WHERE sale_id = ?",
                                dao::RecordsetType::ForwardOnly, 0, params);
  const LONG next = last->IsEOF() ? 1 : VariantToLong(last->GetField(0)) + 1;
  last->Close();
  return next;
}

bool InventoryAdjustor::Adjust(std::string_view id, short packSize, short department, double amount) {
  if (packSize != 1 || !(std::fabs(amount) > kQuantityTolerance)) return true;
  {
    const Variant sale[] = {Variant::FromLong(saleId_)};
    auto found = db_.OpenRecordset("SELECT id FROM tx_sales WHERE id = ?", dao::RecordsetType::ForwardOnly, 0, sale);
    const bool exists = !found->IsEOF();
    found->Close();
    if (!exists) saleId_ = FindOrCreateCarrierSale(db_, station_);
    if (saleId_ == 0) return false;
  }
  const double change = -amount;
  // Found as the line stores the id: an id longer than its column would
  // otherwise add a line on every correction.
  const std::string stored = lines_.StoredItemId(id);
  const Variant params[] = {Variant::FromLong(saleId_), Variant::FromString(stored)};
  auto lines = db_.OpenRecordset("SELECT * FROM tx_sales_line_items WHERE sale_id = ? AND inv_id = ? ORDER BY line_id",
                                 dao::RecordsetType::Dynaset, 0, params);
  for (; !lines->IsEOF(); lines->MoveNext()) {
    if (VariantToLong(lines->GetField("pack_size")) != 1) continue;
    if (strcasecmp(VariantToString(lines->GetField("type")).c_str(), "I") != 0) continue;
    const double qty = VariantToDouble(lines->GetField("qty")) + change;
    if (std::fabs(qty) > kQuantityTolerance) {
      lines->Edit();
      lines->SetField("qty", Variant::FromDouble(qty));
      lines->Update();
    } else {
      lines->Delete();
    }
    lines->Close();
    return true;
  }
  lines->Close();
  // A line of its own: no money, no included tax, no size amount.
  SaleLineRow line;
  line.type = "I";
  line.code = "N";
  line.invId = stored;
  line.packSize = 1;
  line.dept = department;
  line.qty = change;
  line.sizeAmount.reset();
  lines_.InsertLine(saleId_, NextLineId(), line, 0.0, 0, /*includedTax=*/false);
  return true;
}

bool InventoryQuantityReader::Start() {
  const std::string date = DateLiteral(before_);
  const std::string sql =
      std::string("SELECT tx_sales_line_items.inv_id AS inv_id, False AS inventory_record, "
                  "SUM(tx_sales_line_items.qty * tx_sales_line_items.pack_size) AS sale_qty, 0 AS purchase_qty, "
                  "0 AS open_qty, MAX(tx_sales_line_items.dept_no) AS department ") +
      kSoldBefore + date +
      " GROUP BY tx_sales_line_items.inv_id UNION ALL "
      "SELECT tx_purchases_line_items.inv_id, False, 0, "
      "SUM(tx_purchases_line_items.qty * tx_purchases_line_items.pack_size), 0, "
      "MAX(tx_purchases_line_items.dept_no) " +
      kBoughtBefore + date +
      " GROUP BY tx_purchases_line_items.inv_id UNION ALL "
      "SELECT t_inv.id, True, 0, 0, FIRST(t_inv.open_qty), FIRST(t_inv.department) FROM t_inv "
      "WHERE t_inv.pack_size = 1 GROUP BY t_inv.id ORDER BY inv_id";
  rows_ = db_.OpenRecordset(sql, dao::RecordsetType::Snapshot);
  return Next();
}

bool InventoryQuantityReader::Next() {
  saleQty_ = purchaseQty_ = openQty_ = 0;
  itemRow_ = false;
  id_.clear();
  department_ = 1;
  if (!rows_) return false;
  for (; !rows_->IsEOF(); rows_->MoveNext()) {
    std::string id = VariantToString(rows_->GetField("inv_id"));
    if (id.empty()) continue;
    id_ = std::move(id);
    break;
  }
  if (rows_->IsEOF()) return false;
  for (; !rows_->IsEOF(); rows_->MoveNext()) {
    if (!SameId(VariantToString(rows_->GetField("inv_id")), id_)) break;
    if (VariantToLong(rows_->GetField("inventory_record")) != 0) itemRow_ = true;
    saleQty_ += VariantToDouble(rows_->GetField("sale_qty"));
    purchaseQty_ += VariantToDouble(rows_->GetField("purchase_qty"));
    openQty_ += VariantToDouble(rows_->GetField("open_qty"));
    const LONG department = VariantToLong(rows_->GetField("department"));
    if (department > department_) department_ = static_cast<short>(department);
  }
  return true;
}

bool ZeroOpenQuantities(dao::Database& db, SHORT station, const OleDateTime& before) {
  WriteLevel level(db);
  std::unique_ptr<InventoryAdjustor> adjustor = InventoryAdjustor::Make(db, station);
  if (!adjustor) return false;
  InventoryQuantityReader reader(db, before);
  for (bool more = reader.Start(); more; more = reader.Next()) {
    const double x = reader.HasItemRow() ? reader.OpenQuantity() : reader.SaleQuantity() - reader.PurchaseQuantity();
    if (x != 0 && !adjustor->Adjust(reader.ItemID(), 1, reader.Department(), x)) return false;
  }
  db.Execute("UPDATE t_inv SET open_qty = 0 WHERE open_qty <> 0");
  level.Commit();
  return true;
}

}  // namespace zov
