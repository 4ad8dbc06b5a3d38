// Tests of the IDL generator: DISPID numbering, type mapping, parameter
// attributes, the shape of the generated header, and the error messages
// (file:line: message, exit status 1) for IDL that is wrong.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/test_support.h"
#include "tools/idlgen/idl_parser.h"
#include "tools/idlgen/idl_writer.h"

namespace zov::idl {
namespace {

using ::testing::HasSubstr;

// Wraps interface text in a library block.
std::string InLibrary(const std::string& body) {
  return "[uuid(11111111-2222-3333-4444-555555555555), version(1.0)]\n"
         "library TestLib\n{\n" +
         body + "\n};\n";
}

const Member& FindMember(const File& f, const std::string& iface, const std::string& name, InvokeKind kind) {
  const Interface* i = f.FindInterface(iface);
  EXPECT_NE(i, nullptr) << iface;
  for (const Member& m : i->members)
    if (m.name == name && m.kind == kind) return m;
  ADD_FAILURE() << "no member " << iface << "." << name;
  static Member none;
  return none;
}

TEST(IdlDispids, DefaultNumberingSharedAccessorsExplicitIdsAndInheritance) {
  File f = Parse(InLibrary(R"(
    [object, uuid(00000001-0000-0000-0000-000000000001), dual]
    interface IFirst : IDispatch {
      [propget] HRESULT Name([out, retval] BSTR* v);
      [propput] HRESULT Name([in] BSTR v);
      [id(7)] HRESULT Seven();
      [propget] HRESULT Count([out, retval] long* v);
      HRESULT Go();
      [propput] HRESULT Count([in] long v);
      [propputref] HRESULT Child([in] IDispatch* v);
      [propget] HRESULT Child([out, retval] IDispatch** v);
      [id(DISPID_VALUE), propget] HRESULT Value([out, retval] VARIANT* v);
      [propput] HRESULT Value([in] VARIANT v);
      [id(-4)] HRESULT Enumerate([out, retval] IUnknown** v);
    };
    [object, uuid(00000001-0000-0000-0000-000000000002), dual]
    interface ISecond : IFirst {
      HRESULT Added();
      [propget] HRESULT More([out, retval] long* v);
    };
    [object, uuid(00000001-0000-0000-0000-000000000003), dual]
    interface IThird : ISecond { HRESULT Deeper(); };
    [object, uuid(00000001-0000-0000-0000-000000000004)]
    interface ICustom : IUnknown { HRESULT Ping(); HRESULT Pong(); };
  )"),
                 "t.idl");
  struct Case {
    const char* iface;
    const char* name;
    InvokeKind kind;
    uint32_t dispid;
  } cases[] = {
      {"IFirst", "Name", kPropGet, 0x60020000},
      {"IFirst", "Name", kPropPut, 0x60020000},
      {"IFirst", "Seven", kFunc, 7},                // explicit, still takes position 2
      {"IFirst", "Count", kPropGet, 0x60020003},
      {"IFirst", "Go", kFunc, 0x60020004},
      {"IFirst", "Count", kPropPut, 0x60020003},    // shares its getter's id across a method
      {"IFirst", "Child", kPropPutRef, 0x60020006},  // the first accessor may be the putref
      {"IFirst", "Child", kPropGet, 0x60020006},
      {"IFirst", "Value", kPropGet, 0},
      {"IFirst", "Value", kPropPut, 0},              // shares an explicit id
      {"IFirst", "Enumerate", kFunc, 0xFFFFFFFC},
      {"ISecond", "Added", kFunc, 0x60030000},
      {"ISecond", "More", kPropGet, 0x60030001},
      {"IThird", "Deeper", kFunc, 0x60040000},
      {"ICustom", "Ping", kFunc, 0x60010000},
      {"ICustom", "Pong", kFunc, 0x60010001},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(FindMember(f, c.iface, c.name, c.kind).dispid), c.dispid)
        << c.iface << "." << c.name << " kind " << c.kind;
}

TEST(IdlDispids, TestServerLibrary) {
  File f = ParseFile(std::string(ZOV_SOURCE_DIR) + "/tools/testserver/testserver.idl");
  EXPECT_EQ(FindMember(f, "IZovTestItem", "Name", kPropPut).dispid, 0x60020000);
  EXPECT_EQ(FindMember(f, "IZovTestItem", "Count", kPropGet).dispid, 0x60020002);
  EXPECT_EQ(FindMember(f, "IZovTestItem", "Amount", kPropPut).dispid, 0x60020004);
  EXPECT_EQ(FindMember(f, "IZovTestItem", "Shorten", kFunc).dispid, 0x100);
  EXPECT_EQ(FindMember(f, "IZovTestItem", "Price", kFunc).dispid, 0x60020015);
  EXPECT_EQ(FindMember(f, "IZovTestDerived", "Label", kPropGet).dispid, 0x60030000);
  EXPECT_EQ(f.library.major, 1);
  EXPECT_EQ(f.library.helpString, "Zov Test Server Type Library");
}

TEST(IdlTypes, AutomationTypesMapToCppAndVariantTypes) {
  File f = Parse(InLibrary(R"(
    [object, uuid(00000001-0000-0000-0000-000000000001), dual]
    interface IOther : IDispatch { HRESULT X(); };
    [object, uuid(00000001-0000-0000-0000-000000000002)]
    interface ICustom : IUnknown { HRESULT Y(); };
    [object, uuid(00000001-0000-0000-0000-000000000003), dual]
    interface ITypes : IDispatch {
      HRESULT All([in] BSTR a, [in] long b, [in] short c, [in] int d, [in] unsigned char e, [in] BYTE f,
                  [in] unsigned short g, [in] unsigned long h, [in] char i, [in] double j, [in] float k,
                  [in] VARIANT_BOOL l, [in] BOOL m, [in] DATE n, [in] CURRENCY o, [in] DECIMAL p,
                  [in] VARIANT q, [in] IDispatch* r, [in] IUnknown* s, [in] SAFEARRAY(BSTR) t,
                  [in] IOther* u, [in] ICustom* v, [out] SAFEARRAY(VARIANT)* w, [out] IOther** x,
                  [in, out] VARIANT* y, [out] CY* z);
    };
  )"),
                 "t.idl");
  const Member& m = FindMember(f, "ITypes", "All", kFunc);
  struct Case {
    const char* name;
    const char* cpp;
    uint16_t vt;
    int indirection;
  } cases[] = {
      {"a", "BSTR", kVtBstr, 0},           {"b", "LONG", kVtI4, 0},
      {"c", "SHORT", kVtI2, 0},            {"d", "INT", kVtInt, 0},
      {"e", "BYTE", kVtUi1, 0},            {"f", "BYTE", kVtUi1, 0},
      {"g", "USHORT", kVtUi2, 0},          {"h", "ULONG", kVtUi4, 0},
      {"i", "CHAR", kVtI1, 0},             {"j", "DOUBLE", kVtR8, 0},
      {"k", "FLOAT", kVtR4, 0},            {"l", "VARIANT_BOOL", kVtBool, 0},
      {"m", "BOOL", kVtI4, 0},             {"n", "DATE", kVtDate, 0},
      {"o", "CY", kVtCy, 0},               {"p", "DECIMAL", kVtDecimal, 0},
      {"q", "VARIANT", kVtVariant, 0},     {"r", "IDispatch*", kVtDispatch, 0},
      {"s", "IUnknown*", kVtUnknown, 0},   {"t", "SAFEARRAY*", kVtArray | kVtBstr, 0},
      {"u", "IOther*", kVtDispatch, 0},    {"v", "ICustom*", kVtUnknown, 0},
      {"w", "SAFEARRAY**", kVtArray | kVtVariant, 1}, {"x", "IOther**", kVtDispatch, 1},
      {"y", "VARIANT*", kVtVariant, 1},    {"z", "CY*", kVtCy, 1},
  };
  ASSERT_EQ(m.params.size(), std::size(cases));
  for (size_t k = 0; k < m.params.size(); ++k) {
    const Param& p = m.params[k];
    EXPECT_EQ(p.name, cases[k].name);
    EXPECT_EQ(p.type.Cpp(), cases[k].cpp) << p.name;
    EXPECT_EQ(p.type.vt, cases[k].vt) << p.name;
    EXPECT_EQ(p.type.Indirection(), cases[k].indirection) << p.name;
  }
  // The stub hands library interfaces over as their own type and out values
  // by the address of their slot.
  std::string source = WriteSource(f, "t_idl.h");
  EXPECT_THAT(source, HasSubstr("static_cast<IOther*>(a[20].pdispVal), static_cast<ICustom*>(a[21].punkVal), "
                                "&a[22].parray, reinterpret_cast<IOther**>(&a[23].pdispVal), &a[24], &a[25].cyVal"));
  EXPECT_THAT(source, HasSubstr("a[11].boolVal, a[12].lVal, a[13].date, a[14].cyVal, a[15].decVal, a[16], "));
}

TEST(IdlParams, DirectionOptionalAndDefaultValues) {
  File f = Parse(InLibrary(R"(
    [object, uuid(00000001-0000-0000-0000-000000000001), dual]
    interface IP : IDispatch {
      HRESULT M(BSTR plain, [in, optional] VARIANT opt,
                [in, defaultvalue(",")] BSTR sep, [in, defaultvalue(-1)] long neg,
                [in, defaultvalue(0x10)] long hex, [in, defaultvalue(2.5)] double real,
                [in, defaultvalue("say \"hi\"")] BSTR quoted, [in, defaultvalue(VARIANT_TRUE)] VARIANT_BOOL yes,
                [in, defaultvalue(4294967295)] unsigned long big,
                [out, retval] long* result);
    };
  )"),
                 "t.idl");
  const Member& m = FindMember(f, "IP", "M", kFunc);
  ASSERT_EQ(m.params.size(), 10u);
  EXPECT_EQ(m.params[0].flags, kParamIn);  // no direction means [in]
  EXPECT_EQ(m.params[1].flags, kParamIn | kParamOptional);
  EXPECT_EQ(m.params[9].flags, kParamOut | kParamRetval);
  struct Case {
    size_t index;
    DefaultValue::Kind kind;
    int32_t intValue;
    double realValue;
    const char* text;
  } cases[] = {
      {2, DefaultValue::kString, 0, 0, ","},      {3, DefaultValue::kInt, -1, 0, ""},
      {4, DefaultValue::kInt, 16, 0, ""},         {5, DefaultValue::kReal, 0, 2.5, ""},
      {6, DefaultValue::kString, 0, 0, "say \"hi\""}, {7, DefaultValue::kInt, -1, 0, ""},
      {8, DefaultValue::kReal, 0, 4294967295.0, ""},
  };
  for (const Case& c : cases) {
    const Param& p = m.params[c.index];
    EXPECT_EQ(p.flags & (kParamOptional | kParamHasDefault), kParamOptional | kParamHasDefault) << p.name;
    EXPECT_EQ(p.defaultValue.kind, c.kind) << p.name;
    EXPECT_EQ(p.defaultValue.intValue, c.intValue) << p.name;
    EXPECT_EQ(p.defaultValue.realValue, c.realValue) << p.name;
    EXPECT_EQ(p.defaultValue.text, c.text) << p.name;
  }
}

TEST(IdlParse, CommentsImportsUnknownAttributesAndForwardDeclarations) {
  File f = Parse(R"(// leading comment
#include "something.h"
import "oaidl.idl", "ocidl.idl";
/* a block
   comment */
interface IAhead;
[
  uuid(11111111-2222-3333-4444-555555555555), version(2.3), helpstring("Lib " "joined"), lcid(0)
]
library L
{
  importlib("stdole2.tlb");
  [object, uuid(00000001-0000-0000-0000-000000000001), dual, oleautomation, hidden, nonextensible,
   pointer_default(unique), custom(A1B2C3D4-0000-0000-0000-000000000000, "x)y"), helpcontext(5)]
  interface IAhead : IDispatch {
    [id(1), helpstring("h"), restricted, hidden, vararg] HRESULT M([in, lcid] long l, [out, retval] long* r);
  };
  [uuid(00000002-0000-0000-0000-000000000001), noncreatable, appobject]
  coclass C { [default] interface IAhead; [source] dispinterface DEvents; };
};
)",
                 "t.idl");
  EXPECT_EQ(f.library.name, "L");
  EXPECT_EQ(f.library.major, 2);
  EXPECT_EQ(f.library.minor, 3);
  EXPECT_EQ(f.library.helpString, "Lib joined");
  ASSERT_EQ(f.interfaces.size(), 1u);
  const Interface& i = f.interfaces[0];
  EXPECT_TRUE(i.dual && i.oleautomation && i.hidden && i.nonextensible);
  EXPECT_EQ(i.iid.data1, 1u);
  EXPECT_EQ(i.iid.data4[7], 1);
  EXPECT_TRUE(i.members[0].hidden);
  EXPECT_EQ(i.members[0].helpString, "h");
  ASSERT_EQ(f.coclasses.size(), 1u);
  EXPECT_TRUE(f.coclasses[0].noncreatable);
  ASSERT_EQ(f.coclasses[0].interfaces.size(), 1u);  // the [source] entry is not implemented by C
  EXPECT_TRUE(f.coclasses[0].interfaces[0].isDefault);
}

TEST(IdlWriter, HeaderDeclaresBasesFirstAccessorsAndNames) {
  File f = Parse(InLibrary(R"(
    [object, uuid(00000001-0000-0000-0000-000000000002), dual, helpstring("derived")]
    interface IDerived : IBase { [propputref] HRESULT Obj([in] IDispatch* v); };
    [object, uuid(00000001-0000-0000-0000-000000000001), dual]
    interface IBase : IDispatch {
      [propget] HRESULT Size([out, retval] long* v);
      [propput] HRESULT Size([in] long v);
    };
    [uuid(00000002-0000-0000-0000-000000000001)] coclass Thing { [default] interface IDerived; };
  )"),
                 "dir/t.idl");
  std::string h = WriteHeader(f);
  size_t base = h.find("struct IBase : IDispatch {\n"
                       "  virtual HRESULT STDMETHODCALLTYPE get_Size(LONG* v) = 0;\n"
                       "  virtual HRESULT STDMETHODCALLTYPE put_Size(LONG v) = 0;\n};");
  size_t derived = h.find("struct IDerived : IBase {\n"
                          "  virtual HRESULT STDMETHODCALLTYPE putref_Obj(IDispatch* v) = 0;\n};");
  ASSERT_NE(base, std::string::npos) << h;
  ASSERT_NE(derived, std::string::npos) << h;
  EXPECT_LT(base, derived);
  EXPECT_THAT(h, HasSubstr("#include \"platform/com/com.h\""));
  EXPECT_THAT(h, HasSubstr("extern const IID IID_IDerived;"));
  EXPECT_THAT(h, HasSubstr("extern const CLSID CLSID_Thing;"));
  EXPECT_THAT(h, HasSubstr("extern const GUID LIBID_TestLib;"));
  EXPECT_THAT(h, HasSubstr("const ZovTypeLibDesc* TestLib_Desc();"));
  std::string s = WriteSource(f, "t_idl.h");
  EXPECT_THAT(s, HasSubstr("#include \"t_idl.h\""));
  EXPECT_THAT(s, HasSubstr("const GUID LIBID_TestLib = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, "
                           "0x55, 0x55, 0x55, 0x55}};"));
  EXPECT_THAT(s, HasSubstr("const ZovTypeLibDesc* TestLib_Desc() { return &kLibrary; }"));
}

struct ErrorCase {
  const char* idl;
  const char* message;  // "t.idl:LINE: text"
};

TEST(IdlErrors, ReportFileLineAndCause) {
  const std::string lib = "[uuid(11111111-2222-3333-4444-555555555555)] library L {\n";
  const std::string iface = "[object, uuid(00000001-0000-0000-0000-000000000001), dual]\ninterface I : IDispatch {\n";
  const ErrorCase cases[] = {
      {"[uuid(11111111-2222-3333-4444-555555555555)] library L {\n};\n[oops", "t.idl:3: expected ',' or ']' in attributes, found end of file"},
      {"[uuid(1111-2222)] library L {};", "t.idl:1: malformed uuid '1111-2222'"},
      {"library L {};", "t.idl:1: library L has no uuid"},
      {"[uuid(11111111-2222-3333-4444-555555555555)] library L {\n/* never closed\n};", "t.idl:2: unterminated comment"},
      {"interface I : IDispatch { };", "t.idl:1: interface I has no uuid"},
      {"import \"x.idl\"", "t.idl:1: expected ';' after import, found end of file"},
      {"[uuid(11111111-2222-3333-4444-555555555555)] library L {\n typedef long T;\n};", "t.idl:2: 'typedef' is not supported"},
  };
  for (const ErrorCase& c : cases) {
    try {
      Parse(c.idl, "t.idl");
      ADD_FAILURE() << "no error for: " << c.idl;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.idl;
    }
  }
  // Errors inside interfaces, each member text placed at line 4.
  const ErrorCase memberCases[] = {
      {"HRESULT M([in] Widget w);", "t.idl:4: unknown type Widget"},
      {"HRESULT M([out] long v);", "t.idl:4: [out] parameter v must be a pointer"},
      {"HRESULT M([out, retval] long* r, [in] long v);", "t.idl:4: [retval] parameter r must be the last"},
      {"HRESULT M([in, optional] VARIANT a, [in] long b);", "t.idl:4: required parameter b follows an optional one"},
      {"HRESULT M([in] long a, [in] long a);", "t.idl:4: parameter a is declared twice"},
      {"HRESULT M([in] IDispatch d);", "t.idl:4: interface type IDispatch must be used through a pointer"},
      {"long M();", "t.idl:4: member M of an automation interface must return HRESULT"},
      {"HRESULT M()\n};", "t.idl:5: expected ';' after the member, found '}'"},
      {"HRESULT M(); HRESULT M();", "t.idl:4: member M is declared twice"},
      {"[propget] HRESULT M([out, retval] long* v); HRESULT M();", "t.idl:4: method M has the name of a property"},
      {"[propput] HRESULT M();", "t.idl:4: property put M needs a value parameter"},
      {"[id(5)] HRESULT A(); [id(5)] HRESULT B();", "t.idl:4: member B has the id of A"},
      {"[id(abc)] HRESULT A();", "t.idl:4: malformed id 'abc'"},
      {"HRESULT M([in, defaultvalue(SOMETHING)] long v);", "t.idl:4: unsupported default value 'SOMETHING'"},
      {"HRESULT M([in] long v[4]);", "t.idl:4: array parameters are not supported; use SAFEARRAY(type)"},
      {"HRESULT M([in] SAFEARRAY(SAFEARRAY(long)) v);", "t.idl:4: unsupported SAFEARRAY element type SAFEARRAY"},
      {"[helpstring(\"never closed)] HRESULT M();", "t.idl:4: unterminated string"},
      {"[propget, propput] HRESULT M([in] long v);", "t.idl:4: a member can be only one of propget, propput and propputref"},
  };
  for (const ErrorCase& c : memberCases) {
    try {
      Parse(lib + iface + c.idl + "\n};\n};\n", "t.idl");
      ADD_FAILURE() << "no error for: " << c.idl;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.idl;
    }
  }
  // However deep the nesting of SAFEARRAY, the error comes before the stack
  // runs out.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "SAFEARRAY(";
  try {
    Parse(lib + iface + "HRESULT M([in] " + deep + "long v);\n};\n};\n", "t.idl");
    ADD_FAILURE() << "no error for deeply nested SAFEARRAY";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "t.idl:4: unsupported SAFEARRAY element type SAFEARRAY");
  }
  // Meaning errors that concern whole interfaces.
  const ErrorCase interfaceCases[] = {
      {"[object, uuid(00000001-0000-0000-0000-000000000001), dual]\ninterface I : IUnknown { };",
       "t.idl:3: dual interface I must derive from IDispatch"},
      {"[object, uuid(00000001-0000-0000-0000-000000000001)]\ninterface I : IMissing { };",
       "t.idl:3: unknown base interface IMissing of I"},
      {"[object, uuid(00000001-0000-0000-0000-000000000001)]\ninterface I { };",
       "t.idl:3: interface I needs a base interface (': IDispatch')"},
      {"[uuid(00000002-0000-0000-0000-000000000001)]\ncoclass C { interface INone; };",
       "t.idl:3: unknown interface INone in coclass C"},
  };
  for (const ErrorCase& c : interfaceCases) {
    try {
      Parse(lib + c.idl + "\n};\n", "t.idl");
      ADD_FAILURE() << "no error for: " << c.idl;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.idl;
    }
  }
  // A chain of bases deeper than the default DISPIDs can number, each
  // declared before its base: refused at once, not resolved down the chain.
  std::string chain = lib;
  for (int k = 5000; k > 0; --k)
    chain += "[object, uuid(00000001-0000-0000-0000-000000000001)] interface I" + std::to_string(k) + " : I" +
             std::to_string(k - 1) + " { HRESULT M" + std::to_string(k) + "(); };\n";
  chain += "[object, uuid(00000001-0000-0000-0000-000000000001)] interface I0 : IUnknown { };\n};\n";
  try {
    Parse(chain, "t.idl");
    ADD_FAILURE() << "no error for a chain of 5000 bases";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("derives too deeply"), std::string::npos) << e.what();
  }
}

// Runs the generator program; gives its exit status and what it wrote to stderr.
int RunGenerator(const std::string& idl, const std::string& dir, std::string* errors) {
  std::string log = dir + "/stderr.txt";
  std::string command = std::string("'") + ZOV_IDLGEN_PATH + "' '" + idl + "' '" + dir + "/out_idl.h' '" + dir +
                        "/out_idl.cpp' 2>'" + log + "'";
  int status = std::system(command.c_str());
  std::ifstream in(log);
  std::ostringstream text;
  text << in.rdbuf();
  *errors = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(IdlProgram, SyntaxErrorExitsWithStatusOneAndLocation) {
  zov::testing::TempDir dir;
  std::string idl = dir.File("broken.idl");
  std::ofstream(idl) << "[uuid(11111111-2222-3333-4444-555555555555)]\nlibrary L\n{\n  interface ;\n};\n";
  std::string errors;
  EXPECT_EQ(RunGenerator(idl, dir.path(), &errors), 1);
  EXPECT_EQ(errors, idl + ":4: expected the interface name, found ';'\n");
  EXPECT_FALSE(std::ifstream(dir.File("out_idl.h")).good());
}

TEST(IdlProgram, WritesHeaderAndSource) {
  zov::testing::TempDir dir;
  std::string errors;
  ASSERT_EQ(RunGenerator(std::string(ZOV_SOURCE_DIR) + "/tools/testserver/testserver.idl", dir.path(), &errors), 0)
      << errors;
  std::ifstream h(dir.File("out_idl.h")), cpp(dir.File("out_idl.cpp"));
  std::ostringstream header, source;
  header << h.rdbuf();
  source << cpp.rdbuf();
  EXPECT_THAT(header.str(), HasSubstr("virtual HRESULT STDMETHODCALLTYPE get_Item(LONG Index, BSTR* Value) = 0;"));
  EXPECT_THAT(source.str(), HasSubstr("#include \"out_idl.h\""));
  EXPECT_THAT(source.str(), HasSubstr("->get_Item(a[0].lVal, &a[1].bstrVal);"));
}

}  // namespace
// A library block describes what its file imports from the project's other
// IDL files; each file's generated C++ defines only its own declarations.
TEST(IdlImport, LibraryDescribesImportedInterfaces) {
  std::string dir = ::testing::TempDir() + "/idl_import";
  std::string sub = dir + "/sub";
  ASSERT_EQ(std::system(("mkdir -p '" + sub + "'").c_str()), 0);
  auto write = [](const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  };
  write(sub + "/base.idl",
        "import \"oaidl.idl\";\n"
        "[object, uuid(00000001-0000-0000-0000-000000000001), dual]\n"
        "interface IBase : IDispatch { HRESULT A(); [propget] HRESULT B([out, retval] long* v); };\n"
        "[uuid(00000002-0000-0000-0000-000000000001)] coclass Base { [default] interface IBase; };\n");
  write(dir + "/top.idl",
        "import \"oaidl.idl\";\nimport \"sub/base.idl\";\nimport \"sub/base.idl\";\n"
        "[object, uuid(00000001-0000-0000-0000-000000000002), dual]\n"
        "interface IDerived : IBase { HRESULT C(); };\n"
        "[uuid(11111111-2222-3333-4444-555555555555)] library L { };\n");
  File f = ParseFile(dir + "/top.idl", {dir});
  ASSERT_EQ(f.interfaces.size(), 2u);  // the file read once
  EXPECT_EQ(f.interfaces[0].name, "IBase");
  EXPECT_TRUE(f.interfaces[0].imported);
  EXPECT_FALSE(f.interfaces[1].imported);
  EXPECT_EQ(f.interfaces[0].members[1].dispid, 0x60020001);
  EXPECT_EQ(f.interfaces[1].members[0].dispid, 0x60030000);
  ASSERT_EQ(f.coclasses.size(), 1u);
  EXPECT_TRUE(f.coclasses[0].imported);
  EXPECT_EQ(f.imports, std::vector<std::string>({"sub/base.idl"}));

  std::string header = WriteHeader(f);
  EXPECT_NE(header.find("#include \"base_idl.h\""), std::string::npos);
  EXPECT_EQ(header.find("struct IBase :"), std::string::npos);
  EXPECT_NE(header.find("struct IDerived : IBase"), std::string::npos);
  std::string source = WriteSource(f, "top_idl.h");
  EXPECT_EQ(source.find("const IID IID_IBase ="), std::string::npos);
  EXPECT_EQ(source.find("const CLSID CLSID_Base ="), std::string::npos);
  EXPECT_NE(source.find("const IID IID_IDerived ="), std::string::npos);
  EXPECT_NE(source.find("ZovCall_IBase_A"), std::string::npos);  // described and callable in the library
  EXPECT_NE(source.find("const ZovCoClassDesc kCoClasses[1]"), std::string::npos);

  // The imported file alone: declarations and GUIDs, no description.
  File base = ParseFile(sub + "/base.idl");
  EXPECT_FALSE(base.hasLibrary);
  std::string baseSource = WriteSource(base, "base_idl.h");
  EXPECT_NE(baseSource.find("const IID IID_IBase ="), std::string::npos);
  EXPECT_EQ(baseSource.find("ZovTypeLibDesc kLibrary"), std::string::npos);

  // A project path that is not found is an error; a system file is not.
  write(dir + "/missing.idl", "import \"unknwn.idl\";\nimport \"sub/none.idl\";\n");
  try {
    ParseFile(dir + "/missing.idl", {dir});
    ADD_FAILURE() << "no error for a missing import";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.idl:2: cannot find imported file sub/none.idl"), std::string::npos)
        << e.what();
  }
}

}  // namespace zov::idl
