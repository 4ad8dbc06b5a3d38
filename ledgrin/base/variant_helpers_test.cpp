// The VARIANT, flag, date and text helpers.
#include "ledgrin/base/variant_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zov {
namespace {

TEST(VariantHelpers, FlagReadings) {
  const struct {
    Variant value;
    bool defaultValue;
    bool expected;
  } bools[] = {
      {Variant::FromString("YES"), true, false},  // a letter other than T is false
      {Variant::FromString("True"), false, true},
      {Variant::FromString("t"), false, true},
      {Variant::FromString("FALSE"), true, false},
      {Variant::FromLong(2), false, true},
      {Variant::FromString("0"), true, false},
      {Variant::FromString(" 7"), false, true},
      {Variant::FromBool(true), false, true},
      {Variant::Null(), true, true},
      {Variant(), false, false},
      {Variant::FromString(""), true, false},  // text, not missing: atoi of "" is 0
  };
  for (const auto& c : bools) EXPECT_EQ(VariantToBool(c.value, c.defaultValue), c.expected) << VariantToString(c.value);

  const struct {
    const char* text;
    bool defaultValue;
    bool expected;
  } settings[] = {
      {"yes", false, true}, {"Y", false, true},   {"true", false, true}, {"1", false, true},
      {"no", true, false},  {"0", true, false},   {"", true, true},      {"", false, false},
      {"x", true, false},   {"-1", false, true},
  };
  for (const auto& c : settings) EXPECT_EQ(ParseSettingBool(c.text, c.defaultValue), c.expected) << c.text;

  EXPECT_EQ(IntToVariantBool(5), VARIANT_TRUE);
  EXPECT_EQ(CharToVariantBool(static_cast<char>(0)), VARIANT_FALSE);
  EXPECT_EQ(VariantBoolIn(VARIANT_TRUE), 1);
  EXPECT_EQ(VariantBoolOut(true, nullptr), E_POINTER);
}

TEST(VariantHelpers, TextAndNumbers) {
  EXPECT_EQ(VariantToString(Variant::Null()), "");
  EXPECT_EQ(VariantToString(Variant()), "");
  EXPECT_EQ(VariantToString(Variant::FromString("Zoë")), "Zoë");
  EXPECT_EQ(VariantToString(Variant::FromDouble(2.5)), "2.5");
  EXPECT_EQ(VariantToString(Variant::FromDate(DateFromParts(2009, 3, 5, 14, 7, 9).date)), "3/5/2009 2:07:09 PM");
  EXPECT_EQ(VariantToLong(Variant::Null()), 0);
  EXPECT_EQ(VariantToLong(Variant::FromString("42")), 42);
  EXPECT_EQ(VariantToDouble(Variant()), 0.0);
  OleDateTime zero = VariantToDate(Variant::Null());
  EXPECT_TRUE(zero.valid());
  EXPECT_EQ(zero.date, 0.0);
  try {
    VariantToLong(Variant::FromString("abc"));
    ADD_FAILURE() << "no conversion error";
  } catch (const VariantConversionError& e) {
    EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
  }
  EXPECT_THROW(VariantToLong(Variant::FromDouble(1e12)), VariantConversionError);
}

// What a text that is no number gives.
HRESULT ConversionFailure(const std::function<void()>& read) {
  try {
    read();
  } catch (const VariantConversionError& e) {
    return e.hr();
  }
  return S_OK;
}

// A text that reads as no finite number is refused as a text that is no
// number is, whatever it is read as; a double or a long out of range and a
// text passed by reference keep their own readings.
TEST(VariantHelpers, TextsThatAreNoFiniteNumbersAreNoNumbers) {
  for (const char* text : {"NaN", "nan", "Infinity", "-Infinity", " +infinity ", "inf", "1e309", "-1e309", "abc"}) {
    SCOPED_TRACE(text);
    Variant value = Variant::FromString(text);
    EXPECT_EQ(ConversionFailure([&] { VariantToDouble(value); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ConversionFailure([&] { VariantToLong(value); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ConversionFailure([&] { VariantToDate(value); }), DISP_E_TYPEMISMATCH);
    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = VT_BYREF | VT_VARIANT;
    byReference.pvarVal = value.Get();
    EXPECT_EQ(ConversionFailure([&] { VariantToDouble(byReference); }), DISP_E_TYPEMISMATCH);
  }
  EXPECT_EQ(VariantToDouble(Variant::FromString("1.5e308")), 1.5e308);
  EXPECT_EQ(VariantToDouble(Variant::FromString("-2.25")), -2.25);
  EXPECT_EQ(ConversionFailure([] { VariantToLong(Variant::FromString("1e20")); }), DISP_E_OVERFLOW);
  // A double that is no number stays the client's own (its members say).
  EXPECT_TRUE(std::isnan(VariantToDouble(Variant::FromDouble(std::nan("")))));
}

TEST(VariantHelpers, DateParts) {
  OleDateTime when = DateFromParts(2009, 3, 3, 6, 45, 30);
  ASSERT_TRUE(when.valid());
  EXPECT_EQ(DatePart(when).date, DateFromParts(2009, 3, 3).date);
  EXPECT_DOUBLE_EQ(TimeOfDay(when).date, (6 * 3600 + 45 * 60 + 30) / 86400.0);
  EXPECT_FALSE(DateFromParts(2009, 2, 30).valid());
  EXPECT_FALSE(DateFromParts(2009, 1, 1, 24).valid());
  EXPECT_FALSE(DatePart(OleDateTime::Invalid()).valid());
}

TEST(VariantHelpers, BstrHelpers) {
  Bstr a("ab"), b("cd");
  Bstr both = Bstr::Attach(BstrConcat(a.Get(), b.Get()));
  EXPECT_EQ(both.Utf8(), "abcd");
  Bstr half = Bstr::Attach(BstrConcat(nullptr, b.Get()));
  EXPECT_EQ(half.Utf8(), "cd");
  BSTR freed = SysAllocString(u"x");
  FreeBstr(&freed);
  EXPECT_EQ(freed, nullptr);
  FreeBstr(&freed);
  std::string member = "value";
  Bstr out;
  EXPECT_EQ(GetStringProperty(member, out.Put()), S_OK);
  EXPECT_EQ(out.Utf8(), "value");
  EXPECT_EQ(GetStringProperty(member, nullptr), E_POINTER);
  EXPECT_EQ(PutStringProperty(b.Get(), &member), S_OK);
  EXPECT_EQ(member, "cd");
  EXPECT_EQ(BstrToStdString(nullptr), "");
}

TEST(VariantHelpers, SplitAndCut) {
  const struct {
    const char* text;
    std::vector<std::string> pieces;
  } splits[] = {
      {"a,,b", {"a", "b"}},
      {",a,", {"a"}},
      {"", {}},
      {"one", {"one"}},
      {"x;y", {"x;y"}},
  };
  for (const auto& c : splits) EXPECT_EQ(SplitText(c.text, ','), c.pieces) << c.text;

  const struct {
    const char* text;
    const char* cut;
  } cuts[] = {
      {"POLLER.EXE /site 3", "POLLER.EXE"},
      {"  run.bat now", "run.bat"},
      {"no dot here", "no dot here"},
      {"c:\\my dir\\p.exe", "c:\\my dir\\p.exe"},  // no blank after the dot
      {"c:\\my dir\\p.exe -x", "c:\\my dir\\p.exe"},
      {"", ""},
  };
  for (const auto& c : cuts) EXPECT_EQ(CutAtBlankAfterDot(c.text), c.cut) << c.text;
}

}  // namespace
}  // namespace zov
