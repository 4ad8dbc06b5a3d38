// End to end: examples/contacts.vbs run by the real zovscript on the demo's
// databases, with Ledgrin, Wirrow and the DOM class registered by zovreg in
// a registry of the test's own, as scripts/demo runs it.
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class ContactsScriptTest : public ScriptFixture {};

TEST_F(ContactsScriptTest, TheExampleKeepsContactsGroupsRedemptionsAndSortLists) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/S101/STATION.DB", "station.sql",
                               {"station_rows.sql", "inventory_rows.sql", "contacts_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/office-setup.db", "setup.sql", {"office_setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/OFFICE/S101.DB", "station.sql", {"office_station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(RegisterServers(&out)) << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/contacts.vbs' '" + vorn + "/setup.db' '" + vorn +
                        "/office-setup.db' 101 '" + vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           // The id upper-cased; the zip and phone as the address rule stores them.
           "Customer C2001: Maria Lopez at 14 Pier Road, Harbor City 907101234 phone 310 5550142\n"
           "  may charge: True credits linked: True statements a month: 1\n",
           "No customer NOBODY\n",
           "Vendor ICEHOUSE: Harbor Ice House account A/P-Vendor\n",
           "Beverage Co (pays on the 10 or the 25):\n  invoice of 3/5/2009 is due 3/10/2009\n"
           "  invoice of 3/20/2009 is due 3/25/2009\n  invoice of 3/28/2009 is due 4/10/2009\n"
           "  invoice of 12/28/2009 is due 1/10/2010\n",
           "Snack Supply (end of next month, check printed: True):\n  invoice of 3/5/2009 is due 4/30/2009\n",
           "  invoice of 12/28/2009 is due 1/31/2010\n",
           "Head office does not know customer C2001 yet\n",
           "Head office now has customer C2001: Maria Lopez may charge: True\n",
           "Head office's vendor BEVCO Beverage Co account A/P-Vendor\n"
           "Head office's vendor ICEHOUSE Harbor Ice House account A/P-Vendor\n"
           "Head office's vendor SNACKCO Snack Supply account A/P-Vendor\n",
           "Item group COLAS - Cola drinks\nItem group SNACKDEAL - Snack and a drink\n",
           "COLA12 (a can) is in:\n  COLAS\n  SNACKDEAL\n",
           "  SNACKDEAL holds CHIPS pack 1\n  SNACKDEAL holds COLA12 pack 1\n",
           "Redemption 1 of 0.05 on item CANDEP\n",
           "  1 CHIPS pack 1 in SHELF-COUNT-FRON\n  2 CANDY pack 1 in SHELF-COUNT-FRON\n"
           "  3 COLA12 pack 24 in SHELF-COUNT-FRON\n",
           "After Clear the sort lists hold 0 rows\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

}  // namespace
}  // namespace zov::testing
