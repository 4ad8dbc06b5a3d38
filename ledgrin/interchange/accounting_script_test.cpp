// End to end: examples/accounting_export.vbs run by the real zovscript on
// the two-site books of the readers' tests (made from the schema), with the
// servers and the trace builder registered by zovreg in a registry of the
// test's own: every reader's trace as the in-process tests expect it, and
// the three failures a client meets.
#include "ledgrin/base/script_test_support.h"
#include "ledgrin/interchange/export_readers_test_support.h"

namespace zov::testing {
namespace {

class AccountingScriptTest : public ScriptFixture {};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

TEST_F(AccountingScriptTest, TheSixReadersAndWhatGoesWrong) {
  const std::string vorn = dir_.File("vorn");
  MakeDatabase(vorn + "/setup.db", "setup.sql", ReadersSetupRows());
  MakeDatabase(vorn + "/s1/station.db", "station.sql", ReadersStationRows());
  MakeDatabase(vorn + "/corp/corp.db", "station.sql", ReadersCorporateRows());
  std::string out;
  ASSERT_TRUE(Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY
                    "' '" ZOV_TRACE_LIBRARY "'",
                    &out))
      << out;
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/accounting_export.vbs' '" + vorn +
                        "/setup.db' 1 '" + vorn + "/' '3/7/2024 6:00:00 AM' '3/7/2024 11:59:59 PM'",
                    &out))
      << out;
  // The example's variance account is 6999.
  for (const char* expected : {"ap_invoices.trace", "ar_invoices_by_date.trace", "ar_payments.trace",
                               "bw_negative_payments.trace", "qb_negative_payments.trace",
                               "qb_negative_invoices.trace"}) {
    const std::string trace = Replaced(ExpectedTrace(expected), "gl=9999", "gl=6999");
    EXPECT_NE(out.find(trace), std::string::npos) << expected << "\n" << out;
  }
  // Invoice 502's only A/P charge is another site's.
  EXPECT_NE(out.find("C Invoice\n  V id=502\n  V ap_id=0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("A null builder: 80042015 Builder passed in was NULL\n"), std::string::npos) << out;
  EXPECT_NE(out.find("A builder failing at its third call: 80042015 Trace builder failed at call 3.\n"
                     "  it had received: C Invoice |   V id=201 | \n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("A reader never opened: 80004003 Station not setup.\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace zov::testing
