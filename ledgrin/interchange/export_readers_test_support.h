// Test support of the export readers: the servers and the trace builder
// registered in a registry of the test's own, and a corporation of two
// sites whose site 1 is opened:
//   setup.db         sites 1 and 2 of corporation 1, whose books are corp/corp.db
//   s1/station.db    site 1: shifts 10 to 14 (11 closed 3/7/2024 06:00:00 and
//                    12 at 23:59:59, the test period's bounds; 10 the second
//                    before, 13 the second after; 14 open), accounts, charge
//                    and collection sales, vendor invoices
//   corp/corp.db     contacts, both sites' A/P charges, A/R charges and
//                    collections
// The readers' period is 3/7/2024 06:00:00 to 3/7/2024 23:59:59.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interchange_idl.h"
#include "ledgrin/station/station_test_support.h"
#include "tracebuilder_idl.h"

namespace zov::testing {

inline constexpr DATE kPeriodBegin = 45358.25;                   // 3/7/2024 06:00:00
inline constexpr DATE kPeriodEnd = 45358 + 86399.0 / 86400.0;    // 3/7/2024 23:59:59

inline std::vector<std::string> ReadersSetupRows() {
  return {
      "INSERT INTO t_corp (corp_no, name, corp_data_location, corp_site_no) "
      "VALUES (1, 'North', 'C:\\VORN\\corp\\corp.db', 1)",
      "INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no) "
      "VALUES (1, 'L-001', 'C:\\VORN\\s1\\station.db', NULL, 1)",
      "INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no) "
      "VALUES (2, 'L-002', 'C:\\VORN\\s2\\station.db', NULL, 1)",
      "INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')",
  };
}

inline std::vector<std::string> ReadersStationRows() {
  std::vector<std::string> rows = {
      "INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')",
      "INSERT INTO t_current (seq_no, stat_no) VALUES (14, 1)",
  };
  const char* shifts[][2] = {{"10", "#3/7/2024 05:59:59#"}, {"11", "#3/7/2024 06:00:00#"},
                             {"12", "#3/7/2024 23:59:59#"}, {"13", "#3/8/2024 00:00:00#"},
                             {"14", "#3/8/2024 06:00:00#"}};
  for (auto& s : shifts)
    rows.push_back(std::string("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, closed) VALUES (") +
                   s[0] + ", " + s[1] + ", 1, 1, " + (std::string(s[0]) == "14" ? "0" : "1") + ")");
  const std::vector<std::string> more = {
      // Accounts: 4000 a department account of department 2 taxed only by
      // its third tax, 6010 an expense, LP1 the vendors' G/L fallback.
      "INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('A/R', 'RECEIVABLES', '1200', 'AR')",
      "INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('SALES TAX', 'SALES TAX', '2300', 'LT')",
      "INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('CASH', 'CASH', '1000', 'CA')",
      "INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('LP1', 'PAYABLES', '2100', 'LP')",
      "INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('4000', 'GROCERY', '4000', 'DE')",
      "INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('6010', 'SUPPLIES', '6010', 'EX')",
      "INSERT INTO td_department_accounts (account_no, dept_no, tax3_no, group_no, gl_inventory) "
      "VALUES ('4000', 2, 1, 5, '1400')",
      "INSERT INTO t_products (tank_no, description, gl_inventory) VALUES (1, 'REGULAR', '1410')",
      "INSERT INTO t_products (tank_no, description, gl_inventory) VALUES (2, 'DIESEL', '1420')",
      // Charge sales. 201: C100 paid on account beside a cash payment; 202:
      // a customer without contact, taken the day before, a deleted tax
      // account and department 12; 203 closed a second after the period;
      // 204 without an on-account payment; 205 negative, of a customer
      // whose contact is of another type; 206 a total of 0 of O'Neil; 207 a
      // collection sale paid on account; 208 negative, taken before 205.
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, taxable, date_in, date_out, ve_id, emp_id, po_number, "
      "cust_name, license, odometer, total, total_tax, included_tax, discount, post_type, card_number, category, "
      "sale_closed_seq_no) VALUES (201, 'S', 'C100', 'R-9', -1, #3/7/2024#, #4/6/2024#, 'TRUCK1', 'E7', 'PO-55', "
      "'Acme Haulage', 'ABC123', 12345, 25.5, 0.32, 0, 0.004, 'C', '6011000000000004', 'FLEET', 11)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, taxable, date_in, total, total_tax, sale_closed_seq_no) "
      "VALUES (202, 'S', 'C200', 'R-10', 0, #3/6/2024 10:00:00#, 40, 0.5, 12)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, date_in, total, sale_closed_seq_no) "
      "VALUES (203, 'S', 'C100', 'R-11', #3/7/2024#, 5, 13)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, date_in, total, sale_closed_seq_no) "
      "VALUES (204, 'S', 'C100', 'R-12', #3/7/2024#, 6, 11)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, date_in, total, sale_closed_seq_no) "
      "VALUES (205, 'S', 'C300', 'R-13', #3/7/2024 08:00:00#, -25.1, 12)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, date_in, total, sale_closed_seq_no) "
      "VALUES (206, 'S', 'O''Neil', 'R-14', #3/7/2024 12:00:00#, 0, 12)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, date_in, total, sale_closed_seq_no) "
      "VALUES (207, 'C', 'C100', 'R-15', #3/7/2024#, 50, 11)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, date_in, total, sale_closed_seq_no) "
      "VALUES (208, 'S', 'C100', 'R-16', #3/7/2024 07:00:00#, -3, 11)",
      "INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (201, 1, 0)",
      "INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (201, 2, 25.5)",
      "INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (202, 2, 40)",
      "INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (203, 2, 5)",
      "INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (204, 1, 6)",
      "INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (205, 2, -25.1)",
      "INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (206, 2, 0)",
      "INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (207, 2, 50)",
      "INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (208, 2, -3)",
      "INSERT INTO tx_sales_invoice_taxes (id, account_no, amount) VALUES (201, 'SALES TAX', 0.32)",
      "INSERT INTO tx_sales_invoice_taxes (id, account_no, amount) VALUES (202, 'GONE TAX', 0.5)",
      "INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (201, 1, 25.18, 0)",
      "INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (202, 2, 30, 20.5)",
      "INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (202, 12, 9.5, 0)",
      "INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (205, 2, -20, 0)",
      "INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (205, 1, -5.1, 0)",
      // Collection sales: 301 pays charges of both sites by check; 302 a
      // collection summing -40; 303 is only another site's; 304 has no
      // lines; 305 sums to 0; 306 closed before the period.
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, sale_closed_seq_no) VALUES (301, 'C', 'C100', 'COL-1', 11)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, sale_closed_seq_no) VALUES (302, 'C', 'C300', 'COL-2', 12)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, sale_closed_seq_no) VALUES (303, 'C', 'C100', 'COL-3', 12)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, sale_closed_seq_no) VALUES (304, 'C', 'C100', 'COL-4', 12)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, sale_closed_seq_no) VALUES (305, 'C', 'C200', 'COL-5', 12)",
      "INSERT INTO tx_sales (id, type, cust_id, ref_no, sale_closed_seq_no) VALUES (306, 'C', 'C100', 'COL-6', 10)",
      // Vendor invoices. 501: V1 (external id VEND-1) with a department, an
      // expense and a deleted account; 502: a fuel delivery of V2 (no
      // contact) with two tanks and a tank without product row, whose A/P
      // charge is only another site's; 503: type "f" of -0.001; 504 of
      // 0.0005; 505 not paid through A/P-Vendor; 506 closed after the period.
      "INSERT INTO tx_invoices (id, type, invoice, date, due_date, vendor_id, po, print_check, ref_no, remark, total, "
      "pay_closed_seq_no) VALUES (501, 'P', 'INV-1', #3/5/2024#, #4/4/2024#, 'V1', 'PO-7', -1, 'R1', 'Bob''s order', "
      "120.5, 11)",
      "INSERT INTO tx_invoices (id, type, invoice, date, vendor_id, print_check, total, pay_closed_seq_no) "
      "VALUES (502, 'F', 'BOL-88', #3/4/2024#, 'V2', 0, 204.5, 12)",
      "INSERT INTO tx_invoices (id, type, invoice, date, vendor_id, total, pay_closed_seq_no) "
      "VALUES (503, 'f', 'INV-3', #3/6/2024#, 'V1', -0.001, 12)",
      "INSERT INTO tx_invoices (id, type, invoice, date, vendor_id, total, pay_closed_seq_no) "
      "VALUES (504, 'P', 'INV-4', #3/6/2024#, 'V1', 0.0005, 12)",
      "INSERT INTO tx_invoices (id, type, invoice, date, vendor_id, total, pay_closed_seq_no) "
      "VALUES (505, 'P', 'INV-5', #3/6/2024#, 'V1', 10, 12)",
      "INSERT INTO tx_invoices (id, type, invoice, date, vendor_id, total, pay_closed_seq_no) "
      "VALUES (506, 'P', 'INV-6', #3/6/2024#, 'V1', 10, 13)",
      "INSERT INTO tx_payments (id, account_no, type) VALUES (501, 'A/P-Vendor', 'P')",
      "INSERT INTO tx_payments (id, account_no, type) VALUES (502, 'CASH', 'F')",
      "INSERT INTO tx_payments (id, account_no, type) VALUES (502, 'A/P-Vendor', 'F')",
      "INSERT INTO tx_payments (id, account_no, type) VALUES (503, 'A/P-Vendor', 'f')",
      "INSERT INTO tx_payments (id, account_no, type) VALUES (504, 'A/P-Vendor', 'P')",
      "INSERT INTO tx_payments (id, account_no, type) VALUES (505, 'CASH', 'P')",
      "INSERT INTO tx_payments (id, account_no, type) VALUES (506, 'A/P-Vendor', 'P')",
      "INSERT INTO tx_invoice_accounts (id, account_no, amount, list) VALUES (501, '4000', 100, 150)",
      "INSERT INTO tx_invoice_accounts (id, account_no, amount, list) VALUES (501, '6010', 20.5, 0.004)",
      "INSERT INTO tx_invoice_accounts (id, account_no, amount, list) VALUES (501, '4100', 0, NULL)",
      "INSERT INTO tx_invoice_accounts (id, account_no, amount, list) VALUES (502, '6010', 2.25, 0)",
      "INSERT INTO txd_fuel_delivery (id, tank_no, total, additional_cost) VALUES (502, 1, 100, 2.5)",
      "INSERT INTO txd_fuel_delivery (id, tank_no, total, additional_cost) VALUES (502, 2, 100, NULL)",
      "INSERT INTO txd_fuel_delivery (id, tank_no, total, additional_cost) VALUES (502, 9, 50, 0)",
      "INSERT INTO txd_fuel_delivery (id, tank_no, total, additional_cost) VALUES (503, 1, 50, 0)",
      "INSERT INTO txd_fuel_delivery_taxes (id, tank_no, amount) VALUES (502, 1, 1.25)",
      "INSERT INTO txd_fuel_delivery_taxes (id, tank_no, amount) VALUES (502, 1, 0.25)",
      "INSERT INTO txd_fuel_delivery_taxes (id, tank_no, amount) VALUES (502, 2, 0)",
  };
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

inline std::vector<std::string> ReadersCorporateRows() {
  return {
      "INSERT INTO t_current (seq_no, stat_no) VALUES (1, 1)",
      "INSERT INTO t_contacts (contact_id, type, external_id) VALUES ('C100', 'C', 'EXT-77')",
      "INSERT INTO t_contacts (contact_id, type, external_id) VALUES ('C300', 'X', 'EXT-300')",
      "INSERT INTO t_contacts (contact_id, type, external_id) VALUES ('O''Neil', 'C', 'EXT-Q')",
      "INSERT INTO t_contacts (contact_id, type, external_id, gl) VALUES ('V1', 'V', 'VEND-1', '2050')",
      // Both sites' A/P charges: invoice 501 at site 2 and at site 1, 502
      // only at site 2.
      "INSERT INTO tx_ap (id, stat_no, invoice_id) VALUES (7, 2, 501)",
      "INSERT INTO tx_ap (id, stat_no, invoice_id) VALUES (8, 1, 501)",
      "INSERT INTO tx_ap (id, stat_no, invoice_id) VALUES (9, 2, 502)",
      // Charges 17, 18 and 20 (no reference) of site 1, 19 of site 2.
      "INSERT INTO tx_ar (id, stat_no, ref_no) VALUES (17, 1, '17')",
      "INSERT INTO tx_ar (id, stat_no, ref_no) VALUES (18, 1, '18')",
      "INSERT INTO tx_ar (id, stat_no, ref_no) VALUES (19, 2, '19')",
      "INSERT INTO tx_ar (id, stat_no, ref_no) VALUES (20, 1, NULL)",
      // Collections: site 2's 301 comes first in the table.
      "INSERT INTO tx_ar_collections (id, site_no, collection_id, check_no) VALUES (39, 2, 301, 777)",
      "INSERT INTO tx_ar_collections (id, site_no, collection_id, check_no) VALUES (40, 1, 301, 1234)",
      "INSERT INTO tx_ar_collections (id, site_no, collection_id, check_no) VALUES (42, 1, 302, NULL)",
      "INSERT INTO tx_ar_collections (id, site_no, collection_id, check_no) VALUES (43, 2, 303, NULL)",
      "INSERT INTO tx_ar_collections (id, site_no, collection_id, check_no) VALUES (44, 1, 304, NULL)",
      "INSERT INTO tx_ar_collections (id, site_no, collection_id, check_no) VALUES (45, 1, 305, NULL)",
      "INSERT INTO tx_ar_collections (id, site_no, collection_id, check_no) VALUES (46, 1, 306, NULL)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (39, 17, 99)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (40, 18, 20)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (40, 17, 30)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (40, 19, 5)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (40, 20, 1.5)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (42, 17, -40)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (43, 17, 8)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (45, 18, 10)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (45, 17, -10)",
      "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (46, 17, -3)",
  };
}

// Expected traces, kept in testdata/.
inline std::string ExpectedTrace(const std::string& name) {
  std::ifstream in(std::string(ZOV_INTERCHANGE_TESTDATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Servers, the trace builder and the two sites' books; site 1 open.
class ExportReadersTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    auto reg = Export<HRESULT (*)()>(ZOV_TRACE_LIBRARY, "DllRegisterServer");
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    MakeDatabase(Path("setup.db"), "setup.sql", ReadersSetupRows());
    MakeDatabase(Path("s1/station.db"), "station.sql", ReadersStationRows());
    MakeDatabase(Path("corp/corp.db"), "station.sql", ReadersCorporateRows());
    station_ = OpenSite(1);
    trace_ = Create<IZovTraceBuilder>(u"ZovTrace.Builder", IID_IZovTraceBuilder);
  }
  void TearDown() override {
    trace_.Reset();
    if (station_) station_->CloseStation();
    station_.Reset();
    ServersTest::TearDown();
  }

  ComPtr<IZovStation> OpenSite(SHORT site) {
    auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    auto overrider = VornOverrider();
    EXPECT_EQ(station->putref_DriveOverrides(overrider.Get()), S_OK);
    const HRESULT hr = station->OpenStation(Bstr(Path("setup.db")).Get(), site);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return station;
  }

  // A reader opened on site 1 over the test period.
  template <class I>
  ComPtr<I> OpenReader(const char16_t* progId, const IID& iid) {
    auto reader = Create<I>(progId, iid);
    if (!reader) return reader;
    EXPECT_EQ(reader->Open(station_.Get()), S_OK);
    EXPECT_EQ(reader->put_BeginDate(kPeriodBegin), S_OK);
    EXPECT_EQ(reader->put_EndDate(kPeriodEnd), S_OK);
    return reader;
  }

  // What the trace builder recorded since the last call, forgotten.
  std::string TakeTrace() {
    Bstr text;
    EXPECT_EQ(trace_->get_Text(text.Put()), S_OK);
    EXPECT_EQ(trace_->Clear(), S_OK);
    return text.Utf8();
  }

  // Site 1's books as another connection changes them.
  void Station(const std::string& sql) { dao::OpenDatabase(Path("s1/station.db"))->Execute(sql); }
  void Corporate(const std::string& sql) { dao::OpenDatabase(Path("corp/corp.db"))->Execute(sql); }

  ComPtr<IZovStation> station_;
  ComPtr<IZovTraceBuilder> trace_;
};

}  // namespace zov::testing
