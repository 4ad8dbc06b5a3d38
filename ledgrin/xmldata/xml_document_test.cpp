// The document helpers over the registered DOM class: finding by exact and
// case-insensitive names, the append skip rules, the text forms written and
// read back, and loading text.
#include "ledgrin/xmldata/xml_document.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/comserver/com_error.h"
#include "ledgrin/xmldata/xmldata_test_support.h"

namespace zov {
namespace {

using testing::Document;
using testing::XmlOf;

class XmlDocumentHelpers : public testing::XmlDocumentTest {};

const char kTwoSites[] =
    "<?xml version=\"1.0\"?>"
    "<ZOVDATA>"
    "<SITEDATA><SITE>8</SITE><NAME>Eight</NAME></SITEDATA>"
    "<!-- a comment between sites -->"
    "<sitedata><SITE>7</SITE><NAME>Seven</NAME>"
    "<SHIFTDATA><SEQ>5</SEQ></SHIFTDATA>"
    "<ShiftData><SEQ>6</SEQ></ShiftData>"
    "</sitedata>"
    "<SITEDATA><SITE>65543</SITE><NAME>Seven again</NAME></SITEDATA>"
    "</ZOVDATA>";

TEST_F(XmlDocumentHelpers, SiblingWalksIgnoreCaseWhileChildSelectionIsExact) {
  ComPtr<IXMLDOMDocument> doc = Document(kTwoSites);
  ComPtr<IXMLDOMNode> root = DocumentZovData(doc.Get());
  ASSERT_TRUE(root);

  // The first SITEDATA is selected by exact name; the walk to the next one
  // passes the comment and ignores the case of "sitedata".
  ComPtr<IXMLDOMNode> first = SelectChild(root.Get(), "SITEDATA");
  EXPECT_EQ(GetChildText(first.Get(), "NAME"), "Eight");
  ComPtr<IXMLDOMNode> second = NextSiblingNamed(first.Get(), "SITEDATA");
  EXPECT_EQ(GetChildText(second.Get(), "NAME"), "Seven");
  EXPECT_TRUE(NodeNameIs(second.Get(), "SITEDATA"));
  EXPECT_EQ(SelectChild(root.Get(), "sitedata").Get(), second.Get());
  EXPECT_FALSE(SelectChild(root.Get(), "SiteData"));

  // Site 7 is found past site 8; the third site's 65543 is 7 in 16 bits, but
  // the walk stops at the first match.
  ComPtr<IXMLDOMNode> seven = FindSiteData(root.Get(), 7);
  EXPECT_EQ(GetChildText(seven.Get(), "NAME"), "Seven");
  EXPECT_FALSE(FindSiteData(root.Get(), 9));

  // Its first SHIFTDATA is selected exactly; "ShiftData" is reached by the
  // case-insensitive walk of FindShiftDataBySeq.
  ComPtr<IXMLDOMNode> shift = FindSiteShiftData(root.Get(), 7);
  EXPECT_EQ(GetChildLong(shift.Get(), "SEQ"), 5);
  ComPtr<IXMLDOMNode> six = FindShiftDataBySeq(root.Get(), 7, 6);
  ASSERT_TRUE(six);
  EXPECT_EQ(XmlOf(six.Get()), "<ShiftData><SEQ>6</SEQ></ShiftData>");
  EXPECT_FALSE(FindShiftDataBySeq(root.Get(), 7, 4));
  EXPECT_EQ(GetChildLong(DocumentShiftDataBySite(doc.Get(), 7).Get(), "SEQ"), 5);
  EXPECT_EQ(GetChildText(DocumentSiteDataBySite(doc.Get(), 8).Get(), "NAME"), "Eight");
}

TEST_F(XmlDocumentHelpers, LowSixteenBitsOfSiteCount) {
  ComPtr<IXMLDOMDocument> doc = Document(
      "<ZOVDATA><SITEDATA><SITE>65543</SITE><NAME>A</NAME></SITEDATA>"
      "<SITEDATA><SITE>7</SITE><NAME>B</NAME></SITEDATA></ZOVDATA>");
  EXPECT_EQ(GetChildText(DocumentSiteDataBySite(doc.Get(), 7).Get(), "NAME"), "A");
}

TEST_F(XmlDocumentHelpers, RootSiteAndShiftAreFoundAtBesideOrUnderANode) {
  ComPtr<IXMLDOMDocument> doc = Document(kTwoSites);
  ComPtr<IXMLDOMNode> root = DocumentZovData(doc.Get());
  EXPECT_EQ(FindZovData(root.Get()).Get(), root.Get());                    // the node itself
  ComPtr<IXMLDOMNode> site = FindSiteDataFrom(root.Get());         // its first child
  EXPECT_EQ(GetChildLong(site.Get(), "SITE"), 8);
  ComPtr<IXMLDOMNode> name = SelectChild(site.Get(), "NAME");
  EXPECT_FALSE(FindSiteDataFrom(name.Get()));                      // nothing at, beside or under
  ComPtr<IXMLDOMNode> seven = FindSiteData(root.Get(), 7);
  EXPECT_EQ(GetChildLong(FindShiftData(seven.Get()).Get(), "SEQ"), 5);

  // A lone SHIFTDATA without a site is found from itself.
  ComPtr<IXMLDOMDocument> lone = Document("<SHIFTDATA><SEQ>3</SEQ></SHIFTDATA>");
  ComPtr<IXMLDOMElement> element;
  lone->get_documentElement(element.Put());
  EXPECT_EQ(GetChildLong(FindShiftData(element.Get()).Get(), "SEQ"), 3);
  EXPECT_FALSE(DocumentZovData(lone.Get()));
  EXPECT_FALSE(FindZovData(nullptr));

  // An empty document has no root; a null document is an error.
  ComPtr<IXMLDOMDocument> empty = NewXMLDocument();
  EXPECT_FALSE(DocumentSiteData(empty.Get()));
  try {
    DocumentZovData(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_POINTER);
  }
}

TEST_F(XmlDocumentHelpers, CollectionsNeedASiteAndLeaveTheDocumentAloneWithoutOne) {
  ComPtr<IXMLDOMDocument> bare = Document("<ZOVDATA><OTHER/></ZOVDATA>");
  const std::string before = XmlOf(bare.Get());
  EXPECT_FALSE(AppendSiteCollection(bare.Get(), "DEPARTMENTS"));
  EXPECT_FALSE(AppendShiftCollection(bare.Get(), "SALES"));
  EXPECT_EQ(XmlOf(bare.Get()), before);

  ComPtr<IXMLDOMDocument> noShift = Document("<ZOVDATA><SITEDATA><SITE>1</SITE></SITEDATA></ZOVDATA>");
  EXPECT_TRUE(AppendSiteCollection(noShift.Get(), "DEPARTMENTS"));
  EXPECT_FALSE(AppendShiftCollection(noShift.Get(), "SALES"));

  ComPtr<IXMLDOMDocument> doc = Document(
      "<ZOVDATA><SITEDATA><SITE>1</SITE><SHIFTDATA><SEQ>4</SEQ></SHIFTDATA></SITEDATA></ZOVDATA>");
  ComPtr<IXMLDOMNode> sales = AppendShiftCollection(doc.Get(), "SALES");
  AppendTextElement(doc.Get(), sales.Get(), "SALE", "x");
  AppendSiteCollection(doc.Get(), "DEPARTMENTS");
  EXPECT_EQ(XmlOf(doc.Get()),
            "<ZOVDATA><SITEDATA><SITE>1</SITE><SHIFTDATA><SEQ>4</SEQ><SALES><SALE>x</SALE></SALES></SHIFTDATA>"
            "<DEPARTMENTS/></SITEDATA></ZOVDATA>");
}

TEST_F(XmlDocumentHelpers, DeclarationInItsTwoForms) {
  ComPtr<IXMLDOMDocument> bare = NewXMLDocument();
  AddXMLDeclaration(bare.Get(), true);
  EXPECT_EQ(XmlOf(bare.Get()), "<?xml version=\"1.0\"?>");
  ComPtr<IXMLDOMDocument> full = NewXMLDocument();
  AddXMLDeclaration(full.Get(), false);
  EXPECT_EQ(XmlOf(full.Get()), "<?xml version=\"1.0\" standalone=\"no\"?>");
}

// What AppendVariantElement writes for a value, with and without the
// skip-empty flag ("<none>" when it writes no element).
TEST_F(XmlDocumentHelpers, AppendSkipRulesByVariantType) {
  auto typed = [](VARTYPE vt, auto set) {
    Variant v;
    v.Put()->vt = vt;
    set(v.Get());
    return v;
  };
  CY zeroCy{};
  CY someCy{};
  someCy.int64 = 123456;  // 12.3456
  DECIMAL zeroDec{};
  struct Case {
    const char* what;
    Variant value;
    const char* skipping;
    const char* writing;
  } cases[] = {
      {"VT_EMPTY", Variant(), "<none>", "<V/>"},
      {"VT_NULL", Variant::Null(), "<none>", "<none>"},
      {"VT_I1 0", typed(VT_I1, [](VARIANT* v) { v->cVal = 0; }), "<none>", "<V>0</V>"},
      {"VT_I2 0", Variant::FromShort(0), "<none>", "<V>0</V>"},
      {"VT_I4 0", Variant::FromLong(0), "<none>", "<V>0</V>"},
      {"VT_UI1 0", typed(VT_UI1, [](VARIANT* v) { v->bVal = 0; }), "<none>", "<V>0</V>"},
      {"VT_UI2 0", typed(VT_UI2, [](VARIANT* v) { v->uiVal = 0; }), "<none>", "<V>0</V>"},
      {"VT_UI4 0", typed(VT_UI4, [](VARIANT* v) { v->ulVal = 0; }), "<none>", "<V>0</V>"},
      {"VT_INT 0", typed(VT_INT, [](VARIANT* v) { v->intVal = 0; }), "<none>", "<V>0</V>"},
      {"VT_UINT 0", typed(VT_UINT, [](VARIANT* v) { v->uintVal = 0; }), "<none>", "<V>0</V>"},
      {"VT_R4 0", typed(VT_R4, [](VARIANT* v) { v->fltVal = 0; }), "<none>", "<V>0</V>"},
      {"VT_R8 0", Variant::FromDouble(0), "<none>", "<V>0</V>"},
      {"VT_BSTR empty", Variant::FromString(std::string_view("")), "<none>", "<V></V>"},
      {"VT_DATE zero", Variant::FromDate(0), "<V>12:00:00 AM</V>", "<V>12:00:00 AM</V>"},
      {"VT_CY zero", typed(VT_CY, [&](VARIANT* v) { v->cyVal = zeroCy; }), "<V>0</V>", "<V>0</V>"},
      {"VT_BOOL false", Variant::FromBool(false), "<V>0</V>", "<V>0</V>"},
      {"VT_DECIMAL zero", typed(VT_DECIMAL, [&](VARIANT* v) { v->decVal = zeroDec; v->vt = VT_DECIMAL; }),
       "<V>0</V>", "<V>0</V>"},
      {"VT_I4 -3", Variant::FromLong(-3), "<V>-3</V>", "<V>-3</V>"},
      {"VT_R8 2.5", Variant::FromDouble(2.5), "<V>2.5</V>", "<V>2.5</V>"},
      {"VT_BSTR a&b", Variant::FromString(std::string_view("a&b")), "<V>a&amp;b</V>", "<V>a&amp;b</V>"},
      {"VT_CY 12.3456", typed(VT_CY, [&](VARIANT* v) { v->cyVal = someCy; }), "<V>12.3456</V>", "<V>12.3456</V>"},
      {"VT_DATE", Variant::FromDate(39875.25), "<V>3/3/2009 6:00:00 AM</V>", "<V>3/3/2009 6:00:00 AM</V>"},
      {"VT_BOOL true", Variant::FromBool(true), "<V>-1</V>", "<V>-1</V>"},
  };
  for (const Case& c : cases) {
    for (bool skip : {true, false}) {
      ComPtr<IXMLDOMDocument> doc = Document("<R/>");
      ComPtr<IXMLDOMElement> parent;
      doc->get_documentElement(parent.Put());
      ComPtr<IXMLDOMNode> written =
          AppendVariantElement(doc.Get(), parent.Get(), "V", *c.value.Get(), kDatabaseTextHint, skip);
      EXPECT_EQ(XmlOf(written.Get()) == "<null>" ? "<none>" : XmlOf(written.Get()), skip ? c.skipping : c.writing)
          << c.what << (skip ? " skipping" : " writing");
      EXPECT_EQ(IsSkippedWhenEmpty(*c.value.Get()), std::string(c.skipping) == "<none>") << c.what;
    }
  }
}

TEST_F(XmlDocumentHelpers, NumbersAndFlagsHaveFixedTextForms) {
  EXPECT_EQ(LongText(0), "0");
  EXPECT_EQ(LongText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(DoubleText(12.345), "12.345000");
  EXPECT_EQ(DoubleText(12.345, 2), "12.35");  // rounded half away from zero first
  EXPECT_EQ(DoubleText(2.675, 2), "2.68");
  EXPECT_EQ(DoubleText(-2.675, 2), "-2.68");
  EXPECT_EQ(DoubleText(3, 0), "3");
  EXPECT_EQ(DoubleText(1e20), "100000000000000000000.000000");
  EXPECT_STREQ(BoolText(true), "TRUE");
  EXPECT_STREQ(BoolText(false), "FALSE");

  ComPtr<IXMLDOMDocument> doc = Document("<R/>");
  ComPtr<IXMLDOMElement> root;
  doc->get_documentElement(root.Put());
  AppendLongElement(doc.Get(), root.Get(), "QTY", 42);
  AppendDoubleElement(doc.Get(), root.Get(), "PRICE", 1.5);
  AppendDoubleElement(doc.Get(), root.Get(), "TOTAL", 10.005, 2);
  AppendTextElement(doc.Get(), root.Get(), "NAME", "");
  EXPECT_EQ(XmlOf(doc.Get()), "<R><QTY>42</QTY><PRICE>1.500000</PRICE><TOTAL>10.01</TOTAL><NAME></NAME></R>");
}

TEST_F(XmlDocumentHelpers, DatesAndCurrencyReadBackAsWritten) {
  ComPtr<IXMLDOMDocument> doc = Document("<R/>");
  ComPtr<IXMLDOMElement> root;
  doc->get_documentElement(root.Put());
  const DATE start = 39875.25;       // 3 March 2009 06:00
  const DATE evening = 39875.75347;  // 18:05:00 after rounding to the second
  const DATE timeOnly = 0.75;        // 6 PM on the zero date
  Variant money;
  money.Put()->vt = VT_CY;
  money.Get()->cyVal.int64 = -1234567;  // -123.4567
  AppendVariantElement(doc.Get(), root.Get(), "START", *Variant::FromDate(start).Get(), kDatabaseTextHint, false);
  AppendVariantElement(doc.Get(), root.Get(), "EVENING", *Variant::FromDate(evening).Get(), kDatabaseTextHint, false);
  AppendVariantElement(doc.Get(), root.Get(), "END", *Variant::FromDate(timeOnly).Get(), kDatabaseTextHint, false);
  AppendVariantElement(doc.Get(), root.Get(), "MONEY", *money.Get(), kDatabaseTextHint, false);

  // Through text and a new document, as another station would read it.
  Bstr text;
  ASSERT_EQ(DocumentXMLText(doc.Get(), text.Put()), S_OK);
  ComPtr<IXMLDOMDocument> again = Document(text.Utf8());
  ComPtr<IXMLDOMElement> r;
  again->get_documentElement(r.Put());
  EXPECT_EQ(GetChildText(r.Get(), "START"), "3/3/2009 6:00:00 AM");
  EXPECT_DOUBLE_EQ(GetChildDateValue(r.Get(), "START").date, start);
  OleDateTime e = GetChildDateValue(r.Get(), "EVENING");
  EXPECT_NEAR(e.date, evening, 1.0 / 86400);
  EXPECT_EQ(GetChildText(r.Get(), "END"), "6:00:00 PM");
  EXPECT_DOUBLE_EQ(GetChildDateValue(r.Get(), "END").date, timeOnly);
  EXPECT_EQ(GetChildText(r.Get(), "MONEY"), "-123.4567");
  EXPECT_DOUBLE_EQ(GetChildDouble(r.Get(), "MONEY"), -123.4567);
}

TEST_F(XmlDocumentHelpers, ReadingMissingEmptyAndBadValues) {
  ComPtr<IXMLDOMDocument> doc = Document(
      "<R><QTY></QTY><N> 12 </N><BAD>twelve</BAD><AMP>a &amp; b</AMP><WHEN>13/45/2009</WHEN>"
      "<qty>9</qty></R>");
  ComPtr<IXMLDOMElement> r;
  doc->get_documentElement(r.Put());
  const OleDateTime fallback{100.0, OleDateTime::Status::Valid};

  EXPECT_EQ(GetChildValue(r.Get(), "QTY").Type(), VT_EMPTY);  // empty, not an empty string
  EXPECT_EQ(GetChildLong(r.Get(), "QTY"), 0);
  EXPECT_EQ(GetChildDouble(r.Get(), "QTY"), 0.0);
  EXPECT_EQ(GetChildDate(r.Get(), "QTY", fallback).date, 100.0);
  EXPECT_TRUE(GetChildBool(r.Get(), "QTY", true));
  EXPECT_EQ(GetChildText(r.Get(), "QTY"), "");
  EXPECT_EQ(GetChildDateValue(r.Get(), "MISSING").date, 0.0);
  EXPECT_EQ(GetChildDate(r.Get(), "MISSING", fallback).date, 100.0);
  EXPECT_FALSE(GetChildBool(r.Get(), "MISSING", false));
  EXPECT_EQ(GetChildLong(r.Get(), "N"), 12);
  EXPECT_EQ(GetChildText(r.Get(), "AMP"), "a & b");
  EXPECT_EQ(GetChildLong(r.Get(), "qty"), 9);  // exact selection tells qty from QTY
  EXPECT_THROW(GetChildLong(r.Get(), "BAD"), VariantConversionError);
  EXPECT_THROW(GetChildDouble(r.Get(), "BAD"), VariantConversionError);
  EXPECT_THROW(GetChildDate(r.Get(), "WHEN", fallback), VariantConversionError);
  EXPECT_EQ(GetNodeText(nullptr).Type(), VT_EMPTY);
}

// A text that reads as no finite number is refused as a text that is no
// number is, naming the element and its text.
TEST_F(XmlDocumentHelpers, TextsThatAreNoFiniteNumbersAreNoNumbers) {
  for (const char* text : {"NaN", "nan", "Infinity", "-Infinity", "inf", "1e309", "twelve"}) {
    SCOPED_TRACE(text);
    ComPtr<IXMLDOMDocument> doc = Document(std::string("<R><PRICE>") + text + "</PRICE></R>");
    ComPtr<IXMLDOMElement> r;
    doc->get_documentElement(r.Put());
    const std::string refused = std::string("Type mismatch in element PRICE: \"") + text + "\"";
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [&] { GetChildDouble(r.Get(), "PRICE"); }, [&] { GetChildLong(r.Get(), "PRICE"); }}) {
      try {
        read();
        ADD_FAILURE() << "read as a number";
      } catch (const XMLValueError& e) {
        EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(std::string(e.what()), refused);
      }
    }
  }
  ComPtr<IXMLDOMDocument> doc = Document("<R><PRICE>1.5e308</PRICE></R>");
  ComPtr<IXMLDOMElement> r;
  doc->get_documentElement(r.Put());
  EXPECT_EQ(GetChildDouble(r.Get(), "PRICE"), 1.5e308);
}

TEST_F(XmlDocumentHelpers, FlagElementsReadByTheirFirstLetterOrNumber) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {{"TRUE", true}, {"true", true}, {"T", true},  {"FALSE", false}, {"YES", false},
               {"Y", false},   {"1", true},    {"-1", true}, {"0", false},     {"2x", true}};
  for (const Case& c : cases) {
    ComPtr<IXMLDOMDocument> doc = Document(std::string("<R><F>") + c.text + "</F></R>");
    ComPtr<IXMLDOMElement> r;
    doc->get_documentElement(r.Put());
    EXPECT_EQ(GetChildBool(r.Get(), "F", !c.expected), c.expected) << c.text;
  }
}

TEST_F(XmlDocumentHelpers, RemoveChildrenTakesEveryExactMatch) {
  ComPtr<IXMLDOMDocument> doc = Document("<R><A>1</A><a>2</a><B/><A>3</A></R>");
  ComPtr<IXMLDOMElement> r;
  doc->get_documentElement(r.Put());
  RemoveChildren(r.Get(), "A");
  EXPECT_EQ(XmlOf(doc.Get()), "<R><a>2</a><B/></R>");
}

TEST_F(XmlDocumentHelpers, LoadingTextThatDoesNotParseGivesTheParsersReason) {
  const char* bad[] = {"not xml at all", "<ZOVDATA><SITEDATA></ZOVDATA>", "", "<A/><B/>",
                       "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>"};
  for (const char* text : bad) {
    ComPtr<IUnknown> doc;
    Bstr xml(text);
    const HRESULT hr = LoadXMLDocument(u"Ledgrin.Test", xml.Get(), doc.Put());
    ComPtr<IErrorInfo> info;
    GetErrorInfo(0, info.Put());
    if (std::string(text).find("DOCTYPE") != std::string::npos && hr == S_OK) {
      // The entity is never expanded from the file.
      ComPtr<IXMLDOMDocument> d;
      doc.As(IID_IXMLDOMDocument, &d);
      Bstr out;
      d->get_xml(out.Put());
      EXPECT_EQ(out.Utf8().find("root:"), std::string::npos);
      continue;
    }
    EXPECT_EQ(hr, ComErrorResult(kErrGeneral)) << text;
    EXPECT_FALSE(doc) << text;
    ASSERT_TRUE(info) << text;
    Bstr source, description;
    info->GetSource(source.Put());
    info->GetDescription(description.Put());
    EXPECT_EQ(source.Utf8(), "Ledgrin.Test");
    EXPECT_EQ(description.Utf8().rfind("The XML text could not be parsed: ", 0), 0u) << description.Utf8();
    EXPECT_NE(description.Utf8().find("(line "), std::string::npos) << description.Utf8();
  }
}

TEST_F(XmlDocumentHelpers, DocumentTextOfSomethingElseIsEmpty) {
  ComPtr<IXMLDOMDocument> doc = Document("<R><A/></R>");
  ComPtr<IXMLDOMElement> r;
  doc->get_documentElement(r.Put());
  Bstr text;
  EXPECT_EQ(DocumentXMLText(r.Get(), text.Put()), E_NOINTERFACE);
  EXPECT_EQ(text.Length(), 0u);
  EXPECT_TRUE(text);
  EXPECT_EQ(DocumentXMLText(nullptr, text.Put()), E_POINTER);
  EXPECT_EQ(DocumentXMLText(doc.Get(), text.Put()), S_OK);
  EXPECT_EQ(text.Utf8().find("<R><A/></R>"), 0u);
}

TEST_F(XmlDocumentHelpers, AttributesOutsideTheVocabulary) {
  ComPtr<IXMLDOMDocument> doc = Document("<R/>");
  ComPtr<IXMLDOMElement> r;
  doc->get_documentElement(r.Put());
  SetAttribute(doc.Get(), r.Get(), "version", "3.4");
  SetAttribute(doc.Get(), r.Get(), "version", "3.5");
  EXPECT_EQ(XmlOf(doc.Get()), "<R version=\"3.5\"/>");
}

}  // namespace
}  // namespace zov
