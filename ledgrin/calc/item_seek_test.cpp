// SeekItemKey and SeekItemUPC on the kinds of set callers hand them: a
// dynaset ordered by the key (the item list), a table-type set on an index,
// and the item-change list ordered newest first.
#include <gtest/gtest.h>

#include <string>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/calc_test_support.h"

namespace zov::calc {
namespace {

// Dates are OLE date numbers: 45000 is 15 March 2023.
constexpr const char* kItems = R"sql(
CREATE TABLE t_inv (
  id TEXT(19) COLLATE NOCASE,
  pack_size SHORT,
  UPC_code TEXT(19) COLLATE NOCASE,
  UPC_pack_size SHORT,
  description TEXT(35) COLLATE NOCASE
);
CREATE UNIQUE INDEX ix_inv_key ON t_inv (id, pack_size);
CREATE INDEX ix_inv_upc ON t_inv (UPC_code, UPC_pack_size);
INSERT INTO t_inv VALUES ('COLA', 1, '012000001291', 1, 'cola can');
INSERT INTO t_inv VALUES ('COLA', 12, '012000001291', 12, 'cola twelve-pack');
INSERT INTO t_inv VALUES ('CHIPS', 1, '028400090858', 1, 'chips');
INSERT INTO t_inv VALUES ('O''NEIL MIX', 1, NULL, NULL, 'nut mix');
INSERT INTO t_inv VALUES ('ZZTOP', 1, '099', 1, 'last');

CREATE TABLE td_inv_history (
  id TEXT(19) COLLATE NOCASE,
  pack_size SHORT,
  list DOUBLE,
  dttm DATETIME
);
CREATE INDEX ix_history_newest ON td_inv_history (id, pack_size, dttm DESC);
INSERT INTO td_inv_history VALUES ('COLA', 1, 0.99, 45000.25);
INSERT INTO td_inv_history VALUES ('COLA', 1, 1.29, 45010.50);
INSERT INTO td_inv_history VALUES ('CHIPS', 1, 2.49, 45020.00);
INSERT INTO td_inv_history VALUES ('COLA', 12, 9.99, 45030.00);
INSERT INTO td_inv_history VALUES ('COLA', 1, 1.09, 45005.00);
)sql";

// How a caller may hand over the item list.
enum class ListKind { DynasetByKey, DynasetByUPC, TableOnKeyIndex, TableOnUPCIndex };

class ItemSeek : public testing::CalcTest, public ::testing::WithParamInterface<ListKind> {
 protected:
  void SetUp() override { Make(kItems); }

  std::unique_ptr<dao::Recordset> ItemList() {
    switch (GetParam()) {
      case ListKind::DynasetByKey:
        return Open("SELECT * FROM t_inv ORDER BY id, pack_size");
      case ListKind::DynasetByUPC:
        return Open("SELECT * FROM t_inv ORDER BY UPC_code, UPC_pack_size");
      case ListKind::TableOnKeyIndex:
      case ListKind::TableOnUPCIndex:
        break;
    }
    auto rs = Open("t_inv", dao::RecordsetType::Table);
    rs->SetIndex(GetParam() == ListKind::TableOnKeyIndex ? "ix_inv_key" : "ix_inv_upc");
    return rs;
  }
  // Seeks by the key that the list's order (or index) is on.
  bool SeekByOrder(dao::Recordset& rs, std::string_view key, short pack) {
    return ByUPC() ? SeekItemUPC(rs, key, pack) : SeekItemKey(rs, key, pack);
  }
  bool ByUPC() const { return GetParam() == ListKind::DynasetByUPC || GetParam() == ListKind::TableOnUPCIndex; }
};

TEST_P(ItemSeek, FoundRowBecomesCurrent) {
  auto rs = ItemList();
  const char* key = ByUPC() ? "012000001291" : "COLA";
  ASSERT_TRUE(SeekByOrder(*rs, key, 12));
  EXPECT_FALSE(rs->NoMatch());
  EXPECT_EQ(Text(*rs, "description"), "cola twelve-pack");
  ASSERT_TRUE(SeekByOrder(*rs, key, 1));
  EXPECT_EQ(Text(*rs, "description"), "cola can");
}

TEST_P(ItemSeek, MissingKeySetsNoMatchAndKeepsTheRow) {
  auto rs = ItemList();
  const char* key = ByUPC() ? "028400090858" : "CHIPS";
  ASSERT_TRUE(SeekByOrder(*rs, key, 1));
  struct Miss {
    const char* key;
    short pack;
  };
  // Unknown key, known key with another pack size, a key longer than its
  // column, and an empty key.
  const Miss misses[] = {{"NOSUCH", 1}, {key, 6}, {"COLA-WITH-A-VERY-LONG-KEY", 1}, {"", 1}};
  for (const Miss& m : misses) {
    EXPECT_FALSE(SeekByOrder(*rs, m.key, m.pack)) << m.key;
    EXPECT_TRUE(rs->NoMatch()) << m.key;
    EXPECT_EQ(Text(*rs, "description"), "chips") << m.key;
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ItemSeek,
                         ::testing::Values(ListKind::DynasetByKey, ListKind::DynasetByUPC, ListKind::TableOnKeyIndex,
                                           ListKind::TableOnUPCIndex));

using ItemSeekOther = testing::CalcTest;

TEST_F(ItemSeekOther, EitherKeyOnAListInTheOtherOrder) {
  // The inventory keeps one list, in id or in UPC order, and seeks both keys
  // on it.
  Make(kItems);
  auto byId = Open("SELECT * FROM t_inv ORDER BY id, pack_size");
  EXPECT_TRUE(SeekItemUPC(*byId, "012000001291", 12));
  EXPECT_EQ(Text(*byId, "description"), "cola twelve-pack");
  auto byUPC = Open("SELECT * FROM t_inv ORDER BY UPC_code, UPC_pack_size");
  EXPECT_TRUE(SeekItemKey(*byUPC, "ZZTOP", 1));
  EXPECT_EQ(Text(*byUPC, "description"), "last");
}

TEST_F(ItemSeekOther, IdComparesWithoutRegardToCase) {
  Make(kItems);
  auto dynaset = Open("SELECT * FROM t_inv ORDER BY id, pack_size");
  EXPECT_TRUE(SeekItemKey(*dynaset, "cola", 12));
  EXPECT_EQ(Text(*dynaset, "description"), "cola twelve-pack");
  auto table = Open("t_inv", dao::RecordsetType::Table);
  table->SetIndex("ix_inv_key");
  EXPECT_TRUE(SeekItemKey(*table, "Chips", 1));
  EXPECT_EQ(Text(*table, "description"), "chips");
}

TEST_F(ItemSeekOther, KeyWithAQuoteIsAValueNotText) {
  Make(kItems);
  auto rs = Open("SELECT * FROM t_inv ORDER BY id, pack_size");
  EXPECT_TRUE(SeekItemKey(*rs, "O'NEIL MIX", 1));
  EXPECT_EQ(Text(*rs, "description"), "nut mix");
  EXPECT_FALSE(SeekItemKey(*rs, "x' OR 'a' = 'a", 1));
}

TEST_F(ItemSeekOther, TableWithoutIndexIsSearchedInTableOrder) {
  Make(kItems);
  auto rs = Open("t_inv", dao::RecordsetType::Table);
  EXPECT_TRUE(SeekItemKey(*rs, "CHIPS", 1));
  EXPECT_EQ(Text(*rs, "description"), "chips");
  EXPECT_FALSE(SeekItemKey(*rs, "CHIPS", 2));
  EXPECT_TRUE(rs->NoMatch());
}

TEST_F(ItemSeekOther, ChangesOrderedNewestFirstGiveTheNewestChange) {
  Make(kItems);
  auto changes = Open("SELECT * FROM td_inv_history ORDER BY dttm DESC");
  ASSERT_TRUE(SeekItemKey(*changes, "COLA", 1));
  EXPECT_EQ(Number(*changes, "list"), 1.29);
  ASSERT_TRUE(SeekItemKey(*changes, "COLA", 12));
  EXPECT_EQ(Number(*changes, "list"), 9.99);
  EXPECT_FALSE(SeekItemKey(*changes, "CHIPS", 12));

  // The same through an index that orders each item's changes newest first.
  auto table = Open("td_inv_history", dao::RecordsetType::Table);
  table->SetIndex("ix_history_newest");
  ASSERT_TRUE(SeekItemKey(*table, "COLA", 1));
  EXPECT_EQ(Number(*table, "list"), 1.29);
}

TEST_F(ItemSeekOther, NewChangeAddedThroughTheSetIsFoundAfterRequery) {
  // Batch mode refreshes the change list, then adds changes through it.
  Make(kItems);
  auto changes = Open("SELECT * FROM td_inv_history ORDER BY dttm DESC");
  changes->AddNew();
  changes->SetField("id", Variant::FromString("CHIPS"));
  changes->SetField("pack_size", Variant::FromShort(1));
  changes->SetField("list", Variant::FromDouble(2.79));
  changes->SetField("dttm", Variant::FromDate(45100.0));
  changes->Update();
  changes->Requery();
  ASSERT_TRUE(SeekItemKey(*changes, "CHIPS", 1));
  EXPECT_EQ(Number(*changes, "list"), 2.79);
}

TEST_F(ItemSeekOther, ForwardOnlySetIsRefused) {
  Make(kItems);
  auto rs = Open("SELECT * FROM t_inv", dao::RecordsetType::ForwardOnly);
  try {
    SeekItemKey(*rs, "COLA", 1);
    FAIL() << "no exception";
  } catch (const dao::DaoException& e) {
    EXPECT_EQ(e.jetError(), dao::kJetOperationNotSupported);
  }
}

}  // namespace
}  // namespace zov::calc
