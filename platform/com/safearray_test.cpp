// Tests of SAFEARRAYs: bounds other than zero, several dimensions, copy
// semantics of element access for owned types, locking and deep copies.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "platform/com/ptr.h"

namespace {

using zov::Bstr;
using zov::Variant;

struct ArrayDeleter {
  void operator()(SAFEARRAY* psa) const { EXPECT_EQ(SafeArrayDestroy(psa), S_OK); }
};
using Array = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

// An object that only counts its references.
class Counted final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(SafeArray, BoundsOtherThanZero) {
  Array a(SafeArrayCreateVector(VT_I4, -2, 5));
  ASSERT_TRUE(a);
  LONG lower = 0, upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 1, &upper), S_OK);
  EXPECT_EQ(lower, -2);
  EXPECT_EQ(upper, 2);
  EXPECT_EQ(SafeArrayGetDim(a.get()), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(a.get()), 4u);
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 2, &lower), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 0, &upper), DISP_E_BADINDEX);

  for (LONG i = -2; i <= 2; ++i) {
    LONG value = i * 100;
    EXPECT_EQ(SafeArrayPutElement(a.get(), &i, &value), S_OK);
  }
  LONG* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a.get(), reinterpret_cast<void**>(&data)), S_OK);
  EXPECT_EQ(data[0], -200);  // the lower bound is the first element
  EXPECT_EQ(data[4], 200);
  EXPECT_EQ(SafeArrayUnaccessData(a.get()), S_OK);

  for (LONG outside : {-3, 3, INT32_MIN, INT32_MAX}) {
    LONG value = 0;
    EXPECT_EQ(SafeArrayGetElement(a.get(), &outside, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(a.get(), &outside, &value), DISP_E_BADINDEX);
  }
  LONG index = 1, value = 0;
  EXPECT_EQ(SafeArrayGetElement(a.get(), &index, &value), S_OK);
  EXPECT_EQ(value, 100);
}

TEST(SafeArray, EmptyArrayAndUpperBoundBelowLower) {
  Array a(SafeArrayCreateVector(VT_VARIANT, 1, 0));
  ASSERT_TRUE(a);
  LONG upper = 99;
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 1, &upper), S_OK);
  EXPECT_EQ(upper, 0);
  LONG index = 1;
  Variant v;
  EXPECT_EQ(SafeArrayGetElement(a.get(), &index, v.Put()), DISP_E_BADINDEX);
}

TEST(SafeArray, CreateTakesKnownTypesAndSaneBounds) {
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 61, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
  SAFEARRAYBOUND huge[3] = {{0x10000, 0}, {0x10000, 0}, {0x10000, 0}};  // 2^48 elements
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, huge), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_NULL, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_I4, INT32_MAX, 2), nullptr);  // upper bound beyond LONG
  Array a(SafeArrayCreate(VT_BSTR, 1, bounds));
  ASSERT_TRUE(a);
  LONG lower;
  SafeArrayGetLBound(a.get(), 1, &lower);
  EXPECT_EQ(lower, 1);
}

TEST(SafeArray, SeveralDimensions) {
  // Dim a(1 To 3, 0 To 1): dimension 1 is the leftmost and varies fastest.
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 0}};
  Array a(SafeArrayCreate(VT_I4, 2, bounds));
  ASSERT_TRUE(a);
  EXPECT_EQ(SafeArrayGetDim(a.get()), 2u);
  LONG lower = 0, upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 1, &upper), S_OK);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 3);
  EXPECT_EQ(SafeArrayGetLBound(a.get(), 2, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 2, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(SafeArrayGetUBound(a.get(), 3, &upper), DISP_E_BADINDEX);

  for (LONG j = 0; j <= 1; ++j)
    for (LONG i = 1; i <= 3; ++i) {
      LONG at[2] = {i, j};
      LONG value = i * 10 + j;
      ASSERT_EQ(SafeArrayPutElement(a.get(), at, &value), S_OK);
    }
  LONG* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a.get(), reinterpret_cast<void**>(&data)), S_OK);
  const LONG expected[] = {10, 20, 30, 11, 21, 31};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(data[k], expected[k]) << k;
  SafeArrayUnaccessData(a.get());

  const LONG outside[][2] = {{0, 0}, {4, 0}, {1, -1}, {1, 2}};
  for (const auto& o : outside) {
    LONG at[2] = {o[0], o[1]};
    LONG value = 0;
    EXPECT_EQ(SafeArrayGetElement(a.get(), at, &value), DISP_E_BADINDEX);
  }

  // A copy keeps every dimension and element.
  SAFEARRAY* raw = nullptr;
  ASSERT_EQ(SafeArrayCopy(a.get(), &raw), S_OK);
  Array copy(raw);
  EXPECT_EQ(SafeArrayGetDim(copy.get()), 2u);
  EXPECT_EQ(SafeArrayGetUBound(copy.get(), 1, &upper), S_OK);
  EXPECT_EQ(upper, 3);
  LONG at[2] = {3, 1}, value = 0;
  EXPECT_EQ(SafeArrayGetElement(copy.get(), at, &value), S_OK);
  EXPECT_EQ(value, 31);

  // Owned elements of every dimension are freed (the sanitizer sees leaks).
  SAFEARRAYBOUND cube[3] = {{2, 0}, {2, 0}, {2, 0}};
  Array texts(SafeArrayCreate(VT_BSTR, 3, cube));
  ASSERT_TRUE(texts);
  LONG last[3] = {1, 1, 1};
  Bstr text(u"corner");
  EXPECT_EQ(SafeArrayPutElement(texts.get(), last, text.Get()), S_OK);
}

TEST(SafeArray, RemembersItsElementType) {
  const struct {
    VARTYPE vt;
    UINT size;
  } cases[] = {{VT_UI1, 1}, {VT_I1, 1},   {VT_I2, 2},       {VT_BOOL, 2},     {VT_I4, 4},      {VT_R4, 4},
               {VT_ERROR, 4}, {VT_R8, 8}, {VT_CY, 8},       {VT_DATE, 8},     {VT_I8, 8},      {VT_UI8, 8},
               {VT_BSTR, sizeof(void*)}, {VT_DISPATCH, sizeof(void*)}, {VT_UNKNOWN, sizeof(void*)},
               {VT_VARIANT, 16}, {VT_DECIMAL, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vt);
    Array a(SafeArrayCreateVector(c.vt, 0, 2));
    ASSERT_TRUE(a);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(a.get(), &vt), S_OK);
    EXPECT_EQ(vt, c.vt);
    EXPECT_EQ(SafeArrayGetElemsize(a.get()), c.size);
  }
}

TEST(SafeArray, BstrElementsAreCopiedInAndOut) {
  Array a(SafeArrayCreateVector(VT_BSTR, 10, 2));
  Bstr odd = Bstr::Attach(SysAllocStringByteLen("abc", 3));
  LONG index = 10;
  // A BSTR goes in by value, not by address.
  ASSERT_EQ(SafeArrayPutElement(a.get(), &index, odd.Get()), S_OK);
  Bstr got;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &index, got.Put()), S_OK);
  EXPECT_NE(got.Get(), odd.Get());
  EXPECT_EQ(SysStringByteLen(got.Get()), 3u);
  EXPECT_EQ(std::memcmp(got.Get(), "abc", 3), 0);

  // Replacing frees the old element (the sanitizer sees a leak otherwise).
  Bstr other(u"other");
  ASSERT_EQ(SafeArrayPutElement(a.get(), &index, other.Get()), S_OK);
  ASSERT_EQ(SafeArrayGetElement(a.get(), &index, got.Put()), S_OK);
  EXPECT_EQ(got.View(), u"other");

  // Untouched elements are null strings.
  index = 11;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &index, got.Put()), S_OK);
  EXPECT_FALSE(got);
}

TEST(SafeArray, InterfaceElementsHoldReferences) {
  Counted object;
  {
    Array a(SafeArrayCreateVector(VT_UNKNOWN, 0, 1));
    LONG index = 0;
    ASSERT_EQ(SafeArrayPutElement(a.get(), &index, static_cast<IUnknown*>(&object)), S_OK);
    EXPECT_EQ(object.refs, 2u);
    IUnknown* got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(a.get(), &index, &got), S_OK);
    EXPECT_EQ(got, &object);
    EXPECT_EQ(object.refs, 3u);
    got->Release();

    Array copy;
    SAFEARRAY* raw = nullptr;
    ASSERT_EQ(SafeArrayCopy(a.get(), &raw), S_OK);
    copy.reset(raw);
    EXPECT_EQ(object.refs, 3u);
  }
  EXPECT_EQ(object.refs, 1u);  // both arrays released their element
}

TEST(SafeArray, VariantElements) {
  Array a(SafeArrayCreateVector(VT_VARIANT, 1, 2));
  Variant text = Variant::FromString("posting");
  LONG index = 1;
  ASSERT_EQ(SafeArrayPutElement(a.get(), &index, text.Get()), S_OK);
  Variant got;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &index, got.Put()), S_OK);
  ASSERT_EQ(got.Type(), VT_BSTR);
  EXPECT_NE(got.Get()->bstrVal, text.Get()->bstrVal);
  EXPECT_EQ(zov::BstrView(got.Get()->bstrVal), u"posting");
  index = 2;
  ASSERT_EQ(SafeArrayGetElement(a.get(), &index, got.Put()), S_OK);
  EXPECT_EQ(got.Type(), VT_EMPTY);
}

TEST(SafeArray, CopyIsDeep) {
  Array a(SafeArrayCreateVector(VT_VARIANT, 5, 2));
  LONG index = 5;
  Variant text = Variant::FromString("ledger");
  SafeArrayPutElement(a.get(), &index, text.Get());
  SAFEARRAY* raw = nullptr;
  ASSERT_EQ(SafeArrayCopy(a.get(), &raw), S_OK);
  Array copy(raw);
  LONG lower;
  SafeArrayGetLBound(copy.get(), 1, &lower);
  EXPECT_EQ(lower, 5);
  VARTYPE vt;
  SafeArrayGetVartype(copy.get(), &vt);
  EXPECT_EQ(vt, VT_VARIANT);

  // Changing the original leaves the copy alone.
  Variant other = Variant::FromLong(7);
  SafeArrayPutElement(a.get(), &index, other.Get());
  Variant got;
  SafeArrayGetElement(copy.get(), &index, got.Put());
  EXPECT_EQ(zov::BstrView(got.Get()->bstrVal), u"ledger");

  EXPECT_EQ(SafeArrayCopy(nullptr, &raw), S_OK);
  EXPECT_EQ(raw, nullptr);
}

TEST(SafeArray, LockedArrayCannotBeDestroyed) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 1);
  ASSERT_EQ(SafeArrayLock(a), S_OK);
  void* data;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  EXPECT_EQ(a->cLocks, 2u);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);  // more unlocks than locks
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, VariantOwnsItsArray) {
  Variant v;
  v.Get()->vt = VT_ARRAY | VT_I2;
  v.Get()->parray = SafeArrayCreateVector(VT_I2, 0, 3);
  Variant copy(v);  // VariantCopy copies the array
  ASSERT_EQ(copy.Type(), VT_ARRAY | VT_I2);
  EXPECT_NE(copy.Get()->parray, v.Get()->parray);
  LONG upper;
  SafeArrayGetUBound(copy.Get()->parray, 1, &upper);
  EXPECT_EQ(upper, 2);

  // A locked array cannot be cleared away.
  SafeArrayLock(v.Get()->parray);
  EXPECT_EQ(VariantClear(v.Get()), DISP_E_ARRAYISLOCKED);
  SafeArrayUnlock(v.Get()->parray);
}

}  // namespace
