// "Ledgrin.Vendors" through the registered libledgrin.so on station 3: due
// dates under each kind of payment terms at month ends and in leap years,
// adds that keep a vendor's account and terms, locations, remarks and the
// check flag, and the XML written (all vendors, or a shift's with the
// corporate database apart or the same) and read back.
#include <gtest/gtest.h>

#include <functional>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/masterdata/contacts_test_support.h"

namespace zov::testing {
namespace {

class VendorsTest : public ContactsFixture {
 protected:
  void SetUp() override {
    ContactsFixture::SetUp();
    vendors_ = OpenVendors(station_.Get());
    ASSERT_TRUE(vendors_);
  }
  void TearDown() override {
    if (vendors_) vendors_->CloseStation();
    vendors_.Reset();
    ContactsFixture::TearDown();
  }

  std::string Vendor(const char* id) {
    return Table("s3/station.db", std::string("SELECT contact_id, account_no, company_name, contact_name, days, "
                                              "days2, payment_terms_type, print_check, tax_number FROM t_contacts "
                                              "WHERE type = 'V' AND contact_id = '") +
                                      id + "'");
  }

  ComPtr<IZovVendors> vendors_;
};

DATE At(int year, int month, int day, int hour = 0, int minute = 0) {
  const OleDateTime date = DateFromParts(year, month, day, hour, minute);
  EXPECT_TRUE(date.valid());
  return date.date;
}

std::string DateText(DATE date) {
  SYSTEMTIME t{};
  if (!DateToParts(date, &t)) return "<invalid>";
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  return text;
}

TEST_F(VendorsTest, DueDatesByTermsAtMonthEndsAndInLeapYears) {
  const struct {
    const char* terms;  // payment_terms_type, days, days2 as SQL values
    DATE invoice;
    const char* due;
  } cases[] = {
      // Net days, the time of day kept.
      {"2, 30, 0", At(2009, 1, 15, 10, 30), "2009-02-14 10:30"},
      {"2, 0, 0", At(2009, 1, 15, 10, 30), "2009-01-15 10:30"},
      {"2, -5, 0", At(2009, 3, 3, 8, 0), "2009-02-26 08:00"},
      {"2, 1, 0", At(2008, 2, 28, 23, 59), "2008-02-29 23:59"},
      // A day of the month, at midnight.
      {"3, 10, 25", At(2009, 3, 5, 14, 0), "2009-03-10 00:00"},
      {"3, 10, 25", At(2009, 3, 20), "2009-03-25 00:00"},
      {"3, 10, 25", At(2009, 3, 28), "2009-04-10 00:00"},
      {"3, 10, 25", At(2009, 12, 28), "2010-01-10 00:00"},
      {"3, 0, 15", At(2009, 5, 20, 9, 0), "2009-05-20 09:00"},
      {"3, 0, 0", At(2009, 5, 20, 9, 0), "2009-05-20 09:00"},
      {"3, -1, 0", At(2009, 3, 5, 9, 0), "2009-03-05 09:00"},
      // A day the month does not have is its last day.
      {"3, 31, 0", At(2009, 4, 3), "2009-04-30 00:00"},
      {"3, 10, 30", At(2009, 2, 15), "2009-02-28 00:00"},
      {"3, 10, 30", At(2012, 2, 15), "2012-02-29 00:00"},
      {"3, 30, 0", At(2009, 1, 31), "2009-02-28 00:00"},
      {"3, 30, 0", At(2008, 1, 31), "2008-02-29 00:00"},
      {"3, 45, 0", At(2009, 6, 2), "2009-06-30 00:00"},
      // End of month and of the next month.
      {"4, 0, 0", At(2012, 2, 10, 12, 0), "2012-02-29 00:00"},
      {"4, 0, 0", At(2009, 2, 10), "2009-02-28 00:00"},
      {"4, 0, 0", At(2009, 12, 31, 18, 0), "2009-12-31 00:00"},
      {"5, 0, 0", At(2009, 12, 15), "2010-01-31 00:00"},
      {"5, 0, 0", At(2012, 1, 31), "2012-02-29 00:00"},
      {"5, 0, 0", At(2000, 1, 5), "2000-02-29 00:00"},
      {"5, 0, 0", At(2100, 1, 5), "2100-02-28 00:00"},
      // Other kinds, and none.
      {"0, 30, 0", At(2009, 1, 15, 10, 30), "2009-01-15 10:30"},
      {"1, 30, 0", At(2009, 1, 15, 10, 30), "2009-01-15 10:30"},
      {"6, 30, 0", At(2009, 1, 15, 10, 30), "2009-01-15 10:30"},
      {"NULL, NULL, NULL", At(2009, 1, 15, 10, 30), "2009-01-15 10:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.terms) + " from " + DateText(c.invoice));
    const std::string terms = c.terms;
    const size_t a = terms.find(','), b = terms.find(',', a + 1);
    Rows("s3/station.db", {"UPDATE t_contacts SET payment_terms_type = " + terms.substr(0, a) +
                           ", days = " + terms.substr(a + 1, b - a - 1) + ", days2 = " + terms.substr(b + 1) +
                           " WHERE contact_id = 'V100'"});
    ASSERT_TRUE(FindID(vendors_.Get(), "V100"));
    DATE due = 0;
    const HRESULT hr = vendors_->GetDueDate(c.invoice, &due);
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
    EXPECT_EQ(DateText(due), c.due);
  }
  // Without a current vendor the reads fail: the invoice date, and the
  // last read's error.
  VARIANT_BOOL more = VARIANT_TRUE;
  vendors_->MoveFirst(&more);
  while (more) vendors_->MoveNext(&more);
  DATE due = 0;
  const HRESULT hr = vendors_->GetDueDate(At(2009, 1, 15), &due);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0BCD));
  EXPECT_EQ(DateText(due), "2009-01-15 00:00");
  EXPECT_EQ(vendors_->GetDueDate(0, nullptr), E_POINTER);
}

TEST_F(VendorsTest, AddKeepsTheAccountAndTheTermsOfAnExistingVendor) {
  Bstr id("v200"), name("Snack Supply"), empty;
  ASSERT_EQ(vendors_->Add(id.Get(), name.Get()), S_OK);
  EXPECT_EQ(Vendor("V200"), "V200|A/P-Vendor|Snack Supply|<null>|0|<null>|<null>|<null>|<null>");
  EXPECT_EQ(Field(vendors_.Get(), "contact_id"), "V200");

  Rows("s3/station.db", {"UPDATE t_contacts SET remark = 'r', gl = '2000', email = 'e@x' WHERE contact_id = 'V100'"});
  Bstr v100("V100"), renamed("Fuel Company");
  ASSERT_EQ(vendors_->Add(v100.Get(), renamed.Get()), S_OK);
  EXPECT_EQ(Vendor("V100"), "V100|2100|Fuel Company|<null>|0|0|2|-1|<null>");
  EXPECT_EQ(Query("s3/station.db", "SELECT remark & gl & email FROM t_contacts WHERE contact_id = 'V100'"), "<null>");
  // The customer C100 is not the vendor C100.
  Bstr c100("C100");
  ASSERT_EQ(vendors_->Add(c100.Get(), renamed.Get()), S_OK);
  EXPECT_EQ(Query("s3/station.db", "SELECT contact_name FROM t_contacts WHERE contact_id = 'C100' AND type = 'C'"),
            "Ann");

  const std::string before = Contacts("s3/station.db", "V");
  EXPECT_EQ(vendors_->Add(empty.Get(), name.Get()), S_OK);
  EXPECT_EQ(Contacts("s3/station.db", "V"), before);
}

TEST_F(VendorsTest, LocationsRemarkAndCheckFlag) {
  ASSERT_TRUE(FindID(vendors_.Get(), "v100"));
  Bstr address("9 Dock St"), city("Astoria"), state("OR"), zip("97103-0001"), phone("503-555-0199"), ext(""),
      address2("PO Box 7"), city2("Salem");
  ASSERT_EQ(vendors_->SetLocation(address.Get(), city.Get(), state.Get(), zip.Get(), phone.Get(), ext.Get()), S_OK);
  ASSERT_EQ(vendors_->SetLocation2(address2.Get(), city2.Get(), state.Get(), zip.Get(), ext.Get(), ext.Get()), S_OK);
  EXPECT_EQ(Table("s3/station.db", "SELECT add1, city1, state1, zip1, ph1, ext1, add2, city2, zip2, ph2 FROM "
                                   "t_contacts WHERE contact_id = 'V100'"),
            "9 Dock St|Astoria|OR|971030001|5035550199|<null>|PO Box 7|Salem|971030001|<null>");
  Bstr remark("Delivers Mondays"), read;
  ASSERT_EQ(vendors_->put_Remark(remark.Get()), S_OK);
  ASSERT_EQ(vendors_->get_Remark(read.Put()), S_OK);
  EXPECT_EQ(read.Utf8(), "Delivers Mondays");
  VARIANT_BOOL check = VARIANT_FALSE;
  ASSERT_EQ(vendors_->get_PrintCheck(&check), S_OK);
  EXPECT_EQ(check, VARIANT_TRUE);
  ASSERT_TRUE(FindID(vendors_.Get(), "C100"));
  ASSERT_EQ(vendors_->get_PrintCheck(&check), S_OK);
  EXPECT_EQ(check, VARIANT_FALSE);
  EXPECT_EQ(Field(vendors_.Get(), "company_name"), "Cross Co");
  EXPECT_FALSE(FindID(vendors_.Get(), "C200"));  // a customer, not a vendor

  vendors_->CloseStation();
  DATE due = 0;
  Bstr text;
  const std::function<HRESULT()> calls[] = {
      [&] { return vendors_->FindID(remark.Get(), &check); },
      [&] { return vendors_->Add(remark.Get(), remark.Get()); },
      [&] { return vendors_->GetDueDate(1, &due); },
      [&] { return vendors_->get_PrintCheck(&check); },
      [&] { return vendors_->get_Remark(text.Put()); },
      [&] { return vendors_->SetLocation2(ext.Get(), ext.Get(), ext.Get(), ext.Get(), ext.Get(), ext.Get()); },
      [&] { return vendors_->get_XMLText(text.Put()); },
  };
  for (const auto& call : calls) {
    const HRESULT hr = call();
    EXPECT_EQ(hr, E_POINTER);
    EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  }
}

TEST_F(VendorsTest, VendorsCarriedToHeadOfficeGetItsPayablesAccount) {
  const std::string text = XmlText(vendors_.Get());
  EXPECT_EQ(Between(text, "VENDORS"),
            "<VENDOR><ID>C100</ID><NAME>Cross Co</NAME><ACCOUNT>2100</ACCOUNT></VENDOR>"
            "<VENDOR><ID>V100</ID><NAME>Fuel Co</NAME><CONTACTNAME>Sam</CONTACTNAME><TAXNUMBER>TX-1</TAXNUMBER>"
            "<ACCOUNT>2100</ACCOUNT><PAYMENTDAYS>30</PAYMENTDAYS></VENDOR>")
      << text;
  EXPECT_EQ(Field(vendors_.Get(), "contact_id"), "<error No current record.>");

  auto office = OpenOtherStation();
  auto officeVendors = OpenVendors(office.Get());
  Bstr xml(text);
  ASSERT_EQ(officeVendors->put_XMLText(xml.Get()), S_OK);
  EXPECT_EQ(Table("other/station.db", "SELECT contact_id, account_no, company_name, days, tax_number FROM t_contacts "
                                      "WHERE type = 'V' ORDER BY contact_id"),
            "C100|A/P-Vendor|Cross Co|0|<null>;V100|A/P-Vendor|Fuel Co|30|TX-1");
  EXPECT_EQ(Field(officeVendors.Get(), "contact_id"), "V100");
  officeVendors->CloseStation();
  office->CloseStation();
}

TEST_F(VendorsTest, TheImportByOptionAndSite) {
  const std::string vendors =
      "<VENDORS><VENDOR><ID>V100</ID><NAME>Renamed</NAME><ACCOUNT>9999</ACCOUNT></VENDOR>"
      "<vendor><id>v300</id><NAME>Oil Depot</NAME><PAYMENTDAYS>70000</PAYMENTDAYS></vendor></VENDORS>";
  const struct {
    const char* option;
    int site;
    const char* v100;
    const char* v300;
  } cases[] = {
      {nullptr, 3, "V100|2100|Renamed|<null>|0|0|2|-1|<null>", "V300|A/P-Vendor|Oil Depot|<null>|4464|<null>|<null>|<null>|<null>"},
      {"CorpImport", 3, "V100|2100|Fuel Co|Sam|30|0|2|-1|TX-1", "V300|A/P-Vendor|Oil Depot|<null>|4464|<null>|<null>|<null>|<null>"},
      {nullptr, 8, "V100|2100|Fuel Co|Sam|30|0|2|-1|TX-1", ""},
      {"CorporateMerge", 8, "V100|2100|Fuel Co|Sam|30|0|2|-1|TX-1", "V300|A/P-Vendor|Oil Depot|<null>|4464|<null>|<null>|<null>|<null>"},
      {"CorpImport", 0, "V100|2100|Fuel Co|Sam|30|0|2|-1|TX-1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option ? c.option : "no option") + " site " + std::to_string(c.site));
    vendors_->ClearXMLOptions();
    if (c.option) SetOption(vendors_.Get(), c.option, "yes");
    const HRESULT hr = PutXmlText(vendors_.Get(), StationDocument(vendors, nullptr, "", c.site));
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
    EXPECT_EQ(Vendor("V100"), c.v100);
    EXPECT_EQ(Vendor("V300"), c.v300);
    Rows("s3/station.db", {"DELETE FROM t_contacts WHERE contact_id = 'V300'",
                           "UPDATE t_contacts SET company_name = 'Fuel Co', contact_name = 'Sam', days = 30, "
                           "tax_number = 'TX-1' WHERE contact_id = 'V100'"});
  }
}

// Vendors with payables in shift 57 of site 3: the corporate database's
// tx_ap (V100); the station database's own tx_ap rows are not the site's.
TEST_F(VendorsTest, TransSetupTakesThePayablesFromTheCorporateDatabase) {
  Rows("s3/station.db", {"INSERT INTO tx_ap (vendor_id, stat_no, seq_no) VALUES ('C100', 3, 57)"});
  Rows("corp/corp.db", {"INSERT INTO tx_ap (vendor_id, stat_no, seq_no) VALUES ('V100', 3, 57)",
                        "INSERT INTO tx_ap (vendor_id, stat_no, seq_no) VALUES ('V100', 3, 57)",
                        "INSERT INTO tx_ap (vendor_id, stat_no, seq_no) VALUES ('C100', 3, 56)",
                        "INSERT INTO tx_ap (vendor_id, stat_no, seq_no) VALUES ('GONE', 3, 57)"});
  SetOption(vendors_.Get(), "TransSetup", "True");
  std::string text = XmlText(vendors_.Get());
  EXPECT_EQ(Between(text, "VENDORS"),
            "<VENDOR><ID>V100</ID><NAME>Fuel Co</NAME><CONTACTNAME>Sam</CONTACTNAME><TAXNUMBER>TX-1</TAXNUMBER>"
            "<ACCOUNT>2100</ACCOUNT><PAYMENTDAYS>30</PAYMENTDAYS></VENDOR>")
      << text;

  Rows("s7/station.db", ContactRows());
  Rows("s7/station.db", {"INSERT INTO tx_ap (vendor_id, stat_no, seq_no) VALUES ('C100', 7, 57)"});
  auto station7 = OpenStation(7);
  auto vendors7 = OpenVendors(station7.Get());
  SetOption(vendors7.Get(), "TransSetup", "True");
  text = XmlText(vendors7.Get());
  EXPECT_EQ(Between(text, "VENDORS"), "<VENDOR><ID>C100</ID><NAME>Cross Co</NAME><ACCOUNT>2100</ACCOUNT></VENDOR>")
      << text;
  vendors7->CloseStation();
  station7->CloseStation();
}

}  // namespace
}  // namespace zov::testing
