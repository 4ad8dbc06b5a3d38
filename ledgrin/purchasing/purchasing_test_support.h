// Test support of the purchase objects: the standard station of the station
// tests (station 3, shift 57 open) with the books a purchase touches,
// the objects opened on it through the registered libledgrin.so, and
// readers of the rows they leave.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "ledgrin/station/station_test_support.h"
#include "ledgrin/base/variant_helpers.h"
#include "masterdata_idl.h"
#include "purchasing_idl.h"

namespace zov::testing {

// The books of the purchase tests (Jet SQL on top of the standard rows).
//   accounts: departments D2 (dept 2) and D3 (dept 3); expenses 6010 and
//          6100 ("EX"); liabilities 2400 and "SALES TAX" ("L..."), asset 1010;
//   extra charges (t_taxes of type "X"): 4 Freight at 0.001 and 5 Env fee
//          at 0.01 on tank 3 (net volume), 6 Prepaid on tank 3 (prepaid,
//          not charged), 5 on tank 4 not applied;
//   vendors: FUELCO (net, due 10 days after), GROSSCO ("G": gross),
//          LOWG ("g": net), SNACKS (prints checks);
//   items: COLA (UPC 049000000443, unit cost 1.23, list 2.00, dept 2, the
//          vendor SNACKS's code SN-COLA), CHIPS (found by the UPC
//          028400090858, id CHIPS), O'HARA"% (dept 3), KIT of KA (ave cost
//          1.00) and 2 x KB (2.00), KITX (one component of type "X" only),
//          LOOP (links to itself), BROKEN (links to an item that is missing),
//          TOWELS (an expense item, type "X").
inline std::vector<std::string> PurchaseBooksRows() {
  return {
      "INSERT INTO t_accounts (account_no, name, type) VALUES ('D2', 'Grocery', 'DE')",
      "INSERT INTO t_accounts (account_no, name, type) VALUES ('D3', 'Beer', 'DE')",
      "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included) VALUES ('D2', 2, 30, 'A')",
      "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included) VALUES ('D3', 3, 25, 'A')",
      "INSERT INTO t_accounts (account_no, name, type) VALUES ('6010', 'Utilities', 'EX')",
      "INSERT INTO t_accounts (account_no, name, type) VALUES ('6100', 'Supplies', 'EX')",
      "INSERT INTO t_accounts (account_no, name, type) VALUES ('2400', 'Lottery payable', 'LL')",
      "INSERT INTO t_accounts (account_no, name, type) VALUES ('SALES TAX', 'Sales tax payable', 'LT')",
      "INSERT INTO t_accounts (account_no, name, type) VALUES ('1010', 'Cash', 'CA')",
      "INSERT INTO t_taxes (tax_no, description, unit_tax, amount, type) VALUES (4, 'Freight', 0.001, 0, 'X')",
      "INSERT INTO t_taxes (tax_no, description, unit_tax, amount, type) VALUES (5, 'Env fee', 0.01, 0, 'X')",
      "INSERT INTO t_taxes (tax_no, description, unit_tax, amount, type) VALUES (6, 'Prepaid', 0.5, 0, 'X')",
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) "
      "VALUES (1, 'State', '2310', 0.06, 0, 'S')",
      "INSERT INTO td_extra_charges (extra_no, tank_no, apply, pre_paid_tax, calculate_using) "
      "VALUES (4, 3, True, False, 0)",
      "INSERT INTO td_extra_charges (extra_no, tank_no, apply, pre_paid_tax, calculate_using) "
      "VALUES (6, 3, True, True, 0)",
      "INSERT INTO td_extra_charges (extra_no, tank_no, apply, pre_paid_tax, calculate_using) "
      "VALUES (5, 4, False, False, 0)",
      "INSERT INTO t_contacts (contact_id, type, company_name, days, days2, payment_terms_type, "
      "last_pay_on_gross_or_net, print_check) VALUES ('FUELCO', 'V', 'Fuel Co', 10, 0, 2, 'N', False)",
      "INSERT INTO t_contacts (contact_id, type, company_name, days, days2, payment_terms_type, "
      "last_pay_on_gross_or_net, print_check) VALUES ('GROSSCO', 'V', 'Gross Co', 0, 0, 0, 'G', False)",
      "INSERT INTO t_contacts (contact_id, type, company_name, days, days2, payment_terms_type, "
      "last_pay_on_gross_or_net, print_check) VALUES ('LOWG', 'V', 'Low g', 0, 0, 0, 'g', False)",
      "INSERT INTO t_contacts (contact_id, type, company_name, days, days2, payment_terms_type, "
      "last_pay_on_gross_or_net, print_check) VALUES ('SNACKS', 'V', 'Snack Supply', 0, 0, 0, 'N', True)",
      "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, subdepartment, "
      "unit_cost, ave_cost, unit_list, inv_type) VALUES ('COLA', 1, '049000000443', 1, 'Cola can', 2, 7, 1.23, "
      "1.20, 2.00, 'I')",
      "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, subdepartment, "
      "unit_cost, ave_cost, unit_list, inv_type) VALUES ('CHIPS', 1, '028400090858', 1, 'Potato chips', 2, 1, "
      "0.60, 0.60, 1.79, 'I')",
      "INSERT INTO t_inv (id, pack_size, description, department, subdepartment, unit_cost, ave_cost, unit_list, "
      "inv_type) VALUES ('O''HARA\"%', 1, 'Quoted item', 3, 0, 4.00, 4.00, 5.00, 'I')",
      "INSERT INTO t_inv (id, pack_size, description, department, unit_cost, ave_cost, unit_list, inv_type) "
      "VALUES ('KIT', 1, 'Gift kit', 2, 5.00, 5.00, 9.99, 'I')",
      "INSERT INTO t_inv (id, pack_size, description, department, unit_cost, ave_cost, unit_list, inv_type) "
      "VALUES ('KA', 1, 'Kit part A', 2, 1.00, 1.00, 4.00, 'I')",
      "INSERT INTO t_inv (id, pack_size, description, department, unit_cost, ave_cost, unit_list, inv_type) "
      "VALUES ('KB', 1, 'Kit part B', 3, 2.00, 2.00, 7.00, 'I')",
      "INSERT INTO t_inv (id, pack_size, description, department, unit_cost, ave_cost, unit_list, inv_type) "
      "VALUES ('KITX', 1, 'Towel kit', 2, 3.00, 3.00, 6.00, 'I')",
      "INSERT INTO t_inv (id, pack_size, description, department, unit_cost, ave_cost, unit_list, inv_type) "
      "VALUES ('TOWELS', 1, 'Shop towels', 6100, 1.50, 1.50, 0, 'X')",
      "INSERT INTO t_inv (id, pack_size, description, department, unit_cost, ave_cost, unit_list, inv_type) "
      "VALUES ('LOOP', 1, 'Looped kit', 2, 1.00, 1.00, 2.00, 'I')",
      "INSERT INTO t_inv (id, pack_size, description, department, unit_cost, ave_cost, unit_list, inv_type) "
      "VALUES ('BROKEN', 1, 'Broken kit', 2, 1.00, 1.00, 2.00, 'I')",
      "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
      "VALUES ('KIT', 1, 'KA', 1, 1)",
      "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
      "VALUES ('KIT', 1, 'KB', 1, 2)",
      "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
      "VALUES ('KITX', 1, 'TOWELS', 1, 4)",
      "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
      "VALUES ('LOOP', 1, 'LOOP', 1, 1)",
      "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
      "VALUES ('BROKEN', 1, 'GONE', 1, 1)",
      "INSERT INTO t_inv_vendors (id, pack_size, vendor_id, vendor_item) VALUES ('COLA', 1, 'SNACKS', 'SN-COLA')",
  };
}

// A date of the tests.
inline DATE PurchaseDate(int year, int month, int day, int hour = 0, int minute = 0) {
  return DateFromParts(year, month, day, hour, minute).date;
}

// The standard stations with the purchase books on station 3, which is open.
class PurchasingFixture : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    // The DOM class, for the fuel deliveries' export.
    auto reg = Export<HRESULT (*)()>(ZOV_XML_LIBRARY, "DllRegisterServer");
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    Run(PurchaseBooksRows());
    station_ = OpenStation(3);
  }
  void TearDown() override {
    if (station_) station_->CloseStation();
    station_.Reset();
    StationTest::TearDown();
  }

  // An object of the ProgID opened on station 3.
  template <class I>
  ComPtr<I> OpenObject(const char16_t* progId, const IID& iid) {
    auto object = Create<I>(progId, iid);
    const HRESULT hr = object->Open(station_.Get());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return object;
  }

  // Runs Jet SQL on station 3's books.
  void Run(const std::vector<std::string>& statements) {
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    for (const std::string& sql : statements) db->Execute(sql);
    db->Close();
  }
  // Runs SQLite's own SQL (triggers) on station 3's books, or another file
  // of the test.
  void Raw(const std::string& sql, const std::string& file = "s3/station.db") {
    RunSqlite(Path(file), sql);
  }
  // A trigger that refuses to write a row of table when condition holds for
  // NEW (the failure a unit must take back whole).
  void Refuse(const std::string& name, const char* event, const char* table, const std::string& condition) {
    Raw("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table + " WHEN " + condition +
        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  }

  // Every row of a query on station 3's books, columns joined by "|", rows
  // by ";" ("<null>" for Null).
  std::string Rows(const std::string& sql) { return QueryRows(Path("s3/station.db"), sql); }
  std::string One(const std::string& sql) { return QueryText(Path("s3/station.db"), sql); }

  // A failing call's error: HRESULT, source and description.
  static std::string Failure(HRESULT hr) {
    const CallError e = ErrorOf(hr);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.hr));
    return std::string(code) + " " + e.source + ": " + e.description;
  }

  ComPtr<IZovStation> station_;
};

// Station 3 with "Ledgrin.Paidouts" open on it.
class PaidoutsFixture : public PurchasingFixture {
 protected:
  void SetUp() override {
    PurchasingFixture::SetUp();
    paidouts_ = OpenObject<IZovPaidouts>(u"Ledgrin.Paidouts", IID_IZovPaidouts);
  }
  void TearDown() override {
    if (paidouts_) paidouts_->CloseStation();
    paidouts_.Reset();
    PurchasingFixture::TearDown();
  }

  // CreateInvoice2 of a paid-out dated 3 March 2009; its id.
  LONG NewPaidout(const char* vendor = "SNACKS", const char* number = "P-1") {
    Bstr num(number), id(vendor), ref("R-7"), remark("");
    const HRESULT hr = paidouts_->CreateInvoice2(num.Get(), PurchaseDate(2009, 3, 3, 9, 30),
                                                 PurchaseDate(2009, 3, 13, 9, 30), id.Get(), ref.Get(), TRUE,
                                                 remark.Get());
    EXPECT_EQ(hr, S_OK) << Failure(hr);
    return Id();
  }
  LONG Id() {
    LONG id = -1;
    EXPECT_EQ(paidouts_->get_ID(&id), S_OK);
    return id;
  }
  double Total() {
    double total = -1;
    const HRESULT hr = paidouts_->get_Total(&total);
    EXPECT_EQ(hr, S_OK) << Failure(hr);
    return total;
  }
  HRESULT Buy(const char* item, double qty, double cost) {
    Bstr id(item);
    return paidouts_->AddItemPurchase(id.Get(), 1, qty, cost);
  }
  // The paid-out's lines as "line|type|inv_id|qty|list|dept|cost|ex_cost|margin|change".
  std::string Lines(LONG id) {
    return Rows("SELECT line_id, type, inv_id, qty, list, dept_no, cost, ex_cost, margin, change FROM "
                "tx_purchases_line_items WHERE purchase_id = " +
                std::to_string(id) + " ORDER BY line_id");
  }
  // The paid-out's account rows as "account|amount" in account order.
  std::string Accounts(LONG id) {
    return Rows("SELECT account_no, amount FROM tx_invoice_accounts WHERE id = " + std::to_string(id) +
                " ORDER BY account_no");
  }

  ComPtr<IZovPaidouts> paidouts_;
};

}  // namespace zov::testing
