// The value maps on real files: the number maps' two indexings, the text
// maps, their files (junk, blank lines, out-of-range numbers, Windows-1252,
// long lines, 10,000 lines), and the poller setup's map slots and tables.
#include "quorvane/engine/value_maps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "quorvane/engine/engine_test_support.h"
#include "quorvane/engine/poller_setup.h"

namespace zov::quorvane {
namespace {

using testing::ReadFile;
using testing::WriteFile;

class ValueMapTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    WriteFile(path, bytes);
    return path;
  }
  zov::testing::TempDir dir_;
  testing::KeptSinks sinks_;
};

TEST_F(ValueMapTest, LeftAndRightIndexedNumberMaps) {
  const std::string file = File("map", "1 = 10\r\n2 = 10\r\n120 = 7\n");
  Mapping departments;
  ASSERT_TRUE(departments.Load(file));
  EXPECT_EQ(departments.MapLeftToRight(2), 10);
  EXPECT_EQ(departments.MapRightToLeft(10), 1);
  EXPECT_EQ(departments.MapLeftToRight(500), -1);
  EXPECT_EQ(departments.MapLeftToRight(50), 0);
  EXPECT_EQ(departments.MapLeftToRight(-1), -1);
  EXPECT_EQ(departments.MapRightToLeft(99), -1);
  EXPECT_EQ(departments.Count(), 3);

  POSUniqueMapping levels;
  ASSERT_TRUE(levels.Load(file));
  EXPECT_EQ(levels.MapRightToLeft(10), 2);
  EXPECT_EQ(levels.MapLeftToRight(1), -1);
  EXPECT_EQ(levels.MapLeftToRight(120), 7);
  EXPECT_EQ(levels.MapRightToLeft(500), -1);
  // Iterated as (left, right) in the order of the right numbers.
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t l, r; levels.Next(&l, &r);) pairs.emplace_back(l, r);
  EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{{120, 7}, {2, 10}}));
  EXPECT_FALSE(levels.Next(nullptr, nullptr));
  levels.Rewind();
  int32_t l = 0, r = 0;
  EXPECT_TRUE(levels.Next(&l, &r));

  // Saved: the left number first, "%4d = %4d", CR LF.
  ASSERT_TRUE(levels.Save(dir_.File("levels")));
  EXPECT_EQ(ReadFile(dir_.File("levels")), " 120 =    7\r\n   2 =   10\r\n");
  ASSERT_TRUE(departments.Save(dir_.File("departments")));
  EXPECT_EQ(ReadFile(dir_.File("departments")), "   1 =   10\r\n   2 =   10\r\n 120 =    7\r\n");
  EXPECT_EQ(departments.FileName(), dir_.File("departments"));

  // Clear: back to 100 values of 0.
  departments.Clear();
  EXPECT_EQ(departments.Size(), 100u);
  EXPECT_EQ(departments.Count(), 0);
  EXPECT_EQ(departments.MapLeftToRight(120), -1);
}

TEST_F(ValueMapTest, NumberMapFilesAsTheyCome) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<int32_t, int32_t>> pairs;  // as Next gives them
    std::string saved;
  };
  const Case cases[] = {
      {"white space anywhere, blank lines", "\n  3=30 \r\n\r\n\t4 =\n 40\r\n", {{3, 30}, {4, 40}},
       "   3 =   30\r\n   4 =   40\r\n"},
      {"a right side of 0 or less is loaded but never counted or written", "7 = 0\n8 = -2\n9 = 90\n", {{9, 90}},
       "   9 =   90\r\n"},
      {"reading stops at junk", "1 = 10\n# remark\n2 = 20\n", {{1, 10}}, "   1 =   10\r\n"},
      {"and at a pair cut short", "1 = 10\n2 =\n", {{1, 10}}, "   1 =   10\r\n"},
      {"a negative or huge index is skipped, reading goes on",
       "-5 = 10\n1000001 = 11\n99999999999 = 12\n1000000 = 13\n6 = 99999999999\n",
       {{6, INT32_MAX}, {1000000, 13}},
       "   6 = 2147483647\r\n1000000 =   13\r\n"},
      {"an empty file", "", {}, ""},
  };
  for (const Case& c : cases) {
    Mapping map;
    ASSERT_TRUE(map.Load(File("junk", c.text))) << c.what;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t l, r; map.Next(&l, &r);) pairs.emplace_back(l, r);
    EXPECT_EQ(pairs, c.pairs) << c.what;
    EXPECT_EQ(map.Count(), static_cast<int32_t>(c.pairs.size())) << c.what;
    ASSERT_TRUE(map.Save(dir_.File("saved"))) << c.what;
    EXPECT_EQ(ReadFile(dir_.File("saved")), c.saved) << c.what;
  }

  // A missing file: false, every value 0, the size kept.
  Mapping map;
  ASSERT_TRUE(map.Load(File("big", "150 = 1\n")));
  EXPECT_FALSE(map.Load(dir_.File("missing")));
  EXPECT_EQ(map.Size(), 151u);
  EXPECT_EQ(map.MapLeftToRight(150), 0);
  // A file that cannot be written.
  EXPECT_FALSE(map.Save(dir_.path()));

  // 10,000 lines.
  std::string lines;
  for (int i = 1; i <= 10000; ++i) lines += std::to_string(i) + " = " + std::to_string(i * 3) + "\r\n";
  ASSERT_TRUE(map.Load(File("large", lines)));
  EXPECT_EQ(map.Count(), 10000);
  EXPECT_EQ(map.MapLeftToRight(9999), 29997);
  EXPECT_EQ(map.MapRightToLeft(30000), 10000);

  // A save that fails midway (files may not grow past 1,000 bytes) leaves
  // the old map whole and no temporary file.
  const std::string kept = File("kept", "1 = 2\r\n");
  EXPECT_EQ(testing::ExitCodeWithFileSizeLimit(1000, [&] { return map.Save(kept) ? 1 : 0; }), 0);
  EXPECT_EQ(ReadFile(kept), "1 = 2\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file was left";

  // A map file with a second name is saved into, not replaced: both names
  // hold the new map.
  const std::string shared = File("shared", "1 = 2\r\n");
  ASSERT_EQ(link(shared.c_str(), dir_.File("other name").c_str()), 0);
  ASSERT_TRUE(map.Save(shared));
  EXPECT_NE(ReadFile(shared), "1 = 2\r\n");
  EXPECT_EQ(ReadFile(dir_.File("other name")), ReadFile(shared));
}

TEST_F(ValueMapTest, TextsWithNumbers) {
  StringIntMapping taxes;
  ASSERT_TRUE(taxes.Load(File("taxes", "TAX A = 3\r\nno equals sign\r\n  State tax =  7 percent\r\nCity=x\r\n"
                                       "Caf\xE9 = 4\r\n=5\r\n")));
  EXPECT_EQ(taxes.PairCount(), 5);
  EXPECT_EQ(taxes.NumberForText("TAX A"), 3);
  EXPECT_EQ(taxes.NumberForText("tax a"), -1);
  EXPECT_EQ(taxes.NumberForText("State tax"), 7);
  EXPECT_EQ(taxes.NumberForText("City"), -1);  // a text that is no number reads 0
  EXPECT_EQ(taxes.NumberForText("Caf\u00e9"), 4);
  EXPECT_EQ(taxes.NumberForText(""), 5);
  EXPECT_EQ(taxes.TextForNumber(7), "State tax");
  EXPECT_EQ(taxes.TextForNumber(8), "");
  EXPECT_EQ(taxes.Count(), 4);
  std::vector<std::pair<std::string, int32_t>> pairs;
  taxes.Rewind();
  std::string text;
  for (int32_t n; taxes.NextText(&text, &n);) pairs.emplace_back(text, n);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, int32_t>>{
                       {"TAX A", 3}, {"State tax", 7}, {"Caf\u00e9", 4}, {"", 5}}));
  ASSERT_TRUE(taxes.Save(dir_.File("saved")));
  EXPECT_EQ(ReadFile(dir_.File("saved")), "TAX A =    3\r\nState tax =    7\r\nCaf\xE9 =    4\r\n =    5\r\n");

  // Lines are cut at 254 characters: the number beyond is lost.
  ASSERT_TRUE(taxes.Load(File("long", std::string(252, 'x') + "= 9\r\nshort = 2\r\n")));
  EXPECT_EQ(taxes.NumberForText(std::string(252, 'x')), -1);
  EXPECT_EQ(taxes.NumberForText("short"), 2);

  taxes.Clear();
  EXPECT_EQ(taxes.PairCount(), 0);
  EXPECT_TRUE(taxes.Add("Added", 6));
  EXPECT_EQ(taxes.NumberForText("Added"), 6);
}

TEST_F(ValueMapTest, TextMapsKeepTheFirstPairOfASource) {
  StdStringMapping map;
  ASSERT_TRUE(map.Load(File("names", "CARWASH = 12.3\r\nb = 1\r\nCARWASH = 99\r\n\r\njunk\r\nB = 1\r\n"
                                     "Cr\xE8me = Caf\xE9 = two\r\n a b = \r\n")));
  EXPECT_EQ(map.GetCount(), 5);
  std::string value;
  EXPECT_TRUE(map.Lookup("CARWASH", &value));
  EXPECT_EQ(value, "12.3");
  EXPECT_FALSE(map.Lookup("carwash", &value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(map.Lookup("Cr\u00e8me", &value));
  EXPECT_EQ(value, "Caf\u00e9 = two");
  EXPECT_TRUE(map.Lookup("a b", &value));
  EXPECT_EQ(value, "");
  std::vector<std::string> sources;
  map.LookupAll("1", &sources);
  EXPECT_EQ(sources, (std::vector<std::string>{"B", "b"}));  // byte order: upper case first
  std::string source;
  EXPECT_TRUE(map.ReverseLookup("1", &source));
  EXPECT_EQ(source, "B");
  EXPECT_FALSE(map.ReverseLookup("none", &source));
  ASSERT_TRUE(map.Save(dir_.File("saved")));
  EXPECT_EQ(ReadFile(dir_.File("saved")),
            "B = 1\r\nCARWASH = 12.3\r\nCr\xE8me = Caf\xE9 = two\r\na b = \r\nb = 1\r\n");

  // Reversed: the file's lines are destination = source.
  StdStringMapping reversed(true);
  ASSERT_TRUE(reversed.Load(dir_.File("saved")));
  EXPECT_TRUE(reversed.Lookup("12.3", &value));
  EXPECT_EQ(value, "CARWASH");
  EXPECT_EQ(reversed.GetCount(), 4);  // "1" keeps B
  ASSERT_TRUE(reversed.Save(dir_.File("reversed")));
  EXPECT_EQ(ReadFile(dir_.File("reversed")), "a b = \r\nB = 1\r\nCARWASH = 12.3\r\nCr\xE8me = Caf\xE9 = two\r\n");

  EXPECT_FALSE(map.Load(dir_.File("missing")));
  EXPECT_EQ(map.Count(), 0);
}

TEST_F(ValueMapTest, TheMapTypesTable) {
  PollerSetup setup("UNKNOWN", 1, dir_.path());
  struct Row {
    int32_t type;
    const char* name;
    const char* file;
    std::vector<std::string> titles;
  };
  const Row rows[] = {
      {0, "Level", "ZOVLMAP.001", {"POS", "POS", "ZOV Level #", "ZOV Level"}},
      {2, "Department", "ZOVDMAP.001", {"ZOV Dept #", "ZOV Dept", "POS Dept", "POS Dept"}},
      {4, "Qualifier", "ZOVMMAP.001", {"ZOV", "ZOV Pack Size", "POS Qualifier #", "POS Qualifier"}},
      {6, "Item Tax", "ZOVITMAP.001", {"ZOV Dept #", "ZOV Dept", "POS Tax Group #", "POS Tax Group"}},
      {8, "Item Tax", "ZOVIMAP.001", {"ZOV Tax #", "ZOV Tax", "POS Tax #", "POS Tax"}},
      {10, "", "ZOVMAP.001", {"", "", "", ""}},
      {12, "Sales Tax", "ZOVTMAP.001", {"POS", "POS", "ZOV Tax #", "ZOV Tax"}},
      {16, "Cash/Credit to Level", "ZOVLMMAP.001", {"POS MOP ID", "POS MOP Name", "ZOV Level #", "ZOV Level"}},
      {17, "", "ZOVMAP.001", {"", "", "", ""}},
      {-1, "", "ZOVMAP.001", {"", "", "", ""}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(setup.GetMapTypeName(row.type), row.name) << row.type;
    EXPECT_EQ(setup.GetMapFileName(row.type), row.file) << row.type;  // no data folder read yet
    std::vector<std::string> titles = {"left over"};
    setup.GetMapColumnTitles(row.type, &titles);
    EXPECT_EQ(titles, row.titles) << row.type;
  }
}

TEST_F(ValueMapTest, ThePollerSetupLoadsItsMaps) {
  const std::string poller = dir_.path() + "/";
  WriteFile(poller + "TARNSET.001", poller + "data\r\n" + poller + "second\r\n");
  mkdir((poller + "data").c_str(), 0700);
  WriteFile(poller + "data/zovdmap.001", "1 = 10\r\n");  // any case
  WriteFile(poller + "data/ZOVTMAP.001", "TAX A = 3\r\n");
  WriteFile(poller + "data/ZOVSMAP.001", "12.1 = 4\r\n");
  PollerSetup setup("UNKNOWN", 1, poller);
  ASSERT_TRUE(setup.LoadPollerConfig());
  EXPECT_EQ(setup.GetMapFileName(kMapDepartment), poller + "data/zovdmap.001");
  EXPECT_EQ(setup.GetMapping(kMapDepartment), nullptr);

  ASSERT_TRUE(setup.LoadMaps());
  Mapping* departments = setup.GetMapping(kMapDepartment);
  ASSERT_NE(departments, nullptr);
  EXPECT_EQ(departments->MapLeftToRight(1), 10);
  EXPECT_NE(dynamic_cast<POSUniqueMapping*>(setup.GetMapping(kMapGrade)), nullptr);
  ASSERT_NE(setup.GetTaxMapping(kMapSalesTax), nullptr);
  EXPECT_EQ(setup.GetTaxMapping(kMapSalesTax), setup.GetMapping(kMapSalesTax));
  EXPECT_EQ(setup.GetTaxMapping(kMapSalesTax)->NumberForText("TAX A"), 3);
  EXPECT_EQ(setup.GetTaxMapping(kMapDepartment), nullptr);
  EXPECT_EQ(setup.GetMapping(kMapDeposit), nullptr);
  // The five missing files are logged, not errors.
  EXPECT_EQ(sinks_.logScreen.lines.size(), 5u);
  EXPECT_EQ(sinks_.logScreen.lines[0], "No mapping in " + poller + "data/ZOVLMAP.001.");
  EXPECT_TRUE(sinks_.error.lines.empty());

  // A second load refills the same objects.
  WriteFile(poller + "data/zovdmap.001", "2 = 20\r\n");
  ASSERT_TRUE(setup.LoadMaps());
  EXPECT_EQ(setup.GetMapping(kMapDepartment), departments);
  EXPECT_EQ(departments->MapLeftToRight(1), 0);
  EXPECT_EQ(departments->MapLeftToRight(2), 20);

  ASSERT_TRUE(setup.LoadStringMaps());
  ASSERT_NE(setup.GetStringMapping(kMapSubdepartment), nullptr);
  std::string value;
  EXPECT_TRUE(setup.GetStringMapping(kMapSubdepartment)->Lookup("12.1", &value));
  EXPECT_EQ(value, "4");
  EXPECT_FALSE(setup.GetStringMapping(kMapSubdepartment)->Reversed());
  EXPECT_EQ(setup.GetStringMapping(kMapCarWash), nullptr);

  // An empty name is done at once; a type without a number map gets none.
  EXPECT_TRUE(setup.LoadMapping(setup.NumberMapSlot(kMapLevel), "", kMapLevel));
  std::unique_ptr<Mapping> none;
  EXPECT_FALSE(setup.LoadMapping(&none, poller + "data/ZOVAMAP.001", kMapDeposit));
  EXPECT_EQ(none, nullptr);

  // Site 0: no map can be loaded, the first type says so.
  sinks_.error.lines.clear();
  PollerSetup noSite("UNKNOWN", 0, poller);
  EXPECT_FALSE(noSite.LoadMaps());
  EXPECT_FALSE(noSite.LoadStringMaps());
  EXPECT_EQ(sinks_.error.lines, (std::vector<std::string>{"Cannot open department map ZOVDMAP.000.",
                                                          "Cannot open department map ZOVDMAP.000."}));
}

TEST_F(ValueMapTest, TarnsetSitesOfAFolder) {
  for (const char* name : {"TARNSET.003", "tarnset.012", "TARNSET.ABC", "TARNSET.000", "TARNSET.1", "TARNSET.0005",
                           "SETUP.004"})
    WriteFile(dir_.File(name), "x\n");
  std::vector<short> sites = EnumerateTarnsetSites(dir_.path() + "/");
  std::sort(sites.begin(), sites.end());
  EXPECT_EQ(sites, (std::vector<short>{3, 12}));
  EXPECT_TRUE(EnumerateTarnsetSites(dir_.File("missing/")).empty());
}

}  // namespace
}  // namespace zov::quorvane
