// "Ledgrin.ItemGroup", "Ledgrin.ItemGroupItems", "Ledgrin.Promo" and
// "Ledgrin.PromoItemGroups" through the registered libledgrin.so on station
// 3: walks and finds with ids matched as values, groups created, flagged
// and deleted, members added and cleared, an item's groups, and the list
// restricted to mapped groups (one, several, a quote inside an id, text
// that is no list).
#include <gtest/gtest.h>

#include <functional>

#include "ledgrin/masterdata/masterdata_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kDuplicateKey = static_cast<HRESULT>(0x800A0BCE);
constexpr HRESULT kSyntaxError = static_cast<HRESULT>(0x800A0C03);

// Items I1 (packs 1 and 12), I2 and I3; groups G1 "Sodas" (I1 both packs,
// I2), G2 "Snacks" (I1, and GHOST, which is no item) and O'NEIL (I3);
// promotions P1 (G1, G2) and P2 (G2).
const std::vector<std::string> kGroupRows = {
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department) VALUES ('I1', 1, '0001', 1, 10)",
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department) VALUES ('I1', 12, '0012', 12, 10)",
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department) VALUES ('I2', 1, '0002', 1, 11)",
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department) VALUES ('I3', 1, '0003', 1, 12)",
    "INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ('G1', 'Sodas', '0', True)",
    "INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ('G2', 'Snacks', '1', True)",
    "INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ('O''NEIL', NULL, '0', False)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', 'I1', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', 'I1', 12)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', 'I2', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G2', 'I1', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G2', 'GHOST', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('O''NEIL', 'I3', 1)",
    "INSERT INTO t_promotion (promotion_id, description, change_flag, [begin], [end], price, active) "
    "VALUES ('P1', 'Summer', '0', #6/1/2009#, #8/31/2009#, 1.99, True)",
    "INSERT INTO t_promotion (promotion_id, description, change_flag, active) VALUES ('P2', 'Winter', '3', True)",
    "INSERT INTO td_promotion (promotion_id, item_group_id, item_group_quantity, amount) VALUES ('P1', 'G2', 1, 0.5)",
    "INSERT INTO td_promotion (promotion_id, item_group_id, item_group_quantity, amount) VALUES ('P1', 'G1', 2, 1)",
    "INSERT INTO td_promotion (promotion_id, item_group_id, item_group_quantity, amount) VALUES ('P2', 'G2', 3, 2)",
};

class ItemGroupsTest : public MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    Rows("s3/station.db", kGroupRows);
    station_ = OpenStation(3);
  }
  void TearDown() override {
    for (IZovList* list : opened_) list->CloseStation();
    opened_.clear();
    held_.clear();
    station_->CloseStation();
    station_.Reset();
    MasterDataTest::TearDown();
  }

  template <class I>
  I* Open(const char16_t* progId, const IID& iid) {
    auto object = OpenObject<I>(progId, iid, station_.Get());
    I* raw = object.Get();
    opened_.push_back(raw);
    held_.push_back(ComPtr<IUnknown>(object.Get()));
    return raw;
  }

  // Every row of a list, the columns joined by ":", rows by " ".
  static std::string Walk(IZovList* list, std::initializer_list<const char*> columns) {
    std::string out;
    VARIANT_BOOL more = VARIANT_FALSE;
    for (list->MoveFirst(&more); more; list->MoveNext(&more)) {
      std::string row;
      for (const char* column : columns) row += (row.empty() ? "" : ":") + Text(list, column);
      out += (out.empty() ? "" : " ") + row;
    }
    return out;
  }
  static std::string Text(IZovList* list, const char* column) {
    Bstr name(column);
    Variant value;
    const HRESULT hr = list->GetFieldValue(name.Get(), value.Put());
    if (FAILED(hr)) return "<error>";
    return value.Type() == VT_NULL ? "<null>" : VariantToString(value);
  }
  // The out flag is read after the call: Found(list->Find(id, &found), &found).
  static bool Found(HRESULT hr, const VARIANT_BOOL* found) {
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return *found == VARIANT_TRUE;
  }
  // FindItemGroup (first) or FindNextItemGroup into a result that holds
  // "<unwritten>" on entry.
  static std::string GroupOf(IZovItemGroupItems* items, bool first, const char* plu, SHORT packSize) {
    Bstr id(plu);
    // An out value is only written, never freed: the caller keeps its own.
    const BSTR unwritten = SysAllocString(u"<unwritten>");
    BSTR result = unwritten;
    const HRESULT hr = first ? items->FindItemGroup(id.Get(), packSize, &result)
                             : items->FindNextItemGroup(id.Get(), packSize, &result);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    const std::string text = Utf8FromBstr(result);
    if (result != unwritten) SysFreeString(result);
    SysFreeString(unwritten);
    return text;
  }

  ComPtr<IZovStation> station_;
  std::vector<IZovList*> opened_;
  std::vector<ComPtr<IUnknown>> held_;
};

TEST_F(ItemGroupsTest, GroupsAreFoundCreatedFlaggedAndDeleted) {
  auto* groups = Open<IZovItemGroup>(u"Ledgrin.ItemGroup", IID_IZovItemGroup);
  EXPECT_EQ(Walk(groups, {"item_group_id", "description", "change_flag"}), "G1:Sodas:0 G2:Snacks:1 O'NEIL:<null>:0");

  VARIANT_BOOL found = VARIANT_FALSE;
  Bstr quoted("o'neil"), wildcard("G*"), g2("G2"), text;
  EXPECT_TRUE(Found(groups->Find(quoted.Get(), &found), &found));
  ASSERT_EQ(groups->get_ItemGroupID(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "O'NEIL");
  ASSERT_EQ(groups->get_Description(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "");
  EXPECT_FALSE(Found(groups->Find(wildcard.Get(), &found), &found));
  ASSERT_EQ(groups->get_ItemGroupID(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "O'NEIL") << "a failed find keeps the row";

  // The change flag of the current group.
  EXPECT_TRUE(Found(groups->Find(g2.Get(), &found), &found));
  Bstr flag("0");
  ASSERT_EQ(groups->put_ChangeFlag(flag.Get()), S_OK);
  ASSERT_EQ(groups->get_ChangeFlag(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "0");
  EXPECT_EQ(Query("s3/station.db", "SELECT change_flag FROM t_item_group WHERE item_group_id = 'G2'"), "0");

  // Create cuts the id to 16 and the description to 35 and leaves the list where it stood.
  Bstr longId("ABCDEFGHIJKLMNOPQRST"), longText(std::string(40, 'd')), empty;
  ASSERT_EQ(groups->Create(longId.Get(), longText.Get()), S_OK);
  ASSERT_EQ(groups->get_ItemGroupID(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "G2");
  EXPECT_EQ(Table("s3/station.db", "SELECT item_group_id, description, change_flag, active FROM t_item_group WHERE "
                                   "item_group_id LIKE 'ABC*'"),
            "ABCDEFGHIJKLMNOP|" + std::string(35, 'd') + "|<null>|<null>");
  // The same id again is the engine's duplicate-key error.
  EXPECT_EQ(groups->Create(longId.Get(), empty.Get()), kDuplicateKey);

  // Delete removes the current group (its members stay) and goes to the first.
  ASSERT_EQ(groups->Delete(), S_OK);
  ASSERT_EQ(groups->get_ItemGroupID(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "G1");
  EXPECT_EQ(Query("s3/station.db", "SELECT COUNT(*) FROM td_item_group WHERE item_group_id = 'G2'"), "2");
  EXPECT_FALSE(Found(groups->Find(g2.Get(), &found), &found));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(groups->Delete(), S_OK);
  EXPECT_EQ(Walk(groups, {"item_group_id"}), "");
  EXPECT_TRUE(FAILED(groups->Delete()));

  groups->CloseStation();
  const std::function<HRESULT()> calls[] = {
      [&] { return groups->Find(g2.Get(), &found); },
      [&] { return groups->get_Description(text.Put()); },
      [&] { return groups->put_ChangeFlag(flag.Get()); },
      [&] { return groups->Delete(); },
      [&] { return groups->Create(g2.Get(), g2.Get()); },
  };
  for (const auto& call : calls) EXPECT_EQ(ErrorOf(call()).description, "Station not setup.");
}

TEST_F(ItemGroupsTest, MembersAndTheGroupsOfAnItem) {
  auto* items = Open<IZovItemGroupItems>(u"Ledgrin.ItemGroupItems", IID_IZovItemGroupItems);
  // Members with their items, by group, item and pack; GHOST is no item.
  EXPECT_EQ(Walk(items, {"item_group_id", "id", "pack_size", "UPC_code", "department"}),
            "G1:I1:1:0001:10 G1:I1:12:0012:10 G1:I2:1:0002:11 G2:I1:1:0001:10 O'NEIL:I3:1:0003:12");

  VARIANT_BOOL found = VARIANT_FALSE;
  Bstr g1("G1"), g2("G2"), quoted("O'NEIL");
  EXPECT_TRUE(Found(items->FindFirst(g1.Get(), &found), &found));
  EXPECT_TRUE(Found(items->FindNext(g1.Get(), &found), &found));
  EXPECT_EQ(Text(items, "pack_size"), "12");
  EXPECT_TRUE(Found(items->FindNext(g1.Get(), &found), &found));
  EXPECT_FALSE(Found(items->FindNext(g1.Get(), &found), &found));
  EXPECT_TRUE(Found(items->FindFirst(quoted.Get(), &found), &found));

  // An item in two groups: the first group by id, then the other, then the
  // result stays unwritten.
  EXPECT_EQ(GroupOf(items, true, "I1", 1), "G1");
  EXPECT_EQ(GroupOf(items, false, "I1", 1), "G2");
  EXPECT_EQ(GroupOf(items, false, "I1", 1), "<unwritten>");
  EXPECT_EQ(GroupOf(items, true, "I1", 12), "G1");
  EXPECT_EQ(GroupOf(items, true, "I1", 24), "<unwritten>");
  EXPECT_EQ(GroupOf(items, true, "GHOST", 1), "<unwritten>");
  EXPECT_EQ(GroupOf(items, true, "I*", 1), "<unwritten>");

  // A member added: the list is read again and stands on its first row.
  Bstr i3("I3"), nobody("NOBODY");
  ASSERT_EQ(items->AddItem(g2.Get(), i3.Get(), 1), S_OK);
  EXPECT_EQ(Text(items, "item_group_id") + ":" + Text(items, "id"), "G1:I1");
  EXPECT_EQ(GroupOf(items, true, "I3", 1), "G2");
  // A member that is there already is refused; the list stays where it was.
  const HRESULT hr = items->AddItem(g2.Get(), i3.Get(), 1);
  EXPECT_EQ(hr, kDuplicateKey) << ErrorOf(hr);
  EXPECT_EQ(Text(items, "item_group_id") + ":" + Text(items, "id"), "G2:I3");
  // A member whose item is unknown is stored but not listed.
  ASSERT_EQ(items->AddItem(g1.Get(), nobody.Get(), 1), S_OK);
  EXPECT_EQ(Query("s3/station.db", "SELECT COUNT(*) FROM td_item_group WHERE id = 'NOBODY'"), "1");

  // Clear removes every member of the group, unknown items too.
  ASSERT_EQ(items->Clear(g2.Get()), S_OK);
  EXPECT_FALSE(Found(items->FindFirst(g2.Get(), &found), &found));
  EXPECT_EQ(Query("s3/station.db", "SELECT COUNT(*) FROM td_item_group WHERE item_group_id = 'G2'"), "0");
  EXPECT_EQ(GroupOf(items, true, "I1", 1), "G1");
  EXPECT_EQ(GroupOf(items, false, "I1", 1), "<unwritten>");
  Bstr wildcard("G*");
  ASSERT_EQ(items->Clear(wildcard.Get()), S_OK);
  EXPECT_EQ(Query("s3/station.db", "SELECT COUNT(*) FROM td_item_group"), "5");
}

TEST_F(ItemGroupsTest, MappedItemGroupsRestrictTheListUntilClosed) {
  auto* items = Open<IZovItemGroupItems>(u"Ledgrin.ItemGroupItems", IID_IZovItemGroupItems);
  const struct {
    const char* mapped;
    const char* groups;  // the groups the list then shows, one per member
  } lists[] = {
      {"'G2'", "G2"},
      {" 'G1' , 'o''neil' ", "G1 G1 G1 O'NEIL"},
      {"'O''NEIL'", "O'NEIL"},
      {"'G*'", ""},
      {"'NONE','G2','G2'", "G2"},
  };
  for (const auto& l : lists) {
    Bstr text(l.mapped);
    const HRESULT hr = items->put_MappedItemGroups(text.Get());
    ASSERT_EQ(hr, S_OK) << l.mapped << " " << ErrorOf(hr);
    EXPECT_EQ(Walk(items, {"item_group_id"}), l.groups) << l.mapped;
  }
  // AddItem and Clear read the restricted list again.
  Bstr g1("G1"), g2("G2"), i2("I2"), i3("I3");
  ASSERT_EQ(items->AddItem(g1.Get(), i3.Get(), 1), S_OK);
  ASSERT_EQ(items->AddItem(g2.Get(), i2.Get(), 1), S_OK);
  EXPECT_EQ(Walk(items, {"item_group_id", "id"}), "G2:I1 G2:I2");

  // Text that is no list: the engine's syntax error, then no list at all
  // until a valid one is given.
  for (const char* bad : {"G1", "", "'G1", "'G1' 'G2'", "'G1',", "'G1') OR (1=1", "'G1' OR 'a'='a'"}) {
    Bstr text(bad);
    HRESULT hr = items->put_MappedItemGroups(text.Get());
    EXPECT_EQ(hr, kSyntaxError) << bad;
    EXPECT_EQ(ErrorOf(hr).source, "Ledgrin.ItemGroupItems");
    VARIANT_BOOL found = VARIANT_FALSE;
    hr = items->FindFirst(g1.Get(), &found);
    EXPECT_EQ(hr, E_POINTER) << bad;
    EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
    EXPECT_EQ(items->AddItem(g1.Get(), i2.Get(), 1), E_POINTER);
  }
  Bstr valid("'G1'");
  ASSERT_EQ(items->put_MappedItemGroups(valid.Get()), S_OK);
  EXPECT_EQ(Walk(items, {"id", "pack_size"}), "I1:1 I1:12 I2:1 I3:1");

  // A new Open lists every group again.
  items->CloseStation();
  EXPECT_EQ(items->put_MappedItemGroups(valid.Get()), E_POINTER);
  ASSERT_EQ(items->Open(station_.Get()), S_OK);
  EXPECT_EQ(Walk(items, {"item_group_id"}), "G1 G1 G1 G1 G2 G2 O'NEIL");
}

TEST_F(ItemGroupsTest, PromotionsAndTheirGroups) {
  auto* promos = Open<IZovPromo>(u"Ledgrin.Promo", IID_IZovPromo);
  EXPECT_EQ(Walk(promos, {"promotion_id", "description", "price", "active"}), "P1:Summer:1.99:-1 P2:Winter:<null>:-1");
  VARIANT_BOOL found = VARIANT_FALSE;
  Bstr p2("p2"), text, flag("0");
  EXPECT_TRUE(Found(promos->Find(p2.Get(), &found), &found));
  ASSERT_EQ(promos->get_PromoID(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "P2");
  ASSERT_EQ(promos->get_Description(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "Winter");
  ASSERT_EQ(promos->get_ChangeFlag(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "3");
  ASSERT_EQ(promos->put_ChangeFlag(flag.Get()), S_OK);
  EXPECT_EQ(Query("s3/station.db", "SELECT change_flag FROM t_promotion WHERE promotion_id = 'P2'"), "0");

  auto* promoGroups = Open<IZovPromoItemGroups>(u"Ledgrin.PromoItemGroups", IID_IZovPromoItemGroups);
  EXPECT_EQ(Walk(promoGroups, {"promotion_id", "item_group_id", "item_group_quantity"}), "P1:G1:2 P1:G2:1 P2:G2:3");
  Bstr p1("P1");
  EXPECT_TRUE(Found(promoGroups->FindFirst(p1.Get(), &found), &found));
  EXPECT_EQ(Text(promoGroups, "item_group_id"), "G1");
  EXPECT_TRUE(Found(promoGroups->FindNext(p1.Get(), &found), &found));
  EXPECT_EQ(Text(promoGroups, "amount"), "0.5");
  EXPECT_FALSE(Found(promoGroups->FindNext(p1.Get(), &found), &found));

  promos->CloseStation();
  EXPECT_EQ(promos->get_PromoID(text.Put()), E_POINTER);
  promoGroups->CloseStation();
  EXPECT_EQ(promoGroups->FindFirst(p1.Get(), &found), E_POINTER);
}

}  // namespace
}  // namespace zov::testing
