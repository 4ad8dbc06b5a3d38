// The item walk in process, over a station of the registered libledgrin.so
// (shifts 55 at 3/2/2009 6 AM, 56 at 6 PM, 57 at 3/3/2009 6 AM), and the
// posting of an account-totals item.
#include "ledgrin/xmldata/xml_process.h"

#include <gtest/gtest.h>

#include "ledgrin/xmldata/xml_station_test_support.h"

namespace zov::testing {
namespace {

const char kDocument[] =
    "<ZOVDATA>"
    "<SITEDATA><SITE>12</SITE>"
    "<DEPARTMENTS><DEPARTMENT>other station</DEPARTMENT></DEPARTMENTS>"
    "<SHIFTDATA><SEQ>5</SEQ><STARTDATETIME>3/2/2009 6:00:00 AM</STARTDATETIME>"
    "<SALES><SALE>other station</SALE></SALES></SHIFTDATA>"
    "</SITEDATA>"
    "<SITEDATA><SITE>3</SITE>"
    "<DEPARTMENTS><DEPARTMENT>d1</DEPARTMENT><!-- note --><DEPARTMENT>d2</DEPARTMENT><OTHER/>"
    "<department>d3</department></DEPARTMENTS>"
    "<GRADES><grade>lower case only</grade></GRADES>"
    "<PRODUCTS/>"
    "<SHIFTDATA><SEQ>5</SEQ><STARTDATETIME>3/2/2009 6:00:00 AM</STARTDATETIME>"
    "<SALES><SALE>a</SALE><SALE>b</SALE></SALES></SHIFTDATA>"
    "<SHIFTDATA><SEQ>0</SEQ><STARTDATETIME>3/2/2009 6:00:00 AM</STARTDATETIME>"
    "<SALES><SALE>seq 0</SALE></SALES></SHIFTDATA>"
    "<SHIFTDATA><SEQ>7</SEQ><STARTDATETIME>1/1/2001 6:00:00 AM</STARTDATETIME>"
    "<SALES><SALE>unknown start</SALE></SALES></SHIFTDATA>"
    "<SHIFTDATA><SEQ>8</SEQ><SALES><SALE>no start</SALE></SALES></SHIFTDATA>"
    "<SHIFTDATA><SEQ>9</SEQ><STARTDATETIME>3/2/2009 6:00:00 PM</STARTDATETIME><SALES/></SHIFTDATA>"
    "<SHIFTDATA><SEQ>10</SEQ><STARTDATETIME>3/2/2009 6:00:00 PM</STARTDATETIME></SHIFTDATA>"
    "<shiftdata><SEQ>6</SEQ><STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME>"
    "<SALES><SALE>c</SALE></SALES></shiftdata>"
    "</SITEDATA>"
    "</ZOVDATA>";

class XmlProcessTest : public XmlStationTest {
 protected:
  void SetUp() override {
    XmlStationTest::SetUp();
    document_ = Document(kDocument);
  }
  void TearDown() override {
    station_.Reset();
    XmlStationTest::TearDown();
  }

  // Every item of a walk: its text (the collection's name in brackets when
  // it is returned empty), with the local sequence for shift items.
  std::string Walk(SHORT site, const char* collection, const char* item, bool shifts) {
    ZovXMLProcess walk(document_.Get(), options_, site, station_.Get());
    std::string seen;
    for (ComPtr<IXMLDOMNode> n = shifts ? walk.FirstShiftItem(collection, item) : walk.FirstSetupItem(collection, item);
         n; n = shifts ? walk.NextShiftItem() : walk.NextSetupItem()) {
      if (!seen.empty()) seen += ",";
      if (walk.EmptyCollection()) {
        Bstr name;
        n->get_nodeName(name.Put());
        seen += "[" + name.Utf8() + "]";
      } else {
        seen += VariantToString(GetNodeText(n.Get()));
      }
      if (shifts) seen += "@" + std::to_string(walk.ShiftSequence());
    }
    lastCollectionSeq_ = walk.LastCollectionFileSequence();
    return seen;
  }

  ComPtr<IXMLDOMDocument> document_;
  XMLOptions options_;
  ComPtr<IZovStation> station_;
  LONG lastCollectionSeq_ = 0;
};

TEST_F(XmlProcessTest, ItemsOfTheStationsOwnSiteAndShifts) {
  station_ = OpenStation(3);
  struct Case {
    const char* what;
    SHORT site;
    const char* collection;
    const char* item;
    bool shifts;
    const char* option;
    const char* value;
    const char* expected;
  } cases[] = {
      {"setup items, exact first, then any case", 3, "DEPARTMENTS", "DEPARTMENT", false, nullptr, nullptr,
       "d1,d2,d3"},
      {"a collection whose only item is in lower case", 3, "GRADES", "GRADE", false, nullptr, nullptr, "[GRADES]"},
      {"an empty collection is returned once", 3, "PRODUCTS", "PRODUCT", false, nullptr, nullptr, "[PRODUCTS]"},
      {"no such collection", 3, "VENDORS", "VENDOR", false, nullptr, nullptr, ""},
      {"the collection is selected exactly", 3, "departments", "DEPARTMENT", false, nullptr, nullptr, ""},
      {"setup off", 3, "DEPARTMENTS", "DEPARTMENT", false, "Setup", "No", ""},
      {"SITE of another station", 11, "DEPARTMENTS", "DEPARTMENT", false, nullptr, nullptr, ""},
      {"shift items, unknown starts and SEQ 0 skipped", 3, "SALES", "SALE", true, nullptr, nullptr,
       "a@55,b@55,[SALES]@56,c@57"},
      {"Seq selects a shift", 3, "SALES", "SALE", true, "Seq", "6", "c@57"},
      {"Seq of a skipped shift", 3, "SALES", "SALE", true, "Seq", "7", ""},
      {"totals off", 3, "SALES", "SALE", true, "Totals", "F", ""},
      {"shifts of another station", 11, "SALES", "SALE", true, nullptr, nullptr, ""},
      {"the other station's own", 12, "SALES", "SALE", true, nullptr, nullptr, "other station@55"},
  };
  for (const Case& c : cases) {
    options_.Clear();
    if (c.option) options_.SetOption(c.option, *Variant::FromString(std::string_view(c.value)).Get());
    EXPECT_EQ(Walk(c.site, c.collection, c.item, c.shifts), c.expected) << c.what;
  }
}

TEST_F(XmlProcessTest, TheLastShiftWithTheCollectionIsKnownEvenWhenItsStartIsNot) {
  station_ = OpenStation(3);
  document_ = Document(
      "<ZOVDATA><SITEDATA><SITE>3</SITE>"
      "<SHIFTDATA><SEQ>21</SEQ><STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME><SALES><SALE>x</SALE></SALES>"
      "</SHIFTDATA>"
      "<SHIFTDATA><SEQ>22</SEQ><STARTDATETIME>4/1/2009 6:00:00 AM</STARTDATETIME><SALES><SALE>y</SALE></SALES>"
      "</SHIFTDATA>"
      "<SHIFTDATA><SEQ>23</SEQ><STARTDATETIME>4/2/2009 6:00:00 AM</STARTDATETIME></SHIFTDATA>"
      "</SITEDATA></ZOVDATA>");
  EXPECT_EQ(Walk(3, "SALES", "SALE", true), "x@57");
  EXPECT_EQ(lastCollectionSeq_, 22);
}

TEST_F(XmlProcessTest, BadValuesAndDocumentsThatAreNotThere) {
  station_ = OpenStation(3);
  document_ = Document(
      "<ZOVDATA><SITEDATA><SITE>3</SITE><SHIFTDATA><SEQ>five</SEQ><SALES><SALE/></SALES></SHIFTDATA>"
      "</SITEDATA></ZOVDATA>");
  EXPECT_THROW(Walk(3, "SALES", "SALE", true), XMLValueError);
  document_ = Document(
      "<ZOVDATA><SITEDATA><SITE>3</SITE><SHIFTDATA><SEQ>5</SEQ><STARTDATETIME>soon</STARTDATETIME>"
      "<SALES><SALE/></SALES></SHIFTDATA></SITEDATA></ZOVDATA>");
  EXPECT_THROW(Walk(3, "SALES", "SALE", true), XMLValueError);

  ZovXMLProcess none(nullptr, options_, 3, station_.Get());
  EXPECT_FALSE(none.FirstSetupItem("DEPARTMENTS", "DEPARTMENT"));
  EXPECT_FALSE(none.FirstShiftItem("SALES", "SALE"));
  EXPECT_FALSE(none.NextShiftItem());
}

TEST_F(XmlProcessTest, ALocalSequenceByItsStartToTheSecond) {
  station_ = OpenStation(3);
  EXPECT_EQ(SeqForDateTime(DateFromParts(2009, 3, 2, 18).date, station_.Get()), 56);
  EXPECT_EQ(SeqForDateTime(DateFromParts(2009, 3, 2, 18, 0, 1).date, station_.Get()), 0);
  EXPECT_EQ(SeqForDateTime(DateFromParts(2009, 3, 2, 18).date, nullptr), 0);
  auto closed = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  EXPECT_EQ(SeqForDateTime(DateFromParts(2009, 3, 2, 18).date, closed.Get()), 0);

  ComPtr<IXMLDOMDocument> doc = Document(
      "<R><SHIFTDATA><STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME></SHIFTDATA>"
      "<SHIFTDATA><STARTDATETIME></STARTDATETIME></SHIFTDATA><SHIFTDATA/></R>");
  ComPtr<IXMLDOMElement> root;
  doc->get_documentElement(root.Put());
  ComPtr<IXMLDOMNode> first = SelectChild(root.Get(), "SHIFTDATA");
  ComPtr<IXMLDOMNode> second = NextSiblingNamed(first.Get(), "SHIFTDATA");
  ComPtr<IXMLDOMNode> third = NextSiblingNamed(second.Get(), "SHIFTDATA");
  EXPECT_EQ(SeqForShiftStart(first.Get(), station_.Get()), 57);
  EXPECT_EQ(SeqForShiftStart(second.Get(), station_.Get()), 0);
  EXPECT_EQ(SeqForShiftStart(third.Get(), station_.Get()), 0);
}

class AccountTotalsTest : public XmlDocumentTest {
 protected:
  void SetUp() override {
    XmlDocumentTest::SetUp();
    dao::CreateDatabaseFromSql(dir_.File("books.db"),
                               "CREATE TABLE t_accounts (account_no TEXT(20) COLLATE NOCASE, [type] TEXT(1) COLLATE "
                               "NOCASE);"
                               "CREATE TABLE t_totals (seq_no LONG, account_no TEXT(20) COLLATE NOCASE, [type] TEXT(1) "
                               "COLLATE NOCASE, [add] DOUBLE, paid DOUBLE);");
    db_ = dao::OpenDatabase(dir_.File("books.db"));
    accounts_ = db_->OpenRecordset("SELECT * FROM t_accounts", dao::RecordsetType::Dynaset);
    for (auto [account, type] : {std::pair{"2100", "L"}, std::pair{"O\"Neil's", "X"}}) {
      accounts_->AddNew();
      accounts_->SetField("account_no", Variant::FromString(std::string_view(account)));
      accounts_->SetField("[type]", Variant::FromString(std::string_view(type)));
      accounts_->Update();
    }
    totals_ = db_->OpenRecordset("SELECT * FROM t_totals", dao::RecordsetType::Dynaset);
  }
  void TearDown() override {
    totals_->Close();
    accounts_->Close();
    db_->Close();
  }

  bool Post(LONG seq, const std::string& item) {
    ComPtr<IXMLDOMDocument> doc = Document(item);
    ComPtr<IXMLDOMElement> element;
    doc->get_documentElement(element.Put());
    return PostAccountTotalFromXML(*totals_, seq, element.Get(), *accounts_, "E");
  }

  std::string Rows() {
    auto rs = db_->OpenRecordset("SELECT * FROM t_totals ORDER BY seq_no, account_no", dao::RecordsetType::Snapshot);
    std::string out;
    for (; !rs->IsEOF(); rs->MoveNext()) {
      out += std::to_string(VariantToLong(rs->GetField("seq_no"))) + ":" + VariantToString(rs->GetField("account_no")) +
             ":" + VariantToString(rs->GetField("[type]")) + ":" + VariantToString(rs->GetField("[add]")) + ":" +
             VariantToString(rs->GetField("paid")) + ";";
    }
    rs->Close();
    return out;
  }

  TempDir dir_;
  std::unique_ptr<dao::Database> db_;
  std::unique_ptr<dao::Recordset> accounts_, totals_;
};

TEST_F(AccountTotalsTest, OneRowPerShiftAndAccountWithTheAccountsType) {
  EXPECT_TRUE(Post(57, "<LIABILITY><ACCOUNT>2100</ACCOUNT><ADD>5.5</ADD><PAID>1</PAID></LIABILITY>"));
  EXPECT_TRUE(Post(57, "<LIABILITY><ACCOUNT>9999</ACCOUNT><ADD>2</ADD></LIABILITY>"));
  EXPECT_TRUE(Post(57, "<LIABILITY><ACCOUNT>O\"Neil's</ACCOUNT><PAID>3</PAID></LIABILITY>"));
  EXPECT_FALSE(Post(57, "<LIABILITY><ACCOUNT></ACCOUNT><ADD>4</ADD></LIABILITY>"));
  EXPECT_TRUE(Post(57, "<LIABILITY><account>2100</account><ACCOUNT>2100</ACCOUNT><ADD>6</ADD></LIABILITY>"));
  EXPECT_EQ(Rows(), "57:2100:L:6:0;57:9999:E:2:0;57:O\"Neil's:X:0:3;");
  EXPECT_THROW(Post(58, "<LIABILITY><ACCOUNT>2100</ACCOUNT><ADD>lots</ADD></LIABILITY>"), XMLValueError);
  EXPECT_EQ(Rows(), "57:2100:L:6:0;57:9999:E:2:0;57:O\"Neil's:X:0:3;");
}

}  // namespace
}  // namespace zov::testing
