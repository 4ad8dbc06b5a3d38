// The sections of an exported period: sales with their totals and lines,
// deposits, fuel sales (meter totals, and meter readings with the opening
// readings of the latest earlier period), tank stock, fuel deliveries,
// paid-outs, vendor payments and the point-of-sale counts. Each reads its
// rows with one forward-only query per period, the period's sequence
// bound as a value.
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/message_exception.h"
#include "ledgrin/calc/fuel.h"
#include "ledgrin/interchange/marlix_reader.h"
#include "platform/comserver/com_error.h"
#include "posting_idl.h"

namespace zov {

using namespace marlix_export;

namespace {

// The column indexes of a query, resolved once so each row is read by
// position ("table.column" names a column two tables share).
class Columns {
 public:
  Columns(const dao::Recordset& rs, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const int index = rs.FieldIndex(name);
      if (index < 0) throw dao::DaoException(3265, std::string("Item not found in this collection: '") + name + "'.");
      index_.push_back(index);
    }
  }
  int operator[](size_t i) const { return index_[i]; }

 private:
  std::vector<int> index_;
};

std::unique_ptr<dao::Recordset> OpenRows(dao::Database& db, std::string_view sql, std::initializer_list<Variant> params) {
  return db.OpenRecordset(sql, dao::RecordsetType::ForwardOnly, 0,
                          std::span<const Variant>(params.begin(), params.size()));
}

void Value(HierarchyDataBuilder& b, const char* name, const std::string& value) { b.AddValue(name, value.c_str()); }

std::string Text(const dao::Recordset& rs, int column) { return VariantToString(rs.GetField(column)); }
double Number(const dao::Recordset& rs, int column) { return VariantToDouble(rs.GetField(column)); }
LONG Integer(const dao::Recordset& rs, int column) { return VariantToLong(rs.GetField(column)); }
std::string Money(const dao::Recordset& rs, int column) { return Fixed(Number(rs, column), 2); }
std::string Figure(const dao::Recordset& rs, int column) { return Fixed(Number(rs, column), 6); }
std::string Int(const dao::Recordset& rs, int column) { return Long(Integer(rs, column)); }
std::string Date(const dao::Recordset& rs, int column) { return DateText(rs.GetField(column)); }

// The number a meter text starts with.
double ReadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The use-gross setting of the fuel setup (its first row); net without one.
bool UseGross(dao::Database& db) { return VariantToLong(LookupSingleValue(db, "use_gross", "t_fuel_setup", "")) != 0; }

// ---- Sales ----------------------------------------------------------------------------

constexpr char kSalesSql[] =
    "SELECT tx_sales.*, tx_sales_line_items.*, t_accounts.name as dept_name, t_inv.UPC_Code, t_inv.UPC_pack_size "
    "FROM ((tx_sales INNER JOIN tx_sales_line_items ON tx_sales.id = tx_sales_line_items.sale_id) "
    "LEFT JOIN t_accounts ON cstr(tx_sales_line_items.dept_no) = t_accounts.account_no) "
    "LEFT JOIN t_inv ON tx_sales_line_items.inv_id = t_inv.id AND tx_sales_line_items.pack_size = t_inv.pack_size "
    "WHERE tx_sales.sale_closed_seq_no = ? ORDER BY tx_sales.date_out, tx_sales.id";

enum SaleColumn : size_t {
  kSaleId, kDateIn, kDateOut, kPostType, kRefNo, kCustId, kTaxable, kTotal, kTotalTax, kIncludedTax, kSaleDiscount,
  kLineType, kInvId, kPackSize, kDeptNo, kSubdepartment, kDescription, kQty, kCost, kList, kExList, kLineDiscount,
  kEmployeeId, kDeptName, kUpcCode, kUpcPackSize
};

const char* LineElement(const std::string& type) {
  if (type == "I" || type == "i") return "Item";
  if (type == "L" || type == "l") return "Labor";
  if (type == "N" || type == "n") return "NonStock";
  return "Department";
}

void SendSaleTotals(dao::Database& db, HierarchyDataBuilder& b, LONG saleId) {
  if (b.Create("DepartmentTotals")) {
    auto rs = OpenRows(db, "SELECT dept_no, cost, amount FROM tx_sales_invoice_accounts WHERE id = ? ORDER BY dept_no",
                       {Variant::FromLong(saleId)});
    for (; !rs->IsEOF(); rs->MoveNext()) {
      if (!b.Create("DepartmentTotal")) continue;
      Value(b, "MerchandiseCode", Int(*rs, 0));
      Value(b, "ExtendedCost", Figure(*rs, 1));
      Value(b, "ExtendedList", Figure(*rs, 2));
      b.Done();
    }
    b.Done();
  }
  if (b.Create("TaxTotals")) {
    auto rs = OpenRows(db, "SELECT account_no, amount FROM tx_sales_invoice_taxes WHERE id = ? ORDER BY account_no",
                       {Variant::FromLong(saleId)});
    for (; !rs->IsEOF(); rs->MoveNext()) {
      if (!b.Create("TaxTotal")) continue;
      Value(b, "AccountNumber", Text(*rs, 0));
      Value(b, "Amount", Figure(*rs, 1));
      b.Done();
    }
    b.Done();
  }
}

// The invoices of a section whose element is left open for its rows: the
// element of the current key is open when `open`.
struct GroupState {
  bool first = true;
  LONG key = 0;
  bool open = false;
};

// ---- Meter readings --------------------------------------------------------------------

struct MeterKey {
  LONG level, grade, pump;
  bool operator<(const MeterKey& o) const {
    return std::tie(level, grade, pump) < std::tie(o.level, o.grade, o.pump);
  }
};

struct OpeningTexts {
  std::string money, volume;
};

// The readings of the latest period before seq that has any (sequence 0,
// the base readings, when none has), by pump; the first row of a pump counts.
std::map<MeterKey, OpeningTexts> PreviousReadings(dao::Database& db, LONG seq) {
  auto self = OpenRows(db, "SELECT seq_dttm FROM t_sequence WHERE seq_no = ?", {Variant::FromLong(seq)});
  const DATE when = self->IsEOF() ? 0.0 : VariantToDate(self->GetField(0)).date;
  const Variant latest = LookupSingleValue(db, "MAX(seq_dttm)",
                                           "t_sequence INNER JOIN tx_meter ON t_sequence.seq_no = tx_meter.seq_no",
                                           "t_sequence.seq_dttm < " + JetDateTimeLiteral(when));
  const Variant previousSeq =
      LookupSingleValue(db, "seq_no", "t_sequence", "seq_dttm = " + JetDateTimeLiteral(VariantToDate(latest).date));
  auto rs = OpenRows(db,
                     "SELECT tx_meter.level_no, tx_meter.grade_no, tx_meter.pump_no, tx_meter.money, tx_meter.volume "
                     "FROM tx_meter WHERE tx_meter.seq_no = ? "
                     "ORDER BY tx_meter.level_no, tx_meter.grade_no, tx_meter.pump_no",
                     {Variant::FromLong(VariantToLong(previousSeq))});
  std::map<MeterKey, OpeningTexts> readings;
  for (; !rs->IsEOF(); rs->MoveNext())
    readings.emplace(MeterKey{Integer(*rs, 0), Integer(*rs, 1), Integer(*rs, 2)}, OpeningTexts{Text(*rs, 3), Text(*rs, 4)});
  return readings;
}

// What a meter advanced from its opening text to its closing text, in
// units of `scale` (100 for money, the divisor for volume): past its last
// digit, 10^n / scale - opening + closing, n being the opening text's length.
double Advanced(const std::string& opening, const std::string& closing, double scale) {
  const double open = ReadingNumber(opening) / scale, close = ReadingNumber(closing) / scale;
  if (calc::MeterRollOver(opening, closing))
    return std::pow(10.0, static_cast<double>(opening.size())) / scale - open + close;
  return close - open;
}

}  // namespace

// ---- Sales and deposits ----------------------------------------------------------------

void MarlixReader::BuildSales(HierarchyDataBuilder& b, LONG seq) {
  if (!b.Create("Sales")) return;
  dao::Database& db = Db();
  auto rs = OpenRows(db, kSalesSql, {Variant::FromLong(seq)});
  const Columns c(*rs, {"id", "date_in", "date_out", "post_type", "ref_no", "cust_id", "taxable", "total",
                        "total_tax", "tx_sales.included_tax", "tx_sales.discount", "tx_sales_line_items.type",
                        "inv_id", "pack_size", "dept_no", "subdepartment", "description", "qty", "cost", "list",
                        "ex_list", "tx_sales_line_items.discount", "employee_id", "dept_name", "UPC_Code",
                        "UPC_pack_size"});
  GroupState sale;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    const LONG id = Integer(*rs, c[kSaleId]);
    if (sale.first || id != sale.key) {
      if (sale.open) b.Done();
      sale = GroupState{false, id, b.Create("Sale")};
      if (sale.open) {
        Value(b, "BeginDate", Date(*rs, c[kDateIn]));
        Value(b, "EndDate", Date(*rs, c[kDateOut]));
        Value(b, "PostType", Text(*rs, c[kPostType]));
        Value(b, "ReferenceNumber", Text(*rs, c[kRefNo]));
        Value(b, "CustomerID", Text(*rs, c[kCustId]));
        Value(b, "Taxable", Integer(*rs, c[kTaxable]) != 0 ? "TRUE" : "FALSE");
        Value(b, "Total", Money(*rs, c[kTotal]));
        Value(b, "TotalTax", Money(*rs, c[kTotalTax]));
        Value(b, "TotalIncludedTax", Money(*rs, c[kIncludedTax]));
        Value(b, "Discount", Money(*rs, c[kSaleDiscount]));
        SendSaleTotals(db, b, id);
      }
    }
    if (!sale.open || !b.Create(LineElement(Text(*rs, c[kLineType])))) continue;
    Value(b, "ID", Text(*rs, c[kInvId]));
    Value(b, "PackSize", Int(*rs, c[kPackSize]));
    Value(b, "MerchandiseCode", Int(*rs, c[kDeptNo]));
    Value(b, "SubMerchandiseCode", Int(*rs, c[kSubdepartment]));
    Value(b, "Description", Text(*rs, c[kDescription]));
    Value(b, "SalesQuantity", Figure(*rs, c[kQty]));
    Value(b, "Cost", Figure(*rs, c[kCost]));
    Value(b, "ActualSellPrice", Figure(*rs, c[kList]));
    Value(b, "ExtendedList", Figure(*rs, c[kExList]));
    Value(b, "DiscountAmount", Figure(*rs, c[kLineDiscount]));
    Value(b, "EmployeeID", Text(*rs, c[kEmployeeId]));
    Value(b, "DepartmentName", Text(*rs, c[kDeptName]));
    Value(b, "UPCCode", Text(*rs, c[kUpcCode]));
    Value(b, "UPCPackSize", Int(*rs, c[kUpcPackSize]));
    b.Done();
  }
  if (sale.open) b.Done();
  b.Done();
}

void MarlixReader::BuildDeposits(HierarchyDataBuilder& b, LONG seq) {
  if (!b.Create("Deposits")) return;
  SHORT site = 0;
  if (FAILED(Station()->get_Station(&site))) throw MessageException(GetLastComErrorText());
  auto rs = OpenRows(Db(),
                     "SELECT tx_current_asset_addition.*, t_accounts.name, t_accounts.gl FROM tx_current_asset_addition "
                     "INNER JOIN t_accounts ON tx_current_asset_addition.account_no = t_accounts.account_no "
                     "WHERE seq_no = ? AND site_no = ? ORDER BY tx_current_asset_addition.account_no, "
                     "tx_current_asset_addition.date, tx_current_asset_addition.batch_no",
                     {Variant::FromLong(seq), Variant::FromLong(site)});
  const Columns c(*rs, {"date", "tx_current_asset_addition.account_no", "gl", "name", "batch_no", "amount", "fee",
                        "shift"});
  for (; !rs->IsEOF(); rs->MoveNext()) {
    if (!b.Create("Deposit")) continue;
    Value(b, "Date", Date(*rs, c[0]));
    Value(b, "AccountNumber", Text(*rs, c[1]));
    Value(b, "GLAccountNumber", Text(*rs, c[2]));
    Value(b, "AccountName", Text(*rs, c[3]));
    Value(b, "BatchNumber", Text(*rs, c[4]));
    Value(b, "Amount", Money(*rs, c[5]));
    Value(b, "FeeAmount", Money(*rs, c[6]));
    Value(b, "ShiftNumber", Int(*rs, c[7]));
    b.Done();
  }
  b.Done();
}

// ---- Fuel ------------------------------------------------------------------------------

void MarlixReader::BuildFuelSales(HierarchyDataBuilder& b, LONG seq) {
  if (!b.Create("FuelSales")) return;
  dao::Database& db = Db();
  auto totals = OpenRows(
      db,
      "SELECT tx_meter_totals.level_no, tx_meter_totals.grade_no, tx_meter_totals.pump_test_money, "
      "tx_meter_totals.pump_test_volume, tx_meter_totals.price, tx_meter_totals.meter_money, "
      "tx_meter_totals.meter_volume, tx_meter_totals.sales_money, tx_meter_totals.sales_volume, "
      "tx_meter_totals.sales_cost, tx_meter_totals.sales_tax, tx_meter_totals.road_tax, "
      "tx_meter_totals.discount_money, tx_meter_totals.discount_volume, t_grades.description as grade_name "
      "FROM tx_meter_totals LEFT JOIN t_grades ON tx_meter_totals.grade_no = t_grades.grade_no WHERE seq_no = ? "
      "ORDER BY tx_meter_totals.level_no, tx_meter_totals.grade_no",
      {Variant::FromLong(seq)});
  for (; !totals->IsEOF(); totals->MoveNext()) {
    if (!b.Create("MeterTotals")) continue;
    const dao::Recordset& t = *totals;
    Value(b, "FuelGradeName", Text(t, 14));
    Value(b, "ServiceLevelCode", Int(t, 0));
    Value(b, "FuelGradeID", Int(t, 1));
    Value(b, "Price", Figure(t, 4));
    Value(b, "Money", Figure(t, 5));
    Value(b, "Volume", Figure(t, 6));
    Value(b, "SalesMoney", Figure(t, 7));
    Value(b, "SalesVolume", Figure(t, 8));
    Value(b, "PumpTestMoney", Figure(t, 2));
    Value(b, "PumpTestVolume", Figure(t, 3));
    Value(b, "COGS", Figure(t, 9));
    Value(b, "SalesTax", Figure(t, 10));
    Value(b, "RoadTax", Figure(t, 11));
    Value(b, "DiscountMoney", Figure(t, 12));
    Value(b, "DiscountVolume", Figure(t, 13));
    b.Done();
  }
  totals->Close();

  auto readings = OpenRows(
      db,
      "SELECT tx_meter.level_no, tx_meter.grade_no, tx_meter.pump_no, tx_meter.money, tx_meter.volume, "
      "t_divisors.divisor, t_levels.grade_sales FROM ((tx_meter INNER JOIN t_grades ON tx_meter.grade_no = "
      "t_grades.grade_no) INNER JOIN t_divisors ON t_divisors.divisor_no = t_grades.divisor_no) INNER JOIN t_levels "
      "ON tx_meter.level_no = t_levels.level_no WHERE tx_meter.seq_no = ? "
      "ORDER BY tx_meter.level_no, tx_meter.grade_no, tx_meter.pump_no",
      {Variant::FromLong(seq)});
  bool previousRead = false;
  std::map<MeterKey, OpeningTexts> previous;
  for (; !readings->IsEOF(); readings->MoveNext()) {
    if (!b.Create("MeterReading")) continue;
    const dao::Recordset& r = *readings;
    double divisor = Number(r, 5);
    if (divisor == 0.0) divisor = 1.0;  // a grade without a divisor counts whole units
    const bool gradeSales = Integer(r, 6) != 0;
    const MeterKey key{Integer(r, 0), Integer(r, 1), Integer(r, 2)};
    Value(b, "ServiceLevelCode", Long(key.level));
    Value(b, "FuelGradeID", Long(key.grade));
    Value(b, "PumpID", Long(key.pump));
    const std::string closingMoney = Text(r, 3), closingVolume = Text(r, 4);
    const double closeMoney = ReadingNumber(closingMoney) / 100.0, closeVolume = ReadingNumber(closingVolume) / divisor;
    Value(b, "ClosingMoney", Fixed(closeMoney));
    Value(b, "ClosingVolume", Fixed(closeVolume));
    double openMoney = 0.0, openVolume = 0.0, money = closeMoney, volume = closeVolume;
    if (!gradeSales) {
      // The meters of a grade-sales level count the period's sales; the
      // others run on from the latest earlier period's readings.
      if (!previousRead) {
        previous = PreviousReadings(db, seq);
        previousRead = true;
      }
      OpeningTexts opening{"00000000000", "00000000000"};
      if (auto it = previous.find(key); it != previous.end()) {
        opening = it->second;
      } else {
        auto base = OpenRows(db,
                             "SELECT tx_meter.level_no, tx_meter.grade_no, tx_meter.pump_no, tx_meter.money, "
                             "tx_meter.volume FROM tx_meter WHERE level_no = ? AND grade_no = ? AND pump_no = ? "
                             "AND seq_no = 0",
                             {Variant::FromLong(key.level), Variant::FromLong(key.grade), Variant::FromLong(key.pump)});
        if (!base->IsEOF()) opening = OpeningTexts{Text(*base, 3), Text(*base, 4)};
      }
      openMoney = ReadingNumber(opening.money) / 100.0;
      openVolume = ReadingNumber(opening.volume) / divisor;
      money = Advanced(opening.money, closingMoney, 100.0);
      volume = Advanced(opening.volume, closingVolume, divisor);
    }
    Value(b, "OpeningMoney", Fixed(openMoney));
    Value(b, "OpeningVolume", Fixed(openVolume));
    Value(b, "Money", Fixed(money));
    Value(b, "Volume", Fixed(volume));
    b.Done();
  }
  b.Done();
}

void MarlixReader::BuildFuelProducts(HierarchyDataBuilder& b, LONG seq) {
  if (!b.Create("FuelProducts")) return;
  dao::Database& db = Db();
  const bool useGross = UseGross(db);
  auto rs = OpenRows(
      db,
      "SELECT tx_fuel_inventory.tank_no, tx_fuel_inventory.fuel_depth, tx_fuel_inventory.fuel_vol, "
      "tx_fuel_inventory.water_depth, tx_fuel_inventory.water_vol, tx_fuel_inventory.inv_dttm, "
      "tx_fuel_inventory.fuel_depth2, tx_fuel_inventory.water_depth2, tx_product_totals.open_ave_cost, "
      "tx_product_totals.ave_cost, tx_product_totals.open_volume, tx_product_totals.gross_add_volume, "
      "tx_product_totals.net_add_volume, tx_product_totals.sale_volume FROM tx_fuel_inventory INNER JOIN "
      "tx_product_totals ON tx_fuel_inventory.tank_no = tx_product_totals.tank_no AND tx_fuel_inventory.seq_no = "
      "tx_product_totals.seq_no WHERE tx_fuel_inventory.seq_no = ? ORDER BY tx_fuel_inventory.tank_no",
      {Variant::FromLong(seq)});
  for (; !rs->IsEOF(); rs->MoveNext()) {
    if (!b.Create("ProductStock")) continue;
    const dao::Recordset& r = *rs;
    SYSTEMTIME t{};
    DATE taken = 0.0;
    try {
      taken = VariantToDate(r.GetField(5)).date;
    } catch (const VariantConversionError&) {
      taken = 0.0;
    }
    if (!DateToParts(taken, &t)) DateToParts(0.0, &t);
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
    const double add = useGross ? Number(r, 11) : Number(r, 12);
    Value(b, "TankID", Int(r, 0));
    Value(b, "ReadingDate", Date(r, 5));
    Value(b, "ReadingTime", time);
    Value(b, "WaterVolume", Figure(r, 4));
    Value(b, "WaterDepth", Figure(r, 3));
    Value(b, "FuelProductVolume", Fixed(Number(r, 2) - Number(r, 4)));
    Value(b, "FuelProductDepth", Figure(r, 1));
    Value(b, "BookOpenVolume", Figure(r, 10));
    Value(b, "BookGrossAddVolume", Figure(r, 11));
    Value(b, "BookNetAddVolume", Figure(r, 12));
    Value(b, "BookAddVolume", Fixed(add));
    Value(b, "BookSalesVolume", Figure(r, 13));
    Value(b, "BookCloseVolume", Fixed(add + Number(r, 10) - Number(r, 13)));
    b.Done();
  }
  b.Done();
}

void MarlixReader::BuildFuelDeliveries(HierarchyDataBuilder& b, LONG seq) {
  if (!b.Create("FuelDeliveries")) return;
  dao::Database& db = Db();
  const bool useGross = UseGross(db);
  auto rs = OpenRows(db,
                     "SELECT tx_invoices.id, tx_invoices.invoice, tx_invoices.date, tx_invoices.vendor_id, "
                     "tx_invoices.total, txd_fuel_delivery.tank_no, txd_fuel_delivery.gross, txd_fuel_delivery.net, "
                     "txd_fuel_delivery.unit_cost FROM tx_invoices INNER JOIN txd_fuel_delivery ON tx_invoices.id = "
                     "txd_fuel_delivery.id WHERE tx_invoices.inv_closed_seq_no = ? AND tx_invoices.type = 'F' "
                     "ORDER BY tx_invoices.id",
                     {Variant::FromLong(seq)});
  GroupState delivery;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    const dao::Recordset& r = *rs;
    const LONG id = Integer(r, 0);
    if (delivery.first || id != delivery.key) {
      if (delivery.open) b.Done();
      delivery = GroupState{false, id, b.Create("FuelDelivery")};
      if (delivery.open) {
        Value(b, "InvoiceNumber", Text(r, 1));
        Value(b, "DeliveryDate", Date(r, 2));
        Value(b, "VendorID", Text(r, 3));
        Value(b, "Total", Money(r, 4));
      }
    }
    if (!delivery.open || !b.Create("ProductDelivery")) continue;
    Value(b, "TankID", Int(r, 5));
    Value(b, "GrossVolume", Money(r, 6));
    Value(b, "NetVolume", Money(r, 7));
    Value(b, "Volume", Money(r, useGross ? 6 : 7));
    Value(b, "UnitCost", Figure(r, 8));
    b.Done();
  }
  if (delivery.open) b.Done();
  b.Done();
}

// ---- Purchases and payments ------------------------------------------------------------

void MarlixReader::BuildVendorInvoices(HierarchyDataBuilder& b, LONG seq, const char* section, const char* element,
                                       const char* sql) {
  if (!b.Create(section)) return;
  dao::Database& db = Db();
  auto rs = OpenRows(db, sql, {Variant::FromLong(seq)});
  for (; !rs->IsEOF(); rs->MoveNext()) {
    if (!b.Create(element)) continue;
    const dao::Recordset& r = *rs;
    const LONG id = Integer(r, 0);
    const std::string type = Text(r, 1);
    Value(b, "InvoiceNumber", Text(r, 2));
    Value(b, "Date", Date(r, 3));
    Value(b, "VendorID", Text(r, 4));
    Value(b, "Total", Money(r, 5));
    auto payments = OpenRows(db, "SELECT account_no, pymnt, check_no FROM tx_payments WHERE id = ? AND type = ?",
                             {Variant::FromLong(id), Variant::FromString(type)});
    for (; !payments->IsEOF(); payments->MoveNext()) {
      if (!b.Create("Payment")) continue;
      Value(b, "AccountNumber", Text(*payments, 0));
      Value(b, "Amount", Money(*payments, 1));
      Value(b, "CheckNumber", Text(*payments, 2));
      b.Done();
    }
    payments->Close();
    b.Done();
  }
  b.Done();
}

void MarlixReader::BuildPurchases(HierarchyDataBuilder& b, LONG seq) {
  BuildVendorInvoices(b, seq, "Purchases", "Purchase",
                      "SELECT tx_invoices.id, tx_invoices.type, tx_invoices.invoice, tx_invoices.date, "
                      "tx_invoices.vendor_id, tx_invoices.total FROM tx_invoices WHERE tx_invoices.pay_closed_seq_no = ? "
                      "AND tx_invoices.type = 'P' ORDER BY tx_invoices.id");
}

void MarlixReader::BuildPayments(HierarchyDataBuilder& b, LONG seq) {
  BuildVendorInvoices(b, seq, "Payments", "Payment",
                      "SELECT tx_payment_invoices.id, tx_payment_invoices.type, tx_payment_invoices.invoice, "
                      "tx_payment_invoices.date, tx_payment_invoices.vendor_id, tx_payment_invoices.total FROM "
                      "tx_payment_invoices WHERE tx_payment_invoices.pay_closed_seq_no = ? AND "
                      "tx_payment_invoices.type = 'A' ORDER BY tx_payment_invoices.id");
}

// ---- Point-of-sale counts --------------------------------------------------------------

LONG MarlixReader::SumPOSDataType(IZovPOSData* posData, const char* typeName) {
  const Bstr name(typeName);
  BOOL found = FALSE;
  if (FAILED(posData->FindFirst(name.Get(), &found))) return 0;
  LONG sum = 0;
  while (found) {
    Variant amount;
    if (FAILED(posData->get_Amount(amount.Put()))) break;
    sum += VariantToLong(amount);
    found = FALSE;
    if (FAILED(posData->FindNext(name.Get(), &found))) break;
  }
  return sum;
}

void MarlixReader::BuildMiscTotals(HierarchyDataBuilder& b, LONG seq) {
  ComPtr<IZovPOSData> posData;
  if (FAILED(CreateLedgrinObject(CLSID_ZovPOSData, IID_IZovPOSData, posData.PutVoid())) || !posData)
    throw MessageException("Unable to create ZovPOSData.");
  posData->put_Version(version_);
  if (FAILED(posData->Open(StationUnknown().Get()))) throw MessageException(GetLastComErrorText());
  if (!b.Create("MiscTotals")) return;
  posData->put_PollerSequenceNumber(-1);
  posData->put_RegisterNumber(-1);
  if (SUCCEEDED(posData->put_Seq(seq))) {
    Value(b, "MerchSalesCount", Long(SumPOSDataType(posData.Get(), "MerchSalesCount")));
    Value(b, "VoidsCount", Long(SumPOSDataType(posData.Get(), "VoidsCount")));
    Value(b, "NoSalesCount", Long(SumPOSDataType(posData.Get(), "NoSalesCount")));
  }
  b.Done();
}

}  // namespace zov
