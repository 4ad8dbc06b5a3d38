// Test support of the customers and vendors tests: the XML station fixtures
// with a few customers (one without terms, one whose id holds an
// apostrophe, terms left over from a removed customer) and vendors written
// into a station's books, and small callers of the two list objects.
#pragma once

#include <string>
#include <vector>

#include "ledgrin/masterdata/masterdata_test_support.h"

namespace zov::testing {

// The customers and vendors of a station's books: customers C100 "Ann Lee"
// (charge, limit 500, two statements a month), C200 "Bob Ray" without
// terms, O'HARA (no charge, credits linked) and C400; terms of C999, which
// has no contact; vendors V100 "Fuel Co" (net 30, a check printed) and
// C100 "Cross Co", a vendor with a customer's id.
inline std::vector<std::string> ContactRows() {
  return {
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name, add1, city1, remark, gl) "
      "VALUES ('C100', 'C', 'Ann', 'Lee', '1 Main St', 'Salem', 'Pays on time', '1200')",
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ('C200', 'C', 'Bob', 'Ray')",
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name, email) "
      "VALUES ('O''HARA', 'C', ' Kim ', '', 'kim@example.com')",
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ('C400', 'C', 'Dee', 'Fox')",
      "INSERT INTO td_customer_contacts (id, title, charge, apply_finance_charge, remark_on_statement, require_po, "
      "statements_per_month, limit, auto_link_payments) VALUES ('C100', 'MS', True, False, True, False, 2, 500, False)",
      "INSERT INTO td_customer_contacts (id, title, charge, apply_finance_charge, remark_on_statement, require_po, "
      "statements_per_month, limit, auto_link_payments) VALUES ('O''HARA', NULL, False, False, False, True, 1, 0, True)",
      "INSERT INTO td_customer_contacts (id, title, charge, statements_per_month, limit, auto_link_payments) "
      "VALUES ('C400', 'DR', True, 4, 75.5, True)",
      "INSERT INTO td_customer_contacts (id, title, charge, statements_per_month, limit, auto_link_payments) "
      "VALUES ('C999', 'XX', True, 1, 1, True)",
      "INSERT INTO t_contacts (contact_id, type, account_no, company_name, contact_name, days, days2, "
      "payment_terms_type, print_check, tax_number) "
      "VALUES ('V100', 'V', '2100', 'Fuel Co', 'Sam', 30, 0, 2, True, 'TX-1')",
      "INSERT INTO t_contacts (contact_id, type, account_no, company_name) VALUES ('C100', 'V', '2100', 'Cross Co')",
  };
}

class ContactsFixture : public MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    Rows("s3/station.db", ContactRows());
    station_ = OpenStation(3);
  }
  void TearDown() override {
    if (station_) station_->CloseStation();
    station_.Reset();
    MasterDataTest::TearDown();
  }

  ComPtr<IZovCustomers> OpenCustomers(IZovStation* station) {
    return OpenObject<IZovCustomers>(u"Ledgrin.Customers", IID_IZovCustomers, station);
  }
  ComPtr<IZovVendors> OpenVendors(IZovStation* station) {
    return OpenObject<IZovVendors>(u"Ledgrin.Vendors", IID_IZovVendors, station);
  }

  // FindID's Success; a failed call fails the test.
  template <class List>
  static bool FindID(List* list, const std::string& id) {
    Bstr text(id);
    VARIANT_BOOL found = VARIANT_FALSE;
    const HRESULT hr = list->FindID(text.Get(), &found);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return found == VARIANT_TRUE;
  }

  // The contacts of a type in a database of the test, "id|first|last" by id.
  std::string Contacts(const std::string& file, const char* type) {
    return Table(file, std::string("SELECT contact_id, contact_name, company_name FROM t_contacts WHERE type = '") +
                           type + "' ORDER BY contact_id");
  }

  // SQLite's own SQL on a database of the test (what Jet SQL cannot say,
  // such as a trigger that refuses rows).
  void RawSql(const std::string& file, const std::string& sql) {
    RunSqlite(Path(file), sql);
  }

  ComPtr<IZovStation> station_;
};

}  // namespace zov::testing
