// Test support of the sale posting: the standard station of the station
// tests (station 3, shift 57 open, TableVersion 12) with a chart of
// departments and taxes shaped after the worked example of
// ledgrin/calc/README.md, items (with UPCs, a kit, an expense item), a
// service and a customer; "Ledgrin.Sales" opened on it through the
// registered libledgrin.so; and readers of the rows a sale leaves.
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/station_test_support.h"
#include "masterdata_idl.h"
#include "posting_idl.h"

namespace zov::testing {

// The books of the sale tests (Jet SQL on top of the standard station rows).
//   taxes: 1 STATE 6 % (2310), 2 CITY 1.5 % (2320), 3 EXCISE 0.50 a unit
//          (2330), 4 LEVY 0.5 % on the state account, 5 and 6 rates of 8 %
//          and 2 % (2350, 2360), 7 a tax without an account;
//   departments: 1 Charges (no tax), 2 Grocery (STATE, CITY, added, margin
//          30 %), 3 Beer (STATE and EXCISE included), 4 Service (no tax),
//          5 Wine (8 % and 2 % included), 6 Fees (LEVY, added), 7 Odd (the
//          tax without an account);
//   items: COLA (UPC 049000000443, Grocery), CHIPS (UPC 028400090858, and an
//          item whose id is that UPC), BEER (Beer), KIT made of KA (cost
//          1.00) and KB (cost 2.00), EXPENSE (an expense item), O'HARA*%,
//          LONGITEMID123456789 (an id of the full 19 characters);
//   services: OIL (Service), ORPHAN (a department that does not exist);
//   customer: C100 Ann Lee.
inline std::vector<std::string> SaleBooksRows() {
  std::vector<std::string> rows = {
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES "
      "(1, 'State', '2310', 0.06, 0, 'S')",
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES "
      "(2, 'City', '2320', 0.015, 0, 'S')",
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES "
      "(3, 'Excise', '2330', 0, 0.5, 'S')",
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES "
      "(4, 'Levy', '2310', 0.005, 0, 'S')",
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES "
      "(5, 'Wine 8', '2350', 0.08, 0, 'S')",
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES "
      "(6, 'Wine 2', '2360', 0.02, 0, 'S')",
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES "
      "(7, 'Nowhere', NULL, 0.01, 0, 'S')",
  };
  struct Dept {
    int no;
    const char* name;
    double margin;
    const char* addedIncluded;
    int t1, t2;
  };
  const Dept depts[] = {{1, "Charges", 0, "A", 0, 0},  {2, "Grocery", 30, "A", 1, 2}, {3, "Beer", 25, "I", 1, 3},
                        {4, "Service", 50, "A", 0, 0}, {5, "Wine", 20, "I", 5, 6},    {6, "Fees", 0, "A", 4, 0},
                        {7, "Odd", 0, "A", 7, 0}};
  for (const Dept& d : depts) {
    const std::string no = std::to_string(d.no);
    rows.push_back("INSERT INTO t_accounts (account_no, name, type) VALUES ('D" + no + "', '" + d.name + "', 'DE')");
    rows.push_back(
        "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, "
        "tax3_no, tax4_no) VALUES ('D" +
        no + "', " + no + ", " + std::to_string(d.margin) + ", '" + d.addedIncluded + "', " + std::to_string(d.t1) +
        ", " + std::to_string(d.t2) + ", 0, 0)");
  }
  struct Item {
    const char* id;
    const char* upc;
    const char* description;
    int dept;
    double cost, list;
    const char* type;
  };
  const Item items[] = {
      {"COLA", "049000000443", "Cola can", 2, 0.40, 1.29, "I"},
      {"CHIPS", "028400090858", "Potato chips", 2, 0.60, 1.79, "I"},
      {"028400090858", "", "Chips by id", 2, 0.70, 1.99, "I"},
      {"BEER", "071990095000", "Beer six pack", 3, 6.00, 11.10, "I"},
      {"KIT", "000000777001", "Gift kit", 2, 2.50, 9.99, "I"},
      {"KA", "", "Kit part A", 2, 1.00, 4.00, "I"},
      {"KB", "", "Kit part B", 2, 2.00, 7.00, "I"},
      {"EXPENSE", "000000999001", "Shop towels", 4, 3.00, 0, "X"},
      {"O'HARA*%", "", "Quoted item", 2, 1.00, 2.00, "I"},
      {"LONGITEMID123456789", "", "Long id item", 2, 1.00, 2.00, "I"},
  };
  for (const Item& i : items) {
    std::string id = i.id;
    std::string quoted;
    for (char c : id) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    rows.push_back(
        "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, subdepartment, "
        "unit_cost, ave_cost, unit_list, open_qty, inv_type, change_flag) VALUES ('" +
        quoted + "', 1, " + (std::string(i.upc).empty() ? "NULL" : "'" + std::string(i.upc) + "'") + ", 1, '" +
        i.description + "', " + std::to_string(i.dept) + ", 7, " + std::to_string(i.cost) + ", " +
        std::to_string(i.cost) + ", " + std::to_string(i.list) + ", 0, '" + i.type + "', '0')");
  }
  rows.push_back(
      "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
      "VALUES ('KIT', 1, 'KA', 1, 1)");
  rows.push_back(
      "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
      "VALUES ('KIT', 1, 'KB', 1, 1)");
  rows.push_back(
      "INSERT INTO t_services (id, dept_no, rate_id, description) VALUES ('OIL', 4, 'STD', 'Oil change')");
  rows.push_back(
      "INSERT INTO t_services (id, dept_no, rate_id, description) VALUES ('ORPHAN', 99, 'STD', 'Lost labor')");
  rows.push_back(
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ('C100', 'C', 'Ann', 'Lee')");
  rows.push_back("INSERT INTO td_customer_contacts (id, charge) VALUES ('C100', True)");
  return rows;
}

// A date of the tests.
inline DATE SaleDate(int year, int month, int day, int hour = 0, int minute = 0) {
  return DateFromParts(year, month, day, hour, minute).date;
}

// The standard stations with the sale books on station 3, which is open
// with "Ledgrin.Sales" on it.
class SalesFixture : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    Run(SaleBooksRows());
    station_ = OpenStation(3);
    sales_ = OpenSales(station_.Get());
  }
  void TearDown() override {
    if (sales_) sales_->CloseStation();
    sales_.Reset();
    if (station_) station_->CloseStation();
    station_.Reset();
    StationTest::TearDown();
  }

  ComPtr<ILedgrinSales> OpenSales(IZovStation* station) {
    auto sales = Create<ILedgrinSales>(u"Ledgrin.Sales", IID_ILedgrinSales);
    const HRESULT hr = sales->Open(station);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return sales;
  }

  // Runs Jet SQL on station 3's books.
  void Run(const std::vector<std::string>& statements) {
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    for (const std::string& sql : statements) db->Execute(sql);
    db->Close();
  }

  // Runs SQLite's own SQL (triggers, renamed tables) on station 3's books.
  void Raw(const std::string& sql) {
    RunSqlite(Path("s3/station.db"), sql);
  }

  // Every row of a query on station 3's books, columns joined by "|", rows
  // by ";" ("<null>" for Null, doubles in up to 15 digits).
  std::string Rows(const std::string& sql) { return QueryRows(Path("s3/station.db"), sql); }
  std::string One(const std::string& sql) { return QueryText(Path("s3/station.db"), sql); }
  long Count(const std::string& table) { return std::atol(One("SELECT COUNT(*) FROM " + table).c_str()); }

  // CreateSale with the usual arguments: taxable, no override, post type "S".
  HRESULT NewSale(const char* custId = "", const char* custName = "Walk in", const char* ref = "R1",
                  BOOL taxable = TRUE, BOOL taxOverride = FALSE) {
    return NewSaleOn(sales_.Get(), custId, custName, ref, taxable, taxOverride);
  }
  static HRESULT NewSaleOn(ILedgrinSales* sales, const char* custId = "", const char* custName = "Walk in",
                           const char* ref = "R1", BOOL taxable = TRUE, BOOL taxOverride = FALSE) {
    Bstr id(custId), name(custName), refNo(ref), post("S");
    return sales->CreateSale(id.Get(), name.Get(), refNo.Get(), SaleDate(2009, 3, 3, 9, 30),
                              SaleDate(2009, 3, 3, 10, 15), taxable, taxOverride, post.Get());
  }
  LONG SaleId() {
    LONG id = 0;
    EXPECT_EQ(sales_->get_SaleID(&id), S_OK);
    return id;
  }
  HRESULT Item(const char* id, double qty, double list, double discount = 0, const char* order = "UI") {
    Bstr search(order), inv(id);
    return sales_->AddItemSaleSearch2(search.Get(), inv.Get(), 1, qty, list, discount, nullptr, nullptr, nullptr,
                                      1.0);
  }
  HRESULT NonStock(double qty, double list, double discount, SHORT dept, const char* description = "Misc") {
    Bstr text(description);
    return sales_->AddNonStockSale(qty, list, discount, 0.25, dept, text.Get());
  }
  double Total() {
    double total = -1;
    const HRESULT hr = sales_->get_Total(&total);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return total;
  }
  // A failing call's error: HRESULT, source and description.
  static std::string Failure(HRESULT hr) {
    const CallError e = ErrorOf(hr);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.hr));
    return std::string(code) + " " + e.source + ": " + e.description;
  }
  // The lines of a sale, as "line type code inv_id qty list ex_list discount dept parent".
  std::string Lines(LONG saleId) {
    return Rows("SELECT line_id, type, code, inv_id, qty, list, ex_list, discount, dept_no, parent_line_id "
                "FROM tx_sales_line_items WHERE sale_id = " +
                std::to_string(saleId) + " ORDER BY line_id");
  }

  ComPtr<IZovStation> station_;
  ComPtr<ILedgrinSales> sales_;
};

}  // namespace zov::testing
