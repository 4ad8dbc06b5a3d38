// The XML option map and its readers.
#include "ledgrin/xmldata/xml_options.h"

#include <gtest/gtest.h>

#include <map>

#include "ledgrin/base/variant_helpers.h"

namespace zov {
namespace {

Variant Text(const char* text) { return Variant::FromString(std::string_view(text)); }

TEST(XMLOptionBool, ReadsTextNumbersAndFlagsWithTheDefaultForNothing) {
  struct Case {
    const char* what;
    Variant value;
    bool ifDefaultFalse;
    bool ifDefaultTrue;
  } cases[] = {
      {"No", Text("No"), false, false},
      {"no", Text("no"), false, false},
      {"Y", Text("Y"), true, true},
      {"yes", Text("yes"), true, true},
      {"T", Text("T"), true, true},
      {"true", Text("true"), true, true},
      {"False", Text("False"), false, false},
      {"1", Text("1"), true, true},
      {"-1", Text("-1"), true, true},
      {"0", Text("0"), false, false},
      {"12abc", Text("12abc"), true, true},
      {"other word", Text("Maybe"), false, false},
      {"empty text", Text(""), false, true},
      {"VT_EMPTY", Variant(), false, true},
      {"Null", Variant::Null(), false, true},
      {"VT_I4 2", Variant::FromLong(2), true, true},
      {"VT_I2 0", Variant::FromShort(0), false, false},
      {"VT_BOOL true", Variant::FromBool(true), true, true},
      {"VT_BOOL false", Variant::FromBool(false), false, false},
  };
  for (const Case& c : cases) {
    XMLOptions options;
    ASSERT_EQ(options.SetOption("Setup", *c.value.Get()), S_OK);
    EXPECT_EQ(XMLOptionBool(options, "Setup", false), c.ifDefaultFalse) << c.what;
    EXPECT_EQ(XMLOptionBool(options, "Setup", true), c.ifDefaultTrue) << c.what;
  }
  XMLOptions none;
  EXPECT_TRUE(XMLOptionBool(none, "Setup", true));
  EXPECT_FALSE(XMLOptionBool(none, "Setup", false));
}

TEST(SeqOption, IsTheOptionSeqAsALongAndNotSEQ) {
  XMLOptions options;
  EXPECT_EQ(SeqOption(options), 0);
  options.SetOption("SEQ", *Variant::FromLong(9).Get());
  EXPECT_EQ(SeqOption(options), 0);
  options.SetOption("Seq", *Text("57").Get());
  EXPECT_EQ(SeqOption(options), 57);
  options.SetOption("Seq", *Variant::FromShort(6).Get());
  EXPECT_EQ(SeqOption(options), 6);
  options.SetOption("Seq", *Variant::Null().Get());
  EXPECT_EQ(SeqOption(options), 0);
  options.SetOption("Seq", *Text("six").Get());
  EXPECT_THROW(SeqOption(options), VariantConversionError);
}

TEST(XMLOptions, GetGivesAPrivateCopyAndEmptyForAnUnknownName) {
  XMLOptions options;
  Variant out = Variant::FromLong(3);
  EXPECT_EQ(options.GetOption("Never", out.Put()), S_OK);
  EXPECT_EQ(out.Type(), VT_EMPTY);
  EXPECT_EQ(options.GetOption("Never", nullptr), E_POINTER);

  Variant given = Text("abc");
  options.SetOption("Name", *given.Get());
  given = Text("changed");
  ASSERT_EQ(options.GetOption("Name", out.Put()), S_OK);
  EXPECT_EQ(VariantToString(out), "abc");

  // A by-reference value is stored as the value it points at.
  LONG target = 41;
  VARIANT byRef{};
  byRef.vt = VT_BYREF | VT_I4;
  byRef.plVal = &target;
  options.SetOption("Ref", byRef);
  target = 99;
  ASSERT_EQ(options.GetOption("Ref", out.Put()), S_OK);
  EXPECT_EQ(out.Type(), VT_I4);
  EXPECT_EQ(VariantToLong(out), 41);

  options.SetOption("Name", *Variant::FromLong(7).Get());
  options.GetOption("Name", out.Put());
  EXPECT_EQ(VariantToLong(out), 7);

  EXPECT_EQ(options.Clear(), S_OK);
  EXPECT_TRUE(options.Empty());
  options.GetOption("Name", out.Put());
  EXPECT_EQ(out.Type(), VT_EMPTY);
}

TEST(XMLOptions, IterationVisitsEveryOptionOnce) {
  XMLOptions options;
  EXPECT_FALSE(options.BeginIteration());
  EXPECT_TRUE(options.IterationDone());
  options.SetOption("Seq", *Variant::FromLong(5).Get());
  options.SetOption("Setup", *Text("No").Get());
  options.SetOption("Totals", *Text("Yes").Get());

  std::map<std::string, std::string> seen;
  ASSERT_TRUE(options.BeginIteration());
  while (!options.IterationDone()) {
    std::string name;
    Variant value;
    options.NextOption(&name, value.Put());
    seen[name] = VariantToString(value);
  }
  EXPECT_EQ(seen, (std::map<std::string, std::string>{{"Seq", "5"}, {"Setup", "No"}, {"Totals", "Yes"}}));
  std::string name = "left";
  options.NextOption(&name, nullptr);
  EXPECT_EQ(name, "");
}

}  // namespace
}  // namespace zov
