// End-to-end tests of generated code: testdata/kinds.idl is compiled by
// zov_idl into this program, and its call stubs are driven through the
// runtime's ITypeInfo::Invoke for the parameter kinds the type-library tests
// of platform/com do not meet: library interfaces (asked for by IID), arrays,
// decimals, the small integer and real types, [in, out] pointers, defaults.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kinds_idl.h"
#include "platform/com/ptr.h"
#include "platform/com/typedesc.h"

namespace zov {
namespace {

class Peer final : public IZovKindsPeer {
 public:
  explicit Peer(LONG value) : value_(value) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IZovKindsPeer)) {
      *ppv = static_cast<IZovKindsPeer*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Value(LONG* result) override {
    *result = value_;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{0};
  LONG value_;
};

// Implements both interfaces, so its IZovKindsPeer pointer differs from its
// IDispatch pointer: a stub handed the wrong one would call the wrong slot.
class Kinds final : public IZovKinds, public IZovKindsPeer {
 public:
  explicit Kinds(LONG id) : id_(id) { TypeInfoFromDesc(ZovKindsLib_Desc(), IID_IZovKinds, info_.Put()); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IZovKinds)) {
      *ppv = static_cast<IZovKinds*>(this);
    } else if (IsEqualIID(riid, IID_IZovKindsPeer)) {
      *ppv = static_cast<IZovKindsPeer*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ti) override {
    *ti = info_.Get();
    info_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    return info_->GetIDsOfNames(names, n, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    return info_->Invoke(static_cast<IZovKinds*>(this), id, flags, params, result, excep, argErr);
  }

  // IZovKindsPeer
  HRESULT STDMETHODCALLTYPE Value(LONG* result) override {
    *result = id_ * 10;
    return S_OK;
  }

  // IZovKinds
  HRESULT STDMETHODCALLTYPE Pair(IZovKinds* other, LONG* id) override {
    *id = other ? static_cast<Kinds*>(other)->id_ : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Ask(IZovKindsPeer* peer, LONG* value) override { return peer->Value(value); }
  HRESULT STDMETHODCALLTYPE MakePeer(IZovKindsPeer** peer) override {
    *peer = new Peer(7);
    (*peer)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Total(SAFEARRAY* values, LONG* sum) override {
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(values, 1, &lo);
    SafeArrayGetUBound(values, 1, &hi);
    *sum = 0;
    for (LONG i = lo; i <= hi; ++i) {
      LONG v = 0;
      SafeArrayGetElement(values, &i, &v);
      *sum += v;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Range(LONG count, SAFEARRAY** values) override {
    *values = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
    for (LONG i = 0; i < count; ++i) {
      Variant v = Variant::FromLong(i + 1);
      SafeArrayPutElement(*values, &i, v.Get());
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Halve(DECIMAL value, DECIMAL* half, DECIMAL* twice) override {
    double v = 0;
    VarR8FromDec(&value, &v);
    VarDecFromR8(v / 2, half);
    VarDecFromR8(v * 2, twice);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scalars(BYTE b, USHORT w, ULONG d, CHAR c, FLOAT f, INT i, BOOL yes, VARIANT_BOOL flag,
                                    DOUBLE* sum) override {
    *sum = double(b) + w + d + c + f + i + yes + flag;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Defaults(LONG n, DOUBLE r, DOUBLE* sum) override {
    *sum = n + r;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Swap(LONG* a, BSTR* b) override {
    *a *= 2;
    std::u16string text(BstrView(*b));
    text += u"!";
    SysFreeString(*b);
    *b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{0};
  LONG id_;
  ComPtr<ITypeInfo> info_;
};

// An object that offers IDispatch only.
class Stranger final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

class GeneratedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = ComPtr<Kinds>(new Kinds(1));
    b_ = ComPtr<Kinds>(new Kinds(2));
  }

  // Calls a member by name with args in natural order.
  HRESULT Call(const char16_t* name, std::vector<VARIANT> args, Variant& result, UINT* argErr = nullptr) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = a_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    UINT err = 0;
    hr = a_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result.Put(), nullptr, &err);
    if (argErr) *argErr = err;
    return hr;
  }

  ComPtr<Kinds> a_, b_;
};

VARIANT Ref(VARTYPE vt, void* where) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | vt;
  v.byref = where;
  return v;
}

TEST_F(GeneratedTest, LibraryInterfacesAreAskedForByTheirIid) {
  Variant r;
  // A dual interface arrives as IDispatch and is handed over as IZovKinds.
  ASSERT_EQ(Call(u"Pair", {*Variant::FromDispatch(b_.Get()).Get()}, r), S_OK);
  EXPECT_EQ(r.Get()->lVal, 2);
  // The custom interface lives at another address in the object.
  Variant disp = Variant::FromDispatch(b_.Get());
  ASSERT_EQ(Call(u"Ask", {*disp.Get()}, r), S_OK);
  EXPECT_EQ(r.Get()->lVal, 20);
  // An object without the interface is a type mismatch on that argument.
  Variant stranger = Variant::FromUnknown(ComPtr<Stranger>(new Stranger).Get());
  UINT argErr = 99;
  EXPECT_EQ(Call(u"Ask", {*stranger.Get()}, r, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  // A returned custom interface comes back as VT_UNKNOWN.
  ASSERT_EQ(Call(u"MakePeer", {}, r), S_OK);
  ASSERT_EQ(r.Type(), VT_UNKNOWN);
  LONG value = 0;
  static_cast<IZovKindsPeer*>(r.Get()->punkVal)->Value(&value);
  EXPECT_EQ(value, 7);
}

TEST_F(GeneratedTest, ArraysInAndOut) {
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 3);
  for (LONG i = 0; i < 3; ++i) {
    LONG v = (i + 1) * 100;
    SafeArrayPutElement(numbers, &i, &v);
  }
  Variant array;
  array.Get()->vt = VT_ARRAY | VT_I4;
  array.Get()->parray = numbers;
  Variant r;
  ASSERT_EQ(Call(u"Total", {*array.Get()}, r), S_OK);
  EXPECT_EQ(r.Get()->lVal, 600);

  // [out] SAFEARRAY(VARIANT)*: through a by-reference VARIANT, and through
  // typed array storage.
  Variant into;
  ASSERT_EQ(Call(u"Range", {*Variant::FromLong(4).Get(), Ref(VT_VARIANT, into.Get())}, r), S_OK);
  ASSERT_EQ(into.Type(), VT_ARRAY | VT_VARIANT);
  LONG upper = 0;
  SafeArrayGetUBound(into.Get()->parray, 1, &upper);
  EXPECT_EQ(upper, 3);
  SAFEARRAY* typed = nullptr;
  ASSERT_EQ(Call(u"Range", {*Variant::FromLong(2).Get(), Ref(VT_ARRAY | VT_VARIANT, &typed)}, r), S_OK);
  ASSERT_NE(typed, nullptr);
  LONG one = 1;
  Variant second;
  SafeArrayGetElement(typed, &one, second.Put());
  EXPECT_EQ(second.Get()->lVal, 2);
  SafeArrayDestroy(typed);
}

TEST_F(GeneratedTest, DecimalsInOutAndReturned) {
  DECIMAL half = {};
  Variant r;
  ASSERT_EQ(Call(u"Halve", {*Variant::FromDouble(5).Get(), Ref(VT_DECIMAL, &half)}, r), S_OK);
  double h = 0, t = 0;
  VarR8FromDec(&half, &h);
  EXPECT_EQ(h, 2.5);
  ASSERT_EQ(r.Type(), VT_DECIMAL);
  VarR8FromDec(&r.Get()->decVal, &t);
  EXPECT_EQ(t, 10);
}

TEST_F(GeneratedTest, SmallIntegerAndRealTypes) {
  std::vector<Variant> text;
  for (const char* s : {"200", "60000", "4000000000", "-5", "1.5", "-7", "1", "-1"})
    text.push_back(Variant::FromString(std::string_view(s)));
  std::vector<VARIANT> args;
  for (Variant& v : text) args.push_back(*v.Get());
  Variant r;
  ASSERT_EQ(Call(u"Scalars", args, r), S_OK);
  EXPECT_EQ(r.Get()->dblVal, 200 + 60000 + 4000000000.0 - 5 + 1.5 - 7 + 1 - 1);

  Variant big = Variant::FromLong(300);  // does not fit unsigned char
  args[0] = *big.Get();
  UINT argErr = 0;
  EXPECT_EQ(Call(u"Scalars", args, r, &argErr), DISP_E_OVERFLOW);
  EXPECT_EQ(argErr, 7u);
}

TEST_F(GeneratedTest, NumericDefaultValues) {
  struct Case {
    std::vector<Variant> args;
    double sum;
  } cases[] = {
      {{}, 1.5},
      {{Variant::FromLong(10)}, 12.5},
      {{Variant::FromLong(10), Variant::FromString("0.25")}, 10.25},
  };
  for (Case& c : cases) {
    std::vector<VARIANT> args;
    for (Variant& v : c.args) args.push_back(*v.Get());
    Variant r;
    ASSERT_EQ(Call(u"Defaults", args, r), S_OK);
    EXPECT_EQ(r.Get()->dblVal, c.sum);
  }
}

TEST_F(GeneratedTest, InOutPointersReadAndWriteTheCallersStorage) {
  LONG number = 21;
  BSTR text = SysAllocString(u"hey");
  Variant r;
  ASSERT_EQ(Call(u"Swap", {Ref(VT_I4, &number), Ref(VT_BSTR, &text)}, r), S_OK);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(Utf8FromBstr(text), "hey!");
  SysFreeString(text);

  // A by-reference VARIANT takes the declared type on the way back; storage of
  // another type gets the value converted.
  Variant small = Variant::FromShort(5);
  Variant word = Variant::FromString("x");
  double real = 3;
  ASSERT_EQ(Call(u"Swap", {Ref(VT_VARIANT, small.Get()), Ref(VT_VARIANT, word.Get())}, r), S_OK);
  EXPECT_EQ(small.Type(), VT_I4);
  EXPECT_EQ(small.Get()->lVal, 10);
  EXPECT_EQ(Utf8FromBstr(word.Get()->bstrVal), "x!");
  ASSERT_EQ(Call(u"Swap", {Ref(VT_R8, &real), Ref(VT_VARIANT, word.Get())}, r), S_OK);
  EXPECT_EQ(real, 6);
}

}  // namespace
}  // namespace zov
