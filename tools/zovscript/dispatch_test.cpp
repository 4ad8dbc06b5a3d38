// Scripts driving objects: a hand-written IDispatch double stands for a
// server, so that the calls the host makes (flags, argument order, by-reference
// arguments, named put arguments) and its reading of failures (EXCEPINFO,
// error info, plain HRESULTs) are seen from the object's side.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tools/zovscript/script_test_support.h"

namespace zovscript::testing {
namespace {

class FakeTypeInfo final : public ITypeInfo {
 public:
  FakeTypeInfo() = default;
  explicit FakeTypeInfo(const char16_t* name) : type_name(name) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeInfo)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetGuid(GUID* pguid) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* context,
                                             BSTR* file) override {
    if (memid != DISPID_UNKNOWN) return TYPE_E_ELEMENTNOTFOUND;
    if (name) *name = SysAllocString(type_name);
    if (doc) *doc = nullptr;
    if (context) *context = 0;
    if (file) *file = nullptr;
    return S_OK;
  }
  ULONG refs = 0;
  const char16_t* type_name = u"IFakeItem";
};

// An automation object with one member of each kind. Its life belongs to the
// test, so Release never frees it; `refs` must be back to zero after a run.
// Every Invoke is logged as "Member FLAGS KINDS" where KINDS has one letter
// per argument in natural order: r for VT_BYREF, m for a missing argument
// (VT_ERROR DISP_E_PARAMNOTFOUND), v for any other value.
class FakeItem final : public IDispatch, public IProvideClassInfo {
 public:
  enum : DISPID { kValue = 0, kName, kAdd, kSplit, kFail, kChild, kItem, kBroken, kNumbers };

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    if (IsEqualIID(riid, IID_IProvideClassInfo) && with_class_info) {
      *ppv = static_cast<IProvideClassInfo*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    class_info.AddRef();
    *info = &class_info;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = with_type_info ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    *info = nullptr;
    if (!with_type_info || index != 0) return DISP_E_BADINDEX;
    type_info.AddRef();
    *info = &type_info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    static const std::map<std::string, DISPID> kMembers = {
        {"value", kValue}, {"name", kName},   {"add", kAdd},       {"split", kSplit},    {"fail", kFail},
        {"child", kChild}, {"item", kItem},   {"broken", kBroken}, {"numbers", kNumbers},
    };
    std::string name = zov::Utf16ToUtf8(names[0]);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = kMembers.find(name);
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (it == kMembers.end()) return DISP_E_UNKNOWNNAME;
    ids[0] = it->second;
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* arg_err) override {
    static const char* kNames[] = {"Value", "Name", "Add", "Split", "Fail", "Child", "Item", "Broken", "Numbers"};
    if (id < 0 || id > kNumbers) return DISP_E_MEMBERNOTFOUND;
    std::string entry = std::string(kNames[id]) + " " + std::to_string(flags) + " ";
    for (UINT i = params->cArgs; i-- > 0;) {
      const VARIANT& a = params->rgvarg[i];
      entry += (a.vt & VT_BYREF) ? 'r' : (a.vt == VT_ERROR && a.scode == DISP_E_PARAMNOTFOUND) ? 'm' : 'v';
    }
    log.push_back(entry);

    const bool get = flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    const bool put = flags & DISPATCH_PROPERTYPUT;
    const bool putref = flags & DISPATCH_PROPERTYPUTREF;
    if (put || putref) {
      if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
    } else if (params->cNamedArgs != 0) {
      return DISP_E_NONAMEDARGS;
    }
    switch (id) {
      case kValue:
        if (!get) return DISP_E_MEMBERNOTFOUND;
        return Return(result, zov::Variant::FromString(u"item:" + name));
      case kName:
        if (put && params->cArgs == 1) return Text(params, 0, &name);
        if (get && params->cArgs == 0) return Return(result, zov::Variant::FromString(name));
        return DISP_E_MEMBERNOTFOUND;
      case kAdd: {
        if (!get) return DISP_E_MEMBERNOTFOUND;
        if (params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        LONG a = 0, b = 0;
        if (HRESULT hr = Long(params, 0, &a, arg_err); FAILED(hr)) return hr;
        if (HRESULT hr = Long(params, 1, &b, arg_err); FAILED(hr)) return hr;
        return Return(result, zov::Variant::FromLong(a + b));
      }
      case kSplit: {
        // Split(text, [out] left, [out] right) at the first comma; the out
        // parameters are written only when they arrive by reference.
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        if (params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
        std::u16string text;
        if (HRESULT hr = Text(params, 0, &text); FAILED(hr)) return hr;
        size_t comma = text.find(u',');
        Out(params, 1, text.substr(0, comma));
        Out(params, 2, comma == std::u16string::npos ? u"" : text.substr(comma + 1));
        return S_OK;
      }
      case kFail: {
        // Fail(code, message): raises through EXCEPINFO.
        LONG code = 0;
        std::u16string message;
        if (params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        Long(params, 0, &code, arg_err);
        Text(params, 1, &message);
        *excep = EXCEPINFO{};
        excep->scode = code;
        excep->bstrSource = SysAllocString(u"FakeItem");
        excep->bstrDescription = message.empty() ? nullptr : SysAllocString(message.c_str());
        return DISP_E_EXCEPTION;
      }
      case kChild:
        if (putref && params->cArgs == 1) {
          VARIANT* v = Arg(params, 0);
          if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
          if (v->vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
          child = zov::ComPtr<IDispatch>(v->pdispVal);
          return S_OK;
        }
        if (get && params->cArgs <= 1) return Return(result, zov::Variant::FromDispatch(child.Get()));
        return DISP_E_MEMBERNOTFOUND;
      case kItem: {
        if (params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
        LONG index = 0;
        if (HRESULT hr = Long(params, 0, &index, arg_err); FAILED(hr)) return hr;
        if (put && params->cArgs == 2) return Text(params, 1, &items[index]);
        if (get && params->cArgs == 1) return Return(result, zov::Variant::FromString(items[index]));
        return DISP_E_BADPARAMCOUNT;
      }
      case kBroken: {
        // Fails with error info but without EXCEPINFO.
        zov::ComPtr<ICreateErrorInfo> create;
        CreateErrorInfo(create.Put());
        create->SetSource(const_cast<LPOLESTR>(u"BrokenSource"));
        create->SetDescription(const_cast<LPOLESTR>(u"it broke"));
        zov::ComPtr<IErrorInfo> info;
        create.As(IID_IErrorInfo, &info);
        SetErrorInfo(0, info.Get());
        return E_FAIL;
      }
      case kNumbers: {
        SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 3);
        zov::Variant values[] = {zov::Variant::FromLong(10), zov::Variant::FromString("x"),
                                 zov::Variant::FromDouble(2.5)};
        for (LONG i = 0; i < 3; ++i) SafeArrayPutElement(psa, &i, values[i].Get());
        zov::Variant array;
        array.Get()->vt = VT_ARRAY | VT_VARIANT;
        array.Get()->parray = psa;
        return Return(result, std::move(array));
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  ULONG refs = 0;
  bool with_type_info = true;
  bool with_class_info = false;
  FakeTypeInfo type_info;
  FakeTypeInfo class_info{u"FakeItemClass"};
  std::vector<std::string> log;
  std::u16string name = u"item";
  std::map<LONG, std::u16string> items;
  zov::ComPtr<IDispatch> child;

 private:
  static VARIANT* Arg(DISPPARAMS* p, UINT natural) { return &p->rgvarg[p->cArgs - 1 - natural]; }

  static HRESULT Return(VARIANT* result, zov::Variant value) {
    if (result) *result = value.Detach();
    return S_OK;
  }

  static HRESULT Long(DISPPARAMS* p, UINT natural, LONG* out, UINT* arg_err) {
    zov::Variant v;
    VariantCopyInd(v.Get(), Arg(p, natural));
    if (FAILED(v.ChangeType(VT_I4))) {
      if (arg_err) *arg_err = p->cArgs - 1 - natural;
      return DISP_E_TYPEMISMATCH;
    }
    *out = v.Get()->lVal;
    return S_OK;
  }

  static HRESULT Text(DISPPARAMS* p, UINT natural, std::u16string* out) {
    zov::Variant v;
    VariantCopyInd(v.Get(), Arg(p, natural));
    if (FAILED(v.ChangeType(VT_BSTR))) return DISP_E_TYPEMISMATCH;
    *out = std::u16string(zov::BstrView(v.Get()->bstrVal));
    return S_OK;
  }

  static void Out(DISPPARAMS* p, UINT natural, std::u16string_view text) {
    VARIANT* v = Arg(p, natural);
    if (v->vt != (VT_BYREF | VT_VARIANT)) return;
    VariantClear(v->pvarVal);
    v->pvarVal->vt = VT_BSTR;
    v->pvarVal->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
};

class Objects : public ::testing::Test {
 protected:
  void TearDown() override {
    item.child.Reset();
    other.child.Reset();
    EXPECT_EQ(item.refs, 0u) << "the host leaked or over-released references to Item";
    EXPECT_EQ(other.refs, 0u) << "the host leaked or over-released references to Other";
    EXPECT_EQ(item.type_info.refs, 0u);
    EXPECT_EQ(item.class_info.refs, 0u);
  }

  // Runs with Item and Other defined as globals.
  ScriptResult RunWithObjects(const char* script, ObjectFactory factory = {}) {
    RunOptions options;
    options.globals.emplace_back("Item", zov::Variant::FromDispatch(&item));
    options.globals.emplace_back("Other", zov::Variant::FromDispatch(&other));
    options.factory = std::move(factory);
    return RunText(script, {}, options);
  }

  void ExpectRun(const char* script, const char* out, std::vector<std::string> log) {
    SCOPED_TRACE(script);
    item.log.clear();
    ScriptResult r = RunWithObjects(script);
    EXPECT_EQ(r.code, 0) << r;
    EXPECT_EQ(r.out, out) << r;
    EXPECT_EQ(item.log, log);
  }

  void ExpectError(const char* script, const char* err, const char* out = "") {
    SCOPED_TRACE(script);
    ScriptResult r = RunWithObjects(script);
    EXPECT_EQ(r.code, kExitRuntimeError) << r;
    EXPECT_EQ(r.out, out) << r;
    EXPECT_EQ(r.err, err) << r;
  }

  FakeItem item;
  FakeItem other;
};

// Flags: 1 method, 2 property get, 3 both (calls made as expressions),
// 4 property put, 8 property put by reference.
TEST_F(Objects, CallFormsUseTheFlagsOfScriptHosts) {
  ExpectRun("x = Item.Add(1, 2)\nEcho x", "3\n", {"Add 3 vv"});
  ExpectRun("Item.Add 1, 2", "", {"Add 1 vv"});
  ExpectRun("Call Item.Add(1, 2)", "", {"Add 1 vv"});
  ExpectRun("Echo Item.Name, item.NAME", "item item\n", {"Name 3 ", "Name 3 "});
  ExpectRun("Item.Name = \"z\" & 1\nEcho Item.Name", "z1\n", {"Name 4 v", "Name 3 "});
  ExpectRun("Set Item.Child = Other\nEcho Item.Child Is Other", "True\n", {"Child 8 v", "Child 3 "});
  ExpectRun("Item.Item(3) = \"c\"\nEcho Item.Item(3) & Item.Item(4) & \"|\"", "c|\n",
            {"Item 4 vv", "Item 3 v", "Item 3 v"});
}

TEST_F(Objects, VariablesArePassedByReferenceSoOutParametersFillThem) {
  ExpectRun("Item.Split \"ab,cd\", l, r\nEcho l, r, TypeName(l)", "ab cd String\n", {"Split 1 vrr"});
  ExpectRun("Dim l, r\nCall Item.Split(\"x,y\", l, r)\nEcho l & r", "xy\n", {"Split 1 vrr"});
  // A variable holding the input is passed by reference too and stays readable.
  ExpectRun("t = \"p,q\"\nItem.Split t, l, r\nEcho t, l, r", "p,q p q\n", {"Split 1 rrr"});
  // Parentheses make an expression: passed by value, not filled.
  ExpectRun("l = \"old\"\nItem.Split \"x,y\", (l), r\nEcho l, r", "old y\n", {"Split 1 vvr"});
  ExpectRun("l = \"old\"\nItem.Split (\"x,y\"), l, r\nEcho l, r", "x y\n", {"Split 1 vrr"});
  // A left-out argument arrives as "missing".
  ExpectRun("Item.Split \"a,b\", , r\nEcho r", "b\n", {"Split 1 vmr"});
  // Expressions and built-ins are values.
  ExpectRun("n = 1\nEcho Item.Add(n, n + 1), Item.Add(ArgCount, 0)", "3 0\n", {"Add 3 rv", "Add 3 vv"});
}

// A string built by appends is an ordinary string to the object it is passed
// to, and stays the variable's own after the call; an object that changes a
// variable passed by reference in the middle of a chain does not change the
// text the chain had already read.
TEST_F(Objects, StringsBuiltByAppendsGoToObjectsAndBack) {
  // An object's default value is read when the chain reaches it.
  ExpectRun("s = \"<\"\ns = s & Item & \">\"\nEcho s", "<item:item>\n", {"Value 3 "});
  ExpectRun("For i = 1 To 40\n  s = s & \"ab\"\nNext\nItem.Name = s\ns = s & \"!\"\n"
            "Echo Len(Item.Name), Len(s), Item.Name & \"!\" = s",
            "80 81 True\n", {"Name 4 v", "Name 3 ", "Name 3 "});
  ExpectRun("s = \"p\"\ns = s & \",q\"\nItem.Split s, l, r\ns = s & \",\" & l & r\nEcho s, l, r", "p,q,pq p q\n",
            {"Split 1 rrr"});
  ExpectRun("s = \"p,q\"\ns = s & Item.Split(s, s, r) & \"|\" & s\nEcho s, r", "p,q|p q\n", {"Split 3 rrr"});
}

TEST_F(Objects, ChainsAndDefaultValues) {
  item.child = zov::ComPtr<IDispatch>(&other);
  other.name = u"inner";
  ExpectRun("Echo Item.Child.Name, Item.Child(1).Name", "inner inner\n", {"Child 3 ", "Child 3 v"});
  ExpectRun("Item.Child.Name = \"deep\"\nEcho Other.Name", "deep\n", {"Child 3 "});
  // An object read as a value gives its default member.
  ExpectRun("Echo Item, Item & \"!\"\nx = Item\nEcho TypeName(x), x = \"item:item\"",
            "item:item item:item!\nString True\n", {"Value 3 ", "Value 3 ", "Value 3 "});
  ExpectRun("Set o = Item\no.Name = \"via\"\nEcho Item.Name, o Is Item, o Is Other, Nothing Is Nothing",
            "via True False True\n", {"Name 4 v", "Name 3 "});
  ExpectRun("a = Item.Numbers\nEcho UBound(a), a(0) + 1, a(1), a(2), TypeName(a)", "2 11 x 2.5 Variant()\n",
            {"Numbers 3 "});
}

TEST_F(Objects, TypeNameAndIsObject) {
  other.with_type_info = false;
  ExpectRun("Echo TypeName(Item), TypeName(Other), IsObject(Item), IsObject(Item.Name)", "IFakeItem Object True False\n",
            {"Name 3 "});
  ExpectRun("Set x = Item\nSet x = Nothing\nEcho TypeName(x), IsObject(x)", "Nothing True\n", {});
  // The class's name where the object tells it.
  item.with_class_info = true;
  ExpectRun("Echo TypeName(Item)", "FakeItemClass\n", {});
}

// Objects handed over as IUnknown, as members typed IUnknown** return them.
TEST_F(Objects, TypeNameOfObjectsHandedOverAsIUnknown) {
  class Bare final : public IUnknown {
   public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      *ppv = nullptr;
      if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
      *ppv = this;
      AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    ULONG refs = 0;
  } bare;
  RunOptions options;
  options.globals.emplace_back("Unk", zov::Variant::FromUnknown(static_cast<IDispatch*>(&item)));
  options.globals.emplace_back("Bare", zov::Variant::FromUnknown(&bare));
  ScriptResult r = RunText("Echo TypeName(Unk), TypeName(Bare), IsObject(Bare), Unk.Add(1, 2)", {}, options);
  EXPECT_EQ(r.out, "IFakeItem Unknown True 3\n") << r;
  options.globals.clear();
  EXPECT_EQ(bare.refs, 0u);
}

TEST_F(Objects, ForEachNeedsAnEnumerator) {
  ExpectError("For Each x In Item\nNext", "t.vbs(1): zovscript: Object not a collection (0x800A01C3)\n");
}

TEST_F(Objects, ExceptionsRaisedThroughExcepInfo) {
  ExpectError("Echo 1\nItem.Fail &H80041234, \"server said no\"",
              "t.vbs(2): FakeItem: server said no (0x80041234)\n", "1\n");
  // Without a description the standard text of the code is used.
  ExpectError("Item.Fail &H80020005, \"\"", "t.vbs(1): FakeItem: Type mismatch (0x80020005)\n");
  ExpectRun("On Error Resume Next\nItem.Fail &H80041234, \"no\"\nEcho Err.Number, Err.Source, Err.Description",
            "-2147216844 FakeItem no\n", {"Fail 1 vv"});
}

TEST_F(Objects, FailedCallsWithoutExcepInfo) {
  ExpectError("Item.Broken", "t.vbs(1): BrokenSource: it broke (0x80004005)\n");
  ExpectError("Echo Item.Nope", "t.vbs(1): zovscript: Object doesn't support this property or method (0x80020006)\n");
  ExpectError("Item.Add = 5", "t.vbs(1): zovscript: Object doesn't support this property or method (0x80020003)\n");
  ExpectError("x = Item.Add(1)",
              "t.vbs(1): zovscript: Wrong number of arguments or invalid property assignment (0x8002000E)\n");
  ExpectError("x = Item.Add(1, \"two\")", "t.vbs(1): zovscript: Type mismatch (0x80020005)\n");
  // Members of Nothing.
  ExpectError("Set c = Item.Child\nEcho c.Name", "t.vbs(2): zovscript: Object required (0x800A01A8)\n");
  ExpectError("Item.Child.Name = 1", "t.vbs(1): zovscript: Object required (0x800A01A8)\n");
  ExpectError("Item.Child = Other", "t.vbs(1): zovscript: Object doesn't support this property or method (0x80020003)\n");
}

TEST_F(Objects, CreateObjectAsksTheFactory) {
  ObjectFactory factory = [this](const std::string& progid, IDispatch** out) -> HRESULT {
    if (progid == "Fake.Item") return item.QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
    if (progid == "Fake.Described") {
      zov::ComPtr<ICreateErrorInfo> create;
      CreateErrorInfo(create.Put());
      create->SetSource(const_cast<LPOLESTR>(u"Activation"));
      create->SetDescription(const_cast<LPOLESTR>(u"no such class here"));
      zov::ComPtr<IErrorInfo> info;
      create.As(IID_IErrorInfo, &info);
      SetErrorInfo(0, info.Get());
    }
    return REGDB_E_CLASSNOTREG;
  };
  ScriptResult r = RunWithObjects("Set o = CreateObject(\"Fake.Item\")\nEcho o.Add(2, 3), o Is Item", factory);
  EXPECT_EQ(r.out, "5 True\n") << r;

  r = RunWithObjects("Set o = CreateObject(\"Fake.Missing\")", factory);
  EXPECT_EQ(r.code, kExitRuntimeError);
  EXPECT_EQ(r.err, "t.vbs(1): zovscript: Class not registered (0x80040154)\n");

  r = RunWithObjects("\nSet o = CreateObject(\"Fake.Described\")", factory);
  EXPECT_EQ(r.err, "t.vbs(2): Activation: no such class here (0x80040154)\n");

  r = RunWithObjects("On Error Resume Next\nSet o = CreateObject(\"Fake.Missing\")\nEcho Err.Number, TypeName(o)", factory);
  EXPECT_EQ(r.out, "-2147221164 Empty\n") << r;
}

TEST(CreateObject, UnknownProgIdInTheRegistry) {
  // An empty registry of this test's own.
  std::string registry = TempPath("createobject.db");
  setenv("ZOV_REGISTRY", registry.c_str(), 1);
  ScriptResult r = RunText("Set o = CreateObject(\"No.Such.Thing\")");
  unsetenv("ZOV_REGISTRY");
  RemoveRegistry(registry);
  EXPECT_EQ(r.code, kExitRuntimeError);
  // The registry file is named, so that a user who forgot ZOV_REGISTRY sees
  // where the ProgID was looked for.
  EXPECT_EQ(r.err,
            "t.vbs(1): CLSIDFromProgID: Invalid class string: No.Such.Thing (registry " + registry + ") (0x800401F3)\n");
}

}  // namespace
}  // namespace zovscript::testing
