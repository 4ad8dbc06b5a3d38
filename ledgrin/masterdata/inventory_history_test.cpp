// "Ledgrin.InventoryHistory" through the registered libledgrin.so with the
// server's clock fixed: change sets, the write-or-skip rules in and out of
// batch mode (a price changed and changed back), the history settings,
// both purge examples with ids that hold quotes, and a station database
// below TableVersion 10.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ledgrin/masterdata/inventory_test_support.h"

namespace zov::testing {
namespace {

class InventoryHistoryTest : public InventoryFixture {
 protected:
  void SetUp() override {
    InventoryFixture::SetUp();
    station_ = OpenStation(3);
  }
  void TearDown() override {
    if (history_) history_->CloseStation();
    history_.Reset();
    if (station_) station_->CloseStation();
    station_.Reset();
    InventoryFixture::TearDown();
  }
  IZovInventoryHistory* History() {
    if (!history_)
      history_ = OpenObject<IZovInventoryHistory>(u"Ledgrin.InventoryHistory", IID_IZovInventoryHistory,
                                                  station_.Get());
    return history_.Get();
  }
  HRESULT Start(const char* user = "Ann", const char* source = "") {
    Bstr u(user), s(source);
    LONG id = -1;
    const HRESULT hr = History()->StartChanges(u.Get(), s.Get(), &id);
    EXPECT_EQ(id, 0);
    return hr;
  }
  HRESULT Change(const std::string& id, double list, SHORT dept = 1, const char* action = nullptr) {
    Bstr item(id);
    if (!action) return History()->AddChange(item.Get(), 1, dept, 0, list);
    Bstr what(action);
    return History()->AddChange2(item.Get(), 1, dept, 0, list, what.Get());
  }
  std::string Rows() {
    return Station3(
        "SELECT COUNT(*) & ':' & SUM(list) & ':' & MIN(action) & MAX(action) FROM td_inv_history");
  }
  void Settings(const char* hard, const char* soft) {
    std::vector<std::string> rows = {"DELETE FROM t_settings WHERE key_setting LIKE 'ItemHist*'"};
    if (hard) rows.push_back(std::string("INSERT INTO t_settings (key_setting, data) VALUES ('ItemHistHardDays', '") +
                             hard + "')");
    if (soft) rows.push_back(std::string("INSERT INTO t_settings (key_setting, data) VALUES ('ItemHistSoftDays', '") +
                             soft + "')");
    Run(rows);
  }
  // Changes of an item at the given days before now (the server's clock).
  void Changes(const std::string& id, std::initializer_list<double> daysAgo) {
    std::vector<std::string> rows;
    for (double days : daysAgo)
      rows.push_back("INSERT INTO td_inv_history (inv_history_id, id, pack_size, list, dttm) VALUES (1, " +
                     Books::Quote(id) + ", 1, " + std::to_string(days) + ", " + std::to_string(kNow - days) + ")");
    Run(rows);
  }
  // The days-ago (list) of an item's changes, newest first.
  std::string Kept(const std::string& id) {
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    const Variant key[] = {Variant::FromString(id)};
    auto rs = db->OpenRecordset("SELECT list FROM td_inv_history WHERE id = ? ORDER BY dttm DESC",
                                dao::RecordsetType::Snapshot, 0, key);
    std::string out;
    for (; !rs->IsEOF(); rs->MoveNext()) out += VariantToString(rs->GetField(0)) + " ";
    rs->Close();
    db->Close();
    return out;
  }

  static constexpr DATE kNow = 39875.75;  // 3 March 2009 18:00, the server's clock in Los Angeles
  ComPtr<IZovStation> station_;
  ComPtr<IZovInventoryHistory> history_;
};

TEST_F(InventoryHistoryTest, ChangeSetsPerShiftUserAndSource) {
  VARIANT_BOOL started = VARIANT_TRUE;
  EXPECT_EQ(History()->StartedChanges(&started), S_OK);
  EXPECT_EQ(started, VARIANT_FALSE);
  EXPECT_EQ(Change("A", 1), S_OK);  // no set open: nothing
  EXPECT_EQ(Rows(), "0::");
  ASSERT_EQ(Start("Ann"), S_OK);
  EXPECT_EQ(History()->StartedChanges(&started), S_OK);
  EXPECT_EQ(started, VARIANT_TRUE);
  ASSERT_EQ(Start("Ann", "Ledgrin.Inv"), S_OK);  // the default source: the same set
  ASSERT_EQ(Start("Ann", "Importer"), S_OK);
  ASSERT_EQ(Start(""), S_OK);
  ASSERT_EQ(Start(""), S_OK);
  ASSERT_EQ(Start("A user name longer than twenty", "Importer"), S_OK);
  ASSERT_EQ(Start("A user name longer than twenty", "Importer"), S_OK);
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM t_inv_history"), "4");
  EXPECT_EQ(Station3("SELECT user_name & '/' & source & '/' & seq_no FROM t_inv_history WHERE source = 'Importer' "
                     "AND user_name = 'Ann'"),
            "Ann/Importer/57");
  ASSERT_EQ(Change("A", 2), S_OK);
  history_->CloseStation();  // ends the set: its end time is now
  EXPECT_EQ(Number3("SELECT end_dttm * 1 FROM t_inv_history WHERE user_name LIKE 'A user*'"), kNow);
  EXPECT_EQ(Number3("SELECT dttm * 1 FROM td_inv_history"), kNow);
}

TEST_F(InventoryHistoryTest, AChangeEqualToTheItemsNewestIsNotWritten) {
  ASSERT_EQ(Start(), S_OK);
  EXPECT_EQ(Change("COLA", 1.00), S_OK);
  EXPECT_EQ(Change("cola", 1.00), S_OK);  // the same values
  EXPECT_EQ(Change("COLA", 1.10), S_OK);  // only the price
  EXPECT_EQ(Change("COLA", 1.10, 2), S_OK);  // only the department
  EXPECT_EQ(Change("COLA", 1.10, 2, "A"), S_OK);  // an addition is always written
  EXPECT_EQ(Change("", 5, 1, "D"), S_OK);  // also for an empty id
  EXPECT_EQ(Change("", 5), S_OK);  // a change needs an id
  EXPECT_EQ(Rows(), "5:9.3:AD");
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM td_inv_history WHERE id IS NULL"), "1");
}

// A price that is no finite number is refused, not stored as Null, also
// by an addition that is always written.
TEST_F(InventoryHistoryTest, APriceThatIsNoFiniteNumberIsRefused) {
  ASSERT_EQ(Start(), S_OK);
  for (double list : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    for (const char* action : {static_cast<const char*>(nullptr), "A"}) {
      const HRESULT hr = Change("COLA", list, 1, action);
      EXPECT_EQ(hr, E_INVALIDARG) << list;
      EXPECT_EQ(ErrorOf(hr).description, "List is not a number.");
    }
  }
  EXPECT_EQ(Rows(), "0::");
  EXPECT_EQ(Change("COLA", 2.5), S_OK);
  EXPECT_EQ(Rows(), "1:2.5:");
}

TEST_F(InventoryHistoryTest, PricesChangedAndChangedBackInAndOutOfBatchMode) {
  // Every change of this test carries the same time stamp: the newest is
  // the one written last.
  ASSERT_EQ(Start(), S_OK);
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch);
    const std::string id = batch ? "IN" : "OUT";
    if (batch) {
      ASSERT_EQ(History()->StartBatch(), S_OK);
    }
    VARIANT_BOOL mode = VARIANT_FALSE;
    EXPECT_EQ(History()->get_BatchMode(&mode), S_OK);
    EXPECT_EQ(mode, batch ? VARIANT_TRUE : VARIANT_FALSE);
    for (double list : {1.00, 2.00, 2.00, 1.00, 1.00, 2.00}) ASSERT_EQ(Change(id, list), S_OK);
    EXPECT_EQ(Kept(id).size(), 8u) << Kept(id);  // 1 2 1 2
    ASSERT_EQ(History()->EndBatch(), S_OK);
  }
  // A batch also sees the changes written before it.
  ASSERT_EQ(History()->StartBatch(), S_OK);
  EXPECT_EQ(Change("OUT", 2.00), S_OK);
  EXPECT_EQ(Change("IN", 3.00), S_OK);
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM td_inv_history"), "9");
}

TEST_F(InventoryHistoryTest, HistoryIsOffWithSoftDaysZero) {
  Settings(nullptr, "0");
  ASSERT_EQ(Start(), S_OK);
  VARIANT_BOOL started = VARIANT_TRUE;
  EXPECT_EQ(History()->StartedChanges(&started), S_OK);
  EXPECT_EQ(started, VARIANT_FALSE);
  EXPECT_EQ(Change("A", 1, 1, "A"), S_OK);
  EXPECT_EQ(Rows(), "0::");
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM t_inv_history"), "0");
}

TEST_F(InventoryHistoryTest, PurgeKeepsEachItemsThreeNewestChanges) {
  Changes("FIVE", {100, 101, 102, 103, 104});  // all older than SoftDate, newer than HardDate
  Changes("TWO", {100, 101});
  Changes("HARD", {10, 300, 301});             // older than HardDate: always deleted
  Changes("O'NEIL", {95, 96, 97, 98});
  Changes("x' OR 'a'='a", {95, 96, 97, 98});
  Changes("KEEP", {1, 2, 3, 4, 5, 6});         // newer than SoftDate: all kept
  Changes("ZZLAST", {100, 101, 102, 103});     // the item that sorts last
  // Five changes of one instant: three stay.
  Changes("TIE", {100, 100, 100, 100, 100});
  Run({"INSERT INTO t_inv_history (inv_history_id, seq_no, end_dttm) VALUES (1, 57, " + std::to_string(kNow) + ")",
       "INSERT INTO t_inv_history (inv_history_id, seq_no, end_dttm) VALUES (2, 56, " + std::to_string(kNow - 95) +
           ")",
       "INSERT INTO t_inv_history (inv_history_id, seq_no, end_dttm) VALUES (3, 56, " + std::to_string(kNow - 5) +
           ")"});
  ASSERT_EQ(History()->Purge(kNow - 200, kNow - 90), S_OK);
  EXPECT_EQ(Kept("FIVE"), "100 101 102 ");
  EXPECT_EQ(Kept("TWO"), "100 101 ");
  EXPECT_EQ(Kept("HARD"), "10 ");
  EXPECT_EQ(Kept("O'NEIL"), "95 96 97 ");
  EXPECT_EQ(Kept("x' OR 'a'='a"), "95 96 97 ");
  EXPECT_EQ(Kept("KEEP"), "1 2 3 4 5 6 ");
  EXPECT_EQ(Kept("ZZLAST"), "100 101 102 ");
  EXPECT_EQ(Kept("TIE"), "100 100 100 ");
  // Sets without changes that ended before SoftDate go; the others stay.
  EXPECT_EQ(Station3("SELECT COUNT(*) & ':' & MIN(inv_history_id) & MAX(inv_history_id) FROM t_inv_history"),
            "2:13");
}

TEST_F(InventoryHistoryTest, AutoPurgeTakesItsDatesFromTheSettings) {
  Changes("A", {45, 46, 47, 48});
  Settings("30", "60");  // hard days below the soft days act as 60
  ASSERT_EQ(History()->AutoPurge(), S_OK);
  EXPECT_EQ(Kept("A"), "45 46 47 48 ");
  Settings("40", "10");
  ASSERT_EQ(History()->AutoPurge(), S_OK);
  EXPECT_EQ(Kept("A"), "");
  Changes("B", {1, 400});
  Settings(nullptr, nullptr);  // 730 and 60
  ASSERT_EQ(History()->AutoPurge(), S_OK);
  EXPECT_EQ(Kept("B"), "1 400 ");
}

TEST_F(InventoryHistoryTest, BelowTableVersionTenTheListIsNotSetUp) {
  Run({"UPDATE t_settings SET data = '9' WHERE key_setting = 'TableVersion'"});
  Changes("A", {500});
  IZovInventoryHistory* history = History();
  VARIANT_BOOL flag = VARIANT_FALSE;
  LONG id = 0;
  Bstr text("A");
  const std::function<HRESULT()> calls[] = {
      [&] { return history->StartChanges(text.Get(), text.Get(), &id); },
      [&] { return history->AddChange(text.Get(), 1, 1, 1, 1); },
      [&] { return history->AddChange2(text.Get(), 1, 1, 1, 1, text.Get()); },
      [&] { return history->StartBatch(); },
      [&] { return history->AutoPurge(); },
      [&] { return history->MoveFirst(&flag); },
  };
  for (const auto& call : calls) {
    const HRESULT hr = call();
    EXPECT_EQ(hr, E_POINTER);
    EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  }
  EXPECT_EQ(history->StartedChanges(&flag), S_OK);
  EXPECT_EQ(history->EndBatch(), S_OK);
  // Purge runs its statements all the same.
  EXPECT_EQ(history->Purge(kNow - 365, kNow - 30), S_OK);
  EXPECT_EQ(Kept("A"), "");
}

TEST_F(InventoryHistoryTest, TheInventoryRecordsThroughItsOwnHistory) {
  // An apostrophe in the id through recording, the newest-change look-up
  // and the purge.
  auto inventory = OpenInventory(station_.Get());
  Bstr id("O'HARA'S"), empty(""), user("Bea"), source("Counter");
  ASSERT_EQ(inventory->put_UserName(user.Get()), S_OK);
  ASSERT_EQ(inventory->put_Source(source.Get()), S_OK);
  ASSERT_EQ(inventory->AddInvItem(id.Get(), 1, empty.Get(), 1, 1.5, 1, 2, 0, empty.Get()), S_OK);
  ASSERT_EQ(inventory->put_UnitList(1.5), S_OK);   // the same as added: nothing
  ASSERT_EQ(inventory->put_UnitList(1.75), S_OK);
  ASSERT_EQ(inventory->put_UnitList(1.5), S_OK);
  EXPECT_EQ(Kept("O'HARA'S"), "1.5 1.75 1.5 ");
  EXPECT_EQ(Station3("SELECT user_name & '/' & source FROM t_inv_history"), "Bea/Counter");
  ASSERT_EQ(History()->Purge(kNow + 1, kNow + 1), S_OK);
  EXPECT_EQ(Kept("O'HARA'S"), "");
  inventory->CloseStation();
}

}  // namespace
}  // namespace zov::testing
