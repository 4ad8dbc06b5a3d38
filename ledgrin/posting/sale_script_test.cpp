// End to end: examples/sale.vbs run by the real zovscript on the demo's
// databases, with Ledgrin, Wirrow and the DOM class registered by zovreg in
// a registry of the test's own, as scripts/demo runs it; then the rows the
// sale left in the station's books.
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class SaleScriptTest : public ScriptFixture {
 protected:
  // Rows of a query on station 101's books, columns joined by "|", rows by ";".
  std::string Books(const std::string& sql) { return RowsOf("vorn/DATA/S101/STATION.DB", sql); }
};

TEST_F(SaleScriptTest, TheExamplePostsATaxedSaleIntoTheShift) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase(
      "vorn/DATA/S101/STATION.DB", "station.sql",
      {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql", "sales_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(RegisterServers(&out)) << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/sale.vbs' '" + vorn + "/setup.db' 101 '" + vorn +
                        "/'",
                    &out))
      << out;
  for (const char* line : {
           "Sales of station 101 are closed into shift 1003\n",
           "Sale 2 for customer C1001\n",
           "Department totals as stored for the sale (department, list, cost):\n"
           "  5 32.95 15.18\n  12 5.10 1.68\n  14 3.47 3.16\n",
           // 7.25 % of 5.10 and 3.47 on the state account, 1 % of 5.10 on the county's.
           "Tax 0.67 - total 42.19\n",
           "Sale 2 closed; the object now holds sale 0\n",
           "Closing it again: Header not setup.\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  // What the books hold of the sale.
  EXPECT_EQ(Books("SELECT type, ref_no, cust_id, cust_name, date_in, taxable, total, total_tax, included_tax, "
                  "discount, sale_closed_seq_no FROM tx_sales WHERE id = 2"),
            "S|INV-5001|C1001|Tom Baker|3/3/2009|-1|42.19|0.67|0|5|1003");
  EXPECT_EQ(Books("SELECT line_id, type, inv_id, qty, list, ex_list, dept_no, parent_line_id FROM "
                  "tx_sales_line_items WHERE sale_id = 2 ORDER BY line_id"),
            "1|I|COLA12|2|1.29|2.58|12|<null>;2|I|GIFTBOX|1|0|0|14|<null>;3|I|COLA12|2|1.26|2.52|12|2;"
            "4|I|CHIPS|1|1.83|1.83|14|2;5|I|CANDY|1|1.64|1.64|14|2;6|D|*****5|1|8|8|5|<null>;"
            "7|L|OIL|1|29.95|24.95|5|<null>");
  EXPECT_EQ(Books("SELECT dept_no, amount, cost FROM tx_sales_invoice_accounts WHERE id = 2 ORDER BY dept_no"),
            "5|32.95|15.18;12|5.1|1.68;14|3.47|3.16");
  EXPECT_EQ(Books("SELECT account_no, amount FROM tx_sales_invoice_taxes WHERE id = 2 ORDER BY account_no"),
            "2310|0.62;2320|0.05");
  EXPECT_EQ(Books("SELECT pay_id, payment FROM tx_customer_payments WHERE id = 2"), "1|42.19");
}

}  // namespace
}  // namespace zov::testing
