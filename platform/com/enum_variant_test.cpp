// The runtime's enumerator of VARIANTs: items come out as copies in order,
// Next/Skip report the end with S_FALSE, clones keep their own position, and
// objects among the items are held until the last enumerator goes.
#include <gtest/gtest.h>

#include "platform/com/ptr.h"

namespace {

using zov::ComPtr;
using zov::Variant;

class Counted final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(VariantEnumerator, HandsOutCopiesInOrder) {
  Counted object;
  Variant items[3] = {Variant::FromLong(7), Variant::FromString("two"), Variant::FromUnknown(&object)};
  VARIANT raw[3] = {*items[0].Get(), *items[1].Get(), *items[2].Get()};
  ComPtr<IEnumVARIANT> e;
  ASSERT_EQ(zov::CreateVariantEnumerator(raw, 3, e.Put()), S_OK);
  EXPECT_EQ(object.refs, 3u);  // the items and the enumerator's copy

  ComPtr<IEnumVARIANT> viaQuery;
  ASSERT_EQ(e.As(IID_IEnumVARIANT, &viaQuery), S_OK);
  ComPtr<IDispatch> none;
  EXPECT_EQ(e.As(IID_IDispatch, &none), E_NOINTERFACE);

  Variant first;
  ASSERT_EQ(e->Next(1, first.Put(), nullptr), S_OK);
  EXPECT_EQ(first.Get()->lVal, 7);

  ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(e->Clone(clone.Put()), S_OK);

  Variant rest[3];
  ULONG fetched = 99;
  EXPECT_EQ(e->Next(3, rest[0].Get(), &fetched), S_FALSE);  // only two were left
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(zov::BstrView(rest[0].Get()->bstrVal), u"two");
  EXPECT_NE(rest[0].Get()->bstrVal, items[1].Get()->bstrVal);
  EXPECT_EQ(rest[1].Get()->punkVal, &object);
  EXPECT_EQ(e->Next(1, rest[2].Get(), &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(e->Next(2, rest[2].Get(), nullptr), E_POINTER);

  // The clone goes on from where the original stood when cloned.
  EXPECT_EQ(clone->Skip(1), S_OK);
  Variant third;
  ASSERT_EQ(clone->Next(1, third.Put(), nullptr), S_OK);
  EXPECT_EQ(third.Type(), VT_UNKNOWN);
  EXPECT_EQ(clone->Skip(1), S_FALSE);
  ASSERT_EQ(clone->Reset(), S_OK);
  ASSERT_EQ(clone->Next(1, third.Put(), nullptr), S_OK);
  EXPECT_EQ(third.Get()->lVal, 7);

  rest[1].Put();
  e.Reset();
  viaQuery.Reset();
  EXPECT_EQ(object.refs, 3u) << "the clone still holds the items";
  clone.Reset();
  EXPECT_EQ(object.refs, 2u);
}

TEST(VariantEnumerator, EmptyAndBadArguments) {
  ComPtr<IEnumVARIANT> e;
  ASSERT_EQ(zov::CreateVariantEnumerator(nullptr, 0, e.Put()), S_OK);
  Variant v;
  ULONG fetched = 5;
  EXPECT_EQ(e->Next(1, v.Put(), &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(zov::CreateVariantEnumerator(nullptr, 2, e.Put()), E_POINTER);
  EXPECT_EQ(zov::CreateVariantEnumerator(nullptr, 0, nullptr), E_POINTER);
}

}  // namespace
