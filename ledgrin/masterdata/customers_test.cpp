// "Ledgrin.Customers" through the registered libledgrin.so on station 3:
// finds that need the customer and its terms, terms that follow the list
// and are never another customer's, adds, locations and remarks, the
// display name, and the XML written (all customers, or a shift's with the
// corporate database apart or the same) and read back under each import
// option and site.
#include <gtest/gtest.h>

#include <functional>

#include "ledgrin/masterdata/contact_lists.h"
#include "ledgrin/masterdata/contacts_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kNoCurrentRecord = static_cast<HRESULT>(0x800A0BCD);

class CustomersTest : public ContactsFixture {
 protected:
  void SetUp() override {
    ContactsFixture::SetUp();
    customers_ = OpenCustomers(station_.Get());
    ASSERT_TRUE(customers_);
  }
  void TearDown() override {
    if (customers_) customers_->CloseStation();
    customers_.Reset();
    ContactsFixture::TearDown();
  }

  // The current customer's charge and auto-link flags, "charge/link".
  std::string Flags() {
    VARIANT_BOOL charge = 7, link = 7;
    EXPECT_EQ(customers_->get_CanCharge(&charge), S_OK);
    EXPECT_EQ(customers_->get_AutoLinkCredits(&link), S_OK);
    return std::to_string(charge) + "/" + std::to_string(link);
  }
  std::string Terms(const char* id) {
    return Table("s3/station.db", std::string("SELECT title, charge, apply_finance_charge, remark_on_statement, "
                                              "require_po, statements_per_month, limit, auto_link_payments FROM "
                                              "td_customer_contacts WHERE id = '") +
                                      id + "'");
  }

  ComPtr<IZovCustomers> customers_;
};

TEST_F(CustomersTest, FindIDNeedsTheCustomerAndItsTerms) {
  const struct {
    const char* id;
    bool found;
    const char* current;  // contact_id the list stands on afterwards
  } cases[] = {
      {"C100", true, "C100"},       // a customer with terms (the vendor C100 is not a customer)
      {"c100", true, "C100"},       // ids compare as the database compares text
      {"C200", false, "C200"},      // no terms: not found, though the list stands on the contact
      {"C999", false, "C200"},      // terms without a customer: not found, the list stays
      {"O'HARA", true, "O'HARA"},   // an apostrophe is a character of the id
      {"C*", false, "O'HARA"},      // Jet wildcards too
      {"", false, "O'HARA"},
      {"NOBODY", false, "O'HARA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindID(customers_.Get(), c.id), c.found) << c.id;
    EXPECT_EQ(Field(customers_.Get(), "contact_id"), c.current) << c.id;
  }
}

TEST_F(CustomersTest, TheTermsFollowTheListAndAreNeverAnotherCustomers) {
  // The list walks the customers by id, terms with each that has them.
  std::string seen;
  VARIANT_BOOL more = VARIANT_FALSE;
  for (customers_->MoveFirst(&more); more; customers_->MoveNext(&more))
    seen += Field(customers_.Get(), "contact_id") + ":" + Flags() + ":" + Field(customers_.Get(), "title") + " ";
  EXPECT_EQ(seen,
            "C100:-1/0:MS C200:0/0:<error No current record.> C400:-1/-1:DR O'HARA:0/-1:<null> ");

  // On C200 (after C100, whose terms allow charges) no terms are current:
  // the flags read FALSE and a put changes nothing anywhere.
  ASSERT_TRUE(FindID(customers_.Get(), "C100"));
  customers_->MoveNext(&more);
  ASSERT_EQ(Field(customers_.Get(), "contact_id"), "C200");
  EXPECT_EQ(Flags(), "0/0");
  HRESULT hr = customers_->put_CanCharge(VARIANT_FALSE);
  EXPECT_EQ(hr, kNoCurrentRecord);
  EXPECT_EQ(ErrorOf(hr).description, "No current record.");
  EXPECT_EQ(Terms("C100"), "MS|-1|0|-1|0|2|500|0");
  // A customer's columns read as ever; "id" is a terms column.
  EXPECT_EQ(Field(customers_.Get(), "company_name"), "Ray");
  EXPECT_EQ(Field(customers_.Get(), "id"), "<error No current record.>");
  EXPECT_EQ(Field(customers_.Get(), "no_such_column").substr(0, 6), "<error");

  // Back on C100 its flag is written; past the last customer none is current.
  customers_->MovePrev(&more);
  ASSERT_TRUE(more);
  EXPECT_EQ(customers_->put_CanCharge(VARIANT_FALSE), S_OK);
  EXPECT_EQ(Terms("C100"), "MS|0|0|-1|0|2|500|0");
  EXPECT_EQ(Flags(), "0/0");
  ASSERT_TRUE(FindID(customers_.Get(), "O'HARA"));
  EXPECT_EQ(Flags(), "0/-1");
  customers_->MoveNext(&more);
  EXPECT_FALSE(more);
  EXPECT_EQ(Flags(), "0/0");
  EXPECT_EQ(customers_->put_CanCharge(VARIANT_TRUE), kNoCurrentRecord);

  // A find that fails for want of terms leaves none current.
  ASSERT_TRUE(FindID(customers_.Get(), "C400"));
  EXPECT_FALSE(FindID(customers_.Get(), "C200"));
  EXPECT_EQ(Flags(), "0/0");
}

TEST_F(CustomersTest, AddReplacesEveryFieldAndStoresTheIdInUpperCase) {
  // An existing customer: address, remark and terms replaced.
  Bstr id("c100"), title("Mr"), first("Al"), last("Stone"), empty;
  HRESULT hr = customers_->Add(id.Get(), title.Get(), first.Get(), last.Get());
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(Table("s3/station.db",
                  "SELECT contact_id, contact_name, company_name, add1, city1, remark, gl FROM t_contacts WHERE type = "
                  "'C' AND contact_id = 'C100'"),
            "C100|Al|Stone|<null>|<null>|<null>|<null>");
  EXPECT_EQ(Terms("C100"), "Mr|0|0|0|0|1|0|-1");
  // The list stands on it with its terms.
  EXPECT_EQ(Field(customers_.Get(), "contact_id"), "C100");
  EXPECT_EQ(Flags(), "0/-1");

  // A new one; an id longer than the column is cut, and the same long id
  // added again replaces that customer.
  Bstr longId("newcustomer1"), longTitle("Doctor");
  ASSERT_EQ(customers_->Add(longId.Get(), longTitle.Get(), first.Get(), empty.Get()), S_OK);
  ASSERT_EQ(customers_->Add(longId.Get(), longTitle.Get(), last.Get(), empty.Get()), S_OK);
  EXPECT_EQ(Table("s3/station.db", "SELECT contact_id, type, contact_name, company_name FROM t_contacts WHERE "
                                   "contact_id LIKE 'NEW*'"),
            "NEWCUSTOME|C|Stone|<null>");
  EXPECT_EQ(Terms("NEWCUSTOME"), "Doc|0|0|0|0|1|0|-1");
  EXPECT_TRUE(FindID(customers_.Get(), "NEWCUSTOME"));

  // An empty id writes nothing.
  const std::string before = Contacts("s3/station.db", "C");
  EXPECT_EQ(customers_->Add(empty.Get(), title.Get(), first.Get(), last.Get()), S_OK);
  EXPECT_EQ(Contacts("s3/station.db", "C"), before);
}

TEST_F(CustomersTest, AFailedAddLeavesNothingBehind) {
  // A client transaction stays the client's: Add writes in a level of its own.
  ASSERT_EQ(station_->BeginTrans(), S_OK);
  Bstr id("C500"), title("Ms"), first("Eve"), last("Hill");
  ASSERT_EQ(customers_->Add(id.Get(), title.Get(), first.Get(), last.Get()), S_OK);
  ASSERT_EQ(station_->Rollback(), S_OK);
  EXPECT_EQ(Query("s3/station.db", "SELECT COUNT(*) FROM t_contacts WHERE contact_id = 'C500'"), "0");

  // The terms table refuses the row: the contact written before it goes too.
  RawSql("s3/station.db", "CREATE TRIGGER no_terms BEFORE INSERT ON td_customer_contacts BEGIN "
                          "SELECT RAISE(ABORT, 'terms refused'); END");
  const HRESULT hr = customers_->Add(id.Get(), title.Get(), first.Get(), last.Get());
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(ErrorOf(hr).description.find("terms refused"), std::string::npos);
  EXPECT_EQ(Query("s3/station.db", "SELECT COUNT(*) FROM t_contacts WHERE contact_id = 'C500'"), "0");
  // The object goes on working.
  EXPECT_TRUE(FindID(customers_.Get(), "C100"));
}

TEST_F(CustomersTest, LocationRemarkAndDisplayName) {
  ASSERT_TRUE(FindID(customers_.Get(), "C100"));
  Bstr address("22 Harbor Road, Suite 100"), city("Portland"), state("Oregon"), zip("97201-1234"),
      phone("(503) 555-0100"), ext("12");
  ASSERT_EQ(customers_->SetLocation(address.Get(), city.Get(), state.Get(), zip.Get(), phone.Get(), ext.Get()), S_OK);
  EXPECT_EQ(Table("s3/station.db", "SELECT add1, city1, state1, zip1, ph1, ext1 FROM t_contacts WHERE type = 'C' "
                                   "AND contact_id = 'C100'"),
            "22 Harbor Road, Suite 100|Portland|Or|972011234|503 5550100|12");
  const std::string longRemark(160, 'r');
  Bstr remark(longRemark), read;
  ASSERT_EQ(customers_->put_Remark(remark.Get()), S_OK);
  ASSERT_EQ(customers_->get_Remark(read.Put()), S_OK);
  EXPECT_EQ(read.Utf8(), std::string(150, 'r'));

  EXPECT_EQ(ContactDisplayName(customers_.Get(), "c100"), "Ann Lee");
  EXPECT_EQ(ContactDisplayName(customers_.Get(), "O'HARA"), "Kim");  // trimmed
  EXPECT_EQ(ContactDisplayName(customers_.Get(), "C200"), "");       // without terms
  EXPECT_EQ(ContactDisplayName(customers_.Get(), "NOBODY"), "");
  EXPECT_EQ(ContactDisplayName(static_cast<IZovCustomers*>(nullptr), "C100"), "");
  auto vendors = OpenVendors(station_.Get());
  EXPECT_EQ(ContactDisplayName(vendors.Get(), "V100"), "Sam Fuel Co");
  vendors->CloseStation();
}

TEST_F(CustomersTest, AClosedObjectIsNotSetUp) {
  customers_->CloseStation();
  VARIANT_BOOL flag = VARIANT_FALSE;
  Bstr id("C100"), text, document("<ZOVDATA/>");
  const std::function<HRESULT()> calls[] = {
      [&] { return customers_->FindID(id.Get(), &flag); },
      [&] { return customers_->MoveFirst(&flag); },
      [&] { return customers_->Add(id.Get(), id.Get(), id.Get(), id.Get()); },
      [&] { return customers_->get_CanCharge(&flag); },
      [&] { return customers_->put_CanCharge(VARIANT_TRUE); },
      [&] { return customers_->get_AutoLinkCredits(&flag); },
      [&] { return customers_->get_Remark(text.Put()); },
      [&] { return customers_->put_Remark(id.Get()); },
      [&] { return customers_->SetLocation(id.Get(), id.Get(), id.Get(), id.Get(), id.Get(), id.Get()); },
      [&] { return customers_->get_XMLText(text.Put()); },
      [&] { return customers_->put_XMLText(document.Get()); },
  };
  for (const auto& call : calls) {
    const HRESULT hr = call();
    EXPECT_EQ(hr, E_POINTER);
    EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  }
  EXPECT_EQ(customers_->FindID(id.Get(), nullptr), E_POINTER);
  EXPECT_EQ(customers_->get_CanCharge(nullptr), E_POINTER);
}

// A dispatch object that only counts its references, to tell whether a
// member touched what an out pointer held on entry.
class CountedObject final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  ULONG refs = 1;
};

TEST_F(CustomersTest, TheXMLHoldsEveryCustomerWithTermsAndOnlyWritesTheOutPointer) {
  const std::string text = XmlText(customers_.Get());
  EXPECT_EQ(Between(text, "CUSTOMERS"),
            "<CUSTOMER><ID>C100</ID><FIRSTNAME>Ann</FIRSTNAME><LASTNAME>Lee</LASTNAME><ADDRESS>1 Main St</ADDRESS>"
            "<CITY>Salem</CITY><REMARK>Pays on time</REMARK><GLACCOUNT>1200</GLACCOUNT><TITLE>MS</TITLE>"
            "<CHARGE>TRUE</CHARGE><APPLYFINANCECHARGE>FALSE</APPLYFINANCECHARGE>"
            "<REMARKONSTATEMENT>TRUE</REMARKONSTATEMENT><REQUIREPO>FALSE</REQUIREPO>"
            "<STATEMENTSPERMONTH>2</STATEMENTSPERMONTH><LIMIT>500</LIMIT><AUTOLINKCREDITS>FALSE</AUTOLINKCREDITS>"
            "</CUSTOMER>"
            "<CUSTOMER><ID>C400</ID><FIRSTNAME>Dee</FIRSTNAME><LASTNAME>Fox</LASTNAME><TITLE>DR</TITLE>"
            "<CHARGE>TRUE</CHARGE><APPLYFINANCECHARGE>FALSE</APPLYFINANCECHARGE>"
            "<REMARKONSTATEMENT>FALSE</REMARKONSTATEMENT><REQUIREPO>FALSE</REQUIREPO>"
            "<STATEMENTSPERMONTH>4</STATEMENTSPERMONTH><LIMIT>75.5</LIMIT><AUTOLINKCREDITS>TRUE</AUTOLINKCREDITS>"
            "</CUSTOMER>"
            "<CUSTOMER><ID>O'HARA</ID><FIRSTNAME> Kim </FIRSTNAME><EMAIL>kim@example.com</EMAIL>"
            "<CHARGE>FALSE</CHARGE><APPLYFINANCECHARGE>FALSE</APPLYFINANCECHARGE>"
            "<REMARKONSTATEMENT>FALSE</REMARKONSTATEMENT><REQUIREPO>TRUE</REQUIREPO>"
            "<STATEMENTSPERMONTH>1</STATEMENTSPERMONTH><AUTOLINKCREDITS>TRUE</AUTOLINKCREDITS></CUSTOMER>")
      << text;
  // The walk leaves the list past its last customer.
  EXPECT_EQ(Field(customers_.Get(), "contact_id"), "<error No current record.>");

  // What the out pointer held on entry is the caller's: only written.
  CountedObject held;
  IDispatch* out = &held;
  ASSERT_EQ(customers_->get_XML(&out), S_OK);
  EXPECT_EQ(held.refs, 1u);
  ASSERT_NE(out, &held);
  out->Release();

  // Setup off: the shift's skeleton alone.
  SetOption(customers_.Get(), "Setup", "No");
  EXPECT_EQ(XmlText(customers_.Get()).find("CUSTOMERS"), std::string::npos);
  // A shift that does not exist here falls back to the current one.
  SetOption(customers_.Get(), "Setup", "Yes");
  SetOption(customers_.Get(), "Seq", "999");
  const std::string current = XmlText(customers_.Get());
  EXPECT_EQ(Between(current, "SEQ"), "57") << current;
  EXPECT_NE(current.find("<ID>C400</ID>"), std::string::npos);
}

// The customers of shift 57 of site 3: A/R charges in the corporate
// database (C300 of another site, O'HARA) and charge sales in the station's
// (C100, and a cash sale of C400); the station database's own tx_ar rows
// are not the site's A/R.
TEST_F(CustomersTest, TransSetupTakesTheChargesFromTheCorporateDatabase) {
  const std::vector<std::string> sales = {
      "INSERT INTO tx_sales (id, type, sale_closed_seq_no, cust_id) VALUES (1, 'C', 57, 'C100')",
      "INSERT INTO tx_sales (id, type, sale_closed_seq_no, cust_id) VALUES (2, 'C', 57, 'c100')",
      "INSERT INTO tx_sales (id, type, sale_closed_seq_no, cust_id) VALUES (3, 'S', 57, 'C400')",
      "INSERT INTO tx_sales (id, type, sale_closed_seq_no, cust_id) VALUES (4, 'C', 56, 'C400')",
      "INSERT INTO tx_sales (id, type, sale_closed_seq_no, cust_id) VALUES (5, 'C', 57, 'C200')",
  };
  Rows("s3/station.db", sales);
  Rows("s3/station.db", {"INSERT INTO tx_ar (cust_id, stat_no, eos_seq) VALUES ('C400', 3, 57)"});
  Rows("corp/corp.db", {"INSERT INTO tx_ar (cust_id, stat_no, eos_seq) VALUES ('O''HARA', 3, 57)",
                        "INSERT INTO tx_ar (cust_id, stat_no, eos_seq) VALUES ('C400', 4, 57)",
                        "INSERT INTO tx_ar (cust_id, stat_no, eos_seq) VALUES ('O''HARA', 3, 57)"});
  SetOption(customers_.Get(), "TransSetup", "True");
  std::string text = XmlText(customers_.Get());
  EXPECT_EQ(Between(text, "ID"), "C100") << text;
  EXPECT_EQ(Between(text, "ID", text.find("</CUSTOMER>")), "O'HARA") << text;
  EXPECT_EQ(text.find("C400"), std::string::npos) << text;
  EXPECT_EQ(text.find("C200"), std::string::npos) << "no terms";
  // The list stands on the last customer written.
  EXPECT_EQ(Field(customers_.Get(), "contact_id"), "O'HARA");

  // A shift without A/R or charge sales: an empty collection.
  SetOption(customers_.Get(), "Seq", "55");
  text = XmlText(customers_.Get());
  EXPECT_NE(text.find("<CUSTOMERS/>"), std::string::npos) << text;

  // Station 7 keeps its A/R in its own database.
  Rows("s7/station.db", ContactRows());
  Rows("s7/station.db", sales);
  Rows("s7/station.db", {"INSERT INTO tx_ar (cust_id, stat_no, eos_seq) VALUES ('C400', 7, 57)"});
  auto station7 = OpenStation(7);
  auto customers7 = OpenCustomers(station7.Get());
  SetOption(customers7.Get(), "TransSetup", "1");
  text = XmlText(customers7.Get());
  EXPECT_EQ(Between(text, "ID"), "C100") << text;
  EXPECT_EQ(Between(text, "ID", text.find("</CUSTOMER>")), "C400") << text;
  EXPECT_EQ(text.find("O'HARA"), std::string::npos) << text;
  customers7->CloseStation();
  station7->CloseStation();
}

// Station 3 reads a document of one site (3, 5 or 0) under each option:
// C100 is known here (renamed "Anna" in the document, without terms
// elements), NEW1 is not.
TEST_F(CustomersTest, TheImportByOptionAndSite) {
  const std::string customers =
      "<CUSTOMERS><CUSTOMER><ID>C100</ID><FIRSTNAME>Anna</FIRSTNAME><CHARGE>FALSE</CHARGE></CUSTOMER>"
      "<CUSTOMER><ID>new1</ID><LASTNAME>Novak</LASTNAME><TITLE>Mrs</TITLE><CHARGE>TRUE</CHARGE>"
      "<STATEMENTSPERMONTH>3</STATEMENTSPERMONTH><LIMIT>250.25</LIMIT><AUTOLINKCREDITS>T</AUTOLINKCREDITS>"
      "</CUSTOMER></CUSTOMERS>";
  const std::string keptC100 = "C100|Ann|Lee", overwrittenC100 = "C100|Anna|<null>";
  const std::string keptTerms = "MS|-1|0|-1|0|2|500|0", overwrittenTerms = "<null>|0|0|0|0|1|0|0";
  const struct {
    const char* option;
    int site;
    bool readsNew;
    bool overwrites;
  } cases[] = {
      {nullptr, 3, true, true},          {"CorpImport", 3, true, false},  {"CorporateMerge", 3, true, false},
      {nullptr, 5, false, false},        {"CorpImport", 5, true, false},  {"CorporateMerge", 5, true, false},
      {nullptr, 0, false, false},        {"CorpImport", 0, false, false}, {"CorporateMerge", 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option ? c.option : "no option") + " site " + std::to_string(c.site));
    customers_->ClearXMLOptions();
    if (c.option) SetOption(customers_.Get(), c.option, "True");
    const HRESULT hr = PutXmlText(customers_.Get(), StationDocument(customers, nullptr, "", c.site));
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
    const std::string contacts = Contacts("s3/station.db", "C");
    EXPECT_EQ(contacts.substr(0, contacts.find(';')), c.overwrites ? overwrittenC100 : keptC100);
    EXPECT_EQ(Terms("C100"), c.overwrites ? overwrittenTerms : keptTerms);
    EXPECT_EQ(contacts.find("NEW1|<null>|Novak") != std::string::npos, c.readsNew);
    // statements_per_month 3 is stored as 1.
    EXPECT_EQ(Terms("NEW1"), c.readsNew ? "Mrs|-1|0|0|0|1|250.25|-1" : "");
    // The next case starts from the same books.
    Rows("s3/station.db",
         {"DELETE FROM t_contacts WHERE contact_id = 'NEW1'", "DELETE FROM td_customer_contacts WHERE id = 'NEW1'",
          "UPDATE t_contacts SET contact_name = 'Ann', company_name = 'Lee' WHERE contact_id = 'C100' AND type = 'C'",
          "UPDATE td_customer_contacts SET title = 'MS', charge = True, remark_on_statement = True, "
          "statements_per_month = 2, limit = 500 WHERE id = 'C100'"});
  }
}

TEST_F(CustomersTest, TheImportReadsOddDocumentsAndKeepsWhatWasReadBeforeAFailure) {
  // Lower-case and repeated elements, two SITEDATA of this site (each read
  // once) and one of another, and a customer without an id.
  const std::string document =
      "<ZOVDATA><SITEDATA><SITE>3</SITE><CUSTOMERS><CUSTOMER><id>a1</id><firstname>One</firstname>"
      "<FIRSTNAME>Uno</FIRSTNAME><charge>true</charge></CUSTOMER><CUSTOMER><FIRSTNAME>No id</FIRSTNAME></CUSTOMER>"
      "<customer><ID>A2</ID></customer></CUSTOMERS></SITEDATA>"
      "<SITEDATA><SITE>4</SITE><CUSTOMERS><CUSTOMER><ID>B1</ID></CUSTOMER></CUSTOMERS></SITEDATA>"
      "<SITEDATA><SITE>3</SITE><CUSTOMERS><CUSTOMER><ID>A3</ID></CUSTOMER></CUSTOMERS></SITEDATA></ZOVDATA>";
  ASSERT_EQ(PutXmlText(customers_.Get(), document), S_OK);
  EXPECT_EQ(Table("s3/station.db", "SELECT contact_id, contact_name FROM t_contacts WHERE contact_id LIKE 'A*' OR "
                                   "contact_id LIKE 'B*' ORDER BY contact_id"),
            "A1|Uno;A2|<null>;A3|<null>");
  EXPECT_EQ(Terms("A1"), "<null>|-1|0|0|0|1|0|0");
  // The list stands on the customer read last, with its terms.
  EXPECT_EQ(Field(customers_.Get(), "contact_id"), "A3");
  EXPECT_EQ(Field(customers_.Get(), "id"), "A3");

  // A value that does not convert ends the import with its error; the
  // customers before it stay, and nothing of it is written.
  const HRESULT hr = PutXmlText(
      customers_.Get(), StationDocument("<CUSTOMERS><CUSTOMER><ID>D1</ID></CUSTOMER><CUSTOMER><ID>D2</ID>"
                                        "<LIMIT>lots</LIMIT></CUSTOMER><CUSTOMER><ID>D3</ID></CUSTOMER></CUSTOMERS>"));
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(ErrorOf(hr).source, "");
  EXPECT_EQ(Table("s3/station.db", "SELECT contact_id FROM t_contacts WHERE contact_id LIKE 'D*' ORDER BY contact_id"),
            "D1");
  EXPECT_TRUE(FindID(customers_.Get(), "D1"));

  // A customer whose terms the books refuse: nothing of it stays (its
  // contact neither), the customers before it do.
  RawSql("s3/station.db", "CREATE TRIGGER no_e2 BEFORE INSERT ON td_customer_contacts WHEN NEW.id = 'E2' BEGIN "
                          "SELECT RAISE(ABORT, 'terms of E2 refused'); END");
  const HRESULT refused = PutXmlText(
      customers_.Get(), StationDocument("<CUSTOMERS><CUSTOMER><ID>E1</ID><TITLE>A</TITLE></CUSTOMER><CUSTOMER><ID>E2</ID>"
                                        "</CUSTOMER><CUSTOMER><ID>E3</ID></CUSTOMER></CUSTOMERS>"));
  EXPECT_NE(ErrorOf(refused).description.find("terms of E2 refused"), std::string::npos);
  EXPECT_EQ(Table("s3/station.db", "SELECT contact_id FROM t_contacts WHERE contact_id LIKE 'E*' ORDER BY contact_id"),
            "E1");
  EXPECT_EQ(Terms("E1"), "A|0|0|0|0|1|0|0");
  EXPECT_EQ(Field(customers_.Get(), "contact_id"), "E1");

  // Text that is not XML, a "SITE" that is no number, and no document.
  EXPECT_EQ(ErrorOf(PutXmlText(customers_.Get(), "<ZOVDATA><SITEDATA>")).source, "Ledgrin.Customers");
  EXPECT_TRUE(FAILED(PutXmlText(customers_.Get(), "<ZOVDATA><SITEDATA><SITE>three</SITE></SITEDATA></ZOVDATA>")));
  ComPtr<IZovXML> xml;
  ASSERT_EQ(customers_.As(IID_IZovXML, &xml), S_OK);
  EXPECT_EQ(xml->putref_XML(station_.Get()), S_OK);
  EXPECT_EQ(xml->putref_XML(nullptr), E_POINTER);
}

TEST_F(CustomersTest, CustomersCarriedToHeadOfficesCopy) {
  const std::string text = XmlText(customers_.Get());
  auto office = OpenOtherStation();
  auto officeCustomers = OpenCustomers(office.Get());
  Bstr xml(text);
  ASSERT_EQ(officeCustomers->put_XMLText(xml.Get()), S_OK);
  EXPECT_EQ(Contacts("other/station.db", "C"), "C100|Ann|Lee;C400|Dee|Fox;O'HARA| Kim |<null>");
  EXPECT_EQ(Table("other/station.db", "SELECT title, limit, statements_per_month FROM td_customer_contacts ORDER BY id"),
            "MS|500|2;DR|75.5|4;<null>|0|1");
  officeCustomers->CloseStation();
  office->CloseStation();
}

}  // namespace
}  // namespace zov::testing
