// End to end: examples/payables.vbs run by the real zovscript on the demo's
// databases, with the servers registered by zovreg in a registry of the
// test's own, as scripts/demo runs it; then the rows the corporate and
// station books hold, and the ADD A/P file byte for byte.
#include <fstream>
#include <sstream>

#include "ledgrin/base/script_test_support.h"
#include "ledgrin/purchasing/purchasing_test_support.h"

namespace zov::testing {
namespace {

std::string ReadADDFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class PayablesScriptTest : public ScriptFixture {
 protected:
  void MakeDemoStation() {
    ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
    ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/S101/STATION.DB", "station.sql",
                                 {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql",
                                  "sales_rows.sql", "purchase_rows.sql"}));
    ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql", "payables_rows.sql"}));
    std::string out;
    ASSERT_TRUE(RegisterServers(&out)) << out;
  }
  // Runs the example with the ADD file target; its output.
  bool RunExample(const std::string& target, std::string* out) {
    const std::string vorn = dir_.File("vorn");
    return Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/payables.vbs' '" + vorn + "/setup.db' 101 '" + vorn +
                     "/' '" + target + "'",
                 out);
  }
};

TEST_F(PayablesScriptTest, ChargesPaidToTheCentAndTheShiftsADDRecords) {
  MakeDemoStation();
  std::string out;
  ASSERT_TRUE(RunExample(dir_.File("ADDAP.DAT"), &out)) << out;
  for (const char* line : {
           "  A/P 1 shift 1003 00042 HO-0301 of 3/2/2009 due 3/2/2009 1,234.55\n",
           "Payment invoice 1 to 00042 pays 1,544.75\n",
           "Closed; current invoice now 0\n",
           "Importing the shift again: 8004201B Some A/P transactions for site 101 seq #1003 have already been "
           "imported and paid. \n",
           "<APPAYMENT><INVOICEID>1</INVOICEID><APID>2</APID><AMOUNT>310.2</AMOUNT><SITE>101</SITE>"
           "<DATETIME>3/3/2009 6:00:00 AM</DATETIME></APPAYMENT>",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB",
                   "SELECT id, type, invoice, vendor_id, total, pay_closed_seq_no, inv_closed_seq_no "
                   "FROM tx_payment_invoices"),
            "1|A|PAY-0303|00042|1544.75|1003|1003");
  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB", "SELECT id, account_no, type, pymnt FROM tx_payments WHERE type = 'A'"),
            "1|1020|A|1000.1;1|1010|A|544.65");
  const std::string add = ReadADDFile(dir_.File("ADDAP.DAT"));
  ASSERT_EQ(add.size(), 800u) << add;
  std::string dotted = add;
  for (char& c : dotted)
    if (c == ' ') c = '.';
  EXPECT_EQ(dotted.substr(0, 200),
            "00042090302HO-0301........1...........2100.03..............123455........000........000.7ZOV101...." +
                std::string(67, '.') + "Y" + std::string(33, '.'));
  EXPECT_EQ(dotted.substr(600, 99),
            "00117090302BS-7790........4...........2110.03................-550........000........000.7ZOV101....");
}

}  // namespace
}  // namespace zov::testing
