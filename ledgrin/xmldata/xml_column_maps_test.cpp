// The column maps as data, the field table's defaults and case-insensitive
// reads, and the writers of a record from a database row.
#include "ledgrin/xmldata/xml_column_maps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ledgrin/xmldata/xmldata_test_support.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

using testing::Document;
using testing::XmlOf;

TEST(XMLColumnMaps, ThirtyNineMapsOfTheVocabulary) {
  const std::pair<const char*, size_t> rowCounts[] = {
      {"XMLMapAPInvoice", 11},       {"XMLMapAPPayment", 5},         {"XMLMapARTransaction", 17},
      {"XMLMapARChargePayment", 2},  {"XMLMapARPayment", 8},         {"XMLMapARCollection", 6},
      {"XMLMapSaleHeader", 26},      {"XMLMapSaleLine", 13},         {"XMLMapSaleDepartment", 3},
      {"XMLMapSaleTax", 2},          {"XMLMapSalePayment", 2},       {"XMLMapSaleRemark", 2},
      {"XMLMapSaleFollowUp", 2},     {"XMLMapSaleChargeLine", 4},    {"XMLMapCurrentAsset", 7},
      {"XMLMapSiteHeader", 3},       {"XMLMapShiftHeader", 4},       {"XMLMapCustomerContact", 19},
      {"XMLMapCustomerCharge", 8},   {"XMLMapDeposit", 8},           {"XMLMapDepartment", 13},
      {"XMLMapExpense", 5},          {"XMLMapLiability", 5},         {"XMLMapInventoryItem", 18},
      {"XMLMapLinkedItem", 3},       {"XMLMapVendor", 21},           {"XMLMapDeliveryInvoice", 7},
      {"XMLMapDeliveryExpense", 2},  {"XMLMapDeliveryExtraCharges", 2}, {"XMLMapDeliverySalesTax", 3},
      {"XMLMapDeliveryPayment", 3},  {"XMLMapDeliveryTank", 5},      {"XMLMapMeterReading", 3},
      {"XMLMapGradeTotal", 8},       {"XMLMapGrade", 10},            {"XMLMapServiceLevel", 6},
      {"XMLMapTankSetup", 7},        {"XMLMapTankStick", 8},         {"XMLMapProductTotals", 10},
  };
  ASSERT_EQ(AllXMLColumnMaps.size(), 39u);
  std::set<std::string> vocabulary(ZovDataNameTable, ZovDataNameTable + kZovDataNameCount);
  for (size_t i = 0; i < AllXMLColumnMaps.size(); ++i) {
    EXPECT_STREQ(AllXMLColumnMaps[i].name, rowCounts[i].first);
    const XMLColumnMap& map = *AllXMLColumnMaps[i].map;
    EXPECT_EQ(map.size(), rowCounts[i].second) << rowCounts[i].first;
    for (const XMLColumnMapEntry& row : map) {
      EXPECT_TRUE(vocabulary.count(row.element)) << rowCounts[i].first << " " << row.element;
      EXPECT_TRUE(row.kind == kXmlValue || row.kind == kXmlFlag) << rowCounts[i].first << " " << row.column;
      EXPECT_GT(std::strlen(row.column), 0u);
    }
  }
  EXPECT_STREQ(ZovDataNameTable[0], "TRUE");
  EXPECT_STREQ(ZovDataNameTable[224], "CHARGEID");
  EXPECT_STREQ(ZovName(Zd::kBEGPRIORYEARSTARTDATETIME), "BEGPRIORYEARSTARTDATETIME");
}

class XMLFieldTableTest : public testing::XmlDocumentTest {
 protected:
  // The first element of a document parsed from text.
  ComPtr<IXMLDOMNode> Record(const std::string& text) {
    doc_ = Document(text);
    ComPtr<IXMLDOMElement> element;
    if (doc_) doc_->get_documentElement(element.Put());
    return ComPtr<IXMLDOMNode>(element.Get());
  }

  static std::string Show(const VARIANT& v) {
    if (v.vt == VT_NULL) return "null";
    if (v.vt == VT_EMPTY) return "empty";
    Variant text;
    if (FAILED(VariantChangeType(text.Get(), &v, 0, VT_BSTR))) return "?";
    const char* type = v.vt == VT_I2 ? "i2:" : v.vt == VT_I4 ? "i4:" : v.vt == VT_R8 ? "r8:" : v.vt == VT_BSTR ? "s:" : "x:";
    return type + Utf8FromBstr(text.Get()->bstrVal);
  }

  ComPtr<IXMLDOMDocument> doc_;
};

TEST_F(XMLFieldTableTest, DefaultsStandForWhatIsMissingOrEmpty) {
  struct Case {
    XMLColumnMap map;
    const char* record;
    const char* name;
    const char* expected;
  } cases[] = {
      {XMLMapSaleLine, "<LINEITEM><TYPE>I</TYPE></LINEITEM>", "PACKSIZE", "i2:1"},
      {XMLMapSaleLine, "<LINEITEM><TYPE>I</TYPE></LINEITEM>", "QTY", "r8:0"},
      {XMLMapSaleLine, "<LINEITEM><TYPE>I</TYPE></LINEITEM>", "CODE", "null"},
      {XMLMapSaleLine, "<LINEITEM><TYPE>I</TYPE></LINEITEM>", "TYPE", "s:I"},
      {XMLMapSaleLine, "<LINEITEM><QTY></QTY></LINEITEM>", "QTY", "r8:0"},
      {XMLMapSaleLine, "<LINEITEM><QTY>2.5</QTY></LINEITEM>", "QTY", "s:2.5"},
      {XMLMapSaleHeader, "<SALE/>", "TAXABLE", "i2:-1"},
      {XMLMapSaleHeader, "<SALE/>", "TAXOVERRIDE", "i2:0"},
      {XMLMapSaleHeader, "<SALE/>", "TOTAL", "r8:0"},
      {XMLMapSaleHeader, "<SALE><TAXABLE>FALSE</TAXABLE></SALE>", "TAXABLE", "s:FALSE"},
      {XMLMapInventoryItem, "<ITEM><DESCRIPTION></DESCRIPTION></ITEM>", "DESCRIPTION", "null"},
      {XMLMapInventoryItem, "<ITEM/>", "UPCPACKSIZE", "i2:1"},
      {XMLMapGrade, "<GRADE/>", "VOLUMEDIVISOR", "i2:100"},
      {XMLMapDeliveryPayment, "<PAYMENT/>", "CHECKNUMBER", "i4:0"},
      {XMLMapSaleFollowUp, "<FOLLOWUP/>", "MONTHS", "i2:0"},
      {XMLMapSaleLine, "<LINEITEM><id>X1</id></LINEITEM>", "ID", "s:X1"},
      {XMLMapSaleLine, "<LINEITEM><Qty>1</Qty><qTY>3</qTY></LINEITEM>", "QTY", "s:3"},
      {XMLMapSaleLine, "<LINEITEM><QTY>4</QTY><!-- c --><QTY></QTY></LINEITEM>", "QTY", "r8:0"},
      {XMLMapSaleLine, "<LINEITEM><UNKNOWN>9</UNKNOWN>text<QTY>5</QTY></LINEITEM>", "QTY", "s:5"},
      {XMLMapSaleLine, "<LINEITEM/>", "NOSUCHNAME", "null"},
      {XMLMapSaleLine, "<LINEITEM/>", "qty", "r8:0"},
  };
  for (const Case& c : cases) {
    XMLFieldTable fields(c.map);
    fields.LoadFromNode(Record(c.record).Get());
    EXPECT_EQ(Show(fields.Value(c.name)), c.expected) << c.record << " " << c.name;
  }
}

TEST_F(XMLFieldTableTest, ReloadingResetsEveryValueFirst) {
  XMLFieldTable fields(XMLMapSaleLine);
  EXPECT_EQ(fields.Count(), 13u);
  fields.LoadFromNode(Record("<LINEITEM><CODE>A</CODE><QTY>2</QTY></LINEITEM>").Get());
  EXPECT_EQ(Show(fields.Value("CODE")), "s:A");
  fields.LoadFromNode(Record("<LINEITEM><QTY>3</QTY></LINEITEM>").Get());
  EXPECT_EQ(Show(fields.Value("CODE")), "null");
  EXPECT_EQ(fields.IndexOfTag("line"), 12);
  EXPECT_EQ(fields.IndexOfTag("LINES"), -1);

  XMLFieldTable empty{XMLColumnMap{}};
  EXPECT_EQ(empty.Count(), 0u);
  empty.LoadFromNode(Record("<X><QTY>1</QTY></X>").Get());
  EXPECT_EQ(Show(empty.Value("QTY")), "null");
}

// A station-like table holding the columns of the customer contact and
// department maps, one row written per test.
class RecordWriters : public XMLFieldTableTest {
 protected:
  void SetUp() override {
    XMLFieldTableTest::SetUp();
    dao::CreateDatabaseFromSql(dir_.File("rows.db"),
                               "CREATE TABLE t_rows (contact_id TEXT(20) COLLATE NOCASE, contact_name TEXT(50) "
                               "COLLATE NOCASE, company_name TEXT(50) COLLATE NOCASE, [desc] TEXT(50) COLLATE NOCASE, "
                               "email TEXT(50) COLLATE NOCASE, ph1 TEXT(14) COLLATE NOCASE, ext1 TEXT(15) COLLATE NOCASE, "
                               "add1 TEXT(128) COLLATE NOCASE, city1 TEXT(50) COLLATE NOCASE, state1 TEXT(2) COLLATE "
                               "NOCASE, zip1 TEXT(10) COLLATE NOCASE, ph2 TEXT(14) COLLATE NOCASE, ext2 TEXT(15) "
                               "COLLATE NOCASE, add2 TEXT(128) COLLATE NOCASE, city2 TEXT(50) COLLATE NOCASE, state2 "
                               "TEXT(2) COLLATE NOCASE, zip2 TEXT(10) COLLATE NOCASE, remark TEXT(255) COLLATE NOCASE, "
                               "gl TEXT(20) COLLATE NOCASE, charge YESNO, [limit] DOUBLE, title TEXT(20) COLLATE NOCASE, "
                               "apply_finance_charge YESNO, remark_on_statement SHORT, require_po YESNO, "
                               "statements_per_month SHORT, auto_link_payments YESNO, margin DOUBLE, [date] DATETIME, "
                               "total CURRENCY);");
    db_ = dao::OpenDatabase(dir_.File("rows.db"));
  }
  void TearDown() override {
    if (rs_) rs_->Close();
    if (db_) db_->Close();
  }

  dao::Recordset& Row(const std::string& insert) {
    db_->Execute(insert);
    rs_ = db_->OpenRecordset("SELECT * FROM t_rows", dao::RecordsetType::Dynaset);
    return *rs_;
  }

  ComPtr<IXMLDOMNode> Written(dao::Recordset& rs, XMLColumnMap map) {
    doc_ = Document("<RECORD/>");
    ComPtr<IXMLDOMElement> record;
    doc_->get_documentElement(record.Put());
    AppendRecordsetFields(doc_.Get(), record.Get(), rs, map);
    return ComPtr<IXMLDOMNode>(record.Get());
  }

  testing::TempDir dir_;
  std::unique_ptr<dao::Database> db_;
  std::unique_ptr<dao::Recordset> rs_;
};

TEST_F(RecordWriters, OmittedAndNullFieldsWriteNoElementAndFlagsAreAlwaysWritten) {
  dao::Recordset& rs = Row(
      "INSERT INTO t_rows (contact_id, contact_name, email, ph1, city1, remark, charge, limit, "
      "remark_on_statement, require_po, statements_per_month) "
      "VALUES ('C1', 'Ann', '', '415 5551212', 'Here & there', NULL, -1, 0, NULL, 0, 2)");
  EXPECT_EQ(XmlOf(Written(rs, XMLMapCustomerContact).Get()),
            "<RECORD><ID>C1</ID><FIRSTNAME>Ann</FIRSTNAME><PHONE>415 5551212</PHONE>"
            "<CITY>Here &amp; there</CITY></RECORD>");
  // Flags with the omit flag are still written, "FALSE" for Null.
  EXPECT_EQ(XmlOf(Written(rs, XMLMapCustomerCharge).Get()),
            "<RECORD><CHARGE>TRUE</CHARGE><APPLYFINANCECHARGE>FALSE</APPLYFINANCECHARGE>"
            "<REMARKONSTATEMENT>FALSE</REMARKONSTATEMENT><REQUIREPO>FALSE</REQUIREPO>"
            "<STATEMENTSPERMONTH>2</STATEMENTSPERMONTH><AUTOLINKCREDITS>FALSE</AUTOLINKCREDITS></RECORD>");
}

TEST_F(RecordWriters, FieldTableLoadsARowAndWritesItAfterAChange) {
  dao::Recordset& rs = Row(
      "INSERT INTO t_rows (contact_id, contact_name, email, gl) VALUES ('C2', 'Bo', 'bo@example.com', '4000')");
  XMLFieldTable fields(XMLMapCustomerContact);
  fields.LoadFromRecordset(rs);
  EXPECT_EQ(Show(fields.Value("EMAIL")), "s:bo@example.com");
  EXPECT_EQ(Show(fields.Value("ZIP")), "null");
  ASSERT_TRUE(fields.SetValue("email", *Variant::FromString(std::string_view("")).Get()));
  EXPECT_FALSE(fields.SetValue("NOTAFIELD", VarNull));

  doc_ = Document("<CUSTOMER/>");
  ComPtr<IXMLDOMElement> record;
  doc_->get_documentElement(record.Put());
  fields.AppendToNode(doc_.Get(), record.Get(), kDatabaseTextHint);
  EXPECT_EQ(XmlOf(record.Get()),
            "<CUSTOMER><ID>C2</ID><FIRSTNAME>Bo</FIRSTNAME><GLACCOUNT>4000</GLACCOUNT></CUSTOMER>");

  // A column the record set lacks is the database's error.
  XMLFieldTable departments(XMLMapDepartment);
  EXPECT_THROW(departments.LoadFromRecordset(rs), dao::DaoException);
}

}  // namespace
}  // namespace zov
