// End to end: examples/payables.vbs run by the real zovscript on the demo's
// databases, with the servers registered by zovreg in a registry of the
// test's own, as scripts/demo runs it; then the rows the corporate and
// station books hold, and the ADD A/P file byte for byte.
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <filesystem>

#include "ledgrin/base/script_test_support.h"
#include "ledgrin/purchasing/purchasing_test_support.h"
#include "platform/com/server_test_support.h"
#include "wirrow/transfer/ftp_test_support.h"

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
  // Runs the example with the local ADD file and, when given, the FTP
  // target, its temporary files in tmp/; its output.
  bool RunExample(const std::string& file, std::string* out, const std::string& ftp = "") {
    const std::string vorn = dir_.File("vorn");
    std::filesystem::create_directories(dir_.File("tmp"));
    return Shell("TMPDIR='" + dir_.File("tmp") + "' '" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/payables.vbs' '" +
                     vorn + "/setup.db' 101 '" + vorn + "/' '" + file + "'" + (ftp.empty() ? "" : " '" + ftp + "'"),
                 out);
  }
  bool NoTemporaryFiles() { return std::filesystem::is_empty(dir_.File("tmp")); }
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

TEST_F(PayablesScriptTest, TheRecordsAppendedOnAnFtpServerAndAnUnreachableOne) {
  ZOV_NEED_SERVER(ftptest::VsftpdInstalled(), "needs vsftpd (scripts/setup installs it)");
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ftptest::VsftpdServer server;
  ASSERT_TRUE(server.Ok());
  ftptest::RemoteFolder folder("payables");
  ASSERT_TRUE(folder.Ok());
  const auto& account = ftptest::FtpAccount::Get();
  MakeDemoStation();
  std::string out;
  ASSERT_TRUE(RunExample(dir_.File("ADDAP.DAT"), &out,
                         "ftp://" + account.user + ":" + account.password + "@127.0.0.1:" +
                             std::to_string(server.Port()) + "/~/" + folder.Relative() + "/ADDAP.DAT"))
      << out;
  EXPECT_NE(out.find("... and to the file on the FTP server\n"), std::string::npos) << out;
  const std::string local = ReadADDFile(dir_.File("ADDAP.DAT"));
  EXPECT_EQ(local.size(), 800u);
  EXPECT_EQ(ReadADDFile(folder.Path() + "/ADDAP.DAT"), local);
  EXPECT_TRUE(NoTemporaryFiles());

  // A fresh station, and a server nobody listens on.
  std::filesystem::remove_all(dir_.File("vorn"));
  MakeDemoStation();
  const std::string unreachable =
      "ftp://" + account.user + ":S3cret-pw@127.0.0.1:" + std::to_string(net::testing::FreeLoopbackPort()) + "/x.dat";
  EXPECT_FALSE(RunExample(dir_.File("ADDAP2.DAT"), &out, unreachable));
  EXPECT_NE(out.find("(0x80042015)"), std::string::npos) << out;
  EXPECT_EQ(out.find("S3cret-pw"), std::string::npos) << out;
  EXPECT_TRUE(NoTemporaryFiles());
  EXPECT_EQ(ReadADDFile(dir_.File("ADDAP2.DAT")).size(), 800u);
}

}  // namespace
}  // namespace zov::testing
