// End to end: examples/xml_merge.vbs run by the real zovscript on the demo's
// databases, with Ledgrin, Wirrow and the DOM class registered by zovreg in
// a registry of the test's own, as scripts/demo runs it.
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class XmlScriptTest : public ScriptFixture {};

TEST_F(XmlScriptTest, TheExampleCarriesAShiftAndMergesTwoStations) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  for (const char* db : {"S101/STATION.DB", "S102/STATION.DB", "CORP/CORP.DB"})
    ASSERT_TRUE(MakeDemoDatabase(std::string("vorn/DATA/") + db, "station.sql", {"station_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/office-setup.db", "setup.sql", {"office_setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/OFFICE/S101.DB", "station.sql", {"office_station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(RegisterServers(&out)) << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/xml_merge.vbs' '" + vorn + "/setup.db' '" + vorn +
                        "/office-setup.db' 101 102 '" + vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           "Station 101 wrote its shift 1003 of 3/3/2009 6:00:00 AM:",
           "Head office's open shift before: 501",
           "Head office found the shift of 3/3/2009 6:00:00 AM as its shift 502 named Morning",
           "Head office's open shift after: 502 (month began with shift 503)",
           "Reading broken text: 80040000 The XML text could not be parsed: ",
           "The merge of stations 101 and 102 holds 2 SITEDATA elements:",
           "<ZOVDATA><SITEDATA><SITE>101</SITE><NAME>Morning</NAME><SHIFTDATA><SEQ>1003</SEQ>",
           "</SITEDATA><SITEDATA><SITE>102</SITE>",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

}  // namespace
}  // namespace zov::testing
