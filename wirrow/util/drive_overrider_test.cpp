// The drive overrider: prefix rules on the table, and the registered object
// created by ProgID and called early- and late-bound.
#include "wirrow/util/drive_override_table.h"
#include "wirrow_idl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/dispatch_driver.h"
#include "platform/com/test_support.h"

namespace zov {
namespace {

struct OverrideCase {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string path;
  std::string expected;
};

TEST(DriveOverrideTable, PrefixRules) {
  const OverrideCase cases[] = {
      // Prefix compared without regard to case; the replacement kept as given.
      {{{"c:\\data", "\\\\server\\share\\data"}}, "C:\\Data\\site.mdb", "\\\\server\\share\\data\\site.mdb"},
      {{{"c:\\data", "\\\\server\\share\\data"}}, "D:\\Data\\x", "D:\\Data\\x"},
      // The shorter of two matching prefixes sorts first and wins.
      {{{"C:\\DATA", "/b"}, {"C:", "/a"}}, "c:\\data\\x.mdb", "/a\\data\\x.mdb"},
      // An empty prefix matches every path before any other.
      {{{"C:", "/a"}, {"", "/root/"}}, "C:\\x", "/root/C:\\x"},
      // A later Add of the same prefix in another case replaces the replacement.
      {{{"c:\\vorn\\", "/old/"}, {"C:\\VORN\\", "/srv/Vorn/"}}, "C:\\Vorn\\Data", "/srv/Vorn/Data"},
      // A path shorter than the prefix does not match.
      {{{"C:\\VORN", "/x"}}, "C:\\", "C:\\"},
      {{}, "C:\\anything", "C:\\anything"},
  };
  for (const OverrideCase& c : cases) {
    DriveOverrideTable table;
    for (const auto& [prefix, replacement] : c.pairs) table.Add(prefix, replacement);
    EXPECT_EQ(table.Override(c.path), c.expected) << c.path;
  }
}

class DriveOverriderObject : public ::testing::Test {
 protected:
  void SetUp() override {
    void* lib = dlopen(ZOV_WIRROW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  testing::ScopedRegistry registry_;
};

TEST_F(DriveOverriderObject, EarlyBoundByBothProgIds) {
  for (const char16_t* progid : {u"Wirrow.DriveOverrider", u"Wirrow.DriveOverrider.1"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZovDriveOverrider));
    ComPtr<IZovDriveOverrider> overrider;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovDriveOverrider, overrider.PutVoid()),
              S_OK);
    Bstr prefix("C:\\VORN\\"), replacement("/srv/vorn/"), path("c:\\vorn\\STATION.MDB");
    EXPECT_EQ(overrider->Add(prefix.Get(), replacement.Get()), S_OK);
    Bstr result;
    EXPECT_EQ(overrider->OverridePath(path.Get(), result.Put()), S_OK);
    EXPECT_EQ(result.Utf8(), "/srv/vorn/STATION.MDB");
    EXPECT_EQ(overrider->OverridePath(path.Get(), nullptr), E_POINTER);
    // A null BSTR is the empty text: it matches no prefix but the empty one.
    EXPECT_EQ(overrider->OverridePath(nullptr, result.Put()), S_OK);
    EXPECT_EQ(result.Utf8(), "");
  }
}

TEST_F(DriveOverriderObject, LateBoundByNameAndDefaultDispids) {
  DispatchDriver d;
  d.CreateDispatch("Wirrow.DriveOverrider");
  EXPECT_EQ(d.GetIDOfName("add"), 0x60020000);
  EXPECT_EQ(d.GetIDOfName("OVERRIDEPATH"), 0x60020001);
  d.Call("Add", {Variant::FromString("c:\\"), Variant::FromString("/mnt/c/")});
  Variant result = d.Call("OverridePath", {Variant::FromString("C:\\Logs\\a.log")});
  ASSERT_EQ(result.Type(), VT_BSTR);
  EXPECT_EQ(Utf8FromBstr(result.Get()->bstrVal), "/mnt/c/Logs\\a.log");
}

}  // namespace
}  // namespace zov
