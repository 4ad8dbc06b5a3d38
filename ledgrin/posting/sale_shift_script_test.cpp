// End to end: examples/shift_data.vbs run by the real zovscript on the
// demo's databases after examples/sale.vbs, as scripts/demo runs them: live
// sales posted from a "SALES" element, and the shift's sales carried to head
// office's copy of the station twice (one copy stays).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ledgrin/station/variant_helpers.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

namespace zov::testing {
namespace {

class ShiftDataScriptTest : public ::testing::Test {
 protected:
  bool Shell(const std::string& command, std::string* out = nullptr) {
    const std::string file = dir_.File("out.txt");
    const std::string line = "ZOV_REGISTRY='" + dir_.File("registry.db") + "' " + command + " >'" + file + "' 2>&1";
    const int status = std::system(line.c_str());
    if (out) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      *out = s.str();
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  bool MakeDemoBooks(const std::string& file, const char* schema, std::initializer_list<const char*> rows) {
    std::filesystem::create_directories(std::filesystem::path(dir_.File(file)).parent_path());
    std::string command = "'" MAKE_DATABASE_PROGRAM "' '" + dir_.File(file) + "' '" ZOV_SCHEMA_DIR "/" + schema + "'";
    for (const char* r : rows) command += std::string(" '" ZOV_EXAMPLES_DIR "/demo/") + r + "'";
    return Shell(command);
  }
  std::string RowsOf(const std::string& file, const std::string& sql) {
    auto db = dao::OpenDatabase(dir_.File(file));
    auto rs = db->OpenRecordset(sql, dao::RecordsetType::Snapshot);
    std::string out;
    for (; !rs->IsEOF(); rs->MoveNext()) {
      if (!out.empty()) out += ";";
      for (int i = 0; i < rs->FieldCount(); ++i) {
        Variant v = rs->GetField(i);
        out += (i ? "|" : "") + (v.Type() == VT_NULL ? std::string("<null>") : VariantToString(v));
      }
    }
    rs->Close();
    db->Close();
    return out;
  }

  TempDir dir_;
};

TEST_F(ShiftDataScriptTest, LiveSalesArePostedAndTheShiftReachesHeadOfficeOnce) {
  ASSERT_TRUE(MakeDemoBooks("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoBooks(
      "vorn/DATA/S101/STATION.DB", "station.sql",
      {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql", "sales_rows.sql"}));
  ASSERT_TRUE(MakeDemoBooks("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  ASSERT_TRUE(MakeDemoBooks("vorn/office-setup.db", "setup.sql", {"office_setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoBooks("vorn/OFFICE/S101.DB", "station.sql", {"office_station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY "'",
                    &out))
      << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/sale.vbs' '" + vorn + "/setup.db' 101 '" + vorn +
                        "/'",
                    &out))
      << out;
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/shift_data.vbs' '" + vorn + "/setup.db' '" + vorn +
                        "/office-setup.db' 101 '" + vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           "Posted two live sales from a SALES element (not filed under a shift)\n",
           "The new chips are now item Sea salt chips\n",
           "Closed sale INV-5002 into shift 1003\n",
           "Head office's copy holds in its shift 502:\n",
           "  sale INV-5001 total 42.19 tax 0.67 lines 7\n",
           "  sale INV-5002 total 8.38 tax 0.64 lines 1\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  // The live sales, totalled and taxed, in no shift; the new item.
  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB",
                   "SELECT ref_no, total, total_tax, Nz(sale_closed_seq_no, 0) FROM tx_sales "
                   "WHERE ref_no LIKE 'POS-*' ORDER BY ref_no"),
            "POS-7001|10.8|0.22|0;POS-7002|3.74|0.25|0");
  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB", "SELECT UPC_code, department FROM t_inv WHERE id = '071234599990'"),
            "071234599990|14");
  // Head office holds one copy of the shift's two sales.
  EXPECT_EQ(RowsOf("vorn/OFFICE/S101.DB", "SELECT ref_no, total, sale_closed_seq_no FROM tx_sales ORDER BY ref_no"),
            "INV-5001|42.19|502;INV-5002|8.38|502");
}

}  // namespace
}  // namespace zov::testing
