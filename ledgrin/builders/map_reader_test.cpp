// "Ledgrin.MapReader" on a real station database: maps by identifier (quotes
// and case included) into the registered ZovStringMapper, read back through
// StringMapperComWrapper as a builder would; Build before Open, twice, and
// after CloseStation; a string-map object that cannot be made or refuses a
// row; and a script that builds a map and looks values up.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <span>
#include <sstream>

#include "ledgrin/station/station_test_support.h"
#include "ledgrin/builders/string_mapper_com_wrapper.h"
#include "tools/zovscript/script_test_support.h"
#include "builders_idl.h"
#include "zovstringmap_idl.h"

namespace zov::testing {
namespace {

const char kQuotedId[] = "it's \"q\"";

class MapReaderTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    auto reg = Export<HRESULT (*)()>(ZOV_STRINGMAP_LIBRARY, "DllRegisterServer");
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    // Rows through parameters, so that the identifiers' quotes are data.
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    const std::vector<std::vector<const char*>> rows = {
        {"Grades", "001", "1"}, {"Grades", "002", "2"}, {"Depts", "A", "10"}, {"Grades", "001", "11"},
        {kQuotedId, "x", "y"},  {"Grades", nullptr, "none"}, {"Other", "bad", "z"}, {"Other", "ok", "w"},
    };
    for (const auto& row : rows) {
      std::vector<Variant> params;
      for (const char* text : row) params.push_back(text ? Variant::FromString(text) : Variant::Null());
      db->Execute("INSERT INTO td_maps (map_id, source_value, dest_value) VALUES (?, ?, ?)", params);
    }
    db->Close();
  }
  void TearDown() override {
    StationTest::TearDown();
    auto live = Export<LONG (*)()>(ZOV_STRINGMAP_LIBRARY, "ZovStringMapLiveObjects");
    EXPECT_EQ(live(), 0) << "string-map objects left alive";
  }

  ComPtr<IZovMapReader> Reader(IZovStation* station, const char* mapId, HRESULT expected = S_OK) {
    auto reader = Create<IZovMapReader>(u"Ledgrin.MapReader", IID_IZovMapReader);
    EXPECT_EQ(reader->put_MapID(Bstr(mapId).Get()), S_OK);
    const HRESULT hr = reader->Open(station);
    EXPECT_EQ(hr, expected) << ErrorOf(hr);
    return reader;
  }
};

struct LookupCase {
  const char* source;
  const char* destination;  // null: no pair
};

struct MapCase {
  const char* mapId;
  size_t count;
  std::vector<LookupCase> lookups;
};

TEST_F(MapReaderTest, BuildsTheMapOfItsIdentifier) {
  const MapCase cases[] = {
      {"Grades", 4, {{"001", "1"}, {"002", "2"}, {"", "none"}, {"003", nullptr}, {"A", nullptr}}},
      // Jet compares the identifier without regard to case.
      {"GRADES", 4, {{"001", "1"}}},
      {kQuotedId, 1, {{"x", "y"}, {"001", nullptr}}},
      {"Depts", 1, {{"A", "10"}, {"a", nullptr}}},
      {"nothing", 0, {{"001", nullptr}}},
      {"", 0, {}},
  };
  auto station = OpenStation(3);
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.mapId);
    auto reader = Reader(station.Get(), c.mapId);
    ComPtr<IDispatch> map;
    ASSERT_EQ(reader->Build(map.Put()), S_OK) << ErrorOf(E_FAIL);
    ASSERT_TRUE(map);
    StringMapperComWrapper mapper(map.Get());
    EXPECT_EQ(mapper.Count(), c.count);
    for (const LookupCase& l : c.lookups) {
      std::string destination = "held before";
      EXPECT_EQ(mapper.Lookup(l.source, destination), l.destination != nullptr) << l.source;
      EXPECT_EQ(destination, l.destination ? l.destination : "") << l.source;
    }
    EXPECT_EQ(reader->CloseStation(), S_OK);
  }
}

TEST_F(MapReaderTest, RowOrderBuildTwiceAndAnotherMap) {
  auto station = OpenStation(3);
  auto reader = Reader(station.Get(), "Grades");
  ComPtr<IDispatch> first, second;
  ASSERT_EQ(reader->Build(first.Put()), S_OK);
  StringMapperComWrapper mapper(first.Get());
  std::vector<std::string> all;
  EXPECT_EQ(mapper.LookupAll("001", all), S_OK);
  EXPECT_EQ(all, (std::vector<std::string>{"1", "11"}));  // in row order

  // A second Build hands out the same object; the rows it adds again are
  // pairs the object holds already.
  ASSERT_EQ(reader->Build(second.Put()), S_OK);
  ComPtr<IUnknown> a, b;
  first.As(IID_IUnknown, &a);
  second.As(IID_IUnknown, &b);
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(mapper.Count(), 4u);
  EXPECT_EQ(mapper.LookupAll("001", all), S_OK);
  EXPECT_EQ(all, (std::vector<std::string>{"1", "11"}));

  // Another map's rows join the same object.
  ASSERT_EQ(reader->put_MapID(Bstr("Depts").Get()), S_OK);
  ASSERT_EQ(reader->Build(second.Put()), S_OK);
  EXPECT_EQ(mapper.Count(), 5u);
  std::string destination;
  EXPECT_TRUE(mapper.Lookup("A", destination));
  EXPECT_EQ(destination, "10");
}

TEST_F(MapReaderTest, ClosedReaderAndArguments) {
  auto reader = Create<IZovMapReader>(u"Ledgrin.MapReader", IID_IZovMapReader);
  Bstr id;
  EXPECT_EQ(reader->get_MapID(id.Put()), S_OK);
  EXPECT_EQ(id.Utf8(), "");
  EXPECT_EQ(reader->get_MapID(nullptr), E_POINTER);
  EXPECT_EQ(reader->put_MapID(nullptr), S_OK);  // the empty text
  EXPECT_EQ(reader->Build(nullptr), E_POINTER);

  ComPtr<IDispatch> map;
  EXPECT_EQ(reader->Build(map.Put()), S_OK);  // before Open: no map
  EXPECT_FALSE(map);

  auto station = OpenStation(3);
  ASSERT_EQ(reader->put_MapID(Bstr("Depts").Get()), S_OK);
  ASSERT_EQ(reader->Open(station.Get()), S_OK);
  SHORT number = 0;
  EXPECT_EQ(reader->get_Station(&number), S_OK);
  EXPECT_EQ(number, 3);
  ASSERT_EQ(reader->Build(map.Put()), S_OK);
  ASSERT_EQ(reader->CloseStation(), S_OK);
  // The client's reference keeps the map after the reader let it go.
  StringMapperComWrapper mapper(map.Get());
  std::string destination;
  EXPECT_TRUE(mapper.Lookup("A", destination));
  ComPtr<IDispatch> afterClose;
  EXPECT_EQ(reader->Build(afterClose.Put()), S_OK);
  EXPECT_FALSE(afterClose);
  EXPECT_EQ(reader->get_Station(&number), S_OK);
  EXPECT_EQ(number, 0);

  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(reader.As(IID_ISupportErrorInfo, &support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovMapReader), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovStation), S_FALSE);
}

TEST_F(MapReaderTest, OpenFailsWithoutAStringMapObject) {
  const std::string key = "CLSID\\" + GuidToString(CLSID_ZovStringMapper);
  ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, key), 0);
  auto station = OpenStation(3);
  auto reader = Create<IZovMapReader>(u"Ledgrin.MapReader", IID_IZovMapReader);
  CallError e = ErrorOf(reader->Open(station.Get()));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80040000));
  EXPECT_EQ(e.source, "Ledgrin.MapReader");
  EXPECT_EQ(e.description, "Could not create StringMapper object: 80040154");
  ComPtr<IDispatch> map;
  EXPECT_EQ(reader->Build(map.Put()), S_OK);
  EXPECT_FALSE(map);
  EXPECT_EQ(reader->CloseStation(), S_OK);
}

// A failing Add ends the build with its error and hands out no map.
TEST_F(MapReaderTest, FailingAddIsReported) {
  const std::string key = "CLSID\\" + GuidToString(CLSID_ZovStringMapper) + "\\InprocServer32";
  ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, key, "", ZOV_FAILING_MAP_LIBRARY), 0);
  auto station = OpenStation(3);
  for (const char* id : {"Other", "Grades"}) {
    SCOPED_TRACE(id);
    auto reader = Reader(station.Get(), id);
    ComPtr<IDispatch> map;
    CallError e = ErrorOf(reader->Build(map.Put()));
    if (std::string(id) == "Other") {
      EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80040000));
      EXPECT_EQ(e.source, "Ledgrin.MapReader");
      EXPECT_EQ(e.description, "Could not create Add to StringMapper object: 80041234");
      EXPECT_FALSE(map);
    } else {
      EXPECT_EQ(e.hr, S_OK);
      EXPECT_TRUE(map);
    }
  }
}

// A database failure reaches the client with the engine's code.
TEST_F(MapReaderTest, DatabaseErrorIsReported) {
  {
    // Jet's dialect has no DROP here; the file is changed underneath.
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    ASSERT_EQ(sqlite3_exec(db->Handle(), "DROP TABLE td_maps", nullptr, nullptr, nullptr), SQLITE_OK);
    db->Close();
  }
  auto station = OpenStation(3);
  auto reader = Reader(station.Get(), "Grades");
  ComPtr<IDispatch> map;
  CallError e = ErrorOf(reader->Build(map.Put()));
  EXPECT_EQ(static_cast<unsigned>(e.hr) & 0xFFFF0000u, 0x800A0000u) << e;
  EXPECT_EQ(e.source, "Ledgrin.MapReader");
  EXPECT_FALSE(map);
}

TEST_F(MapReaderTest, ScriptBuildsAMapAndLooksValuesUp) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  const std::string script =
      "Set o = CreateObject(\"Wirrow.DriveOverrider\")\n"
      "o.Add \"C:\\VORN\\\", \"" + dir_.path() + "/\"\n"
      "Set s = CreateObject(\"Ledgrin.Station\")\n"
      "Set s.DriveOverrides = o\n"
      "s.OpenStation \"" + Path("setup.db") + "\", 3\n"
      "Set r = CreateObject(\"Ledgrin.MapReader\")\n"
      "r.MapID = \"Grades\"\n"
      "r.Open s\n"
      "Set m = r.Build\n"
      "Echo r.MapID, m.Lookup(\"001\"), m.Lookup(\"002\"), \"[\" & m.Lookup(\"009\") & \"]\"\n"
      "a = m.LookupAll(\"001\")\n"
      "Echo UBound(a), a(0), a(1)\n"
      "r.CloseStation\n"
      "s.CloseStation\n"
      "Echo m.Lookup(\"002\")\n";
  zovscript::testing::ScriptResult r = zovscript::testing::RunText(script);
  CoUninitialize();
  EXPECT_EQ(r.code, 0) << r;
  EXPECT_EQ(r.out, "Grades 1 2 []\n1 1 11\n2\n") << r;
}

// The example script for clients, on the test's station.
TEST_F(MapReaderTest, ExampleScript) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  std::ifstream file(std::string(ZOV_EXAMPLES_DIR) + "/map_reader.vbs");
  std::stringstream text;
  text << file.rdbuf();
  zovscript::testing::ScriptResult r =
      zovscript::testing::RunText(text.str(), {Path("setup.db"), "3", "Depts", dir_.path() + "/"});
  CoUninitialize();
  EXPECT_EQ(r.code, 0) << r;
  EXPECT_EQ(r.out,
            "Map Depts of station 3 has 1 pairs:\n"
            "  A -> 10\n"
            "Lookup(\"A\") -> 10\n"
            "Lookup(\"no such code\") -> []\n"
            "After closing, Lookup(\"A\") -> 10\n")
      << r;
}

// The dated report example, with "now" fixed (1/2/2003 4:05:06 PM).
TEST_F(MapReaderTest, ReportExampleScript) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  std::ifstream file(std::string(ZOV_EXAMPLES_DIR) + "/map_report.vbs");
  std::stringstream text;
  text << file.rdbuf();
  zovscript::RunOptions options;
  options.now = [] { return 37623.0 + (16 * 3600 + 5 * 60 + 6) / 86400.0; };
  zovscript::testing::ScriptResult r =
      zovscript::testing::RunText(text.str(), {Path("setup.db"), "3", "Grades", dir_.path() + "/"}, options);
  CoUninitialize();
  EXPECT_EQ(r.code, 0) << r;
  EXPECT_EQ(r.out,
            "Map Grades of station 3 on Thursday, January 2, 2003 at 16:05\n"
            "  001 -> 1 (Regular)\n"
            "  002 -> 2 (Plus)\n"
            "  001 -> 11 (no such grade)\n"
            "   -> none (no such grade)\n"
            "  099 -> 9 (no such grade)\n"
            "3 of 5 codes have no grade\n")
      << r;
}

}  // namespace
}  // namespace zov::testing
