// Tests of the GUID constants and the braced text form.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/com.h"

namespace {

const GUID kSample = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};

std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(GuidTest, StandardIdentifiersHaveTheirWellKnownText) {
  struct Case {
    const GUID* guid;
    const char* text;
  };
  const Case cases[] = {
      {&GUID_NULL, "{00000000-0000-0000-0000-000000000000}"},
      {&IID_NULL, "{00000000-0000-0000-0000-000000000000}"},
      {&IID_IUnknown, "{00000000-0000-0000-C000-000000000046}"},
      {&IID_IClassFactory, "{00000001-0000-0000-C000-000000000046}"},
      {&IID_IDispatch, "{00020400-0000-0000-C000-000000000046}"},
      {&IID_ITypeInfo, "{00020401-0000-0000-C000-000000000046}"},
      {&IID_ITypeLib, "{00020402-0000-0000-C000-000000000046}"},
      {&IID_ISupportErrorInfo, "{DF0B3D60-548F-101B-8E65-08002B2BD119}"},
      {&IID_IErrorInfo, "{1CF2B120-547D-101B-8E65-08002B2BD119}"},
      {&IID_ICreateErrorInfo, "{22F03340-547D-101B-8E65-08002B2BD119}"},
  };
  for (const Case& c : cases) EXPECT_EQ(zov::GuidToString(*c.guid), c.text);
}

TEST(GuidTest, TextRoundTripsThroughBothForms) {
  const std::string text = "{0123ABCD-4567-89EF-FEDC-BA9876543210}";
  EXPECT_EQ(zov::GuidToString(kSample), text);

  OLECHAR wide[39];
  ASSERT_EQ(StringFromGUID2(kSample, wide, 39), 39);
  EXPECT_EQ(std::u16string(wide), Wide(text));

  GUID parsed{};
  ASSERT_TRUE(zov::GuidFromString(text, &parsed));
  EXPECT_EQ(parsed, kSample);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromString(wide, &clsid), S_OK);
  EXPECT_EQ(clsid, kSample);
  IID iid{};
  ASSERT_EQ(IIDFromString(wide, &iid), S_OK);
  EXPECT_EQ(iid, kSample);
}

TEST(GuidTest, ParsingAcceptsLowerCaseHex) {
  GUID parsed{};
  ASSERT_TRUE(zov::GuidFromString("{0123abcd-4567-89ef-fedc-ba9876543210}", &parsed));
  EXPECT_EQ(parsed, kSample);
}

TEST(GuidTest, StringFromGuid2NeedsRoomForTheTerminator) {
  OLECHAR buffer[39] = {u'x'};
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);
}

TEST(GuidTest, MalformedTextsAreRefused) {
  const char* const cases[] = {
      "",
      "0123ABCD-4567-89EF-FEDC-BA9876543210",      // no braces
      "{0123ABCD-4567-89EF-FEDC-BA9876543210",     // no closing brace
      "(0123ABCD-4567-89EF-FEDC-BA9876543210)",    // wrong brackets
      "{0123ABCD-4567-89EF-FEDC-BA9876543210}x",   // trailing text
      " {0123ABCD-4567-89EF-FEDC-BA9876543210}",   // leading space
      "{0123ABCD-4567-89EF-FEDC-BA987654321}",     // one digit short
      "{0123ABCD-4567-89EF-FEDC-BA98765432100}",   // one digit too many
      "{0123ABCD-4567-89EFFEDC-BA9876543210-}",    // dash moved
      "{0123ABCD_4567-89EF-FEDC-BA9876543210}",    // wrong separator
      "{0123ABCG-4567-89EF-FEDC-BA9876543210}",    // not hex
      "{0123ABCD-4567-89EF-FEDC-BA98765432 0}",    // space inside
      "{+123ABCD-4567-89EF-FEDC-BA9876543210}",    // sign
      "{0x23ABCD-4567-89EF-FEDC-BA9876543210}",    // prefix
      "{0123ABCD4567-89EF-FEDC-BA9876543210-}",    // dashes shifted
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    GUID narrow = kSample;
    EXPECT_FALSE(zov::GuidFromString(text, &narrow));
    EXPECT_EQ(narrow, kSample) << "output must be left alone";
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(Wide(text).c_str(), &clsid), CO_E_CLASSSTRING);
    IID iid{};
    EXPECT_EQ(IIDFromString(Wide(text).c_str(), &iid), CO_E_CLASSSTRING);
  }
}

TEST(GuidTest, WideParsingRefusesCharactersOutsideAscii) {
  // U+FF10 is a full-width zero; it must not be read as the digit it resembles.
  std::u16string text = u"{0123ABCD-4567-89EF-FEDC-BA9876543210}";
  text[1] = u'\uFF10';
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromString(text.c_str(), &clsid), CO_E_CLASSSTRING);
  // A character whose low byte is a hex digit must not pass either.
  text[1] = static_cast<char16_t>(0x0130);
  EXPECT_EQ(CLSIDFromString(text.c_str(), &clsid), CO_E_CLASSSTRING);
}

TEST(GuidTest, NullArguments) {
  CLSID clsid = kSample;
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), S_OK);
  EXPECT_EQ(clsid, GUID_NULL);
  EXPECT_EQ(CLSIDFromString(u"{0123ABCD-4567-89EF-FEDC-BA9876543210}", nullptr), E_INVALIDARG);
  EXPECT_FALSE(zov::GuidFromString("{0123ABCD-4567-89EF-FEDC-BA9876543210}", nullptr));
}

}  // namespace
