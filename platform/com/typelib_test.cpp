// Tests of the type libraries made from generated descriptions and of
// late binding through ITypeInfo::Invoke, driven through the IDispatch of
// hand-written objects (test_item.h) as a script host would drive them; and
// of registering, finding and loading type libraries.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/ptr.h"
#include "platform/com/test_item.h"
#include "platform/com/test_support.h"
#include "platform/com/typedesc.h"
#include "testserver_idl.h"

namespace zov {
namespace {

using ::testing::HasSubstr;
using testing::TestDerived;
using testing::TestItem;

constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kCall = DISPATCH_METHOD | DISPATCH_PROPERTYGET;  // what script hosts send
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kPutRef = DISPATCH_PROPERTYPUTREF;

// The result of one IDispatch::Invoke.
struct Outcome {
  HRESULT hr = S_OK;
  Variant result;
  UINT argErr = 0xFFFF;
  HRESULT scode = S_OK;
  std::string source;
  std::string description;
  bool descriptionNull = true;
};

// Calls disp with args in natural order (reversed into rgvarg); a put's last
// argument is sent as the named DISPID_PROPERTYPUT argument.
Outcome Invoke(IDispatch* disp, DISPID id, WORD flags, std::vector<VARIANT> args, bool withExcepInfo = true,
               bool withResult = true) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  if (flags & (kPut | kPutRef)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  Outcome o;
  EXCEPINFO excep = {};
  o.hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, withResult ? o.result.Put() : nullptr,
                      withExcepInfo ? &excep : nullptr, &o.argErr);
  if (o.hr == DISP_E_EXCEPTION) {
    o.scode = excep.scode;
    o.source = Utf8FromBstr(excep.bstrSource);
    o.description = Utf8FromBstr(excep.bstrDescription);
    o.descriptionNull = excep.bstrDescription == nullptr;
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
  }
  return o;
}

DISPID IdOf(IDispatch* disp, const char16_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 12345;
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << Utf16ToUtf8(name);
  return id;
}

// Argument builders; the values are owned by the test's Variant holders.
VARIANT Long(LONG v) { return Variant::FromLong(v).Detach(); }
VARIANT Real(double v) { return Variant::FromDouble(v).Detach(); }
VARIANT Missing() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

// Owns BSTR arguments for the length of a test.
class Strings {
 public:
  VARIANT operator()(const char* utf8) {
    held_.push_back(Variant::FromString(std::string_view(utf8)));
    return *held_.back().Get();
  }

 private:
  std::vector<Variant> held_;
};

std::string Text(const Variant& v) {
  EXPECT_EQ(v.Type(), VT_BSTR);
  return v.Type() == VT_BSTR ? Utf8FromBstr(v.Get()->bstrVal) : std::string();
}

class TypeLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorInfo(0, nullptr);
    item_ = testing::MakeObject<TestItem>();
    disp_ = item_.Get();
  }
  void TearDown() override { SetErrorInfo(0, nullptr); }

  ComPtr<TestItem> item_;
  IDispatch* disp_ = nullptr;
  Strings s_;
};

// ---- The library and its type information -------------------------------------------

TEST_F(TypeLibTest, LibraryDescribesInterfacesAndCoclasses) {
  ComPtr<ITypeLib> lib, again;
  ASSERT_EQ(TypeLibFromDesc(ZovTestLib_Desc(), lib.Put()), S_OK);
  ASSERT_EQ(TypeLibFromDesc(ZovTestLib_Desc(), again.Put()), S_OK);
  EXPECT_EQ(lib.Get(), again.Get());  // one object per description

  GUID libid;
  WORD major = 9, minor = 9;
  EXPECT_EQ(lib->GetLibId(&libid, &major, &minor), S_OK);
  EXPECT_EQ(libid, LIBID_ZovTestLib);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(lib->GetTypeInfoCount(), 7u);  // four interfaces, three coclasses

  Bstr name, doc;
  EXPECT_EQ(lib->GetDocumentation(-1, name.Put(), doc.Put(), nullptr, nullptr), S_OK);
  EXPECT_EQ(name.Utf8(), "ZovTestLib");
  EXPECT_EQ(doc.Utf8(), "Zov Test Server Type Library");
  EXPECT_EQ(lib->GetDocumentation(6, name.Put(), doc.Put(), nullptr, nullptr), S_OK);
  EXPECT_EQ(name.Utf8(), "ZovTestHidden");
  EXPECT_EQ(lib->GetDocumentation(7, name.Put(), nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

  const GUID* known[] = {&IID_IZovTestItem, &IID_IZovTestBase, &IID_IZovTestDerived, &IID_IZovTestCustom,
                         &CLSID_ZovTestItem, &CLSID_ZovTestDerived, &CLSID_ZovTestHidden};
  for (const GUID* g : known) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(*g, info.Put()), S_OK) << GuidToString(*g);
    GUID got;
    info->GetGuid(&got);
    EXPECT_EQ(got, *g);
  }
  ComPtr<ITypeInfo> none;
  EXPECT_EQ(lib->GetTypeInfoOfGuid(IID_IDispatch, none.Put()), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_FALSE(none);
  EXPECT_EQ(lib->GetTypeInfo(7, none.Put()), TYPE_E_ELEMENTNOTFOUND);

  // Type infos keep their library alive.
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(lib->GetTypeInfo(0, info.Put()), S_OK);
  EXPECT_EQ(info->GetDocumentation(DISPID_UNKNOWN, name.Put(), doc.Put(), nullptr, nullptr), S_OK);
  EXPECT_EQ(name.Utf8(), "IZovTestItem");
  EXPECT_EQ(doc.Utf8(), "IZovTestItem Interface");
  EXPECT_EQ(info->GetDocumentation(0x60020000, name.Put(), doc.Put(), nullptr, nullptr), S_OK);
  EXPECT_EQ(name.Utf8(), "Name");
  EXPECT_EQ(doc.Utf8(), "property Name");
  EXPECT_EQ(info->GetDocumentation(0x7777, name.Put(), doc.Put(), nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
}

// ---- Names and DISPIDs ---------------------------------------------------------------

TEST_F(TypeLibTest, DispidsFollowExplicitIdsAndTheDefaultNumbering) {
  auto derived = testing::MakeObject<TestDerived>();
  ComPtr<ITypeInfo> custom;
  ASSERT_EQ(TypeInfoFromDesc(ZovTestLib_Desc(), IID_IZovTestCustom, custom.Put()), S_OK);
  struct Case {
    IDispatch* disp;
    const char16_t* name;
    uint32_t id;
  } cases[] = {
      {disp_, u"Name", 0x60020000},     {disp_, u"Count", 0x60020002},  {disp_, u"Amount", 0x60020004},
      {disp_, u"Item", 0x6002000C},     {disp_, u"Child", 0x6002000E},  {disp_, u"Add", 0x60020010},
      {disp_, u"Shorten", 0x100},       {disp_, u"Price", 0x60020015},  // explicit id keeps its position
      {derived.Get(), u"Label", 0x60030000}, {derived.Get(), u"Touch", 0x60030001},
      {derived.Get(), u"Version", 0x60020000}, {derived.Get(), u"Reset", 0x60020002},  // inherited
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<uint32_t>(IdOf(c.disp, c.name)), c.id) << Utf16ToUtf8(c.name);
  LPOLESTR ping[] = {const_cast<LPOLESTR>(u"ping")};
  MEMBERID id = 0;
  EXPECT_EQ(custom->GetIDsOfNames(ping, 1, &id), S_OK);
  EXPECT_EQ(static_cast<uint32_t>(id), 0x60010000u);
}

TEST_F(TypeLibTest, NamesIgnoreCaseAndParameterNamesGiveTheirPosition) {
  struct Case {
    std::vector<const char16_t*> names;
    HRESULT hr;
    std::vector<DISPID> ids;
  } cases[] = {
      {{u"name"}, S_OK, {0x60020000}},
      {{u"NAME"}, S_OK, {0x60020000}},
      {{u"sHoRtEn"}, S_OK, {0x100}},
      {{u"Add", u"b", u"A", u"SUM"}, S_OK, {0x60020010, 1, 0, 2}},
      {{u"item", u"index"}, S_OK, {0x6002000C, 0}},
      {{u"Add", u"C"}, DISP_E_UNKNOWNNAME, {0x60020010, DISPID_UNKNOWN}},
      {{u"Nothing", u"A"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}},
      {{u"Nam"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {{u"Names"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {{u""}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
  };
  for (const Case& c : cases) {
    std::vector<LPOLESTR> names;
    for (const char16_t* n : c.names) names.push_back(const_cast<LPOLESTR>(n));
    std::vector<DISPID> ids(names.size(), 777);
    EXPECT_EQ(disp_->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids.data()), c.hr)
        << Utf16ToUtf8(c.names[0]);
    EXPECT_EQ(ids, c.ids) << Utf16ToUtf8(c.names[0]);
  }
}

// ---- Invoke: finding the member ----------------------------------------------------------

TEST_F(TypeLibTest, MemberNotFoundForUnknownIdsAndWrongKinds) {
  struct Case {
    DISPID id;
    WORD flags;
    std::vector<VARIANT> args;
  } cases[] = {
      {0x12345, kCall, {}},
      {0x60020010, kPut, {Long(1)}},              // Add is a method
      {0x60020010, kGet, {Long(1), Long(2)}},     // ... not a property
      {0x60020000, DISPATCH_METHOD, {}},          // Name is a property
  };
  for (size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(Invoke(disp_, cases[k].id, cases[k].flags, cases[k].args).hr, DISP_E_MEMBERNOTFOUND) << k;
  // Count has no putref: a putref falls back on its put.
  EXPECT_EQ(Invoke(disp_, 0x60020002, kPutRef, {Long(4)}).hr, S_OK);
  EXPECT_EQ(Invoke(disp_, 0x60020002, kGet, {}).result.Get()->lVal, 4);

  auto derived = testing::MakeObject<TestDerived>();
  EXPECT_EQ(Invoke(derived.Get(), 0x60030000, kPut, {s_("x")}).hr, DISP_E_MEMBERNOTFOUND);  // Label is read-only
}

TEST_F(TypeLibTest, ParameterCountsAndNamedArguments) {
  struct Case {
    DISPID id;
    WORD flags;
    std::vector<VARIANT> args;
    HRESULT hr;
  } cases[] = {
      {0x60020010, kCall, {Long(1)}, DISP_E_BADPARAMCOUNT},                    // Add(A) lacks B
      {0x60020010, kCall, {Long(1), Long(2), Long(3)}, DISP_E_BADPARAMCOUNT},  // too many
      {0x60020010, kCall, {Long(1), Long(2)}, S_OK},
      {0x60020013, kCall, {}, DISP_E_BADPARAMCOUNT},                           // Join needs A
      {0x60020013, kCall, {s_("a"), s_("b"), s_("c"), s_("d")}, DISP_E_BADPARAMCOUNT},
      {0x60020002, kPut, {}, DISP_E_BADPARAMCOUNT},                            // a put needs its value
      {0x6002000C, kPut, {s_("v")}, DISP_E_BADPARAMCOUNT},                     // Item's index is required
      {0x6002000C, kGet, {Long(1), Long(2)}, DISP_E_BADPARAMCOUNT},
      {0x60020011, kCall, {s_("a,b")}, DISP_E_BADPARAMCOUNT},                  // Split's [out]s are passed too
  };
  for (size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(Invoke(disp_, cases[k].id, cases[k].flags, cases[k].args).hr, cases[k].hr) << k;

  // Named arguments: only a put's DISPID_PROPERTYPUT.
  VARIANT args[] = {Long(2), Long(1)};
  DISPID named[] = {0};
  DISPPARAMS withName = {args, named, 2, 1};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(disp_->Invoke(0x60020010, IID_NULL, 0, kCall, &withName, &result, nullptr, nullptr), DISP_E_NONAMEDARGS);
  VARIANT value = Long(5);
  DISPID other = 3;
  DISPPARAMS putOther = {&value, &other, 1, 1};
  EXPECT_EQ(disp_->Invoke(0x60020002, IID_NULL, 0, kPut, &putOther, nullptr, nullptr, nullptr), DISP_E_NONAMEDARGS);
  DISPPARAMS putUnnamed = {&value, nullptr, 1, 0};  // accepted: the value is the last argument
  EXPECT_EQ(disp_->Invoke(0x60020002, IID_NULL, 0, kPut, &putUnnamed, nullptr, nullptr, nullptr), S_OK);
  LONG count = 0;
  item_->get_Count(&count);
  EXPECT_EQ(count, 5);
}

// ---- Invoke: arguments ----------------------------------------------------------------------

TEST_F(TypeLibTest, ArgumentsAreCoercedToTheDeclaredTypes) {
  // "12" as text to a long property; a by-reference long and a by-reference
  // VARIANT holding text into Add; text to short; a double to currency.
  EXPECT_EQ(Invoke(disp_, 0x60020002, kPut, {s_("12")}).hr, S_OK);
  LONG count = 0;
  item_->get_Count(&count);
  EXPECT_EQ(count, 12);

  LONG five = 5;
  Variant six = Variant::FromString("6");
  VARIANT byrefLong, byrefVariant;
  VariantInit(&byrefLong);
  VariantInit(&byrefVariant);
  byrefLong.vt = VT_BYREF | VT_I4;
  byrefLong.plVal = &five;
  byrefVariant.vt = VT_BYREF | VT_VARIANT;
  byrefVariant.pvarVal = six.Get();
  Outcome sum = Invoke(disp_, 0x60020010, kCall, {byrefLong, byrefVariant});
  ASSERT_EQ(sum.hr, S_OK);
  EXPECT_EQ(sum.result.Type(), VT_I4);
  EXPECT_EQ(sum.result.Get()->lVal, 11);

  Outcome half = Invoke(disp_, 0x100, kCall, {s_("10")});
  ASSERT_EQ(half.hr, S_OK);
  EXPECT_EQ(half.result.Type(), VT_I2);
  EXPECT_EQ(half.result.Get()->iVal, 5);

  Outcome price = Invoke(disp_, 0x60020015, kCall, {Real(1.25)});
  ASSERT_EQ(price.hr, S_OK);
  EXPECT_EQ(price.result.Type(), VT_CY);
  EXPECT_EQ(price.result.Get()->cyVal.int64, 25000);

  // The indexed property with its index as text.
  BSTR three = SysAllocString(u"three");
  item_->put_Item(3, three);
  SysFreeString(three);
  Outcome item = Invoke(disp_, 0x6002000C, kCall, {s_("3")});
  ASSERT_EQ(item.hr, S_OK);
  EXPECT_EQ(Text(item.result), "three");

  // A VARIANT parameter takes the value with its own type, by-reference dereferenced.
  byrefLong.plVal = &five;
  ASSERT_EQ(Invoke(disp_, 0x6002000A, kPut, {byrefLong}).hr, S_OK);
  Outcome data = Invoke(disp_, 0x6002000A, kGet, {});
  EXPECT_EQ(data.result.Type(), VT_I4);
  EXPECT_EQ(data.result.Get()->lVal, 5);
}

TEST_F(TypeLibTest, CoercionFailuresNameTheArgument) {
  struct Case {
    DISPID id;
    WORD flags;
    std::vector<VARIANT> args;
    HRESULT hr;
    UINT argErr;  // index in rgvarg, where the last argument comes first
  } cases[] = {
      {0x60020010, kCall, {s_("abc"), Long(1)}, DISP_E_TYPEMISMATCH, 1},
      {0x60020010, kCall, {Long(1), s_("abc")}, DISP_E_TYPEMISMATCH, 0},
      {0x60020002, kPut, {Real(1e10)}, DISP_E_OVERFLOW, 0},
      {0x100, kCall, {Long(40000)}, DISP_E_OVERFLOW, 0},
      {0x6002000C, kPut, {s_("x"), s_("v")}, DISP_E_TYPEMISMATCH, 1},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    Outcome o = Invoke(disp_, cases[k].id, cases[k].flags, cases[k].args);
    EXPECT_EQ(o.hr, cases[k].hr) << k;
    EXPECT_EQ(o.argErr, cases[k].argErr) << k;
  }
  LONG count = -1;
  item_->get_Count(&count);
  EXPECT_EQ(count, 0);  // the member was not called
}

TEST_F(TypeLibTest, OptionalAndDefaultValueParameters) {
  struct Case {
    std::vector<VARIANT> args;
    const char* joined;
  } cases[] = {
      {{s_("a")}, "a"},                              // B omitted: the member sees DISP_E_PARAMNOTFOUND
      {{s_("a"), s_("b")}, "a,b"},                   // Sep takes its default ","
      {{s_("a"), Long(5), s_("-")}, "a-5"},
      {{s_("a"), Missing(), s_("-")}, "a"},          // passed as missing
      {{s_("a"), s_("b"), Missing()}, "a,b"},        // a missing defaultvalue parameter gets its default
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    Outcome o = Invoke(disp_, 0x60020013, kCall, cases[k].args);
    ASSERT_EQ(o.hr, S_OK) << k;
    EXPECT_EQ(Text(o.result), cases[k].joined) << k;
  }
}

TEST_F(TypeLibTest, RetvalGoesToTheResultOrIsReleased) {
  ASSERT_EQ(Invoke(disp_, 0x60020000, kPut, {s_("abc")}).hr, S_OK);
  Outcome got = Invoke(disp_, 0x60020000, kCall, {});
  EXPECT_EQ(Text(got.result), "abc");
  // Without a result VARIANT the BSTR is freed (the leak checker watches).
  EXPECT_EQ(Invoke(disp_, 0x60020000, kGet, {}, true, false).hr, S_OK);
  // A member without [retval] gives VT_EMPTY.
  Outcome put = Invoke(disp_, 0x60020002, kPut, {Long(1)});
  EXPECT_EQ(put.result.Type(), VT_EMPTY);
}

TEST_F(TypeLibTest, OutParametersAreWrittenThroughByReferenceArguments) {
  BSTR left = nullptr;
  Variant right = Variant::FromString("old value");  // cleared before the new value goes in
  VARIANT leftRef, rightRef;
  VariantInit(&leftRef);
  VariantInit(&rightRef);
  leftRef.vt = VT_BYREF | VT_BSTR;
  leftRef.pbstrVal = &left;
  rightRef.vt = VT_BYREF | VT_VARIANT;
  rightRef.pvarVal = right.Get();
  ASSERT_EQ(Invoke(disp_, 0x60020011, kCall, {s_("l,r"), leftRef, rightRef}).hr, S_OK);
  EXPECT_EQ(Utf8FromBstr(left), "l");
  EXPECT_EQ(Text(right), "r");
  SysFreeString(left);

  // Not by reference: the call works and the values are dropped.
  Variant a, b;
  EXPECT_EQ(Invoke(disp_, 0x60020011, kCall, {s_("x,y"), *a.Get(), *b.Get()}).hr, S_OK);
  EXPECT_EQ(a.Type(), VT_EMPTY);

  // The custom interface's [out] long, through its type information directly.
  ComPtr<ITypeInfo> custom;
  ASSERT_EQ(TypeInfoFromDesc(ZovTestLib_Desc(), IID_IZovTestCustom, custom.Put()), S_OK);
  struct Pinger final : IZovTestCustom {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Ping(LONG v, LONG* echo) override {
      *echo = v * 10;
      return S_OK;
    }
  } pinger;
  LONG echo = 0;
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_BYREF | VT_I4;
  args[0].plVal = &echo;
  args[1] = s_("7");
  DISPPARAMS params = {args, nullptr, 2, 0};
  EXPECT_EQ(custom->Invoke(static_cast<IZovTestCustom*>(&pinger), 0x60010000, kCall, &params, nullptr, nullptr,
                           nullptr),
            S_OK);
  EXPECT_EQ(echo, 70);
}

TEST_F(TypeLibTest, PropertyPutAndPutRef) {
  // Indexed put: the index by position, the value as DISPID_PROPERTYPUT.
  ASSERT_EQ(Invoke(disp_, 0x6002000C, kPut, {Long(2), s_("two")}).hr, S_OK);
  EXPECT_EQ(Text(Invoke(disp_, 0x6002000C, kGet, {Long(2)}).result), "two");

  auto child = testing::MakeObject<TestItem>();
  ULONG before = child->refs();
  {
    VARIANT obj = Variant::FromDispatch(child.Get()).Detach();
    ASSERT_EQ(Invoke(disp_, 0x6002000E, kPutRef, {obj}).hr, S_OK);
    VariantClear(&obj);
  }
  EXPECT_EQ(child->refs(), before + 1);  // held by the parent
  Outcome got = Invoke(disp_, 0x6002000E, kGet, {});
  ASSERT_EQ(got.result.Type(), VT_DISPATCH);
  EXPECT_EQ(got.result.Get()->pdispVal, static_cast<IDispatch*>(child.Get()));
  got.result.Put();
  // A plain put on a property that has only putref uses the putref.
  VARIANT nothing;
  VariantInit(&nothing);
  nothing.vt = VT_DISPATCH;
  nothing.pdispVal = nullptr;
  ASSERT_EQ(Invoke(disp_, 0x6002000E, kPut, {nothing}).hr, S_OK);
  EXPECT_EQ(child->refs(), before);
}

TEST_F(TypeLibTest, InheritedMembersCallThroughTheDerivedInterface) {
  auto derived = testing::MakeObject<TestDerived>();
  ASSERT_EQ(Invoke(derived.Get(), 0x60020000, kPut, {s_("7")}).hr, S_OK);  // IZovTestBase::Version
  EXPECT_EQ(Text(Invoke(derived.Get(), 0x60030000, kGet, {}).result), "derived 7");
  EXPECT_EQ(Invoke(derived.Get(), 0x60030001, kCall, {}).result.Get()->lVal, 1);
  EXPECT_EQ(Invoke(derived.Get(), 0x60030001, kCall, {}).result.Get()->lVal, 2);
  EXPECT_EQ(Invoke(derived.Get(), 0x60020002, kCall, {}).hr, S_OK);  // Reset
  EXPECT_EQ(Invoke(derived.Get(), 0x60030001, kCall, {}).result.Get()->lVal, 1);
}

// ---- Invoke: failures ------------------------------------------------------------------------

TEST_F(TypeLibTest, FailureBecomesExceptionWithErrorInfo) {
  const HRESULT code = static_cast<HRESULT>(0x80040301u);
  Outcome o = Invoke(disp_, 0x60020012, kCall, {Long(code), s_("Broken thing")});
  EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(o.scode, code);
  EXPECT_EQ(o.source, "ZovTest.Item");
  EXPECT_EQ(o.description, "Broken thing");
  ComPtr<IErrorInfo> left;
  EXPECT_EQ(GetErrorInfo(0, left.Put()), S_FALSE);  // taken into EXCEPINFO

  // Without error info: empty description, the member's HRESULT as scode;
  // error info set before the call is not taken for this failure.
  testing::RaiseError(E_FAIL, u"Stale", u"from an earlier call");
  Outcome bare = Invoke(disp_, 0x6002000C, kGet, {Long(99)});
  EXPECT_EQ(bare.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(bare.scode, DISP_E_BADINDEX);
  EXPECT_EQ(bare.description, "");
  EXPECT_EQ(bare.source, "");

  // Without EXCEPINFO: the member's own HRESULT, error info left for the caller.
  Outcome direct = Invoke(disp_, 0x60020012, kCall, {Long(code), s_("Again")}, false);
  EXPECT_EQ(direct.hr, code);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.Put()), S_OK);
  Bstr description;
  info->GetDescription(description.Put());
  EXPECT_EQ(description.Utf8(), "Again");
}

// ---- Loading and registration ------------------------------------------------------------------

std::string ErrorDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK) return "";
  Bstr d;
  info->GetDescription(d.Put());
  return d.Utf8();
}

std::string TestServerPath() {
  const char* dir = getenv("ZOV_TEST_BINARY_DIR");
  if (!dir) return "";
  std::string path = std::string(dir) + "/tools/testserver/libzovtestserver.so";
  return std::filesystem::exists(path) ? path : "";
}

TEST(TypeLibLoad, FailuresNameTheCause) {
  ComPtr<ITypeLib> lib;
  EXPECT_EQ(LoadTypeLib(u"/nonexistent/libnothing.so", lib.Put()), TYPE_E_CANTLOADLIBRARY);
  EXPECT_FALSE(lib);
  EXPECT_THAT(ErrorDescription(), HasSubstr("/nonexistent/libnothing.so"));

  // A shared library that is not a server: the runtime itself.
  Dl_info where;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&LoadTypeLib), &where), 0);
  std::u16string runtime = Utf8ToUtf16(where.dli_fname);
  EXPECT_EQ(LoadTypeLib(runtime.c_str(), lib.Put()), TYPE_E_CANTLOADLIBRARY);
  EXPECT_THAT(ErrorDescription(), HasSubstr("ZovGetTypeLibDesc"));
}

TEST(TypeLibLoad, ServerLibraryGivesItsDescription) {
  std::string path = TestServerPath();
  if (path.empty()) GTEST_SKIP() << "the test server is not built";
  testing::ScopedRegistry registry;
  ComPtr<ITypeLib> lib;
  std::u16string file = Utf8ToUtf16(path);
  ASSERT_EQ(LoadTypeLibEx(file.c_str(), REGKIND_REGISTER, lib.Put()), S_OK);
  GUID libid;
  lib->GetLibId(&libid, nullptr, nullptr);
  EXPECT_EQ(libid, LIBID_ZovTestLib);
  std::string registered;
  EXPECT_TRUE(RegGetString(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidToString(LIBID_ZovTestLib) + "\\1.0\\0\\win32", "",
                           &registered));
  EXPECT_EQ(registered, path);
  ComPtr<ITypeLib> again;
  ASSERT_EQ(LoadRegTypeLib(LIBID_ZovTestLib, 1, 0, LOCALE_USER_DEFAULT, again.Put()), S_OK);
  ComPtr<ITypeInfo> info;
  EXPECT_EQ(again->GetTypeInfoOfGuid(IID_IZovTestItem, info.Put()), S_OK);
}

TEST(TypeLibRegistry, RegisterLoadAndUnregisterRoundTrip) {
  testing::ScopedRegistry registry;
  ComPtr<ITypeLib> lib;
  ASSERT_EQ(TypeLibFromDesc(ZovTestLib_Desc(), lib.Put()), S_OK);
  const std::string libKey = "TypeLib\\" + GuidToString(LIBID_ZovTestLib);
  const std::string path = "/opt/zov/lib/libzovtestserver.so";

  ComPtr<ITypeLib> none;
  EXPECT_EQ(LoadRegTypeLib(LIBID_ZovTestLib, 1, 0, 0, none.Put()), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(RegisterTypeLib(lib.Get(), Utf8ToUtf16(path).c_str(), nullptr), S_OK);

  struct Value {
    std::string key;
    const char* name;
    std::string value;
  } values[] = {
      {libKey + "\\1.0", "", "Zov Test Server Type Library"},
      {libKey + "\\1.0\\0\\win32", "", path},
      {libKey + "\\1.0\\FLAGS", "", "0"},
      {libKey + "\\1.0\\HELPDIR", "", "/opt/zov/lib"},
      {"Interface\\" + GuidToString(IID_IZovTestItem), "", "IZovTestItem"},
      {"Interface\\" + GuidToString(IID_IZovTestItem) + "\\TypeLib", "", GuidToString(LIBID_ZovTestLib)},
      {"Interface\\" + GuidToString(IID_IZovTestItem) + "\\TypeLib", "Version", "1.0"},
      {"Interface\\" + GuidToString(IID_IZovTestDerived), "", "IZovTestDerived"},
  };
  for (const Value& v : values) {
    std::string got;
    EXPECT_TRUE(RegGetString(HKEY_CLASSES_ROOT, v.key, v.name, &got)) << v.key;
    EXPECT_EQ(got, v.value) << v.key;
  }
  std::string unused;
  EXPECT_FALSE(RegGetString(HKEY_CLASSES_ROOT, "Interface\\" + GuidToString(IID_IZovTestCustom), "", &unused))
      << "a custom interface is not an automation interface";

  // The registered path is what gets loaded (here it does not exist).
  EXPECT_EQ(LoadRegTypeLib(LIBID_ZovTestLib, 1, 0, LOCALE_USER_DEFAULT, none.Put()), TYPE_E_CANTLOADLIBRARY);
  EXPECT_THAT(ErrorDescription(), HasSubstr(path));
  EXPECT_EQ(LoadRegTypeLib(LIBID_ZovTestLib, 2, 0, 0, none.Put()), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(LoadRegTypeLib(LIBID_ZovTestLib, 1, 1, 0, none.Put()), TYPE_E_LIBNOTREGISTERED);

  EXPECT_EQ(UnRegisterTypeLib(LIBID_ZovTestLib, 1, 0, 0, SYS_WIN32), S_OK);
  for (const Value& v : values) EXPECT_FALSE(RegGetString(HKEY_CLASSES_ROOT, v.key, v.name, &unused)) << v.key;
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyEx(HKEY_CLASSES_ROOT, libKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(UnRegisterTypeLib(LIBID_ZovTestLib, 1, 0, 0, SYS_WIN32), TYPE_E_REGISTRYACCESS);
  EXPECT_EQ(LoadRegTypeLib(LIBID_ZovTestLib, 1, 0, 0, none.Put()), TYPE_E_LIBNOTREGISTERED);
}

TEST(TypeLibRegistry, LoadRegTypeLibTakesTheHighestMinorVersionOfTheMajor) {
  testing::ScopedRegistry registry;
  const std::string libKey = "TypeLib\\" + GuidToString(LIBID_ZovTestLib);
  ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, libKey + "\\1.2\\0\\win32", "", "/one/two.so"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, libKey + "\\1.a\\0\\win32", "", "/one/ten.so"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, libKey + "\\2.0\\0\\win32", "", "/two/zero.so"), ERROR_SUCCESS);
  ComPtr<ITypeLib> lib;
  EXPECT_EQ(LoadRegTypeLib(LIBID_ZovTestLib, 1, 1, 0, lib.Put()), TYPE_E_CANTLOADLIBRARY);
  EXPECT_THAT(ErrorDescription(), HasSubstr("/one/ten.so"));
  EXPECT_EQ(LoadRegTypeLib(LIBID_ZovTestLib, 1, 2, 0, lib.Put()), TYPE_E_CANTLOADLIBRARY);
  EXPECT_THAT(ErrorDescription(), HasSubstr("/one/two.so"));
  EXPECT_EQ(LoadRegTypeLib(LIBID_ZovTestLib, 1, 11, 0, lib.Put()), TYPE_E_LIBNOTREGISTERED);
}

}  // namespace
}  // namespace zov
