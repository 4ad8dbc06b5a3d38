// Scripts against the real test server (libzovtestserver.so, ProgIDs
// "ZovTest.Item" and "ZovTest.Derived"), registered with zovreg in a registry
// of this test's own and created with CreateObject: every kind of member of
// IZovTestItem, through the generated type information, as a user's script
// would drive it. After each script the server must hold no live objects.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/zovscript/script_test_support.h"

namespace zovscript::testing {
namespace {

class TestServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registry_ = TempPath("e2e.db");
    std::string command = "ZOV_REGISTRY='" + registry_ + "' '" ZOVREG_PATH "' -q '" ZOV_TESTSERVER_PATH "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    setenv("ZOV_REGISTRY", registry_.c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }

  static void TearDownTestSuite() {
    CoUninitialize();
    unsetenv("ZOV_REGISTRY");
    RemoveRegistry(registry_);
  }

  // Objects of the server still alive; -1 before the server is loaded.
  static LONG LiveObjects() {
    void* module = dlopen(ZOV_TESTSERVER_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (!module) return -1;
    auto live = reinterpret_cast<LONG (*)()>(dlsym(module, "ZovTestLiveObjects"));
    LONG count = live ? live() : -1;
    dlclose(module);
    return count;
  }

  void ExpectAll(const std::vector<ScriptCase>& cases) {
    for (const ScriptCase& c : cases) {
      SCOPED_TRACE(c.script);
      ScriptResult r = RunText(c.script);
      EXPECT_EQ(r.out, c.out) << r;
      EXPECT_EQ(r.code, c.code) << r;
      EXPECT_EQ(r.err, c.err) << r;
      EXPECT_EQ(LiveObjects(), 0) << "the script left objects of the server alive";
    }
  }

  static std::string registry_;
};

std::string TestServer::registry_;

TEST_F(TestServer, PropertiesOfEachType) {
  ExpectAll({
      {"Set o = CreateObject(\"ZovTest.Item\")\n"
       "o.Name = \"abc\" : o.Count = \"12\" : o.Amount = 2.5 : o.Flag = True\n"
       "o.When = CDate(\"1/2/2003 4:05:06\")\n"
       "Echo o.Name, o.Count + 1, TypeName(o.Count), o.Amount * 2, o.Flag, TypeName(o.Flag), o.When",
       "abc 13 Long 5 True Boolean 1/2/2003 4:05:06 AM\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\n"
       "o.Data = Array(1, \"b\")\n"
       "d = o.Data\n"
       "Echo TypeName(d), UBound(d), d(1)\n"
       "o.Data = Null\n"
       "Echo IsNull(o.Data)",
       "Variant() 1 b\nTrue\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\no.Item(3) = \"three\"\nEcho o.Item(3), TypeName(o)",
       "three IZovTestItem\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\n"
       "Set c = CreateObject(\"ZovTest.Item\")\n"
       "c.Name = \"kid\"\n"
       "Set o.Child = c\n"
       "Echo o.Child.Name, o.Child Is c, o Is c, TypeName(o.Child)\n"
       "o.Child.Name = \"renamed\"\n"
       "Set o.Child = Nothing\n"
       "Echo c.Name, TypeName(o.Child)",
       "kid True False IZovTestItem\nrenamed Nothing\n"},
  });
}

TEST_F(TestServer, Methods) {
  ExpectAll({
      {"Set o = CreateObject(\"ZovTest.Item\")\nEcho o.Add(2, 3), o.Add(\"4\", 1.4)", "5 5\n"},
      // [out] parameters fill the variables passed.
      {"Set o = CreateObject(\"ZovTest.Item\")\n"
       "o.Split \"left,right\", l, r\n"
       "Echo l, r\n"
       "Call o.Split(\"a,b\", l, r)\n"
       "Echo l & r",
       "left right\nab\n"},
      // [optional] and [defaultvalue] parameters may be left out.
      {"Set o = CreateObject(\"ZovTest.Item\")\nEcho o.Join(\"a\", \"b\"), o.Join(\"a\"), o.Join(\"a\", , \";\"), "
       "o.Join(\"a\", \"b\", \"-\")",
       "a,b a a a-b\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\nEcho o.Shorten(5), TypeName(o.Shorten(5)), o.Price(1.5), "
       "TypeName(o.Price(1.5))",
       "2 Integer 3 Currency\n"},
      {"Set d = CreateObject(\"ZovTest.Derived\")\n"
       "Echo d.Version, d.Label, d.Touch, d.Touch\n"
       "d.Reset\n"
       "Echo d.Touch, TypeName(d)",
       "1537 derived 1537 1 2\n1 IZovTestDerived\n"},
  });
}

TEST_F(TestServer, Errors) {
  ExpectAll({
      {"Set o = CreateObject(\"ZovTest.Item\")\no.Fail &H80041234, \"boom\"", "", 1,
       "t.vbs(2): ZovTest.Item: boom (0x80041234)\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\nEcho o.Item(99)", "", 1,
       "t.vbs(2): ZovTest.Item: No item 99. (0x8004201C)\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\no.Nope", "", 1,
       "t.vbs(2): zovscript: Object doesn't support this property or method (0x80020006)\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\nx = o.Add(1)", "", 1,
       "t.vbs(2): zovscript: Wrong number of arguments or invalid property assignment (0x8002000E)\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\nx = o.Add(1, \"x\")", "", 1,
       "t.vbs(2): zovscript: Type mismatch (0x80020005)\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\nx = o.Shorten(40000)", "", 1, "t.vbs(2): zovscript: Overflow (0x8002000A)\n"},
      // The interface has no default member to print or to assign.
      {"Set o = CreateObject(\"ZovTest.Item\")\nEcho o", "", 1,
       "t.vbs(2): zovscript: Object doesn't support this property or method (0x80020003)\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\nx = o", "", 1,
       "t.vbs(2): zovscript: Object doesn't support this property or method (0x80020003)\n"},
      {"Set o = CreateObject(\"ZovTest.Item\")\n"
       "On Error Resume Next\n"
       "o.Fail &H80041234, \"handled\"\n"
       "Echo Hex(Err.Number), Err.Source, Err.Description\n"
       "Err.Clear\n"
       "x = o.Item(7)\n"
       "Echo Hex(Err.Number), Err.Description",
       "80041234 ZovTest.Item handled\n8004201C No item 7.\n"},
  });
}

TEST_F(TestServer, UnknownProgIdNamesTheRegistry) {
  ScriptResult r = RunText("Set o = CreateObject(\"ZovTest.Hidden\")");
  EXPECT_EQ(r.code, kExitRuntimeError);
  EXPECT_EQ(r.err, "t.vbs(1): CLSIDFromProgID: Invalid class string: ZovTest.Hidden (registry " + registry_ +
                       ") (0x800401F3)\n");
}

TEST_F(TestServer, ForEachOverAnEnumerator) {
  ExpectAll({
      // The derived object's _NewEnum gives its version, its label and itself.
      {"Set d = CreateObject(\"ZovTest.Derived\")\n"
       "For Each v In d\n"
       "  Echo TypeName(v), IsObject(v)\n"
       "Next\n"
       "For Each v In d\n"
       "  If IsObject(v) Then Echo v.Label Else Echo v\n"
       "Next",
       "Long False\nString False\nIZovTestDerived True\n1537\nderived 1537\nderived 1537\n"},
      {"Set d = CreateObject(\"ZovTest.Derived\")\nFor Each v In d\n  Exit For\nNext\nEcho TypeName(v)", "Long\n"},
      // Objects that offer no enumerator.
      {"Set o = CreateObject(\"ZovTest.Item\")\nFor Each v In o\nNext", "", 1,
       "t.vbs(2): zovscript: Object not a collection (0x800A01C3)\n"},
      {"For Each v In Nothing\nNext", "", 1, "t.vbs(1): zovscript: Object not a collection (0x800A01C3)\n"},
  });
}

}  // namespace
}  // namespace zovscript::testing
