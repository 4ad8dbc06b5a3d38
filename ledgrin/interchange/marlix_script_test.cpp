// End to end: examples/marlix_import.vbs run by the real zovscript on the
// demo's databases, with the servers registered by zovreg in a registry of
// the test's own, as scripts/demo runs it: the sample day replayed, a copy
// failing at its line 37, the lien-sale file; then the rows the station's
// books hold of the day.
#include <fstream>
#include <sstream>
#include <vector>

#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class MarlixScriptTest : public ScriptFixture {
 protected:
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(MarlixScriptTest, TheSampleDayAndTheLienFile) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/S101/STATION.DB", "station.sql",
                               {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql",
                                "sales_rows.sql", "fuel_rows.sql", "purchase_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY
                    "' '" ZOV_STRINGMAP_LIBRARY "' '" ZOV_TRACE_LIBRARY "'",
                    &out))
      << out;
  // The copy of the day whose line 37, the sale's BeginDate, is no date.
  const std::string day = ZOV_INTERCHANGE_TESTDATA "/marlix_day.trace";
  std::string text = FileText(day);
  size_t at = 0;
  for (int line = 1; line < 37; ++line) at = text.find('\n', at) + 1;
  ASSERT_EQ(text.substr(at, 35), "      V BeginDate=3/3/2009 9:41 AM\n");
  text.replace(at, 34, "      V BeginDate=31/31/2024");
  std::filesystem::create_directories(dir_.File("bad"));
  const std::string bad = dir_.File("bad/marlix_day.trace");
  std::ofstream(bad, std::ios::binary) << text;

  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/marlix_import.vbs' '" + vorn + "/setup.db' 101 '" +
                        vorn + "/' '" + day + "' '" + bad + "' '" ZOV_INTERCHANGE_TESTDATA "/lien_sale.trace' '" +
                        dir_.File("lien.txt") + "'",
                    &out))
      << out;
  for (const std::string& line : std::vector<std::string>{
           "The day was posted into shift 1003\n",
           "  item COLA12 Cola 12 oz can department 12 list 1.39 cost 0.42\n",
           "  item 041570054161 Almonds 1.5 oz department 14 list 2.49 cost 1.35\n",
           "  item 071720539972 Mint gum department 14 list 0.99 cost 0.59\n",
           "  tank 1 stuck at 54 inches: 6945 gallons\n",
           "  deposit into 1020 of 250\n",
           "The copy: " + bad + "(37): Period/Sales/Sale: Sale BeginDate \"31/31/2024\" is not a date.\n",
           "  deposits of the shift after it: 1\n",
           "C Period\n  C MoneyDrops\n    C Envelope\n      V EnvelopeDropTotal=40.00\n    D\n  D\nD\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  // What the day left: one sale with its two lines and its tax, the pump
  // readings and the meters' totals, the drop, the stick reading, the
  // paid-out with its lines.
  const std::string books = "vorn/DATA/S101/STATION.DB";
  EXPECT_EQ(RowsOf(books, "SELECT cust_id, cust_name, ref_no, card_number, taxable, total_tax, total FROM tx_sales "
                          "WHERE id > 1"),
            "C1001|Tom Baker|T-4711|4111111111111111|-1|0.26|4.03");
  EXPECT_EQ(RowsOf(books, "SELECT line_id, inv_id, qty, list, dept_no FROM tx_sales_line_items WHERE sale_id > 1 "
                          "ORDER BY line_id"),
            "1|COLA12|2|1.39|12;2|071720539972|1|0.99|14");
  EXPECT_EQ(RowsOf(books, "SELECT account_no, amount FROM tx_sales_invoice_taxes WHERE id > 1"), "2310|0.26");
  EXPECT_EQ(RowsOf(books, "SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter WHERE seq_no = 1003 "
                          "AND (level_no = 2 OR pump_no = 1 AND grade_no = 1) ORDER BY level_no"),
            "1|1|1|00012580000|00055300000;2|1|1|00000002590|00000010000");
  EXPECT_EQ(RowsOf(books, "SELECT level_no, grade_no, sales_money, sales_volume FROM tx_meter_totals "
                          "WHERE seq_no = 1003 AND grade_no = 1 ORDER BY level_no"),
            "1|1|800|300;2|1|25.9|10");
  EXPECT_EQ(RowsOf(books, "SELECT account_no, [date], amount FROM tx_current_asset_addition WHERE seq_no = 1003"),
            "1020|3/3/2009 11:15:00 AM|250");
  EXPECT_EQ(RowsOf(books, "SELECT tank_no, fuel_depth, fuel_vol, water_depth, inv_dttm FROM tx_fuel_inventory "
                          "WHERE seq_no = 1003 AND tank_no = 1"),
            "1|54|6945|0.5|3/3/2009 2:00:00 PM");
  EXPECT_EQ(RowsOf(books, "SELECT type, invoice, vendor_id, ref_no, remark, total FROM tx_invoices WHERE id > 1"),
            "P|SN-2240|SNACKCO|17|Paid from the till|25.94");
  EXPECT_EQ(RowsOf(books, "SELECT line_id, type, inv_id, qty, cost FROM tx_purchases_line_items WHERE purchase_id > 1 "
                          "ORDER BY line_id"),
            "1|I|CHIPS|12|0.62;2|E|6020|1|18.5");

  EXPECT_EQ(FileText(dir_.File("lien.txt")),
            FileText(ZOV_INTERCHANGE_TESTDATA "/lien_sale.txt") +
                "\"DD12346\",\"2004\",\"HONDA\",\"CIVIC\",\"CO\",\"\",\"\",\"\",\"\",\"0\",\"\",\"20240306\",\"08:30\","
                "\"95.00\",\"15.00\",\"2250\"\r\n");
}

}  // namespace
}  // namespace zov::testing
