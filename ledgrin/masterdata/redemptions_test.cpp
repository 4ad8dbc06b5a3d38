// "Ledgrin.Redemptions" and "Ledgrin.RedemptionList" through the registered
// libledgrin.so on station 3: redemption numbers, cut texts and finds; a
// redemption sent to a recording builder (CRVID 12, -1 and an unknown one,
// a null builder, a non-builder, before Open).
#include <gtest/gtest.h>

#include <functional>

#include "ledgrin/builders/recording_builder_test_support.h"
#include "ledgrin/masterdata/masterdata_test_support.h"

namespace zov::testing {
namespace {

class RedemptionsTest : public MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    station_ = OpenStation(3);
  }
  void TearDown() override {
    station_->CloseStation();
    station_.Reset();
    MasterDataTest::TearDown();
  }

  // AddRedemption, then the number the list stands on.
  static LONG AddRedemption(IZovRedemptions* list, const std::string& name, double amount, const std::string& item) {
    Bstr n(name), i(item);
    HRESULT hr = list->AddRedemption(n.Get(), amount, i.Get());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    LONG id = -1;
    hr = list->get_ID(&id);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return id;
  }
  // The out flag is read after the call.
  static bool Found(HRESULT hr, const VARIANT_BOOL* found) {
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return *found == VARIANT_TRUE;
  }

  // SQLite's own SQL on the station database.
  void RawSql(const std::string& sql) {
    RunSqlite(Path("s3/station.db"), sql);
  }

  ComPtr<IZovStation> station_;
};

TEST_F(RedemptionsTest, RedemptionsAreNumberedAfterTheLargestAndFoundByNumberAmountOrItem) {
  auto list = OpenObject<IZovRedemptions>(u"Ledgrin.Redemptions", IID_IZovRedemptions, station_.Get());
  EXPECT_EQ(AddRedemption(list.Get(), "Bottle deposit", 0.05, "DEP05"), 1);
  Rows("s3/station.db", {"INSERT INTO t_crv (crv_id, name, amount, inv_id) VALUES (2, 'Can', 0.1, 'O''CAN')",
                         "INSERT INTO t_crv (crv_id, name, amount, inv_id) VALUES (7, 'Keg', 30.1234567, 'KEG')"});
  // Rows another client added are seen from the next Open on.
  list->CloseStation();
  ASSERT_EQ(list->Open(station_.Get()), S_OK);
  const std::string longName(40, 'n');
  EXPECT_EQ(AddRedemption(list.Get(), longName, 0.25, ""), 8);
  EXPECT_EQ(Table("s3/station.db", "SELECT crv_id, name, amount, inv_id FROM t_crv WHERE crv_id = 8"),
            "8|" + std::string(35, 'n') + "|0.25|<null>");
  const std::string longItem = "ITEM-ID-LONGER-THAN-19";
  EXPECT_EQ(AddRedemption(list.Get(), "", 1, longItem), 9);
  EXPECT_EQ(Table("s3/station.db", "SELECT name, inv_id FROM t_crv WHERE crv_id = 9"), "<null>|ITEM-ID-LONGER-THAN");

  Bstr data;
  double amount = -1;
  ASSERT_EQ(list->GetLinkedID(2, data.Put()), S_OK);
  EXPECT_EQ(data.Utf8(), "O'CAN");
  ASSERT_EQ(list->GetLinkedID(8, data.Put()), S_OK);
  EXPECT_EQ(data.Utf8(), "");
  ASSERT_EQ(list->GetLinkedID(99, data.Put()), S_OK);
  EXPECT_EQ(data.Utf8(), "");
  ASSERT_EQ(list->GetAmount(7, &amount), S_OK);
  EXPECT_DOUBLE_EQ(amount, 30.1234567);
  ASSERT_EQ(list->GetAmount(99, &amount), S_OK);
  EXPECT_EQ(amount, 0.0);

  VARIANT_BOOL found = VARIANT_FALSE;
  LONG id = 0;
  EXPECT_TRUE(Found(list->FindAmount(0.05, &found), &found));
  ASSERT_EQ(list->get_ID(&id), S_OK);
  EXPECT_EQ(id, 1);
  // Amounts compare at six decimals: one stored with more is not found by its own value.
  EXPECT_FALSE(Found(list->FindAmount(30.1234567, &found), &found));
  Bstr can("o'can"), wildcard("DEP*");
  EXPECT_TRUE(Found(list->FindLinkedID(can.Get(), &found), &found));
  ASSERT_EQ(list->get_ID(&id), S_OK);
  EXPECT_EQ(id, 2);
  EXPECT_FALSE(Found(list->FindLinkedID(wildcard.Get(), &found), &found));
  EXPECT_TRUE(Found(list->FindID(7, &found), &found));
  EXPECT_EQ(Field(list.Get(), "name"), "Keg");
  EXPECT_FALSE(Found(list->FindID(-1, &found), &found));
  EXPECT_EQ(Field(list.Get(), "name"), "Keg");

  // Another client that took the same number first: the engine's
  // duplicate-key error, nothing written, and the list still usable.
  RawSql("CREATE TRIGGER raced BEFORE INSERT ON t_crv WHEN NEW.name = 'Late' BEGIN "
         "INSERT INTO t_crv (crv_id, name) VALUES (NEW.crv_id, 'Raced'); END");
  Bstr name("Late"), item("X");
  const HRESULT hr = list->AddRedemption(name.Get(), 1, item.Get());
  EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0BCE)) << ErrorOf(hr);
  EXPECT_EQ(Query("s3/station.db", "SELECT COUNT(*) FROM t_crv WHERE crv_id = 10"), "0");
  EXPECT_EQ(AddRedemption(list.Get(), "On time", 1, "Y"), 10);

  list->CloseStation();
  const std::function<HRESULT()> calls[] = {
      [&] { return list->GetLinkedID(1, data.Put()); },
      [&] { return list->GetAmount(1, &amount); },
      [&] { return list->FindID(1, &found); },
      [&] { return list->FindAmount(1, &found); },
      [&] { return list->FindLinkedID(can.Get(), &found); },
      [&] { return list->AddRedemption(can.Get(), 1, can.Get()); },
      [&] { return list->get_ID(&id); },
  };
  for (const auto& call : calls) {
    const HRESULT result = call();
    EXPECT_EQ(result, E_POINTER);
    EXPECT_EQ(ErrorOf(result).description, "Station not setup.");
  }
}

TEST_F(RedemptionsTest, TheRedemptionListSendsOneRedemptionAsAnItemList) {
  Rows("s3/station.db", {"INSERT INTO t_crv (crv_id, name, amount, inv_id) VALUES (12, 'Bottle & can', 0.05, 'DEP05')",
                         "INSERT INTO t_crv (crv_id, name, amount, inv_id) VALUES (13, NULL, 0.1, NULL)"});
  auto list = Create<IZovRedemptionList>(u"Ledgrin.RedemptionList", IID_IZovRedemptionList);
  RecordingBuilder builder;
  ASSERT_EQ(list->put_CRVID(12), S_OK);
  // Before Open there is no station to read.
  HRESULT hr = list->Build(&builder);
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  ASSERT_EQ(list->Open(station_.Get()), S_OK);

  hr = list->Build(nullptr);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80042015));
  const CallError error = ErrorOf(hr);
  EXPECT_EQ(error.description, "Builder passed in was NULL");
  EXPECT_EQ(error.source, "Ledgrin.RedemptionList");
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(list->Build(station_.Get()), E_NOINTERFACE);

  // CRVID survives Open.
  hr = list->Build(&builder);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(builder.log,
            "List{item_group_id=MARLIX_REDEMPTION_12;description=Bottle & can;"
            "Detail{use_plu=0;id=DEP05;pack_size=1;department=-1;}}");
  EXPECT_EQ(builder.refs, 1u);

  const struct {
    LONG crvId;
    const char* log;
  } cases[] = {
      {13, "List{item_group_id=MARLIX_REDEMPTION_13;description=;Detail{use_plu=0;id=;pack_size=1;department=-1;}}"},
      {-1, ""},
      {99, ""},
  };
  for (const auto& c : cases) {
    RecordingBuilder recorder;
    ASSERT_EQ(list->put_CRVID(c.crvId), S_OK);
    ASSERT_EQ(list->Build(&recorder), S_OK) << c.crvId;
    EXPECT_EQ(recorder.log, c.log) << c.crvId;
  }

  // A builder that fails ends the sending with its error (8213).
  RecordingBuilder failing;
  failing.failAt = 4;  // "Detail"
  ASSERT_EQ(list->put_CRVID(12), S_OK);
  hr = list->Build(&failing);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80042015));
  EXPECT_EQ(ErrorOf(hr).description, "The recorder is full.");
  EXPECT_EQ(failing.log, "List{item_group_id=MARLIX_REDEMPTION_12;description=Bottle & can;");

  SHORT number = 0;
  ASSERT_EQ(list->get_Station(&number), S_OK);
  EXPECT_EQ(number, 3);
  ASSERT_EQ(list->CloseStation(), S_OK);
  EXPECT_EQ(list->Build(&builder), E_POINTER);
}

}  // namespace
}  // namespace zov::testing
