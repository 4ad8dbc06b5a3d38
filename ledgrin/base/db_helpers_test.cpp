// The database and path helpers on small databases of their own: Jet
// literals that read back as what they quote, text widths, address blocks,
// settings and account rows, guarded list calls, and file names.
#include "ledgrin/base/db_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ledgrin/base/db_test_support.h"
#include "ledgrin/base/path_helpers.h"
#include "ledgrin/base/variant_helpers.h"

namespace zov::testing {
namespace {

// A customer table with an address block, an account table with amounts,
// per-shift account totals, and the station's settings and current row.
constexpr char kSchema[] = R"sql(
CREATE TABLE t_customers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT(20) COLLATE NOCASE,
  add1 TEXT(128) COLLATE NOCASE, city1 TEXT(50) COLLATE NOCASE, state1 TEXT(2) COLLATE NOCASE,
  zip1 TEXT(10) COLLATE NOCASE, ph1 TEXT(14) COLLATE NOCASE, ext1 TEXT(15) COLLATE NOCASE,
  remark LONGTEXT COLLATE NOCASE
);
CREATE TABLE t_accounts (id LONG, account_no TEXT(20) COLLATE NOCASE, amount DOUBLE);
CREATE TABLE tx_totals (
  seq_no LONG, account_no TEXT(20) COLLATE NOCASE, type TEXT(10) COLLATE NOCASE, "add" DOUBLE, paid DOUBLE
);
CREATE TABLE t_settings (key_setting TEXT COLLATE NOCASE, data TEXT COLLATE NOCASE);
CREATE UNIQUE INDEX ix_settings_key_setting ON t_settings (key_setting);
CREATE TABLE t_current (seq_no LONG);
)sql";

class DbHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dao::CreateDatabaseFromSql(dir_.File("t.db"), kSchema);
    db_ = dao::OpenDatabase(dir_.File("t.db"));
  }
  std::string Scalar(const std::string& sql) {
    auto rs = db_->OpenRecordset(sql, dao::RecordsetType::Snapshot);
    if (rs->IsEOF()) return "<none>";
    Variant v = rs->GetField(0);
    return v.Type() == VT_NULL ? "<null>" : VariantToString(v);
  }

  TempDir dir_;
  std::unique_ptr<dao::Database> db_;
};

TEST(JetLiterals, QuoteTextForms) {
  const struct {
    const char* text;
    const char* literal;
  } cases[] = {
      {"abc", "\"abc\""},
      {"O'Brien", "\"O'Brien\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"a\"b'c", "'a' & CHR(34) & 'b' & CHR(39) & 'c'"},
      {"\"'", "CHR(34) & CHR(39)"},
      {"", "\"\""},  // the empty literal, so that "key = " never ends a criteria
  };
  for (const auto& c : cases) EXPECT_EQ(JetQuoteText(c.text), c.literal) << c.text;
}

TEST(JetLiterals, DateTimeLiteral) {
  EXPECT_EQ(JetDateTimeLiteral(DateFromParts(2009, 3, 5, 14, 7, 9).date), "#3/5/2009 14:07:09#");
  EXPECT_EQ(JetDateTimeLiteral(DateFromParts(2009, 12, 25).date), "#12/25/2009 00:00:00#");
  EXPECT_EQ(JetDateTimeLiteral(12345.5, true), "#-1/-1/-1 -1:-1:-1#");
  EXPECT_EQ(JetDateTimeLiteral(1e9), "#-1/-1/-1 -1:-1:-1#");  // past 9999
}

TEST_F(DbHelpersTest, QuotedTextFindsExactlyItsRow) {
  const char* keys[] = {"plain", "O'Brien", "say \"hi\"", "a\"b'c", "\"'", "", "data", "key_setting", "x' OR '1'='1"};
  auto settings = db_->OpenRecordset("SELECT * FROM t_settings", dao::RecordsetType::Dynaset);
  WriteSettingRow(*settings, "same", "same");  // found by a key read as the column "data"
  for (const char* key : keys) WriteSettingRow(*settings, key, std::string("v:") + key);
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(ReadSettingRow(*settings, key), std::string("v:") + key);
    ASSERT_TRUE(settings->FindFirst("key_setting = " + JetQuoteText(key)));
    EXPECT_FALSE(settings->FindNext("key_setting = " + JetQuoteText(key)));
  }
  EXPECT_EQ(Scalar("SELECT count(*) FROM t_settings"), std::to_string(1 + std::size(keys)));
  EXPECT_EQ(ReadSettingRow(*settings, "missing"), "");
}

TEST_F(DbHelpersTest, ASettingAddedMeanwhileByAnotherWriterIsEdited) {
  auto settings = db_->OpenRecordset("SELECT * FROM t_settings", dao::RecordsetType::Dynaset);
  WriteSettingRow(*settings, "First", "1");
  settings->MoveLast();  // the set has read its rows
  {
    auto other = dao::OpenDatabase(dir_.File("t.db"));
    other->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('Region', 'theirs')");
  }
  WriteSettingRow(*settings, "REGION", "mine");
  EXPECT_EQ(Scalar("SELECT count(*) FROM t_settings WHERE key_setting = 'region'"), "1");
  EXPECT_EQ(Scalar("SELECT data FROM t_settings WHERE key_setting = 'region'"), "mine");
  EXPECT_EQ(ReadSettingRow(*settings, "Region"), "mine");
}

TEST_F(DbHelpersTest, SetTextFieldWidths) {
  const struct {
    const char* text;
    int width;
    const char* stored;
  } cases[] = {
      {"ABCDEFG", 5, "ABCDE"},  {"ABCDEFG", -1, "ABCDEFG"}, {"", 5, "<null>"},
      {"ABC", 0, "<null>"},     {"ABC", 5, "ABC"},          {"Zoë Ünal", 3, "Zoë"},
  };
  auto rs = db_->OpenRecordset("SELECT * FROM t_customers", dao::RecordsetType::Dynaset);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    rs->AddNew();
    SetTextField(*rs, "name", c.text, c.width);
    rs->Update();
    rs->SetBookmark(rs->LastModified());
    Variant v = rs->GetField("name");
    EXPECT_EQ(v.Type() == VT_NULL ? std::string("<null>") : VariantToString(v), c.stored);
  }
}

TEST_F(DbHelpersTest, TextsAreCutToTheWidthTheFieldDeclares) {
  const std::string umlauts20 = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "\xc3\xab";  // 20 characters, 40 bytes
    return s;
  }();
  const struct {
    const char* column;
    std::string text;
    std::string stored;
  } cases[] = {
      {"name", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},  // TEXT(20)
      {"name", "", "<null>"},
      {"name", umlauts20, umlauts20},                                   // more bytes than the width, not characters
      {"name", umlauts20 + "x", umlauts20},
      {"state1", "Oregon", "Or"},                                       // TEXT(2)
      {"remark", std::string(300, 'r'), std::string(300, 'r')},        // LONGTEXT: no limit
  };
  auto rs = db_->OpenRecordset("SELECT * FROM t_customers", dao::RecordsetType::Dynaset);
  const TextWidths widths(*db_, "t_customers");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.text);
    rs->AddNew();
    SetTextField(*rs, c.column, c.text);
    rs->Update();
    rs->SetBookmark(rs->LastModified());
    Variant v = rs->GetField(c.column);
    EXPECT_EQ(v.Type() == VT_NULL ? std::string("<null>") : VariantToString(v), c.stored);
    if (!c.text.empty()) {
      EXPECT_EQ(CutToField(*rs, c.column, c.text), c.stored);
      EXPECT_EQ(widths.Cut(c.column, c.text), c.stored);
    }
  }
  EXPECT_EQ(widths["ADD1"], 128u);  // names without regard to case
  EXPECT_EQ(widths["id"], 0u);      // not text
  EXPECT_EQ(widths["nosuch"], 0u);
  EXPECT_TRUE(widths.Has("id"));
  EXPECT_FALSE(widths.Has("nosuch"));
  try {
    FieldWidth(*rs, "nosuch");
    ADD_FAILURE() << "no error for a column the set lacks";
  } catch (const dao::DaoException& e) {
    EXPECT_EQ(e.jetError(), dao::kJetItemNotFound);
  }
}

TEST_F(DbHelpersTest, AddressFieldsStripAndCut) {
  db_->Execute("INSERT INTO t_customers (name) VALUES ('c')");
  auto rs = db_->OpenRecordset("SELECT * FROM t_customers", dao::RecordsetType::Dynaset);
  ASSERT_EQ(SetAddressFields(rs.get(), 1, std::string(130, 'x'), "Springfield", "Oregon", "94107-1234",
                             "(415) 555-1212", "", u"Ledgrin.Customers"),
            S_OK);
  EXPECT_EQ(Scalar("SELECT Len(add1) FROM t_customers"), "128");
  EXPECT_EQ(Scalar("SELECT state1 FROM t_customers"), "Or");
  EXPECT_EQ(Scalar("SELECT zip1 FROM t_customers"), "941071234");
  EXPECT_EQ(Scalar("SELECT ph1 FROM t_customers"), "415 5551212");
  EXPECT_EQ(Scalar("SELECT ext1 FROM t_customers"), "<null>");
  CallError e = ErrorOf(SetAddressFields(nullptr, 1, "", "", "", "", "", "", u"Ledgrin.Customers"));
  EXPECT_EQ(e.hr, E_POINTER);
  EXPECT_EQ(e.description, "Station not setup.");
  EXPECT_EQ(e.source, "Ledgrin.Customers");
}

TEST_F(DbHelpersTest, GuardedListCallsReportTheEngineError) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_customers", dao::RecordsetType::Dynaset);
  // No current row in an empty set: Edit fails with 3021.
  Variant value = Variant::FromString("x");
  CallError e = ErrorOf(SetListFieldValue("name", *value.Get(), rs.get(), u"Ledgrin.Customers"));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x800A0000 | 3021)) << e;
  EXPECT_EQ(e.source, "Ledgrin.Customers");
  VARIANT_BOOL found = VARIANT_TRUE;
  e = ErrorOf(ListFindFirst(&found, rs.get(), "name = = 1", u"Ledgrin.Customers"));
  EXPECT_TRUE(FAILED(e.hr)) << e;
  EXPECT_EQ(found, VARIANT_FALSE);
  EXPECT_EQ(ListFindFirst(nullptr, rs.get(), "id = 1", u"x"), E_POINTER);

  db_->Execute("INSERT INTO t_customers (name) VALUES ('Ann')");
  rs->Requery();
  EXPECT_EQ(SetListTextField("name", "Annabelle Longname Extra", 20, rs.get(), u"x"), S_OK);
  EXPECT_EQ(Scalar("SELECT name FROM t_customers"), "Annabelle Longname E");
  ASSERT_EQ(ListFindFirstText(&found, rs.get(), "name", "annabelle longname e", u"x"), S_OK);
  EXPECT_EQ(found, VARIANT_TRUE);
  Variant read;
  ASSERT_EQ(GetListFieldValue("id", read.Put(), rs.get(), u"x"), S_OK);
  EXPECT_EQ(read.Type(), VT_I4);
}

TEST_F(DbHelpersTest, AccountRows) {
  auto rs = db_->OpenRecordset("SELECT * FROM t_accounts", dao::RecordsetType::Dynaset);
  SetAccountAmount(*rs, "4000", 0);  // no row and nothing to write
  EXPECT_EQ(Scalar("SELECT count(*) FROM t_accounts"), "0");
  SetAccountAmount(*rs, "4000", 12.5);
  SetAccountAmount(*rs, "4000", 0);  // an existing row is written even with 0
  EXPECT_EQ(Scalar("SELECT id & ',' & account_no & ',' & amount FROM t_accounts"), "0,4000,0");

  auto totals = db_->OpenRecordset("SELECT * FROM tx_totals", dao::RecordsetType::Dynaset);
  EXPECT_FALSE(SetSequenceAccountRow(*totals, "", "L", 57, 1, 2));
  EXPECT_TRUE(SetSequenceAccountRow(*totals, "O'Neil", "L", 57, 1, 2));
  EXPECT_TRUE(SetSequenceAccountRow(*totals, "O'Neil", "A", 57, 3, 4));
  EXPECT_TRUE(SetSequenceAccountRow(*totals, "O'Neil", "L", 58, 5, 6));
  EXPECT_EQ(Scalar("SELECT count(*) FROM tx_totals"), "2");
  EXPECT_EQ(Scalar("SELECT type & ',' & [add] & ',' & paid FROM tx_totals WHERE seq_no = 57"), "A,3,4");
}

TEST_F(DbHelpersTest, SettingsFlagsAndCurrentShift) {
  db_->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('UpdateTotalLiab', '0')");
  FlagTotalsForUpdate(*db_, kUpdateTotalAssets | kUpdateTotalLiab);
  EXPECT_EQ(Scalar("SELECT data FROM t_settings WHERE key_setting = 'UpdateTotalAssets'"), "1");
  EXPECT_EQ(Scalar("SELECT data FROM t_settings WHERE key_setting = 'UpdateTotalLiab'"), "1");
  EXPECT_EQ(Scalar("SELECT count(*) FROM t_settings WHERE key_setting = 'UpdateTotalOverShort'"), "0");

  EXPECT_EQ(VariantToString(LookupSingleValue(*db_, "data", "t_settings", "key_setting = 'UpdateTotalLiab'")), "1");
  EXPECT_EQ(LookupSingleValue(*db_, "data", "t_settings", "key_setting = 'none'").Type(), VT_EMPTY);
  EXPECT_EQ(VariantToLong(LookupSingleValue(*db_, "count(*)", "t_settings", "")), 2);

  try {
    GetCurrentSeqNo(*db_);
    ADD_FAILURE() << "an empty t_current has no current shift";
  } catch (const dao::DaoException& e) {
    EXPECT_EQ(e.jetError(), 3021);
  }
  db_->Execute("INSERT INTO t_current (seq_no) VALUES (57)");
  EXPECT_EQ(GetCurrentSeqNo(*db_), 57);
}

TEST_F(DbHelpersTest, OpenDaoDatabaseReportsTheEngineText) {
  std::string error = "stale";
  auto db = OpenDaoDatabase(dir_.File("t.db"), &error);
  EXPECT_TRUE(db);
  EXPECT_EQ(error, "");
  // A Windows remainder after a mapped prefix still opens.
  std::filesystem::create_directories(dir_.File("sub"));
  dao::CreateDatabaseFromSql(dir_.File("sub/x.db"), kSchema);
  EXPECT_TRUE(OpenDaoDatabase(dir_.path() + "/sub\\x.db", &error)) << error;
  EXPECT_FALSE(OpenDaoDatabase(dir_.File("missing.db"), &error));
  EXPECT_FALSE(error.empty());
  std::unique_ptr<dao::Recordset> rs = db->OpenRecordset("t_settings", dao::RecordsetType::Table);
  CloseRecordset(&rs);
  EXPECT_FALSE(rs);
  CloseRecordset(&rs);
  CloseDatabase(&db);
  EXPECT_FALSE(db);
}

TEST(PathHelpers, FoldersAndSeparators) {
  const struct {
    const char* path;
    const char* folder;
  } folders[] = {
      {"C:\\VORN\\SETUP.MDB", "C:\\VORN\\"},
      {"/srv/vorn/setup.db", "/srv/vorn/"},
      {"C:\\mixed/path\\f.db", "C:\\mixed/path\\"},
      {"setup.db", ""},
  };
  for (const auto& c : folders) EXPECT_EQ(PathFolder(c.path), c.folder) << c.path;
  EXPECT_EQ(WithFinalSeparator("C:\\XFER"), "C:\\XFER\\");
  EXPECT_EQ(WithFinalSeparator("/srv/xfer"), "/srv/xfer/");
  EXPECT_EQ(WithFinalSeparator("/srv/xfer\\"), "/srv/xfer\\");
  EXPECT_EQ(ToLocalPath("/srv/vorn/DATA\\S3\\station.db"), "/srv/vorn/DATA/S3/station.db");
  EXPECT_EQ(ToLocalPath("C:\\VORN\\a.db"), "C:\\VORN\\a.db");
  EXPECT_TRUE(EqualNoCase("C:\\Vorn\\ÄB.db", "c:\\VORN\\äb.DB"));
  EXPECT_FALSE(EqualNoCase("a.db", "a.dbx"));
}

TEST(PathHelpers, UniqueFileName) {
  TempDir dir;
  auto touch = [&](const std::string& name) { std::ofstream(dir.File(name)) << "x"; };
  EXPECT_EQ(UniqueFileName(dir.File("a.txt")), dir.File("a.txt"));
  touch("a.txt");
  touch("a-1.txt");
  EXPECT_EQ(UniqueFileName(dir.File("a.txt")), dir.File("a-2.txt"));
  touch("noext");
  EXPECT_EQ(UniqueFileName(dir.File("noext")), dir.File("noext-1"));
  // When every number is taken there is no free name.
  touch("full.log");
  for (int n = 1; n <= 9999; ++n) touch("full-" + std::to_string(n) + ".log");
  EXPECT_EQ(UniqueFileName(dir.File("full.log")), std::nullopt);
  // A link takes its name, also when what it points at is not there.
  ASSERT_EQ(symlink(dir.File("nowhere").c_str(), dir.File("link.txt").c_str()), 0);
  EXPECT_EQ(UniqueFileName(dir.File("link.txt")), dir.File("link-1.txt"));
}

}  // namespace
}  // namespace zov::testing
