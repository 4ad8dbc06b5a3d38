// "Ledgrin.Departments" through the registered libledgrin.so on station 3:
// included tax and cost, the finders, the XML export of setup and shift
// totals, and the import rules.
#include <gtest/gtest.h>

#include <cmath>

#include "ledgrin/masterdata/masterdata_test_support.h"

namespace zov::testing {
namespace {

// Taxes: 1 state 8 %, 2 city 2 %, 3 excise 0.50 a unit. Departments
// (account = number): 2 grocery, taxes included, 8 %, margin 25; 3 beer,
// included, 8 % and excise, margin 20; 4 lower-case i; 5 Null; 6 empty; 7
// added. Department 2 is an inventory department with opening adjustments.
const std::vector<std::string> kDepartmentRows = {
    "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES (1, 'State', 'ST', 0.08, 0, 'S')",
    "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES (2, 'City', 'CT', 0.02, 0, 'S')",
    "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES (3, 'Excise', 'EX', 0, 0.5, 'S')",
    "INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ('2', 'Grocery', '4000', 'DE', 1)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('3', 'Beer', 'DE', 2)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('4', 'Deli', 'DE', 3)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('5', 'Misc', 'DE', 4)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('6', 'Wash', 'DE', 5)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('7', 'Tobacco', 'DE', 6)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('1010', 'Cash', 'CA', 1)",
    "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, tax3_no, "
    "tax4_no, group_no, gl_cogs, inventory_item) VALUES ('2', 2, 25, 'I', 1, 0, 0, 0, 1, '5000', True)",
    "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, group_no) "
    "VALUES ('3', 3, 20, 'I', 1, 3, 1)",
    "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, group_no) "
    "VALUES ('4', 4, 30, 'i', 1, 2)",
    "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, group_no) "
    "VALUES ('5', 5, 10, NULL, 1, 2)",
    "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, group_no) "
    "VALUES ('6', 6, NULL, '', 1, 2)",
    "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, group_no) "
    "VALUES ('7', 7, 15, 'A', 1, 2, 3)",
    "INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount) VALUES (0, 2, 12.5)",
    "INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount) VALUES (8, 3, 99)",
    "INSERT INTO tx_invoice_accounts (id, account_no, amount) VALUES (0, '2', 7.25)",
    // Shift 57's totals: grocery and beer sold, beer bought; Deli's row is all 0.
    "INSERT INTO tx_sales_department_totals (seq_no, account_no, list, cost) VALUES (57, '2', 100.004, 60)",
    "INSERT INTO tx_sales_department_totals (seq_no, account_no, list, cost) VALUES (57, '3', 50, 30)",
    "INSERT INTO tx_sales_department_totals (seq_no, account_no, list, cost) VALUES (57, '4', 0, 0)",
    "INSERT INTO tx_purchases_department_totals (seq_no, account_no, list, cost) VALUES (57, '3', 40, 24)",
    "INSERT INTO tx_sales_department_totals (seq_no, account_no, list, cost) VALUES (56, '7', 9, 5)",
};

class DepartmentsTest : public MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    Rows("s3/station.db", kDepartmentRows);
  }

  ComPtr<IZovDepartments> OpenDepartments(IZovStation* station) {
    return OpenObject<IZovDepartments>(u"Ledgrin.Departments", IID_IZovDepartments, station);
  }

  bool Find(IZovDepartments* departments, SHORT dept) {
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(departments->FindFirst(dept, &found), S_OK);
    return found == VARIANT_TRUE;
  }

  // Imports a document into station 3's departments; the result.
  HRESULT Import(const std::string& document, CallError* error = nullptr) {
    auto station = OpenStation(3);
    auto departments = OpenDepartments(station.Get());
    const HRESULT hr = PutXmlText(departments.Get(), document);
    if (error) *error = ErrorOf(hr);
    departments->CloseStation();
    station->CloseStation();
    return hr;
  }

  std::string Department(const char* account) {
    return Table("s3/station.db",
                 std::string("SELECT t_accounts.account_no, dept_no, name, type, sort, added_included, group_no, margin, "
                             "gl, gl_cogs, inventory_item FROM t_accounts INNER JOIN td_department_accounts ON "
                             "t_accounts.account_no = td_department_accounts.account_no WHERE t_accounts.account_no = '") +
                     account + "'");
  }
};

TEST_F(DepartmentsTest, IncludedTaxAndCostOfTheDepartmentFound) {
  struct Case {
    SHORT dept;
    double list, qty;
    int tableVersion;
    double tax, tax2, cost;  // GetIncludedTaxAmount, GetIncludedTaxAmount2, GetCostAmount
  } cases[] = {
      // 10.80 at 8 % holds 0.80; 25 % of the net 10.00 is the margin.
      {2, 10.80, 3, 12, 0.80, 0.80, 7.50},
      // 11.80 for 2 units at 8 % and 0.50 a unit: 1.80 with the units, 0.874... without.
      {3, 11.80, 2, 12, 0.944 / 1.08, 1.80, (11.80 - 0.944 / 1.08) * 0.80},
      // Below TableVersion 12 the quantity is not used.
      {3, 11.80, 2, 11, 0.944 / 1.08, 0.944 / 1.08, (11.80 - 0.944 / 1.08) * 0.80},
      {2, 10.80, 3, 11, 0.80, 0.80, 7.50},
      // Only "I" itself: lower case, Null, empty and "A" include nothing.
      {4, 10, 1, 12, 0, 0, 7.0},
      {5, 10, 1, 12, 0, 0, 9.0},
      {6, 10, 1, 12, 0, 0, 10.0},  // a Null margin counts as 0
      {7, 10, 1, 12, 0, 0, 8.5},
  };
  for (int version : {12, 11}) {
    Rows("s3/station.db", {"UPDATE t_settings SET data = '" + std::to_string(version) +
                               "' WHERE key_setting = 'TableVersion'"});
    auto station = OpenStation(3);
    auto departments = OpenDepartments(station.Get());
    for (const Case& c : cases) {
      if (c.tableVersion != version) continue;
      SCOPED_TRACE(::testing::Message() << "dept " << c.dept << " version " << version);
      ASSERT_TRUE(Find(departments.Get(), c.dept));
      double tax = -1, tax2 = -1, cost = -1;
      EXPECT_EQ(departments->GetIncludedTaxAmount(c.list, &tax), S_OK);
      EXPECT_EQ(departments->GetIncludedTaxAmount2(c.list, c.qty, &tax2), S_OK);
      EXPECT_EQ(departments->GetCostAmount(c.list, &cost), S_OK);
      EXPECT_NEAR(tax, c.tax, 1e-9);
      EXPECT_NEAR(tax2, c.tax2, 1e-9);
      EXPECT_NEAR(cost, c.cost, 1e-9);
    }
    departments->CloseStation();
    station->CloseStation();
  }
}

// An amount that is no finite number is refused by every computation,
// also by a department that adds its taxes (whose result would be 0).
TEST_F(DepartmentsTest, AmountsThatAreNoFiniteNumbersAreRefused) {
  auto station = OpenStation(3);
  auto departments = OpenDepartments(station.Get());
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (SHORT dept : {2, 7}) {
    ASSERT_TRUE(Find(departments.Get(), dept));
    const struct {
      double list, qty;
      const char* what;
    } cases[] = {{nan, 1, "List"}, {inf, 1, "List"}, {-inf, 1, "List"}, {10, nan, "Qty"}, {10, inf, "Qty"}};
    for (const auto& c : cases) {
      double tax = -1, cost = -1;
      const std::string refused = std::string(c.what) + " is not a number.";
      HRESULT hr = departments->GetIncludedTaxAmount2(c.list, c.qty, &tax);
      EXPECT_EQ(hr, E_INVALIDARG) << dept << " " << c.list << " " << c.qty;
      EXPECT_EQ(ErrorOf(hr).description, refused);
      EXPECT_EQ(tax, 0);
      if (c.qty != 1) continue;  // the others take no quantity
      hr = departments->GetIncludedTaxAmount(c.list, &tax);
      EXPECT_EQ(hr, E_INVALIDARG) << dept << " " << c.list;
      EXPECT_EQ(ErrorOf(hr).description, refused);
      EXPECT_EQ(departments->GetCostAmount(c.list, &cost), E_INVALIDARG);
      EXPECT_EQ(cost, 0);
    }
    double tax = -1;
    EXPECT_EQ(departments->GetIncludedTaxAmount2(10, 1, &tax), S_OK);
  }
  station->CloseStation();
}

TEST_F(DepartmentsTest, FindersAndTheDepartmentTheComputationsStandOn) {
  auto station = OpenStation(3);
  auto departments = OpenDepartments(station.Get());
  EXPECT_FALSE(Find(departments.Get(), 99));
  EXPECT_FALSE(Find(departments.Get(), -1));
  ASSERT_TRUE(Find(departments.Get(), 7));
  EXPECT_EQ(Field(departments.Get(), "name"), "Tobacco");
  EXPECT_EQ(Field(departments.Get(), "account_no"), "7");
  VARIANT_BOOL found = VARIANT_TRUE;
  EXPECT_EQ(departments->FindNext(7, &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);
  EXPECT_EQ(Field(departments.Get(), "name"), "Tobacco");  // a failed find keeps the row

  // Past the last department there is no current row: the engine's error.
  while (departments->MoveNext(&found) == S_OK && found) {
  }
  double tax = -1, cost = -1;
  HRESULT hr = departments->GetIncludedTaxAmount(10, &tax);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0BCD)) << ErrorOf(hr);  // 3021
  EXPECT_EQ(tax, 0);
  hr = departments->GetCostAmount(10, &cost);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0BCD));
  EXPECT_EQ(cost, 0);
  EXPECT_EQ(departments->GetIncludedTaxAmount(10, nullptr), E_POINTER);
  departments->CloseStation();

  // A closed object.
  hr = departments->FindFirst(2, &found);
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  EXPECT_EQ(ErrorOf(departments->GetIncludedTaxAmount2(1, 1, &tax)).description, "Station not setup.");
  EXPECT_EQ(departments->GetCostAmount(1, &cost), E_POINTER);
  ComPtr<IDispatch> document;
  EXPECT_EQ(departments->get_XML(document.Put()), E_POINTER);
  EXPECT_EQ(ErrorOf(departments->putref_XML(station.Get())).description, "Station not setup.");
  station->CloseStation();
}

TEST_F(DepartmentsTest, ExportsSetupWithOpeningsAndTheShiftsDepartmentAndGroupTotals) {
  auto station = OpenStation(3);
  auto departments = OpenDepartments(station.Get());
  const std::string text = XmlText(departments.Get());
  const size_t shift = text.find("<SHIFTDATA>");
  ASSERT_NE(shift, std::string::npos) << text;
  EXPECT_NE(text.find("<DEPARTMENTS><DEPARTMENT><DEPT>2</DEPT><ACCOUNT>2</ACCOUNT><NAME>Grocery</NAME>"
                      "<GROUPNUM>1</GROUPNUM><MARGIN>25</MARGIN><TAXTYPE>I</TAXTYPE><TAXID1>1</TAXID1>"
                      "<TAXID2>0</TAXID2><TAXID3>0</TAXID3><TAXID4>0</TAXID4><GLACCOUNTSALES>4000</GLACCOUNTSALES>"
                      "<GLACCOUNTCOGS>5000</GLACCOUNTCOGS><TYPE>DE</TYPE><SORT>1</SORT>"
                      "<SALEOPENADJUST>12.500000</SALEOPENADJUST><COSTOPENADJUST>7.250000</COSTOPENADJUST>"
                      "</DEPARTMENT><DEPARTMENT><DEPT>3</DEPT>"),
            std::string::npos)
      << text;
  // Department 3's only sale row is not an opening (id 8): 0.
  const size_t setup = text.find("</SHIFTDATA><DEPARTMENTS>");
  ASSERT_NE(setup, std::string::npos) << text;
  EXPECT_EQ(Between(text, "SALEOPENADJUST", text.find("<DEPT>3</DEPT>", setup)), "0.000000");
  // The null tax type and margin of 5 and 6 write no element; "INVENTORY" is never written.
  EXPECT_EQ(text.find("<INVENTORY>"), std::string::npos);
  EXPECT_NE(text.find("<DEPT>6</DEPT><ACCOUNT>6</ACCOUNT><NAME>Wash</NAME><GROUPNUM>2</GROUPNUM><TAXTYPE></TAXTYPE>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<DEPT>5</DEPT><ACCOUNT>5</ACCOUNT><NAME>Misc</NAME><GROUPNUM>2</GROUPNUM><MARGIN>10</MARGIN>"
                      "<TAXID1>1</TAXID1>"),
            std::string::npos)
      << text;
  // The open shift 57: departments with totals (Deli's all-0 row is left
  // out), then the groups that have any. The setup collection follows the
  // shift, as the last child of the site.
  EXPECT_EQ(text.substr(text.find("<DEPARTMENTS>", shift), setup + 12 - text.find("<DEPARTMENTS>", shift)),
            "<DEPARTMENTS>"
            "<DEPARTMENT><DEPT>2</DEPT><ACCOUNT>2</ACCOUNT><SALESLIST>100.00</SALESLIST><SALESCOST>60.00</SALESCOST>"
            "<PURCHASESLIST>0.00</PURCHASESLIST><PURCHASESCOST>0.00</PURCHASESCOST></DEPARTMENT>"
            "<DEPARTMENT><DEPT>3</DEPT><ACCOUNT>3</ACCOUNT><SALESLIST>50.00</SALESLIST><SALESCOST>30.00</SALESCOST>"
            "<PURCHASESLIST>40.00</PURCHASESLIST><PURCHASESCOST>24.00</PURCHASESCOST></DEPARTMENT>"
            "<GROUP><GROUPNUM>1</GROUPNUM><SALESLIST>150.00</SALESLIST><SALESCOST>90.00</SALESCOST>"
            "<PURCHASESLIST>40.00</PURCHASESLIST><PURCHASESCOST>24.00</PURCHASESCOST></GROUP>"
            "</DEPARTMENTS></SHIFTDATA>");
  // The export leaves the list past its last department.
  EXPECT_EQ(Field(departments.Get(), "name").rfind("<error", 0), 0u);

  // Shift 55 has no totals: an empty per-shift collection, the setup as before.
  SetOption(departments.Get(), "Seq", "55");
  std::string empty = XmlText(departments.Get());
  EXPECT_NE(empty.find("<DEPARTMENTS/></SHIFTDATA>"), std::string::npos) << empty;
  EXPECT_NE(empty.find("<DEPT>7</DEPT>"), std::string::npos);
  SetOption(departments.Get(), "Setup", "No");
  SetOption(departments.Get(), "Seq", "56");
  empty = XmlText(departments.Get());
  EXPECT_EQ(empty.find("<SALEOPENADJUST>"), std::string::npos);
  EXPECT_NE(empty.find("<GROUP><GROUPNUM>3</GROUPNUM><SALESLIST>9.00</SALESLIST>"), std::string::npos) << empty;

  // The out pointer is only written, whatever it held.
  IDispatch* out = reinterpret_cast<IDispatch*>(0x1);
  ASSERT_EQ(departments->get_XML(&out), S_OK);
  ASSERT_NE(out, nullptr);
  out->Release();
  departments->CloseStation();
  station->CloseStation();
}

TEST_F(DepartmentsTest, ImportRulesOfASetupDepartment) {
  struct Case {
    const char* what;
    const char* item;
    const char* account;   // the department checked afterwards
    const char* expected;  // account|dept|name|type|sort|added_included|group|margin|gl|gl_cogs|inventory_item
  } cases[] = {
      {"department 1 is never imported", "<DEPT>1</DEPT><ACCOUNT>1</ACCOUNT><NAME>One</NAME>", "1", ""},
      {"DEPT differs from ACCOUNT", "<DEPT>8</DEPT><ACCOUNT>7</ACCOUNT><NAME>Eight</NAME>", "7",
       "7|7|Tobacco|DE|6|A|3|15|<null>|<null>|<null>"},
      {"an ACCOUNT that is no number", "<DEPT>9</DEPT><ACCOUNT>nine</ACCOUNT><NAME>Nine</NAME>", "nine", ""},
      {"a new department with empty TYPE, TAXTYPE and SORT",
       "<DEPT>12</DEPT><ACCOUNT>12</ACCOUNT><NAME>Snacks</NAME><GROUPNUM>4</GROUPNUM><MARGIN>33.5</MARGIN>"
       "<TAXID1>2</TAXID1>",
       "12", "12|12|Snacks|DE|9999|A|4|33.5|<null>|<null>|<null>"},
      {"an ACCOUNT read by its leading number", "<DEPT>13</DEPT><ACCOUNT> 13-B</ACCOUNT><TYPE>DX</TYPE>"
       "<SORT>4</SORT><TAXTYPE>I</TAXTYPE>",
       " 13-B", " 13-B|13|<null>|DX|4|I|0|0|<null>|<null>|<null>"},
      {"existing: empty TYPE and SORT 0 keep, empty TAXTYPE is Null, INVENTORY missing keeps the flag",
       "<DEPT>2</DEPT><ACCOUNT>2</ACCOUNT><NAME>Groceries and more, for everyone</NAME><GLACCOUNTSALES>4001"
       "</GLACCOUNTSALES><MARGIN>26</MARGIN>",
       "2", "2|2|Groceries and more, for e|DE|1|<null>|0|26|4001|<null>|-1"},
      {"an INVENTORY that is there is written", "<DEPT>2</DEPT><ACCOUNT>2</ACCOUNT><INVENTORY>FALSE</INVENTORY>",
       "2", "2|2|<null>|DE|1|<null>|0|0|<null>|<null>|0"},
      {"names are exact: lower case reads as missing", "<dept>14</dept><ACCOUNT>14</ACCOUNT>", "14", ""},
      {"the first of repeated elements counts",
       "<DEPT>15</DEPT><ACCOUNT>15</ACCOUNT><NAME>First</NAME><NAME>Second</NAME>", "15",
       "15|15|First|DE|9999|A|0|0|<null>|<null>|<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string document =
        StationDocument(std::string("<DEPARTMENTS><DEPARTMENT>") + c.item + "</DEPARTMENT></DEPARTMENTS>");
    EXPECT_EQ(Import(document), S_OK);
    EXPECT_EQ(Department(c.account), c.expected);
  }
  // Another site's SITEDATA is not read.
  EXPECT_EQ(Import(StationDocument("<DEPARTMENTS><DEPARTMENT><DEPT>16</DEPT><ACCOUNT>16</ACCOUNT></DEPARTMENT>"
                                   "</DEPARTMENTS>",
                                   nullptr, nullptr, 4)),
            S_OK);
  EXPECT_EQ(Department("16"), "");

  // A department added by the import is a department of the list.
  auto station = OpenStation(3);
  auto departments = OpenDepartments(station.Get());
  ASSERT_TRUE(Find(departments.Get(), 12));
  EXPECT_EQ(Field(departments.Get(), "name"), "Snacks");
  double tax = 0;
  EXPECT_EQ(departments->GetIncludedTaxAmount(10, &tax), S_OK);
  EXPECT_EQ(tax, 0);  // added taxes ("A")
  departments->CloseStation();
  station->CloseStation();
}

TEST_F(DepartmentsTest, OpeningAdjustmentsAreWrittenOnlyWhenTheDocumentCarriesThem) {
  const char* kAdjustments = "SELECT 'sale', dept_no, amount FROM tx_sales_invoice_accounts WHERE id = 0 UNION ALL "
                             "SELECT 'cost', Val(account_no), amount FROM tx_invoice_accounts WHERE id = 0 "
                             "ORDER BY 1, 2";
  ASSERT_EQ(Table("s3/station.db", kAdjustments), "cost|2|7.25;sale|2|12.5");
  // Absent: left as they were.
  EXPECT_EQ(Import(StationDocument("<DEPARTMENTS><DEPARTMENT><DEPT>2</DEPT><ACCOUNT>2</ACCOUNT></DEPARTMENT>"
                                   "<DEPARTMENT><DEPT>3</DEPT><ACCOUNT>3</ACCOUNT></DEPARTMENT></DEPARTMENTS>")),
            S_OK);
  EXPECT_EQ(Table("s3/station.db", kAdjustments), "cost|2|7.25;sale|2|12.5");
  // 0: an existing row set to 0, none added; a new amount adds a row.
  EXPECT_EQ(Import(StationDocument(
                "<DEPARTMENTS><DEPARTMENT><DEPT>2</DEPT><ACCOUNT>2</ACCOUNT><SALEOPENADJUST>0</SALEOPENADJUST>"
                "<COSTOPENADJUST>0</COSTOPENADJUST></DEPARTMENT><DEPARTMENT><DEPT>3</DEPT><ACCOUNT>3</ACCOUNT>"
                "<SALEOPENADJUST>0.000000</SALEOPENADJUST><COSTOPENADJUST>4.1234567</COSTOPENADJUST></DEPARTMENT>"
                "<DEPARTMENT><DEPT>4</DEPT><ACCOUNT>4</ACCOUNT><SALEOPENADJUST>-3.5</SALEOPENADJUST>"
                "</DEPARTMENT></DEPARTMENTS>")),
            S_OK);
  EXPECT_EQ(Table("s3/station.db", kAdjustments), "cost|2|0;cost|3|4.1234567;sale|2|0;sale|4|-3.5");
}

TEST_F(DepartmentsTest, AShiftsTotalsAreReplacedByTheDocumentsEvenByNone) {
  Rows("s3/station.db",
       {"INSERT INTO tx_sales_department_totals (seq_no, account_no, list, cost) VALUES (55, '2', 1, 1)",
        "INSERT INTO tx_sales_department_totals (seq_no, account_no, list, cost) VALUES (55, '3', 2, 2)",
        "INSERT INTO tx_purchases_department_totals (seq_no, account_no, list, cost) VALUES (55, '4', 3, 3)",
        "INSERT INTO tx_purchases_department_totals (seq_no, account_no, list, cost) VALUES (56, '4', 4, 4)"});
  const char* kTotals = "SELECT 's', seq_no, account_no, list, cost FROM tx_sales_department_totals UNION ALL "
                        "SELECT 'p', seq_no, account_no, list, cost FROM tx_purchases_department_totals "
                        "WHERE seq_no < 57 ORDER BY 1, 2, 3";
  // Shift 55: department 2 only, its names in any case, with a GROUP that is not read.
  EXPECT_EQ(Import(StationDocument("",
                                   "<DEPARTMENTS><DEPARTMENT><DEPT>2</DEPT><account>2</account><SalesList>11.5"
                                   "</SalesList><SALESCOST>6</SALESCOST><PURCHASESLIST>0</PURCHASESLIST>"
                                   "<PURCHASESCOST>2</PURCHASESCOST></DEPARTMENT><DEPARTMENT><ACCOUNT>3</ACCOUNT>"
                                   "<SALESLIST>0</SALESLIST></DEPARTMENT><GROUP><GROUPNUM>1</GROUPNUM>"
                                   "<SALESLIST>5</SALESLIST></GROUP></DEPARTMENTS>")),
            S_OK);
  EXPECT_EQ(Table("s3/station.db", kTotals),
            "p|55|2|0|2;p|56|4|4|4;s|55|2|11.5|6;s|56|7|9|5;s|57|2|100.004|60;s|57|3|50|30;s|57|4|0|0");
  // An empty collection of shift 56 deletes its rows and adds none.
  EXPECT_EQ(Import(StationDocument("", "<DEPARTMENTS/>", "3/2/2009 6:00:00 PM")), S_OK);
  EXPECT_EQ(Table("s3/station.db", kTotals),
            "p|55|2|0|2;s|55|2|11.5|6;s|57|2|100.004|60;s|57|3|50|30;s|57|4|0|0");
}

TEST_F(DepartmentsTest, ShiftDataOfAnUnknownShiftAndDocumentsThatAreNotThere) {
  CallError error;
  EXPECT_EQ(Import(StationDocument("<DEPARTMENTS><DEPARTMENT><DEPT>20</DEPT><ACCOUNT>20</ACCOUNT></DEPARTMENT>"
                                   "</DEPARTMENTS>",
                                   "<DEPARTMENTS><DEPARTMENT><ACCOUNT>2</ACCOUNT><SALESLIST>1</SALESLIST>"
                                   "</DEPARTMENT></DEPARTMENTS>",
                                   "1/1/2001 6:00:00 AM"),
                   &error),
            static_cast<HRESULT>(0x80042019));
  EXPECT_EQ(error.description, "Sequence number for date does not exist.  Import sequence numbers first.");
  EXPECT_EQ(error.source, "Ledgrin.Departments");
  EXPECT_EQ(Department("20"), "20|20|<null>|DE|9999|A|0|0|<null>|<null>|<null>");  // the setup stays
  // A shift without departments is no error.
  EXPECT_EQ(Import(StationDocument("", "<SALES/>", "1/1/2001 6:00:00 AM")), S_OK);

  // Text that is not XML, a bad number, and an object that is no document.
  EXPECT_NE(Import("<ZOVDATA><SITEDATA>", &error), S_OK);
  EXPECT_NE(error.description.find("could not be parsed"), std::string::npos) << error;
  EXPECT_NE(Import(StationDocument("<DEPARTMENTS><DEPARTMENT><DEPT>x2</DEPT></DEPARTMENT></DEPARTMENTS>"), &error),
            S_OK);
  EXPECT_NE(error.description.find("DEPT"), std::string::npos) << error;
  auto station = OpenStation(3);
  auto departments = OpenDepartments(station.Get());
  EXPECT_EQ(departments->putref_XML(station.Get()), S_OK);
  EXPECT_EQ(departments->putref_XML(nullptr), E_POINTER);
  departments->CloseStation();
  station->CloseStation();
}

TEST_F(DepartmentsTest, ARoundTripKeepsTheInventoryFlagAndCarriesTheShiftElsewhere) {
  auto station = OpenStation(3);
  auto departments = OpenDepartments(station.Get());
  const std::string text = XmlText(departments.Get());
  // Back into the same books: nothing changes, the inventory flag included.
  const std::string before = Department("2");
  ASSERT_EQ(PutXmlText(departments.Get(), text), S_OK);
  EXPECT_EQ(Department("2"), before);
  EXPECT_EQ(before.substr(before.rfind('|')), "|-1");

  // Head office's copy of the station: the shift first, then the departments.
  auto sequence = OpenSequence(station.Get());
  Bstr shift;
  ASSERT_EQ(sequence->get_XMLText(shift.Put()), S_OK);
  auto other = OpenOtherStation();
  auto otherSequence = OpenSequence(other.Get());
  ASSERT_EQ(otherSequence->put_XMLText(shift.Get()), S_OK);
  auto otherDepartments = OpenDepartments(other.Get());
  HRESULT hr = PutXmlText(otherDepartments.Get(), text);
  EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(Table("other/station.db",
                  "SELECT t_accounts.account_no, dept_no, name, added_included FROM t_accounts INNER JOIN "
                  "td_department_accounts ON t_accounts.account_no = td_department_accounts.account_no ORDER BY 2"),
            "2|2|Grocery|I;3|3|Beer|I;4|4|Deli|i;5|5|Misc|A;6|6|Wash|A;7|7|Tobacco|A");  // new: empty is "A"
  EXPECT_EQ(Table("other/station.db",
                  "SELECT t_sequence.seq_dttm, account_no, list FROM tx_sales_department_totals INNER JOIN t_sequence "
                  "ON tx_sales_department_totals.seq_no = t_sequence.seq_no ORDER BY 2"),
            "3/3/2009 6:00:00 AM|2|100;3/3/2009 6:00:00 AM|3|50");
  // Department 1 of a document is not imported, Deli's and Misc's margins are.
  EXPECT_EQ(XmlText(otherDepartments.Get()).find("<DEPT>1</DEPT>"), std::string::npos);
  otherDepartments->CloseStation();
  otherSequence->CloseStation();
  other->CloseStation();
  sequence->CloseStation();
  departments->CloseStation();
  station->CloseStation();
}

}  // namespace
}  // namespace zov::testing
