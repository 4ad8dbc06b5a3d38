// Record sets: the Jet behaviours the posting code relies on.
#include "platform/dao/recordset.h"

#include <chrono>
#include <thread>

#include "platform/dao/dao_test_support.h"
#include "platform/dao/fast_paths.h"

namespace zov::dao::testing {
namespace {

// Every test runs twice: with the layer's caches and fast paths, and on the
// plain paths alone, so that a fast path that answers otherwise fails.
class RecordsetTest : public DaoTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SetFastPaths(GetParam());
    db_ = Make();
    AddItem(*db_, "A1", "apple", 5);
    AddItem(*db_, "B2", "Banana", 150);
    AddItem(*db_, "C3", "cherry", 5);
    AddItem(*db_, "D4", "date", 300);
    db_->Execute("INSERT INTO t_sites (site_no, location) VALUES (1, 'North')");
    db_->Execute("INSERT INTO t_sites (site_no, location) VALUES (2, 'South')");
  }

  // The codes of the set's rows from the first, as "A1 B2 ...".
  static std::string Walk(Recordset& rs) {
    std::string out;
    if (rs.IsBOF() && rs.IsEOF()) return out;
    rs.MoveFirst();
    while (!rs.IsEOF()) {
      out += (out.empty() ? "" : " ") + AsText(rs.GetField("code"));
      rs.MoveNext();
    }
    return out;
  }

  void TearDown() override {
    db_.reset();
    SetFastPaths(true);
  }

  std::unique_ptr<Database> db_;
};

INSTANTIATE_TEST_SUITE_P(Paths, RecordsetTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "FastPaths" : "PlainPaths");
                         });

TEST_P(RecordsetTest, CounterIsReadableBeforeUpdate) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items");
  rs->AddNew();
  Variant id = rs->GetField("id");
  EXPECT_EQ(id.Type(), VT_I4);
  EXPECT_EQ(AsLong(id), 5);
  EXPECT_EQ(JetErrorOf([&] { rs->SetField("id", V(99L)); }), kJetFieldNotUpdatable);
  rs->SetField("code", V("E5"));
  // A second set adding at the same time gets the next number.
  auto other = db_->OpenRecordset("t_items");
  other->AddNew();
  EXPECT_EQ(AsLong(other->GetField("id")), 6);
  other->SetField("code", V("F6"));
  other->Update();
  rs->Update();
  EXPECT_EQ(Scalar(*db_, "SELECT code FROM t_items WHERE id = 5"), "E5");
  EXPECT_EQ(Scalar(*db_, "SELECT code FROM t_items WHERE id = 6"), "F6");
  // A deleted last row's number is not given again.
  db_->Execute("DELETE FROM t_items WHERE id = 6");
  rs->AddNew();
  EXPECT_EQ(AsLong(rs->GetField("id")), 7);
  rs->CancelUpdate();
}

TEST_P(RecordsetTest, CountersStayDistinctAcrossNestedRollbackAndCancel) {
  auto first = db_->OpenRecordset("t_items");
  auto second = db_->OpenRecordset("t_items");
  db_->BeginTrans();
  first->AddNew();  // holds 5 until Update
  EXPECT_EQ(AsLong(first->GetField("id")), 5);
  db_->BeginTrans();
  second->AddNew();
  EXPECT_EQ(AsLong(second->GetField("id")), 6);
  second->SetField("code", V("S6"));
  second->Update();
  db_->Rollback();  // row 6 is gone; 5 is still held
  second->AddNew();
  EXPECT_EQ(AsLong(second->GetField("id")), 6);
  second->CancelUpdate();  // gives 6 back
  first->SetField("code", V("F5"));
  first->Update();
  second->AddNew();
  EXPECT_EQ(AsLong(second->GetField("id")), 6);
  second->SetField("code", V("S6"));
  second->Update();
  db_->CommitTrans();
  EXPECT_EQ(Scalar(*db_, "SELECT group_concat(id || code, ' ') FROM (SELECT * FROM t_items WHERE id > 4)"), "5F5 6S6");
}

TEST_P(RecordsetTest, WidthCountsCharacters) {
  const char* ten = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";  // 20 bytes of UTF-8
  auto rs = db_->OpenRecordset("t_items");
  rs->Edit();
  rs->SetField("code", V(ten));
  rs->Update();
  EXPECT_EQ(AsText(rs->GetField("code")), ten);
  rs->Edit();
  EXPECT_EQ(JetErrorOf([&] { rs->SetField("code", V((std::string(ten) + "x").c_str())); }), kJetFieldTooSmall);
}

TEST_P(RecordsetTest, AddNewFillsDefaults) {
  auto rs = db_->OpenRecordset("t_items");
  rs->AddNew();
  Variant active = rs->GetField("active");
  EXPECT_EQ(active.Type(), VT_BOOL);
  EXPECT_EQ(active.Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(rs->GetField("name").Type(), VT_NULL);
  rs->CancelUpdate();
}

TEST_P(RecordsetTest, AddedRowStaysReachableOutsideTheFilter) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items WHERE qty > 100");
  EXPECT_EQ(AsText(rs->GetField("code")), "B2");
  rs->AddNew();
  rs->SetField("code", V("Z9"));
  rs->SetField("qty", V(1L));
  rs->Update();
  // As in DAO, the row current before AddNew stays current...
  EXPECT_EQ(AsText(rs->GetField("code")), "B2");
  // ...and the new row is LastModified, in the set although qty is not > 100.
  rs->SetBookmark(rs->LastModified());
  EXPECT_EQ(AsText(rs->GetField("code")), "Z9");
  EXPECT_EQ(AsLong(rs->GetField("qty")), 1);
  EXPECT_EQ(Walk(*rs), "B2 D4 Z9");
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_TRUE(rs->FindFirst("qty = 1"));
  EXPECT_EQ(AsText(rs->GetField("code")), "Z9");
  rs->Requery();
  EXPECT_EQ(Walk(*rs), "B2 D4");
}

TEST_P(RecordsetTest, AddedRowGoesToTheEndWhenKeysAreReadLater) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code DESC");
  rs->AddNew();
  rs->SetField("code", V("AA"));
  rs->Update();  // before any move: the set has not read its keys yet
  EXPECT_EQ(Walk(*rs), "D4 C3 B2 A1 AA");
}

// A walk that edits each row out of the set's filter (clearing the flag it
// selects on) visits every row: the rows stay where they were read, also the
// first, edited before the set had read its keys.
TEST_P(RecordsetTest, RowsEditedOutOfTheFilterKeepTheirPlace) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items WHERE qty < 200 ORDER BY code");
  std::string visited;
  while (!rs->IsEOF()) {
    visited += (visited.empty() ? "" : " ") + AsText(rs->GetField("code"));
    rs->Edit();
    rs->SetField("qty", V(500L));
    rs->Update();
    rs->MoveNext();
  }
  EXPECT_EQ(visited, "A1 B2 C3");
  EXPECT_EQ(Walk(*rs), "A1 B2 C3");
  rs->Requery();
  EXPECT_EQ(Walk(*rs), "");
}

TEST_P(RecordsetTest, FindsMoveInSetOrderAndKeepTheRowOnNoMatch) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code DESC");
  struct Step {
    const char* op;
    const char* criteria;
    bool found;
    const char* current;
  };
  const Step steps[] = {
      {"first", "qty = 5", true, "C3"},  {"next", "qty = 5", true, "A1"},   {"next", "qty = 5", false, "A1"},
      {"prev", "qty = 5", true, "C3"},   {"prev", "qty = 5", false, "C3"},  {"last", "qty > 100", true, "B2"},
      {"first", "code = 'zz'", false, "B2"}, {"first", "name = 'BANANA'", true, "B2"},
      {"first", "qty = ?", true, "D4"},
  };
  for (const Step& s : steps) {
    std::string op = s.op;
    std::vector<Variant> params;
    if (std::string(s.criteria).find('?') != std::string::npos) params.push_back(V(300L));
    bool found = op == "first"  ? rs->FindFirst(s.criteria, params)
                 : op == "next" ? rs->FindNext(s.criteria, params)
                 : op == "prev" ? rs->FindPrevious(s.criteria, params)
                                : rs->FindLast(s.criteria, params);
    EXPECT_EQ(found, s.found) << op << " " << s.criteria;
    EXPECT_EQ(rs->NoMatch(), !s.found) << op << " " << s.criteria;
    EXPECT_EQ(AsText(rs->GetField("code")), s.current) << op << " " << s.criteria;
  }
  EXPECT_EQ(JetErrorOf([&] { rs->FindFirst("nosuchcolumn = 1"); }), kJetUnknownName);
}

TEST_P(RecordsetTest, FindSeesEditsMadeThroughTheSet) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items WHERE qty = 5");
  ASSERT_TRUE(rs->FindFirst("code = 'C3'"));
  rs->Edit();
  rs->SetField("qty", V(6L));
  rs->Update();
  EXPECT_FALSE(rs->FindFirst("qty = 5 AND code = 'C3'"));
  EXPECT_TRUE(rs->FindFirst("qty = 6"));
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
}

TEST_P(RecordsetTest, EditOfAJoinGoesToEachBaseTable) {
  auto rs = db_->OpenRecordset(
      "SELECT i.code, i.name AS item_name, s.location AS place FROM t_items AS i "
      "INNER JOIN t_sites AS s ON i.site_no = s.site_no WHERE i.code = 'B2'");
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->Field(1).sourceTable, "t_items");
  EXPECT_EQ(rs->Field(2).sourceField, "location");
  rs->Edit();
  rs->SetField("item_name", V("blueberry"));
  rs->SetField("place", V("Harbour"));
  rs->Update();
  EXPECT_EQ(Scalar(*db_, "SELECT name FROM t_items WHERE code = 'B2'"), "blueberry");
  EXPECT_EQ(Scalar(*db_, "SELECT location FROM t_sites WHERE site_no = 1"), "Harbour");
  EXPECT_EQ(AsText(rs->GetField("place")), "Harbour");
  EXPECT_EQ(AsText(rs->GetField("t_sites.location")), "Harbour");
}

TEST_P(RecordsetTest, OuterJoinRowsWithoutTheOtherSide) {
  AddItem(*db_, "E5", "elder", 1, 9);  // site 9 does not exist
  auto rs = db_->OpenRecordset(
      "SELECT i.code, s.location, s.site_no FROM t_items AS i LEFT JOIN t_sites AS s ON i.site_no = s.site_no "
      "ORDER BY i.code");
  ASSERT_TRUE(rs->FindFirst("code = 'E5'"));
  EXPECT_EQ(rs->GetField("location").Type(), VT_NULL);
  rs->Edit();
  rs->SetField("code", V("E6"));
  rs->Update();
  EXPECT_EQ(AsText(rs->GetField("code")), "E6");
  rs->Edit();
  rs->SetField("location", V("Nowhere"));
  EXPECT_EQ(JetErrorOf([&] { rs->Update(); }), kJetNotUpdatable);
  rs->CancelUpdate();
  EXPECT_EQ(Walk(*rs), "A1 B2 C3 D4 E6");

  auto sites = db_->OpenRecordset(
      "SELECT t_sites.location, t_items.code FROM t_sites RIGHT JOIN t_items ON t_sites.site_no = t_items.site_no "
      "WHERE t_items.code = 'E6'",
      RecordsetType::Snapshot);
  EXPECT_EQ(AsText(sites->GetField("code")), "E6");
  EXPECT_EQ(sites->GetField("location").Type(), VT_NULL);
}

TEST_P(RecordsetTest, ComputedColumnsAreReadOnly) {
  auto rs = db_->OpenRecordset("SELECT code, qty * 2 AS twice FROM t_items WHERE code = 'A1'");
  EXPECT_EQ(AsLong(rs->GetField("twice")), 10);
  EXPECT_FALSE(rs->Field(1).updatable);
  rs->Edit();
  EXPECT_EQ(JetErrorOf([&] { rs->SetField("twice", V(1L)); }), kJetFieldNotUpdatable);
}

TEST_P(RecordsetTest, ErrorNumbers) {
  auto rs = db_->OpenRecordset("t_items");
  auto snapshot = db_->OpenRecordset("t_items", RecordsetType::Snapshot);
  auto empty = db_->OpenRecordset("SELECT * FROM t_items WHERE qty < 0");
  struct Case {
    const char* what;
    std::function<void()> run;
    long jet;
  };
  const Case cases[] = {
      {"text longer than its column", [&] { rs->Edit(); rs->SetField("code", V("ABCDEFGHIJK")); }, kJetFieldTooSmall},
      {"no current record", [&] { empty->GetField("code"); }, kJetNoCurrentRecord},
      {"edit without a row", [&] { empty->Edit(); }, kJetNoCurrentRecord},
      {"move first on an empty set", [&] { empty->MoveFirst(); }, kJetNoCurrentRecord},
      {"duplicate key", [&] { rs->AddNew(); rs->SetField("code", V("a1")); rs->Update(); }, kJetDuplicateKey},
      {"unknown field", [&] { rs->GetField("nothing"); }, kJetItemNotFound},
      {"update without edit", [&] { rs->CancelUpdate(); }, kJetUpdateWithoutEdit},
      {"set without edit", [&] { rs->SetField("name", V("x")); }, kJetUpdateWithoutEdit},
      {"snapshot edit", [&] { snapshot->Edit(); }, kJetNotUpdatable},
      {"snapshot add", [&] { snapshot->AddNew(); }, kJetNotUpdatable},
      {"type mismatch", [&] { rs->Edit(); rs->SetField("qty", V("many")); }, kJetTypeMismatch},
      {"overflow", [&] { rs->Edit(); rs->SetField("site_no", V(70000L)); }, kJetNumericOverflow},
      {"required", [&] { rs->AddNew(); rs->Update(); }, kJetRequiredNull},
      {"bad bookmark", [&] { rs->SetBookmark(Bookmark()); }, kJetInvalidBookmark},
      {"seek on a dynaset", [&] { rs->Seek("=", {V("A1")}); }, kJetOperationNotSupported},
      {"unknown table", [&] { db_->OpenRecordset("t_nothing"); }, kJetTableNotFound},
      {"table type on SQL", [&] { db_->OpenRecordset("SELECT * FROM t_items", RecordsetType::Table); },
       kJetInvalidOperation},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JetErrorOf(c.run), c.jet) << c.what;
    if (rs->GetEditMode() != EditMode::None) rs->CancelUpdate();
  }
}

TEST_P(RecordsetTest, FailedUpdateKeepsTheEditPending) {
  auto rs = db_->OpenRecordset("t_items");
  rs->AddNew();
  rs->SetField("code", V("A1"));
  EXPECT_EQ(JetErrorOf([&] { rs->Update(); }), kJetDuplicateKey);
  EXPECT_EQ(rs->GetEditMode(), EditMode::Add);
  rs->SetField("code", V("A2"));
  rs->Update();
  EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM t_items WHERE code = 'A2'"), "1");
}

TEST_P(RecordsetTest, BookmarkRestoresThePosition) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  rs->MoveNext();
  Bookmark mark = rs->GetBookmark();
  rs->MoveLast();
  EXPECT_EQ(AsText(rs->GetField("code")), "D4");
  rs->SetBookmark(mark);
  EXPECT_EQ(AsText(rs->GetField("code")), "B2");
  rs->MoveNext();
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
  rs->Edit();
  rs->SetField("name", V("cranberry"));
  rs->Update();
  rs->MoveFirst();
  rs->SetBookmark(rs->LastModified());
  EXPECT_EQ(AsText(rs->GetField("name")), "cranberry");
}

TEST_P(RecordsetTest, TextKeepsEveryUnitThroughTheFile) {
  // Lone surrogates become U+FFFD without taking the next character; a
  // leading U+FEFF is a character like any other.
  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {
      {u"A\xD800" u"B", u"A\xFFFD" u"B"},
      {u"A\xDC00" u"B", u"A\xFFFD" u"B"},
      {u"\xD800\xD800\xDC00", u"\xFFFD\xD800\xDC00"},
      {u"\xFEFF" u"x", u"\xFEFF" u"x"},
      {u"\xD83D\xDE00", u"\xD83D\xDE00"},
  };
  auto bstr = [](const std::u16string& text) {
    Variant v;
    v.Get()->vt = VT_BSTR;
    v.Get()->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
  };
  auto read = [&](const char* code) {
    std::vector<Variant> key{V(code)};
    auto rs = db_->OpenRecordset("SELECT name FROM t_items WHERE code = ?", RecordsetType::Snapshot, 0, key);
    return std::u16string(BstrView(rs->GetField("name").Get()->bstrVal));
  };
  int n = 0;
  for (const Case& c : cases) {
    // Through a record set and through action SQL.
    std::string code = "S" + std::to_string(n++);
    auto rs = db_->OpenRecordset("t_items");
    rs->AddNew();
    rs->SetField("code", V(code.c_str()));
    rs->SetField("name", bstr(c.in));
    rs->Update();
    EXPECT_TRUE(read(code.c_str()) == c.out) << code;
    std::vector<Variant> params{bstr(c.in), V(code.c_str())};
    db_->Execute("UPDATE t_items SET name = ? WHERE code = ?", params);
    EXPECT_TRUE(read(code.c_str()) == c.out) << code;
  }
}

TEST_P(RecordsetTest, NullRoundTrip) {
  auto rs = db_->OpenRecordset("t_items");
  rs->Edit();
  rs->SetField("name", Variant::Null());
  rs->SetField("qty", Variant());  // Empty is stored as Null too
  rs->Update();
  EXPECT_EQ(rs->GetField("name").Type(), VT_NULL);
  EXPECT_EQ(rs->GetField("qty").Type(), VT_NULL);
  EXPECT_EQ(Scalar(*db_, "SELECT name FROM t_items WHERE code = 'A1'"), "<null>");
}

TEST_P(RecordsetTest, ValuesKeepTheirJetTypes) {
  auto rs = db_->OpenRecordset("t_items");
  rs->Edit();
  rs->SetField("active", Variant::FromBool(false));
  rs->SetField("added", Variant::FromDate(40000.5));
  rs->SetField("price", V("2.5"));
  rs->SetField("site_no", V(2L));
  rs->Update();
  EXPECT_EQ(rs->GetField("active").Type(), VT_BOOL);
  EXPECT_EQ(rs->GetField("added").Type(), VT_DATE);
  EXPECT_EQ(rs->GetField("added").Get()->date, 40000.5);
  EXPECT_EQ(rs->GetField("price").Get()->dblVal, 2.5);
  EXPECT_EQ(rs->GetField("site_no").Type(), VT_I2);
  EXPECT_EQ(rs->GetField("code").Type(), VT_BSTR);
  EXPECT_EQ(Scalar(*db_, "SELECT active || ' ' || typeof(added) FROM t_items WHERE code = 'A1'"), "0 real");
  rs->Edit();
  rs->SetField("active", V(1L));
  rs->Update();
  EXPECT_EQ(Scalar(*db_, "SELECT active FROM t_items WHERE code = 'A1'"), "-1");
}

TEST_P(RecordsetTest, TextComparesAndSortsWithoutCase) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items WHERE name >= 'b' ORDER BY name");
  EXPECT_EQ(Walk(*rs), "B2 C3 D4");
  EXPECT_TRUE(rs->FindFirst("code = 'c3'"));
}

TEST_P(RecordsetTest, SeekOnAnIndex) {
  auto rs = db_->OpenRecordset("t_items", RecordsetType::Table);
  EXPECT_EQ(JetErrorOf([&] { rs->Seek("=", {V("A1")}); }), kJetNoCurrentIndex);
  EXPECT_EQ(JetErrorOf([&] { rs->SetIndex("nothing"); }), kJetNoIndex);
  rs->SetIndex("ix_items_code");
  struct Case {
    const char* op;
    const char* key;
    bool found;
    const char* current;
  };
  const Case cases[] = {
      {"=", "c3", true, "C3"},  {"=", "X", false, "C3"},   {">=", "B", true, "B2"},
      {">", "B2", true, "C3"},  {"<", "B2", true, "A1"},   {"<=", "Z", true, "D4"},
      {"<", "A", false, "D4"},  {"=", "ABCDEFGHIJKL", false, "D4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rs->Seek(c.op, {V(c.key)}), c.found) << c.op << " " << c.key;
    EXPECT_EQ(rs->NoMatch(), !c.found);
    EXPECT_EQ(AsText(rs->GetField("code")), c.current) << c.op << " " << c.key;
  }
  rs->SetIndex("ix_items_name");
  EXPECT_TRUE(rs->Seek("=", {V("cherry"), V(5L)}));
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
  rs->MoveNext();  // in index order: apple, Banana, cherry, date
  EXPECT_EQ(AsText(rs->GetField("code")), "D4");
  rs->SetIndex("PrimaryKey");
  EXPECT_TRUE(rs->Seek("=", {V(2L)}));
  EXPECT_EQ(AsText(rs->GetField("code")), "B2");
}

TEST_P(RecordsetTest, RequerySeesNewRows) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items WHERE qty = 5 ORDER BY code");
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 2);
  AddItem(*db_, "B0", "blue", 5);
  rs->MoveFirst();
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 2);
  rs->Requery();
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(Walk(*rs), "A1 B0 C3");
}

TEST_P(RecordsetTest, DeletedRowsAreSkipped) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  rs->MoveNext();  // B2
  rs->Delete();
  EXPECT_EQ(JetErrorOf([&] { rs->GetField("code"); }), kJetRecordDeleted);
  rs->MoveNext();
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
  db_->Execute("DELETE FROM t_items WHERE code = 'D4'");  // behind the set's back
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_EQ(Walk(*rs), "A1 C3");
  EXPECT_EQ(rs->RecordCount(), 2);
}

TEST_P(RecordsetTest, BofAndEof) {
  auto empty = db_->OpenRecordset("SELECT * FROM t_items WHERE qty < 0");
  EXPECT_TRUE(empty->IsBOF());
  EXPECT_TRUE(empty->IsEOF());
  EXPECT_EQ(empty->RecordCount(), 0);
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  EXPECT_FALSE(rs->IsBOF());
  EXPECT_FALSE(rs->IsEOF());
  rs->MovePrevious();
  EXPECT_TRUE(rs->IsBOF());
  EXPECT_EQ(JetErrorOf([&] { rs->MovePrevious(); }), kJetNoCurrentRecord);
  rs->MoveNext();
  EXPECT_EQ(AsText(rs->GetField("code")), "A1");
  rs->MoveLast();
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_EQ(JetErrorOf([&] { rs->MoveNext(); }), kJetNoCurrentRecord);
  rs->Move(-2);
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
}

TEST_P(RecordsetTest, SnapshotKeepsItsCopy) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code", RecordsetType::Snapshot);
  db_->Execute("UPDATE t_items SET name = 'changed'");
  EXPECT_EQ(AsText(rs->GetField("name")), "apple");
  EXPECT_FALSE(rs->Updatable());
  EXPECT_TRUE(rs->FindFirst("code = 'c3'"));
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
}

TEST_P(RecordsetTest, GroupedQueriesAreReadOnlyAndFindable) {
  auto rs = db_->OpenRecordset("SELECT qty, count(*) AS n FROM t_items GROUP BY qty ORDER BY qty");
  EXPECT_FALSE(rs->Updatable());
  EXPECT_EQ(JetErrorOf([&] { rs->Edit(); }), kJetNotUpdatable);
  EXPECT_TRUE(rs->FindFirst("n = 2"));
  EXPECT_EQ(AsLong(rs->GetField("qty")), 5);
  EXPECT_TRUE(rs->FindNext("qty > 100"));
  EXPECT_EQ(AsLong(rs->GetField("qty")), 150);
  EXPECT_FALSE(rs->FindNext("n = 2"));
  EXPECT_EQ(AsLong(rs->GetField("qty")), 150);
}

TEST_P(RecordsetTest, ForwardOnlyReadsOnce) {
  auto rs = db_->OpenRecordset("SELECT code FROM t_items ORDER BY code", RecordsetType::ForwardOnly);
  std::string codes;
  while (!rs->IsEOF()) {
    codes += AsText(rs->GetField("code"));
    rs->MoveNext();
  }
  EXPECT_EQ(codes, "A1B2C3D4");
  EXPECT_EQ(rs->RecordCount(), 4);
  EXPECT_EQ(JetErrorOf([&] { rs->MovePrevious(); }), kJetOperationNotSupported);
  EXPECT_EQ(JetErrorOf([&] { rs->FindFirst("code = 'A1'"); }), kJetOperationNotSupported);
}

TEST_P(RecordsetTest, ParameterQueries) {
  std::vector<Variant> params{V(5L)};
  auto rs = db_->OpenRecordset("SELECT * FROM t_items WHERE qty = ? ORDER BY code", RecordsetType::Dynaset, 0, params);
  EXPECT_EQ(Walk(*rs), "A1 C3");
  std::vector<Variant> name{V("cherry")};
  EXPECT_TRUE(rs->FindFirst("name = ?", name));
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
  // A literal that reads like a column's name stays a literal.
  std::vector<Variant> code{V("code")};
  EXPECT_FALSE(rs->FindFirst("name = ?", code));
}

TEST_P(RecordsetTest, FieldsByNameAliasAndPosition) {
  auto rs = db_->OpenRecordset("SELECT code AS item_code, name FROM t_items ORDER BY code");
  EXPECT_EQ(rs->FieldCount(), 2);
  EXPECT_TRUE(rs->HasField("ITEM_CODE"));
  EXPECT_TRUE(rs->HasField("t_items.code"));
  EXPECT_FALSE(rs->HasField("code"));
  EXPECT_EQ(rs->FieldIndex("name"), 1);
  EXPECT_EQ(rs->Field(0).size, 10);
  EXPECT_EQ(AsText(rs->GetField(0)), "A1");
  rs->Edit();
  rs->SetField("item_code", V("A0"));
  rs->Update();
  EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM t_items WHERE code = 'A0'"), "1");
}

TEST_P(RecordsetTest, DeleteThroughAJoinIsRefused) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items INNER JOIN t_sites ON t_items.site_no = t_sites.site_no");
  EXPECT_EQ(JetErrorOf([&] { rs->Delete(); }), kJetOperationNotSupported);
}

TEST_P(RecordsetTest, MovesDropAPendingAddNew) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  rs->AddNew();
  rs->SetField("code", V("N1"));
  rs->MoveNext();
  EXPECT_EQ(rs->GetEditMode(), EditMode::None);
  EXPECT_EQ(Scalar(*db_, "SELECT count(*) FROM t_items"), "4");
}


TEST_P(RecordsetTest, ARowReachedAnyWayReadsAndEditsAlike) {
  // C3 reached by every way a set stands on a row, before and after its key
  // list is read, outside and inside a transaction: the same values, count,
  // edit and neighbours.
  struct Case {
    const char* how;
    bool table;  // a table-type set on the code index; otherwise a dynaset in code order
    std::function<void(Recordset&)> reach;
    long count;
  };
  const Case cases[] = {
      {"find first", false, [](Recordset& rs) { ASSERT_TRUE(rs.FindFirst("code = 'C3'")); }, 3},
      {"find first twice", false, [](Recordset& rs) { rs.FindFirst("qty = 5"); ASSERT_TRUE(rs.FindFirst("code = 'C3'")); }, 3},
      {"find next", false, [](Recordset& rs) { ASSERT_TRUE(rs.FindNext("qty = 5 AND code > 'A1'")); }, 3},
      {"find last", false, [](Recordset& rs) { ASSERT_TRUE(rs.FindLast("qty = 5")); }, 3},
      {"find previous", false, [](Recordset& rs) { rs.MoveLast(); ASSERT_TRUE(rs.FindPrevious("qty = 5")); }, 4},
      {"moves", false, [](Recordset& rs) { rs.MoveNext(); rs.MoveNext(); }, 3},
      {"move", false, [](Recordset& rs) { rs.Move(2); }, 3},
      {"back from the last", false, [](Recordset& rs) { rs.MoveLast(); rs.MovePrevious(); }, 4},
      {"bookmark after requery", false,
       [](Recordset& rs) {
         ASSERT_TRUE(rs.FindFirst("code = 'C3'"));
         Bookmark mark = rs.GetBookmark();
         rs.Requery();
         rs.SetBookmark(mark);
       },
       3},
      {"seek", true, [](Recordset& rs) { ASSERT_TRUE(rs.Seek("=", {V("C3")})); }, 4},
      {"seek after a move", true, [](Recordset& rs) { rs.MoveLast(); ASSERT_TRUE(rs.Seek(">", {V("B2")})); }, 4},
  };
  for (bool transaction : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.how) + (transaction ? ", in a transaction" : ""));
      if (transaction) db_->BeginTrans();
      auto rs = c.table ? db_->OpenRecordset("t_items", RecordsetType::Table)
                        : db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
      if (c.table) rs->SetIndex("ix_items_code");
      c.reach(*rs);
      EXPECT_EQ(AsText(rs->GetField("code")), "C3");
      EXPECT_EQ(AsText(rs->GetField("name")), "cherry");
      EXPECT_EQ(rs->RecordCount(), c.count);
      rs->Edit();
      rs->SetField("name", V("cranberry"));
      rs->Update();
      EXPECT_EQ(AsText(rs->GetField("name")), "cranberry");
      rs->MoveNext();
      EXPECT_EQ(AsText(rs->GetField("code")), "D4");
      rs->MovePrevious();
      EXPECT_EQ(AsText(rs->GetField("name")), "cranberry");
      EXPECT_TRUE(rs->FindFirst("name = 'cranberry'"));
      EXPECT_EQ(AsText(rs->GetField("code")), "C3");
      rs->Close();
      if (transaction)
        db_->Rollback();
      else
        db_->Execute("UPDATE t_items SET name = 'cherry' WHERE code = 'C3'");
    }
  }
}

// ---- Rows copied by the key walk, and what makes the set read them again ----

// The names of the set's rows from the current one on, as "apple Banana ...".
std::string NamesFromHere(Recordset& rs) {
  std::string out;
  for (; !rs.IsEOF(); rs.MoveNext()) out += (out.empty() ? "" : " ") + AsText(rs.GetField("name"));
  return out;
}

TEST_P(RecordsetTest, AWalkSeesChangesMadeOnItsConnectionAtOnce) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  rs->MoveNext();  // B2: the key walk has copied every row
  // Action SQL, another record set and the set itself, all on this connection.
  db_->Execute("UPDATE t_items SET name = 'cranberry' WHERE code = 'C3'");
  auto other = db_->OpenRecordset("t_items", RecordsetType::Table);
  other->SetIndex("ix_items_code");
  ASSERT_TRUE(other->Seek("=", {V("D4")}));
  other->Edit();
  other->SetField("name", V("damson"));
  other->Update();
  rs->Edit();
  rs->SetField("name", V("blueberry"));
  rs->Update();
  EXPECT_EQ(NamesFromHere(*rs), "blueberry cranberry damson");
  // A table emptied at once (no row-by-row changes for SQLite to report):
  // every row is gone, none is served from the copy.
  db_->Execute("DELETE FROM t_items");
  EXPECT_EQ(JetErrorOf([&] { rs->MoveFirst(); }), kJetNoCurrentRecord);
}

TEST_P(RecordsetTest, AWalkIsNotDisturbedByWritesToOtherTables) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  std::string names;
  for (int n = 0; !rs->IsEOF(); rs->MoveNext(), ++n) {
    names += AsText(rs->GetField("name")) + " ";
    std::vector<Variant> row{V(static_cast<long>(10 + n)), V("x")};
    db_->Execute("INSERT INTO t_sites (site_no, location) VALUES (?, ?)", row);
  }
  EXPECT_EQ(names, "apple Banana cherry date ");
}

TEST_P(RecordsetTest, RolledBackChangesAreNotServedFromTheCopy) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  db_->BeginTrans();
  db_->Execute("UPDATE t_items SET name = 'gone' WHERE code = 'C3'");
  rs->MoveNext();  // the walk copies the rows as the transaction shows them
  db_->Rollback();
  EXPECT_EQ(NamesFromHere(*rs), "Banana cherry date");
}

TEST_P(RecordsetTest, AnotherConnectionsCommitIsSeenWhenTheRowIsReadAgain) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  rs->MoveNext();  // B2, rows copied
  Database other(Path());
  other.Execute("UPDATE t_items SET name = 'changed' WHERE code IN ('B2', 'C3')");
  rs->Move(0);  // reads the current row from the file
  EXPECT_EQ(AsText(rs->GetField("name")), "changed");
  // The copy is trusted only briefly outside a transaction.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  rs->MoveNext();
  EXPECT_EQ(AsText(rs->GetField("name")), "changed");
  // Edit always starts from the row in the file.
  other.Execute("UPDATE t_items SET qty = 77 WHERE code = 'C3'");
  rs->Edit();
  EXPECT_EQ(AsLong(rs->GetField("qty")), 77);
  rs->CancelUpdate();
}

TEST_P(RecordsetTest, RecordCountCountsTheRowsVisited) {
  auto snapshot = db_->OpenRecordset("SELECT * FROM t_items", RecordsetType::Snapshot);
  EXPECT_EQ(snapshot->RecordCount(), 1);
  snapshot->MoveLast();
  EXPECT_EQ(snapshot->RecordCount(), 4);
  auto table = db_->OpenRecordset("t_items", RecordsetType::Table);
  EXPECT_EQ(table->RecordCount(), 4);
  auto found = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  ASSERT_TRUE(found->FindFirst("code = 'C3'"));
  EXPECT_EQ(found->RecordCount(), 3);
  auto added = db_->OpenRecordset("SELECT * FROM t_items WHERE qty = 5");
  added->AddNew();
  added->SetField("code", V("F6"));
  added->SetField("qty", V(5L));
  added->Update();
  EXPECT_EQ(added->RecordCount(), 2);  // the first row and the one added
  EXPECT_EQ(Walk(*added), "A1 C3 F6");
  EXPECT_EQ(added->RecordCount(), 3);

  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  EXPECT_EQ(rs->RecordCount(), 1);  // the first row
  rs->MoveNext();
  rs->MoveNext();
  EXPECT_EQ(rs->RecordCount(), 3);
  rs->MovePrevious();
  EXPECT_EQ(rs->RecordCount(), 3);
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 5);
  rs->MoveFirst();
  rs->Delete();
  EXPECT_EQ(rs->RecordCount(), 4);
  rs->AddNew();
  rs->SetField("code", V("G7"));
  rs->Update();
  EXPECT_EQ(rs->RecordCount(), 5);  // rows added through the set count
}

TEST_P(RecordsetTest, FindFirstBeforeTheKeysAreReadKeepsTheSetOrder) {
  AddItem(*db_, "E5", "apple", 5);
  // Ties in the ORDER BY are in rowid order, for the walk and for the find.
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY qty DESC");
  ASSERT_TRUE(rs->FindFirst("qty = 5"));
  EXPECT_EQ(AsText(rs->GetField("code")), "A1");
  ASSERT_TRUE(rs->FindNext("qty = 5"));
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
  rs->MoveNext();
  EXPECT_EQ(AsText(rs->GetField("code")), "E5");
  auto none = db_->OpenRecordset("SELECT * FROM t_items WHERE qty > 100 ORDER BY code");
  EXPECT_FALSE(none->FindFirst("code = 'A1'"));  // outside the set's WHERE
  EXPECT_TRUE(none->NoMatch());
  EXPECT_EQ(AsText(none->GetField("code")), "B2");  // the current row stays: the first
  EXPECT_EQ(JetErrorOf([&] { none->FindFirst("nosuchfield = 1"); }), kJetUnknownName);
}

TEST_P(RecordsetTest, OrderByAColumnPosition) {
  auto rs = db_->OpenRecordset("SELECT code, qty FROM t_items ORDER BY 2 DESC, 1");
  EXPECT_EQ(Walk(*rs), "D4 B2 A1 C3");
  ASSERT_TRUE(rs->FindFirst("qty = 5"));
  EXPECT_EQ(AsText(rs->GetField("code")), "A1");
}

TEST_P(RecordsetTest, RowsAddedBeforeTheFirstReadStayAtTheEnd) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_items ORDER BY code");
  rs->AddNew();
  rs->SetField("code", V("A0"));  // sorts first, but was added through the set
  rs->Update();
  EXPECT_EQ(AsText(rs->GetField("code")), "A1");
  EXPECT_EQ(Walk(*rs), "A1 B2 C3 D4 A0");
}

TEST_P(RecordsetTest, FoundRowsServeAgainOnlyWhileTheirTablesAreUnchanged) {
  // Within a transaction a find's answer, and a row already read, are used
  // again; any change of the set's tables, a rollback or the end of the
  // transaction makes them be read again.
  auto rs = db_->OpenRecordset("SELECT * FROM t_items WHERE qty < 200 ORDER BY code");
  const Variant five[] = {V(5L)};
  db_->BeginTrans();
  ASSERT_TRUE(rs->FindFirst("qty = ?", five));
  EXPECT_EQ(AsText(rs->GetField("name")), "apple");
  db_->Execute("INSERT INTO t_sites (site_no, location) VALUES (9, 'West')");  // another table
  ASSERT_TRUE(rs->FindFirst("qty = ?", five));
  EXPECT_EQ(AsText(rs->GetField("name")), "apple");
  db_->Execute("UPDATE t_items SET name = 'red apple' WHERE code = 'A1'");
  ASSERT_TRUE(rs->FindFirst("qty = ?", five));
  EXPECT_EQ(AsText(rs->GetField("name")), "red apple");
  rs->SetBookmark(rs->GetBookmark());
  db_->Execute("UPDATE t_items SET qty = 6 WHERE code = 'A1'");
  rs->Edit();  // starts from the row as it is now
  EXPECT_EQ(AsLong(rs->GetField("qty")), 6);
  rs->CancelUpdate();
  EXPECT_TRUE(rs->FindFirst("qty = ?", five));
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
  // A nested level rolled back: the row it deleted is back.
  db_->BeginTrans();
  db_->Execute("DELETE FROM t_items WHERE code = 'C3'");
  EXPECT_FALSE(rs->FindFirst("qty = ?", five));
  db_->Rollback();
  EXPECT_TRUE(rs->FindFirst("qty = ?", five));
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
  // An update through the set is read back with what the file made of it.
  rs->Edit();
  rs->SetField("price", V(1.5));
  rs->Update();
  EXPECT_EQ(rs->GetField("price").Get()->dblVal, 1.5);
  db_->Rollback();
  // The transaction rolled back: A1 is back as it was; outside a
  // transaction another connection's change is seen.
  Database other(Path());
  other.Execute("UPDATE t_items SET name = 'green apple' WHERE code = 'A1'");
  ASSERT_TRUE(rs->FindFirst("qty = ?", five));
  EXPECT_EQ(AsText(rs->GetField("name")), "green apple");
}

TEST_P(RecordsetTest, FindsAfterRowsAddedBeforeTheKeysAreReadKeepTheSetOrder) {
  // Rows added through the set come after the rows its statement gives,
  // inside its filter or not, for a find as for a walk.
  auto rs = db_->OpenRecordset("SELECT * FROM t_items WHERE qty > 100 ORDER BY code");
  for (const auto& [code, qty] : {std::pair{"Z9", 1L}, std::pair{"A0", 500L}}) {
    rs->AddNew();
    rs->SetField("code", V(code));
    rs->SetField("qty", V(qty));
    rs->Update();
  }
  EXPECT_TRUE(rs->FindFirst("qty = 1"));  // outside the filter, added
  EXPECT_EQ(AsText(rs->GetField("code")), "Z9");
  EXPECT_TRUE(rs->FindFirst("code = 'A0'"));
  EXPECT_EQ(AsText(rs->GetField("qty")), "500");
  EXPECT_FALSE(rs->FindFirst("code = 'A1'"));  // in the table, not in the set
  EXPECT_EQ(AsText(rs->GetField("code")), "A0");
  EXPECT_TRUE(rs->FindFirst("qty = 500 OR code = 'D4'"));  // the statement's row comes first
  EXPECT_EQ(AsText(rs->GetField("code")), "D4");
  EXPECT_EQ(Walk(*rs), "B2 D4 Z9 A0");
}

TEST_P(RecordsetTest, RequeryWithNewParametersRepointsTheSet) {
  const Variant five[] = {V(5L)}, big[] = {V(150L)}, cherry[] = {V("cherry")};
  auto rs = db_->OpenRecordset("SELECT * FROM t_items WHERE qty = ? ORDER BY code", RecordsetType::Dynaset, 0, five);
  db_->BeginTrans();  // finds keep their answers within a transaction
  EXPECT_TRUE(rs->FindFirst("name = ?", cherry));
  rs->Requery(big);
  EXPECT_FALSE(rs->FindFirst("name = ?", cherry));  // not the answer found for 5
  EXPECT_EQ(Walk(*rs), "B2");
  rs->Requery(five);
  EXPECT_EQ(Walk(*rs), "A1 C3");
  EXPECT_TRUE(rs->FindFirst("name = ?", cherry));
  EXPECT_EQ(AsText(rs->GetField("code")), "C3");
  db_->CommitTrans();
  auto sums = db_->OpenRecordset("SELECT count(*) AS n FROM t_items WHERE qty = ?", RecordsetType::Snapshot, 0, five);
  EXPECT_EQ(AsLong(sums->GetField("n")), 2);
  sums->Requery(big);
  EXPECT_EQ(AsLong(sums->GetField("n")), 1);
  EXPECT_EQ(JetErrorOf([&] { sums->Requery({}); }), kJetTooFewParameters);
}

}  // namespace
}  // namespace zov::dao::testing
