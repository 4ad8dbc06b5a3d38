// "Ledgrin.ImportHistory" through the registered libledgrin.so with the
// server's clock fixed: runs, the write-or-skip rule per item (id, pack
// size, UPC or not), the inventory reporting an imported item, and the
// purge examples with ids that hold quotes.
#include <gtest/gtest.h>

#include <cmath>

#include "ledgrin/masterdata/inventory_test_support.h"

namespace zov::testing {
namespace {

class ImportHistoryTest : public InventoryFixture {
 protected:
  void SetUp() override {
    InventoryFixture::SetUp();
    station_ = OpenStation(3);
    history_ = OpenObject<IZovImportHistory>(u"Ledgrin.ImportHistory", IID_IZovImportHistory, station_.Get());
  }
  void TearDown() override {
    history_->CloseStation();
    history_.Reset();
    station_->CloseStation();
    station_.Reset();
    InventoryFixture::TearDown();
  }
  HRESULT Start(const char* source = "POS") {
    Bstr user("Ann"), from(source);
    LONG id = -1;
    return history_->StartChanges(user.Get(), from.Get(), &id);
  }
  HRESULT Add(const std::string& id, bool upc, SHORT posDept, double list = 1.0) {
    Bstr item(id);
    return history_->AddChange(item.Get(), 1, upc ? VARIANT_TRUE : VARIANT_FALSE, 3, 4, posDept, list);
  }
  // Rows of an item in runs that ended the given days before now.
  void Rows(const std::string& id, std::initializer_list<int> daysAgo) {
    std::vector<std::string> rows;
    for (int days : daysAgo) {
      const int run = 1000 + days;
      rows.push_back("INSERT INTO t_import_history (import_history_id, seq_no, end_dttm) SELECT " +
                     std::to_string(run) + ", 57, " + std::to_string(kNow - days) +
                     " FROM t_current WHERE NOT EXISTS (SELECT * FROM t_import_history WHERE import_history_id = " +
                     std::to_string(run) + ")");
      rows.push_back("INSERT INTO td_import_history (import_history_id, id, pack_size, UPC_field, list) VALUES (" +
                     std::to_string(run) + ", " + Books::Quote(id) + ", 1, 0, " + std::to_string(days) + ")");
    }
    Run(rows);
  }
  std::string Kept(const std::string& id) {
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    const Variant key[] = {Variant::FromString(id)};
    auto rs = db->OpenRecordset("SELECT list FROM td_import_history WHERE id = ? ORDER BY list",
                                dao::RecordsetType::Snapshot, 0, key);
    std::string out;
    for (; !rs->IsEOF(); rs->MoveNext()) out += VariantToString(rs->GetField(0)) + " ";
    rs->Close();
    db->Close();
    return out;
  }

  static constexpr DATE kNow = 39875.75;
  ComPtr<IZovStation> station_;
  ComPtr<IZovImportHistory> history_;
};

TEST_F(ImportHistoryTest, AnItemIsWrittenWhenItsValuesChange) {
  EXPECT_EQ(Add("COLA", false, 7), S_OK);  // no run: nothing
  ASSERT_EQ(Start(), S_OK);
  EXPECT_EQ(Add("COLA", false, 7), S_OK);
  EXPECT_EQ(Add("COLA", false, 7), S_OK);  // unchanged
  EXPECT_EQ(Add("COLA", false, 8), S_OK);  // the point-of-sale department alone
  EXPECT_EQ(Add("COLA", true, 8), S_OK);   // the same text as a UPC: another item
  EXPECT_EQ(Add("O'K", false, 8), S_OK);
  EXPECT_EQ(Add("O'K", false, 8), S_OK);
  EXPECT_EQ(Add("", false, 8), S_OK);
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM td_import_history"), "4");
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM td_import_history WHERE UPC_field = True"), "1");
  // Every start is a new run; an empty source is stored as Null.
  ASSERT_EQ(Start(""), S_OK);
  EXPECT_EQ(Add("COLA", false, 8), S_OK);  // as last recorded, in the run before
  EXPECT_EQ(Station3("SELECT COUNT(*) & ':' & COUNT(source) FROM t_import_history"), "2:1");
}

// A price that is no finite number is refused, not stored as Null.
TEST_F(ImportHistoryTest, APriceThatIsNoFiniteNumberIsRefused) {
  ASSERT_EQ(Start(), S_OK);
  for (double list : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    const HRESULT hr = Add("COLA", false, 7, list);
    EXPECT_EQ(hr, E_INVALIDARG) << list;
    EXPECT_EQ(ErrorOf(hr).description, "List is not a number.");
  }
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM td_import_history"), "0");
  EXPECT_EQ(Add("COLA", false, 7, 2.5), S_OK);
  EXPECT_EQ(Station3("SELECT list FROM td_import_history"), "2.5");
}

TEST_F(ImportHistoryTest, TheInventoryReportsImportedItems) {
  Books books;
  books.Item("CHIPS", 1, 0, "0050", 1.99);
  Run(books.statements());
  Run({"UPDATE t_inv SET change_flag = '4'"});
  auto inventory = OpenInventory(station_.Get());
  ASSERT_EQ(Start(), S_OK);
  Bstr chips("CHIPS"), upc("0050"), none("NONE");
  ASSERT_EQ(inventory->AddChange2(history_.Get(), VARIANT_FALSE, 12, none.Get(), 1, VARIANT_FALSE), S_OK);
  ASSERT_EQ(inventory->AddChange2(history_.Get(), VARIANT_TRUE, 12, upc.Get(), 1, VARIANT_TRUE), S_OK);
  EXPECT_EQ(Station3("SELECT change_flag FROM t_inv"), "4");  // kept with DontFlip
  ASSERT_EQ(inventory->AddChange2(history_.Get(), VARIANT_FALSE, 12, chips.Get(), 1, VARIANT_FALSE), S_OK);
  EXPECT_EQ(Station3("SELECT change_flag FROM t_inv"), "0");
  ASSERT_EQ(inventory->AddChange(history_.Get(), VARIANT_FALSE, 13), S_OK);  // the current item again
  EXPECT_EQ(inventory->AddChange(nullptr, VARIANT_FALSE, 13), S_OK);
  EXPECT_EQ(Station3("SELECT COUNT(*) & ':' & MIN(id) & ':' & MAX(pos_dept_no) & ':' & SUM(list) FROM "
                     "td_import_history"),
            "3:0050:13:5.97");
  inventory->CloseStation();
}

TEST_F(ImportHistoryTest, PurgeKeepsTheRowsTheSoftDateLeaves) {
  Rows("A", {1, 5, 10, 20});          // SoftDate 7, HardDate 30 days ago: 20 goes
  Rows("O'B", {8, 9, 10});            // all older than SoftDate: the two newest stay
  Rows("x' OR 'a'='a", {8, 9, 10});
  Rows("TWO", {9, 10});               // two rows: never cut by the soft date
  Rows("HARD", {2, 40});              // older than HardDate: deleted
  ASSERT_EQ(history_->Purge(kNow - 30, kNow - 7), S_OK);
  EXPECT_EQ(Kept("A"), "1 5 10 ");
  EXPECT_EQ(Kept("O'B"), "8 9 ");
  EXPECT_EQ(Kept("x' OR 'a'='a"), "8 9 ");
  EXPECT_EQ(Kept("TWO"), "9 10 ");
  EXPECT_EQ(Kept("HARD"), "2 ");
  // Runs left without rows and older than SoftDate are gone.
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM t_import_history WHERE import_history_id IN (1020, 1040)"), "0");
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM t_import_history"), "6");
}

}  // namespace
}  // namespace zov::testing
