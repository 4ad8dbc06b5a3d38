// Tests of the dispatch driver: calls by name and DISPID on a hand-written
// object whose dispatch side is the generated type information, [out]
// arguments by reference, and failures as ComError with source and
// description.
#include "platform/com/dispatch_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/test_item.h"
#include "platform/com/test_support.h"

namespace zov {
namespace {

using ::testing::HasSubstr;

class DispatchDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorInfo(0, nullptr);
    item_ = testing::MakeObject<testing::TestItem>();
    driver_.Attach(ComPtr<IDispatch>(item_.Get()));
  }
  void TearDown() override { SetErrorInfo(0, nullptr); }

  ComPtr<testing::TestItem> item_;
  DispatchDriver driver_;
};

// Runs f, which must throw ComError, and gives the error back.
template <class F>
ComError Thrown(F f) {
  try {
    f();
  } catch (const ComError& e) {
    return e;
  }
  ADD_FAILURE() << "no ComError";
  return ComError(S_OK, "", "");
}

TEST_F(DispatchDriverTest, GetPutAndCallByNameAndId) {
  driver_.Put("Count", Variant::FromString("12"));
  Variant count = driver_.Get("count");
  EXPECT_EQ(count.Type(), VT_I4);
  EXPECT_EQ(count.Get()->lVal, 12);

  driver_.Put("Name", Variant::FromString("Station"));
  EXPECT_EQ(driver_.Get("NAME").ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(Utf8FromBstr(driver_.Get("Name").Get()->bstrVal), "Station");

  Variant sum = driver_.Call("Add", {Variant::FromLong(2), Variant::FromLong(3)});
  EXPECT_EQ(sum.Get()->lVal, 5);
  EXPECT_EQ(driver_.GetIDOfName("add"), 0x60020010);
  EXPECT_EQ(driver_.Call(0x60020010, {Variant::FromLong(4), Variant::FromString("5")}).Get()->lVal, 9);

  driver_.Call("Join", {Variant::FromString("a")});  // optional arguments left out
  EXPECT_EQ(Utf8FromBstr(driver_.Call("Join", {Variant::FromString("a"), Variant::FromLong(1)}).Get()->bstrVal),
            "a,1");

  // Indexed property: the index by position, the value last.
  Variant index = Variant::FromLong(7), value = Variant::FromString("seven");
  VARIANT args[] = {*index.Get(), *value.Get()};
  driver_.Invoke(driver_.GetIDOfName("Item"), DISPATCH_PROPERTYPUT, args, 2);
  EXPECT_EQ(Utf8FromBstr(driver_.Get("Item", {Variant::FromLong(7)}).Get()->bstrVal), "seven");

  auto child = testing::MakeObject<testing::TestItem>();
  driver_.PutRef("Child", Variant::FromDispatch(child.Get()));
  EXPECT_EQ(driver_.Get("Child").Get()->pdispVal, static_cast<IDispatch*>(child.Get()));
}

TEST_F(DispatchDriverTest, OutArgumentsByReference) {
  Variant text = Variant::FromString("left,right");
  Variant left, right;
  VARIANT args[3];
  args[0] = *text.Get();
  VariantInit(&args[1]);
  args[1].vt = VT_BYREF | VT_VARIANT;
  args[1].pvarVal = left.Get();
  VariantInit(&args[2]);
  args[2].vt = VT_BYREF | VT_VARIANT;
  args[2].pvarVal = right.Get();
  driver_.Invoke(driver_.GetIDOfName("Split"), DISPATCH_METHOD, args, 3);
  EXPECT_EQ(Utf8FromBstr(left.Get()->bstrVal), "left");
  EXPECT_EQ(Utf8FromBstr(right.Get()->bstrVal), "right");
}

TEST_F(DispatchDriverTest, FailuresCarryTheCalleesSourceAndDescription) {
  const HRESULT code = static_cast<HRESULT>(0x800A0BB8u);
  ComError raised = Thrown([&] { driver_.Call("Fail", {Variant::FromLong(code), Variant::FromString("Broken")}); });
  EXPECT_EQ(raised.hr(), code);
  EXPECT_EQ(raised.source(), "ZovTest.Item");
  EXPECT_EQ(raised.description(), "Broken");
  EXPECT_STREQ(raised.what(), "ZovTest.Item: Broken");

  // Failing without error info: the callee's code, described by its name.
  ComError bare = Thrown([&] { driver_.Get("Item", {Variant::FromLong(99)}); });
  EXPECT_EQ(bare.hr(), DISP_E_BADINDEX);
  EXPECT_THAT(bare.description(), HasSubstr("0x8002000B"));

  ComError unknown = Thrown([&] { driver_.Get("NoSuchMember"); });
  EXPECT_EQ(unknown.hr(), DISP_E_UNKNOWNNAME);
  EXPECT_THAT(unknown.description(), HasSubstr("NoSuchMember"));

  ComError mismatch = Thrown([&] { driver_.Call("Add", {Variant::FromLong(1), Variant::FromString("x")}); });
  EXPECT_EQ(mismatch.hr(), DISP_E_TYPEMISMATCH);
  EXPECT_THAT(mismatch.description(), HasSubstr("argument 2"));

  ComError count = Thrown([&] { driver_.Call("Add", {Variant::FromLong(1)}); });
  EXPECT_EQ(count.hr(), DISP_E_BADPARAMCOUNT);

  DispatchDriver empty;
  EXPECT_EQ(Thrown([&] { empty.Get("Name"); }).hr(), E_POINTER);
}

TEST(ThrowIfFailed, TakesErrorInfoOrNamesTheResult) {
  SetErrorInfo(0, nullptr);
  EXPECT_NO_THROW(ThrowIfFailed(S_OK));
  EXPECT_NO_THROW(ThrowIfFailed(S_FALSE));

  testing::RaiseError(E_FAIL, u"Ledgrin.Station", u"The station is closed.");
  ComError withInfo = Thrown([] { ThrowIfFailed(E_FAIL, "Open"); });
  EXPECT_EQ(withInfo.hr(), E_FAIL);
  EXPECT_EQ(withInfo.source(), "Ledgrin.Station");
  EXPECT_EQ(withInfo.description(), "The station is closed.");

  ComError without = Thrown([] { ThrowIfFailed(DISP_E_MEMBERNOTFOUND, "Open"); });
  EXPECT_EQ(without.source(), "Open");
  EXPECT_EQ(without.description(), "Member not found (0x80020003)");
  EXPECT_EQ(Thrown([] { ThrowIfFailed(static_cast<HRESULT>(0x80041234u)); }).description(), "Error 0x80041234");
}

TEST(DispatchDriverCreate, UnknownClassesThrow) {
  testing::ScopedRegistry registry;
  DispatchDriver d;
  ComError byName = Thrown([&] { d.CreateDispatch("Nobody.Here"); });
  EXPECT_TRUE(FAILED(byName.hr()));
  EXPECT_FALSE(d);
  const CLSID unregistered = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(Thrown([&] { d.CreateDispatch(unregistered); }).hr(), REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace zov
