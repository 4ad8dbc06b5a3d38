// The quantity engine in process on the standard station's books: what the
// historical quantity counts, the carrier shift and sale, adjustments and
// their lines, two adjustors on one carrier sale, and the folding of open
// quantities (twice, and undone whole when it fails halfway).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ledgrin/masterdata/inventory_test_support.h"
#include "ledgrin/masterdata/quantity_engine.h"

namespace zov::testing {
namespace {

class QuantityEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Make({}); }

  // The station's books with the rows of books_ written.
  void Make(const std::vector<std::string>& more) {
    db_.reset();
    std::filesystem::remove(path_);
    std::vector<std::string> rows = StandardStationRows("s3");
    rows.insert(rows.end(), more.begin(), more.end());
    MakeDatabase(path_, "station.sql", rows);
    db_ = dao::OpenDatabase(path_);
    asOf_ = ReadAsOfDate(*db_);
  }
  double Held(const std::string& id, short packSize = 1) { return HistoricalQuantity(*db_, id, packSize, asOf_); }
  std::string Query(const std::string& sql) {
    auto rs = db_->OpenRecordset(sql, dao::RecordsetType::Snapshot);
    std::string out = "<none>";
    if (!rs->IsEOF()) out = rs->GetField(0).Type() == VT_NULL ? "<null>" : VariantToString(rs->GetField(0));
    rs->Close();
    return out;
  }
  std::string CarrierLines() {
    auto rs = db_->OpenRecordset(
        "SELECT line_id, inv_id, qty FROM tx_sales_line_items INNER JOIN tx_sales ON tx_sales.id = "
        "tx_sales_line_items.sale_id WHERE tx_sales.ref_no = '010180X' ORDER BY line_id",
        dao::RecordsetType::Snapshot);
    std::string out;
    for (; !rs->IsEOF(); rs->MoveNext()) {
      char line[96];
      std::snprintf(line, sizeof line, "%ld:%s:%g ", static_cast<long>(VariantToLong(rs->GetField(0))),
                    VariantToString(rs->GetField(1)).c_str(), VariantToDouble(rs->GetField(2)));
      out += line;
    }
    rs->Close();
    return out;
  }

  TempDir dir_;
  std::string path_ = dir_.File("s3/station.db");
  std::unique_ptr<dao::Database> db_;
  OleDateTime asOf_;
  Books books_;
};

TEST_F(QuantityEngineTest, HistoricalQuantityCountsUnitsClosedBeforeTheDate) {
  books_.Purchase(55, "COLA", 2, 6);               // 12 units
  books_.Sale(56, "COLA", 5);                      // 5 sold
  books_.Sale(57, "COLA", 100);                    // the open shift: not before the date
  books_.Sale(56, "COLA", 40, 1, "N");             // a non-stock line
  books_.Purchase(56, "cola", 3, 1, "X");          // an account-item purchase counts, in any case
  books_.Sale(56, "COLA", 1, 1, "i");              // lower-case type counts
  books_.Purchase(0, "COLA", 50);                  // an invoice not closed
  books_.Sale(56, "O'Brien's", 2);
  books_.Sale(56, "100%_*", 3);
  books_.Purchase(55, "COLA", 7, 1, "I", 1);
  Make(books_.statements());
  EXPECT_DOUBLE_EQ(Held("COLA"), 12 - 5 + 3 - 1 + 7);
  EXPECT_DOUBLE_EQ(Held("COLA", 6), 0);  // quantities exist for pack size 1 only
  EXPECT_DOUBLE_EQ(Held("O'Brien's"), -2);
  EXPECT_DOUBLE_EQ(Held("100%_*"), -3);
  EXPECT_DOUBLE_EQ(Held("100%"), 0);  // no pattern
  EXPECT_DOUBLE_EQ(Held("nothing"), 0);
  EXPECT_THROW(HistoricalQuantity(*db_, "COLA", 1, OleDateTime::Invalid()), dao::DaoException);
}

TEST_F(QuantityEngineTest, TheFirstAdjustmentCreatesTheCarrierShiftAndSale) {
  auto adjustor = InventoryAdjustor::Make(*db_, 3);
  ASSERT_NE(adjustor, nullptr);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t_sequence WHERE seq_dttm = #1/1/1980#"), "1");
  EXPECT_EQ(Query("SELECT site_no & '/' & shift_no & '/' & num_shifts FROM t_sequence WHERE seq_dttm = #1/1/1980#"),
            "3/1/1");
  EXPECT_EQ(Query("SELECT post_type & taxable & ref_no & [type] FROM tx_sales"), "X0010180XS");
  EXPECT_EQ(Query("SELECT id FROM tx_sales"), std::to_string(adjustor->SaleId()));
  // Another adjustor finds both again.
  auto again = InventoryAdjustor::Make(*db_, 3);
  EXPECT_EQ(again->SaleId(), adjustor->SaleId());
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t_sequence"), "4");
}

TEST_F(QuantityEngineTest, AdjustmentsKeepOneLinePerItem) {
  auto adjustor = InventoryAdjustor::Make(*db_, 3);
  adjustor->Adjust("COLA", 1, 7, 3);
  EXPECT_EQ(CarrierLines(), "1:COLA:-3 ");
  EXPECT_EQ(Query("SELECT dept_no & type & code & pack_size FROM tx_sales_line_items"), "7IN1");
  EXPECT_DOUBLE_EQ(Held("COLA"), 3);
  adjustor->Adjust("cola", 1, 7, -3);  // the line's sum comes to 0: deleted
  EXPECT_EQ(CarrierLines(), "");
  adjustor->Adjust("COLA", 1, 7, 0.00001);  // within the tolerance: nothing
  EXPECT_EQ(CarrierLines(), "");
  adjustor->Adjust("COLA", 6, 7, 5);  // other pack sizes have no quantity
  EXPECT_EQ(CarrierLines(), "");
  adjustor->Adjust("COLA", 1, 7, 0.00002);
  EXPECT_EQ(CarrierLines(), "1:COLA:-2e-05 ");
  adjustor->Adjust("O'Neil", 1, 7, 1.5);
  EXPECT_EQ(CarrierLines(), "1:COLA:-2e-05 2:O'Neil:-1.5 ");
  EXPECT_DOUBLE_EQ(Held("O'Neil"), 1.5);
  // An id longer than the column is stored cut, and found cut the next
  // time: one line, not one per correction.
  adjustor->Adjust("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 7, 1);
  adjustor->Adjust("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 7, 1);
  EXPECT_EQ(CarrierLines(), "1:COLA:-2e-05 2:O'Neil:-1.5 3:ABCDEFGHIJKLMNOPQRS:-2 ");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM tx_sales_line_items WHERE line_id = 3 AND "
                  "item_size_description_amount IS NULL AND included_tax IS NULL"),
            "1");  // a correction, not a sale: no size amount, no included tax
}

TEST_F(QuantityEngineTest, TwoAdjustorsInterleavedShareLineIdsAndLines) {
  auto first = InventoryAdjustor::Make(*db_, 3);
  auto second = InventoryAdjustor::Make(*db_, 3);
  first->Adjust("A", 1, 1, 1);
  second->Adjust("B", 1, 1, 2);   // the next line id, not its own count
  second->Adjust("A", 1, 1, 1);   // the line the first one wrote
  first->Adjust("C", 1, 1, 4);
  EXPECT_EQ(CarrierLines(), "1:A:-2 2:B:-2 3:C:-4 ");
}

TEST_F(QuantityEngineTest, ZeroingFoldsOpenQuantitiesIntoTheHistory) {
  books_.Item("OPEN5", 1, 5);
  books_.Sale(55, "OPEN5", 1);
  books_.Purchase(55, "OPEN5", 3);   // history 2, open 5: 7 on hand
  books_.Item("PACK6", 6, 4);        // not pack size 1: its open quantity is cleared only
  books_.Sale(56, "GONE", 4, 1, "I", 9);  // no item row: brought to 0
  Make(books_.statements());
  ASSERT_TRUE(ZeroOpenQuantities(*db_, 3, asOf_));
  EXPECT_DOUBLE_EQ(Held("OPEN5"), 7);
  EXPECT_DOUBLE_EQ(Held("GONE"), 0);
  EXPECT_EQ(Query("SELECT dept_no FROM tx_sales_line_items WHERE inv_id = 'GONE' AND qty < 0"), "9");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t_inv WHERE open_qty <> 0"), "0");
  const std::string lines = CarrierLines();
  EXPECT_EQ(lines, "1:GONE:-4 2:OPEN5:-5 ");
  // A second zeroing finds nothing to do.
  ASSERT_TRUE(ZeroOpenQuantities(*db_, 3, asOf_));
  EXPECT_EQ(CarrierLines(), lines);
}

TEST_F(QuantityEngineTest, AZeroingThatFailsHalfwayLeavesNothing) {
  books_.Item("OPEN5", 1, 5);
  books_.Sale(56, "GONE", 4);
  Make(books_.statements());
  db_->Close();
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse BEFORE UPDATE OF open_qty ON t_inv "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  db_ = dao::OpenDatabase(path_);
  db_->BeginTrans();  // the client's own transaction stays usable
  EXPECT_THROW(ZeroOpenQuantities(*db_, 3, asOf_), dao::DaoException);
  EXPECT_EQ(db_->TransactionDepth(), 1);
  db_->CommitTrans();
  EXPECT_EQ(CarrierLines(), "");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM tx_sales"), "1");  // the sale of GONE only
  EXPECT_EQ(Query("SELECT open_qty FROM t_inv"), "5");
}

TEST_F(QuantityEngineTest, ACarrierShiftNumberedZeroGivesNoAdjustor) {
  Make({"INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no) VALUES (0, #1/1/1980#, 3, 1)"});
  EXPECT_EQ(FindOrCreateCarrierSale(*db_, 3), 0);
  EXPECT_EQ(InventoryAdjustor::Make(*db_, 3), nullptr);
  EXPECT_FALSE(ZeroOpenQuantities(*db_, 3, asOf_));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM tx_sales"), "0");
}

TEST_F(QuantityEngineTest, TheAsOfDateIsTheOpenShiftsStartElseNow) {
  EXPECT_TRUE(asOf_.valid());
  SYSTEMTIME st{};
  ASSERT_TRUE(DateToParts(asOf_.date, &st));
  EXPECT_EQ(st.wYear * 10000 + st.wMonth * 100 + st.wDay, 20090303);
  EXPECT_EQ(st.wHour, 6);
  db_->Execute("DELETE FROM t_current");
  const OleDateTime now = ReadAsOfDate(*db_);
  EXPECT_TRUE(now.valid());
  EXPECT_GT(now.date, 40000);  // today, not the shift
}

}  // namespace
}  // namespace zov::testing
