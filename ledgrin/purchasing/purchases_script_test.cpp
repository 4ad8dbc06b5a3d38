// End to end: examples/purchases.vbs run by the real zovscript on the demo's
// databases, with the servers registered by zovreg in a registry of the
// test's own, as scripts/demo runs it; then the rows the station's books
// hold of the two deliveries and the paid-out.
#include "ledgrin/purchasing/purchasing_test_support.h"
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class PurchasesScriptTest : public ScriptFixture {};

TEST_F(PurchasesScriptTest, TwoDeliveriesAndAPaidout) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/S101/STATION.DB", "station.sql",
                               {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql",
                                "sales_rows.sql", "purchase_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY
                    "' '" ZOV_STRINGMAP_LIBRARY "'",
                    &out))
      << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/purchases.vbs' '" + vorn + "/setup.db' 101 '" +
                        vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           "Delivery 2 into tanks 1 and 2: 24,709.50 with freight\n",
           "  with sales tax and a 25.00 surcharge: 25,279.56\n",
           "Paid-out 4 to SNACKCO: 68.20 (a repair, chips at 0.64, two gift boxes)\n",
           "Closing it again: Header not setup.\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  const std::string books = "vorn/DATA/S101/STATION.DB";
  EXPECT_EQ(RowsOf(books, "SELECT id, type, invoice, vendor_id, pay_on_gross_or_net, print_check, total, "
                          "pay_closed_seq_no, inv_closed_seq_no FROM tx_invoices WHERE id > 1 ORDER BY id"),
            "2|F|HF-88120|HARBORFUEL|G|0|25279.56|<null>|<null>;"
            "3|F|HF-88187|HARBORFUEL|G|0|19950|<null>|<null>;"
            "4|P|SN-2231|SNACKCO|<null>|-1|68.2|<null>|<null>");
  EXPECT_EQ(RowsOf(books, "SELECT id, tank_no, gross, net, unit_cost, total, additional_cost FROM txd_fuel_delivery "
                          "ORDER BY id, tank_no"),
            "2|1|8000|7968|2.145|17160|18.18;2|2|3000|2988|2.355|7065|6.82;"
            "3|1|6500|6474|2.139|13903.5|426.66;3|2|2000|1992|2.349|4698|131.28");
  EXPECT_EQ(RowsOf(books, "SELECT id, tank_no, tax_no, amount FROM txd_fuel_delivery_taxes ORDER BY id, tank_no"),
            "2|1|4|343.2;2|2|4|141.3;3|1|4|278.07;3|2|4|93.96");
  EXPECT_EQ(RowsOf(books, "SELECT id, additional_cost, tax_rate, extra_charge_total FROM tx_fuel_delivery_adjust "
                          "ORDER BY id"),
            "2|25|0.0225|484.5;3|557.94|0.0225|372.03");
  EXPECT_EQ(RowsOf(books, "SELECT line_id, type, inv_id, qty, list, dept_no, cost, ex_cost, change, vendor_item FROM "
                          "tx_purchases_line_items WHERE purchase_id = 4 ORDER BY line_id"),
            "1|E|6020|1|0|0|45|45|<null>|<null>;2|I|CHIPS|30|1.79|14|0.64|19.2|+|SN-0858;"
            "4|I|COLA12|4|0|12|0.42|1.68|<null>|<null>;5|I|CHIPS|2|0|14|0.61|1.22|<null>|<null>;"
            "6|I|CANDY|2|0|14|0.55|1.1|<null>|<null>");
  EXPECT_EQ(RowsOf(books, "SELECT id, account_no, amount FROM tx_invoice_accounts WHERE id > 0 ORDER BY id, "
                          "account_no"),
            "2|2310|545.06;3|2310|418.53;4|12|1.68;4|14|21.52;4|6020|45");
  EXPECT_EQ(RowsOf(books, "SELECT id, account_no, type, check_no, pymnt FROM tx_payments ORDER BY id"),
            "2|1020|F|5120|25279.56;4|1010|P|<null>|68.2");
}

}  // namespace
}  // namespace zov::testing
