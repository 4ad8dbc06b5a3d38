// The string-map server: the pair store's rules, the registered object called
// early- and late-bound, and a script that fills a map and looks values up.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ledgrin/stringmap/string_pair_map.h"
#include "platform/com/dispatch_driver.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "tools/zovscript/script_test_support.h"
#include "zovstringmap_idl.h"

namespace zov {
namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

struct StoreCase {
  const char* what;
  Pairs added;
  std::u16string source;
  const char16_t* first;  // null: no pair
  std::vector<std::u16string> all;
  size_t count;
};

TEST(StringPairMap, LookupRules) {
  const StoreCase cases[] = {
      {"empty map", {}, u"a", nullptr, {}, 0},
      {"one pair", {{u"01", u"Unleaded"}}, u"01", u"Unleaded", {u"Unleaded"}, 1},
      {"sources keep their case", {{u"abc", u"1"}}, u"ABC", nullptr, {}, 1},
      {"second destination kept after the first",
       {{u"01", u"Unleaded"}, {u"02", u"Plus"}, {u"01", u"Regular"}},
       u"01",
       u"Unleaded",
       {u"Unleaded", u"Regular"},
       3},
      {"the same pair is held once", {{u"01", u"A"}, {u"01", u"A"}, {u"01", u"B"}, {u"01", u"A"}}, u"01", u"A",
       {u"A", u"B"}, 2},
      {"empty source and destination", {{u"", u""}}, u"", u"", {u""}, 1},
      {"quotes in a source", {{u"it's \"x\"", u"q"}}, u"it's \"x\"", u"q", {u"q"}, 1},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    StringPairMap map;
    for (const auto& [s, d] : c.added) map.Add(s, d);
    const std::u16string* first = map.Lookup(c.source);
    if (c.first) {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(*first, c.first);
    } else {
      EXPECT_EQ(first, nullptr);
    }
    EXPECT_EQ(map.LookupAll(c.source), c.all);
    EXPECT_EQ(map.Count(), c.count);
  }
}

TEST(StringPairMap, PairsInOrderAddedAndClear) {
  StringPairMap map;
  map.Add(u"b", u"2");
  map.Add(u"a", u"1");
  map.Add(u"b", u"3");
  EXPECT_EQ(map.Pairs(), (Pairs{{u"b", u"2"}, {u"a", u"1"}, {u"b", u"3"}}));
  map.Clear();
  EXPECT_EQ(map.Count(), 0u);
  EXPECT_EQ(map.Lookup(u"b"), nullptr);
  map.Add(u"b", u"4");
  EXPECT_EQ(map.LookupAll(u"b"), std::vector<std::u16string>{u"4"});
}

// The texts of a VARIANT array of BSTR VARIANTs; checks its shape.
std::vector<std::string> Texts(const Variant& v) {
  std::vector<std::string> out;
  EXPECT_EQ(v.Type(), VT_ARRAY | VT_VARIANT);
  if (v.Type() != (VT_ARRAY | VT_VARIANT)) return out;
  SAFEARRAY* a = v.Get()->parray;
  LONG lower = 1, upper = 0;
  EXPECT_EQ(SafeArrayGetDim(a), 1u);
  SafeArrayGetLBound(a, 1, &lower);
  SafeArrayGetUBound(a, 1, &upper);
  EXPECT_EQ(lower, 0);
  for (LONG i = lower; i <= upper; ++i) {
    Variant item;
    EXPECT_EQ(SafeArrayGetElement(a, &i, item.Put()), S_OK);
    EXPECT_EQ(item.Type(), VT_BSTR);
    out.push_back(Utf8FromBstr(item.Get()->bstrVal));
  }
  return out;
}

LONG LiveObjects() {
  void* module = dlopen(ZOV_STRINGMAP_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (!module) return -1;
  auto live = reinterpret_cast<LONG (*)()>(dlsym(module, "ZovStringMapLiveObjects"));
  LONG count = live ? live() : -1;
  dlclose(module);
  return count;
}

class StringMapperObject : public ::testing::Test {
 protected:
  void SetUp() override {
    void* lib = dlopen(ZOV_STRINGMAP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  void TearDown() override { EXPECT_EQ(LiveObjects(), 0); }

  static ComPtr<IZovStringBuilder> Make() {
    ComPtr<IZovStringBuilder> map;
    EXPECT_EQ(CoCreateInstance(CLSID_ZovStringMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IZovStringBuilder,
                               map.PutVoid()),
              S_OK);
    return map;
  }

  testing::ScopedRegistry registry_;
};

TEST_F(StringMapperObject, CreatedByClassIdAndByBothProgIds) {
  for (const char16_t* progid : {u"ZovStringMap.StringMapper", u"ZovStringMap.StringMapper.1"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZovStringMapper));
  }
  ComPtr<IZovStringBuilder> map = Make();
  ASSERT_TRUE(map);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(map.As(IID_ISupportErrorInfo, &support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovStringBuilder), S_OK);
}

TEST_F(StringMapperObject, AddLookupAndNoPair) {
  ComPtr<IZovStringBuilder> map = Make();
  const std::string quoted = "O'Neil \"N\" 7";
  ASSERT_EQ(map->Add(Bstr("01").Get(), Bstr("Unleaded").Get()), S_OK);
  ASSERT_EQ(map->Add(Bstr(quoted).Get(), Bstr("quoted").Get()), S_OK);
  ASSERT_EQ(map->Add(Bstr("01").Get(), Bstr("Regular").Get()), S_OK);

  struct Case {
    const char* source;
    HRESULT hr;
    const char* destination;
  };
  const Case cases[] = {
      {"01", S_OK, "Unleaded"},
      {quoted.c_str(), S_OK, "quoted"},
      {"1", S_FALSE, ""},
      {"", S_FALSE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Bstr out("left over");
    EXPECT_EQ(map->Lookup(Bstr(c.source).Get(), out.Put()), c.hr);
    EXPECT_EQ(out.Utf8(), c.destination);
  }
  EXPECT_EQ(map->Lookup(Bstr("01").Get(), nullptr), E_POINTER);
  // A null BSTR is the empty text.
  ASSERT_EQ(map->Add(nullptr, Bstr("empty").Get()), S_OK);
  Bstr out;
  EXPECT_EQ(map->Lookup(Bstr("").Get(), out.Put()), S_OK);
  EXPECT_EQ(out.Utf8(), "empty");
}

TEST_F(StringMapperObject, LookupAllGetAllAndClear) {
  ComPtr<IZovStringBuilder> map = Make();
  for (auto [s, d] : {std::pair{"b", "2"}, {"a", "1"}, {"b", "3"}, {"b", "2"}})
    ASSERT_EQ(map->Add(Bstr(s).Get(), Bstr(d).Get()), S_OK);

  Variant all;
  ASSERT_EQ(map->LookupAll(Bstr("b").Get(), all.Put()), S_OK);
  EXPECT_EQ(Texts(all), (std::vector<std::string>{"2", "3"}));
  ASSERT_EQ(map->LookupAll(Bstr("zz").Get(), all.Put()), S_OK);
  EXPECT_EQ(Texts(all), std::vector<std::string>{});
  EXPECT_EQ(map->LookupAll(Bstr("b").Get(), nullptr), E_POINTER);

  Variant keys, values;
  ASSERT_EQ(map->GetAll(keys.Put(), values.Put()), S_OK);
  EXPECT_EQ(Texts(keys), (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(Texts(values), (std::vector<std::string>{"2", "1", "3"}));
  EXPECT_EQ(map->GetAll(keys.Put(), nullptr), E_POINTER);

  ASSERT_EQ(map->Clear(), S_OK);
  ASSERT_EQ(map->GetAll(keys.Put(), values.Put()), S_OK);
  EXPECT_EQ(Texts(keys), std::vector<std::string>{});
  EXPECT_EQ(Texts(values), std::vector<std::string>{});
  Bstr out;
  EXPECT_EQ(map->Lookup(Bstr("a").Get(), out.Put()), S_FALSE);
}

TEST_F(StringMapperObject, LateBoundByNameWithDefaultDispids) {
  DispatchDriver d;
  d.CreateDispatch("ZovStringMap.StringMapper");
  const std::pair<const char*, DISPID> members[] = {
      {"Add", 0x60020000}, {"lookup", 0x60020001}, {"LOOKUPALL", 0x60020002}, {"Clear", 0x60020003},
      {"GetAll", 0x60020004}};
  for (const auto& [name, id] : members) EXPECT_EQ(d.GetIDOfName(name), id) << name;
  d.Call("Add", {Variant::FromString("K"), Variant::FromString("V")});
  Variant found = d.Call("Lookup", {Variant::FromString("K")});
  ASSERT_EQ(found.Type(), VT_BSTR);
  EXPECT_EQ(Utf8FromBstr(found.Get()->bstrVal), "V");
}

// A script fills a map through late binding and reads it back, as a client
// would before handing the map to a builder. The server is registered with
// zovreg into the test's own registry.
TEST(StringMapperScript, FillAndLookUp) {
  testing::ScopedRegistry registry;
  std::string command = "ZOV_REGISTRY='" + registry.file() + "' '" ZOVREG_PATH "' -q '" ZOV_STRINGMAP_LIBRARY "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  const char* script =
      "Set m = CreateObject(\"ZovStringMap.StringMapper\")\n"
      "m.Add \"01\", \"Unleaded\"\n"
      "m.Add \"02\", \"Plus\"\n"
      "m.Add \"01\", \"Regular\"\n"
      "m.Add \"it's \"\"q\"\"\", \"quoted\"\n"
      "Echo m.Lookup(\"01\"), m.Lookup(\"02\"), m.Lookup(\"it's \"\"q\"\"\")\n"
      "Echo \"[\" & m.Lookup(\"03\") & \"]\"\n"
      "a = m.LookupAll(\"01\")\n"
      "Echo UBound(a), a(0), a(1)\n"
      "m.GetAll k, v\n"
      "Echo UBound(k), k(3), v(3)\n"
      "m.Clear\n"
      "a = m.LookupAll(\"01\")\n"
      "Echo UBound(a)\n";
  zovscript::testing::ScriptResult r = zovscript::testing::RunText(script);
  CoUninitialize();
  EXPECT_EQ(r.code, 0) << r;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Unleaded Plus quoted\n"
            "[]\n"
            "1 Unleaded Regular\n"
            "3 it's \"q\" quoted\n"
            "-1\n");
  EXPECT_EQ(LiveObjects(), 0);
}

}  // namespace
}  // namespace zov
