// Test support of the receivables: the standard stations (station 3 with a
// corporate database of its own at corp/corp.db, station 7 sharing its
// station database) with two customers, A/R charges written straight into
// the corporate books, "Ledgrin.Collections" opened on a station, and
// readers of the rows the objects leave.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/station_test_support.h"
#include "posting_idl.h"

namespace zov::testing {

// The customers of the receivables tests: C100 Ann Lee (credits stay
// credits) and C200 Bob Ray (credits link to other charges).
inline std::vector<std::string> ReceivablesCustomerRows() {
  return {
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ('C100', 'C', 'Ann', 'Lee')",
      "INSERT INTO td_customer_contacts (id, charge, auto_link_payments) VALUES ('C100', True, False)",
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ('C200', 'C', 'Bob', 'Ray')",
      "INSERT INTO td_customer_contacts (id, charge, auto_link_payments) VALUES ('C200', True, True)",
  };
}

class ReceivablesFixture : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    // The DOM class, for the A/R documents.
    auto reg = Export<HRESULT (*)()>(ZOV_XML_LIBRARY, "DllRegisterServer");
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    RunOn("s3/station.db", ReceivablesCustomerRows());
    RunOn("s7/station.db", ReceivablesCustomerRows());
  }
  void TearDown() override {
    if (collections_) collections_->CloseStation();
    collections_.Reset();
    for (auto& station : stations_)
      if (station) station->CloseStation();
    stations_.clear();
    StationTest::TearDown();
  }

  // Runs Jet SQL on a database file of the test.
  void RunOn(const std::string& file, const std::vector<std::string>& statements) {
    auto db = dao::OpenDatabase(Path(file));
    for (const std::string& sql : statements) db->Execute(sql);
    db->Close();
  }
  // Runs SQLite's own SQL (triggers) on a database file of the test.
  void RawOn(const std::string& file, const std::string& sql) {
    RunSqlite(Path(file), sql);
  }
  // Every row of a query, columns joined by "|", rows by ";" ("<null>" for Null).
  std::string RowsOn(const std::string& file, const std::string& sql) { return QueryRows(Path(file), sql); }

  // A charge of the customer in a corporate file, dated March day 2009 at
  // 10:00; its id.
  LONG ChargeOn(const std::string& file, const char* cust, double amount, int day, const char* ref = nullptr,
                int site = 3, int shift = 57) {
    char sql[512];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO tx_ar (type, stat_no, cust_id, dttm, amount, ref_no, code, eos_seq, "
                  "ar_statement_id, paid) VALUES ('C', %d, '%s', #3/%d/2009 10:00:00#, %.2f, %s, 'C', %d, 0, 0)",
                  site, cust, day, amount, ref ? (std::string("'") + ref + "'").c_str() : "NULL", shift);
    RunOn(file, {sql});
    return std::atol(RowsOn(file, "SELECT MAX(id) FROM tx_ar").c_str());
  }

  ComPtr<IZovStation> Station(SHORT site) {
    stations_.push_back(OpenStation(site));
    return stations_.back();
  }
  ComPtr<IZovCollections> OpenCollections(IZovStation* station) {
    auto collections = Create<IZovCollections>(u"Ledgrin.Collections", IID_IZovCollections);
    const HRESULT hr = collections->Open(station);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return collections;
  }
  // Opens the collections on station 3 and creates an invoice of the customer.
  void NewInvoice(const char* cust, const char* ref = "INV1", SHORT site = 3) {
    if (!collections_) collections_ = OpenCollections(Station(site).Get());
    Bstr refNo(ref), custId(cust), check("1001");
    const HRESULT hr =
        collections_->CreateInvoice(refNo.Get(), DateFromParts(2009, 3, 5, 14, 30).date, custId.Get(), check.Get());
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  }
  double InvoiceTotal() {
    double total = -1;
    EXPECT_EQ(collections_->get_Total(&total), S_OK);
    return total;
  }
  // The applications of the corporate file, as "charge:amount" in charge order.
  std::string Applications(const std::string& file = "corp/corp.db") {
    return RowsOn(file, "SELECT charge_id, amount FROM txd_ar_collections ORDER BY charge_id, id");
  }

  ComPtr<IZovCollections> collections_;
  std::vector<ComPtr<IZovStation>> stations_;
};

}  // namespace zov::testing
