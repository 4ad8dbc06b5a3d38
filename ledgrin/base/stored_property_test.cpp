// The stored property kinds: what a get gives back after a put, the null
// out pointer, and the text kept exactly as put.
#include "ledgrin/base/stored_property.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

TEST(StoredPropertyTest, AValueIsGivenBackAsPutAndReadAsItself) {
  StoredProperty<LONG> count;
  LONG out = 7;
  EXPECT_EQ(count.Get(&out), S_OK);
  EXPECT_EQ(out, 0) << "a new value is zero";
  EXPECT_EQ(count.Get(nullptr), E_POINTER);
  EXPECT_EQ(count.Put(-3), S_OK);
  ++count;
  EXPECT_EQ(static_cast<LONG>(count), -2);

  StoredProperty<VARIANT_BOOL> kept;
  EXPECT_EQ(kept.Put(1), S_OK);
  VARIANT_BOOL flag = 0;
  EXPECT_EQ(kept.Get(&flag), S_OK);
  EXPECT_EQ(flag, 1) << "a VARIANT_BOOL property keeps what it was given";

  StoredProperty<DATE> date(2.5);
  DATE when = 0;
  EXPECT_EQ(date.Get(&when), S_OK);
  EXPECT_EQ(when, 2.5);
}

TEST(StoredPropertyTest, AFlagIsPutAsAnyNonZeroAndGivenBackAsMinusOne) {
  struct Case {
    BOOL put;
    VARIANT_BOOL asVariantBool;
    BOOL asBool;
  } cases[] = {{0, 0, 0}, {1, -1, -1}, {2, -1, -1}, {-1, -1, -1}};
  for (const Case& c : cases) {
    StoredFlag flag(true);
    EXPECT_EQ(flag.Put(c.put), S_OK);
    VARIANT_BOOL vb = 5;
    BOOL b = 5;
    EXPECT_EQ(flag.Get(&vb), S_OK);
    EXPECT_EQ(flag.Get(&b), S_OK);
    EXPECT_EQ(vb, c.asVariantBool) << c.put;
    EXPECT_EQ(b, c.asBool) << c.put;
    EXPECT_EQ(static_cast<bool>(flag), c.put != 0);
  }
  StoredFlag flag;
  EXPECT_EQ(flag.Get(static_cast<VARIANT_BOOL*>(nullptr)), E_POINTER);
  EXPECT_EQ(flag.Get(static_cast<BOOL*>(nullptr)), E_POINTER);
}

TEST(StoredPropertyTest, TextIsGivenBackExactlyAndANullPutKeepsIt) {
  StoredText text;
  Bstr out;
  EXPECT_EQ(text.Get(out.Put()), S_OK);
  ASSERT_NE(out.Get(), nullptr) << "an empty text is an empty BSTR, not a null one";
  EXPECT_EQ(SysStringLen(out.Get()), 0u);
  EXPECT_EQ(text.Get(nullptr), E_POINTER);

  // An embedded zero and a character beyond ASCII come back as they went in.
  const char16_t chars[] = {u'A', 0, u'\u00e9', u'B'};
  Bstr given(std::u16string_view(chars, 4));
  EXPECT_EQ(text.Put(given.Get()), S_OK);
  EXPECT_EQ(text.Get(out.Put()), S_OK);
  EXPECT_EQ(BstrView(out.Get()), BstrView(given.Get()));
  EXPECT_EQ(text.Text(), std::string("A\0\xc3\xa9" "B", 5));

  EXPECT_EQ(text.Put(nullptr), E_POINTER);
  EXPECT_EQ(text.Text().size(), 5u) << "a null put keeps the text";

  text.SetText("C:\\in\\a.xml;");
  EXPECT_EQ(text.Get(out.Put()), S_OK);
  EXPECT_EQ(out.Utf8(), "C:\\in\\a.xml;");
}

}  // namespace
}  // namespace zov
