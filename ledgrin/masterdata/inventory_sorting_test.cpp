// "Ledgrin.InventorySorting" through the registered libledgrin.so on
// station 3: sort lists filled, listed and cleared, a long id cleared by
// the same long id.
#include <gtest/gtest.h>

#include "ledgrin/masterdata/masterdata_test_support.h"

namespace zov::testing {
namespace {

class SortListsTest : public MasterDataTest {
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

  ComPtr<IZovStation> station_;
};

TEST_F(SortListsTest, AreFilledAndClearedByTheirCutId) {
  auto sorting = OpenObject<IZovInventorySorting>(u"Ledgrin.InventorySorting", IID_IZovInventorySorting,
                                                  station_.Get());
  Bstr longId("COUNT-ORDER-FRONT-AB"), otherId("BACK"), cola("COLA12"), chips("CHIPS"), empty, unknown("NOSUCH");
  ASSERT_EQ(sorting->AddItem(longId.Get(), 1, cola.Get(), 1), S_OK);
  ASSERT_EQ(sorting->AddItem(longId.Get(), 2, chips.Get(), 1), S_OK);
  ASSERT_EQ(sorting->AddItem(longId.Get(), 2, chips.Get(), 1), S_OK);  // nothing refuses a repeat
  ASSERT_EQ(sorting->AddItem(otherId.Get(), 1, cola.Get(), 24), S_OK);
  ASSERT_EQ(sorting->AddItem(empty.Get(), 5, empty.Get(), 1), S_OK);
  const char* kRows = "SELECT inv_sorting_id, sort_number, id, pack_size FROM t_inv_sorting ORDER BY inv_sorting_id, "
                      "sort_number";
  EXPECT_EQ(Table("s3/station.db", kRows),
            "<null>|5|<null>|1;BACK|1|COLA12|24;COUNT-ORDER-FRON|1|COLA12|1;COUNT-ORDER-FRON|2|CHIPS|1;"
            "COUNT-ORDER-FRON|2|CHIPS|1");

  // The full id clears the rows it stored; unknown and empty ids clear nothing.
  ASSERT_EQ(sorting->Clear(unknown.Get()), S_OK);
  ASSERT_EQ(sorting->Clear(empty.Get()), S_OK);
  ASSERT_EQ(sorting->Clear(longId.Get()), S_OK);
  EXPECT_EQ(Table("s3/station.db", kRows), "<null>|5|<null>|1;BACK|1|COLA12|24");
  // The list no longer shows them.
  std::string seen;
  VARIANT_BOOL more = VARIANT_FALSE;
  for (sorting->MoveFirst(&more); more; sorting->MoveNext(&more))
    seen += Field(sorting.Get(), "inv_sorting_id") + ":" + Field(sorting.Get(), "id") + " ";
  EXPECT_EQ(seen, "BACK:COLA12 <null>:<null> ");

  sorting->CloseStation();
  for (HRESULT hr : {sorting->Clear(otherId.Get()), sorting->AddItem(otherId.Get(), 1, cola.Get(), 1)}) {
    EXPECT_EQ(hr, E_POINTER);
  }
  EXPECT_EQ(ErrorOf(sorting->Clear(otherId.Get())).description, "Station not setup.");
}

}  // namespace
}  // namespace zov::testing
