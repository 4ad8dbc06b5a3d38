// "Ledgrin.XMLMerge" through the registered libledgrin.so: documents given as
// text, as documents and as objects of one or two stations.
#include <gtest/gtest.h>

#include "ledgrin/xmldata/xml_station_test_support.h"

namespace zov::testing {
namespace {

class XmlMergeTest : public XmlStationTest {
 protected:
  ComPtr<IZovXMLMerge> NewMerge() { return Create<IZovXMLMerge>(u"Ledgrin.XMLMerge", IID_IZovXMLMerge); }

  static std::string Text(IZovXMLMerge* merge) {
    Bstr text;
    const HRESULT hr = merge->get_XMLText(text.Put());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return Flat(text.Utf8());
  }

  static HRESULT Put(IZovXMLMerge* merge, const std::string& text) {
    Bstr xml(text);
    return merge->put_XMLText(xml.Get());
  }
};

// A site with a header and, optionally, setup collections and shifts.
std::string Site(const char* site, const char* name, const std::string& inside = "") {
  return std::string("<SITEDATA><SITE>") + site + "</SITE><NAME>" + name + "</NAME>" + inside + "</SITEDATA>";
}
std::string Shift(const char* seq, const std::string& inside = "") {
  return std::string("<SHIFTDATA><SEQ>") + seq + "</SEQ>" + inside + "</SHIFTDATA>";
}
std::string Zov(const std::string& sites) { return "<ZOVDATA>" + sites + "</ZOVDATA>"; }

const char kDeclaration[] = "<?xml version=\"1.0\"?>";

TEST_F(XmlMergeTest, DocumentsAreJoinedBySiteShiftAndName) {
  struct Case {
    const char* what;
    std::vector<std::string> documents;
    std::string expected;
  } cases[] = {
      {"two objects of the same shift",
       {Zov(Site("3", "N", Shift("57", "<SALES><SALE>1</SALE></SALES>"))),
        Zov(Site("3", "N", Shift("57", "<DEPARTMENTS><DEPARTMENT>d</DEPARTMENT></DEPARTMENTS>")))},
       Zov(Site("3", "N", Shift("57", "<SALES><SALE>1</SALE></SALES><DEPARTMENTS><DEPARTMENT>d</DEPARTMENT></DEPARTMENTS>")))},
      {"two stations in the order added",
       {Zov(Site("7", "Seven")), Zov(Site("3", "Three"))},
       Zov(Site("7", "Seven") + Site("3", "Three"))},
      {"a collection and the header are replaced by the later document's",
       {Zov(Site("3", "Old", "<VENDORS><VENDOR>a</VENDOR><VENDOR>b</VENDOR></VENDORS><LEVELS/>")),
        Zov(Site("3", "New", "<VENDORS><VENDOR>c</VENDOR></VENDORS>"))},
       Zov(Site("3", "New", "<VENDORS><VENDOR>c</VENDOR></VENDORS><LEVELS/>"))},
      {"a new shift goes after the site's shifts",
       {Zov(Site("3", "N", Shift("5") + Shift("6"))), Zov(Site("3", "N", Shift("7", "<SALES/>")))},
       Zov(Site("3", "N", Shift("5") + Shift("6") + Shift("7", "<SALES/>")))},
      {"the same text twice leaves one copy",
       {Zov(Site("3", "N", Shift("5", "<SALES><SALE>1</SALE></SALES>"))),
        Zov(Site("3", "N", Shift("5", "<SALES><SALE>1</SALE></SALES>")))},
       Zov(Site("3", "N", Shift("5", "<SALES><SALE>1</SALE></SALES>")))},
      {"collections after a comment are merged",
       {Zov(Site("3", "N")), Zov(Site("3", "N", "<!-- first --><GRADES/>text<!-- second --><LEVELS/>"))},
       Zov(Site("3", "N", "<GRADES/><LEVELS/>"))},
      {"following sites and shifts are walked without regard to case",
       {Zov(Site("3", "N", Shift("5"))),
        "<ZOVDATA><SITEDATA><SITE>3</SITE><SHIFTDATA><SEQ>5</SEQ><A/></SHIFTDATA><shiftdata><SEQ>6</SEQ></shiftdata>"
        "</SITEDATA><sitedata><SITE>4</SITE></sitedata></ZOVDATA>"},
       Zov(Site("3", "N", Shift("5", "<A/>") + "<shiftdata><SEQ>6</SEQ></shiftdata>") +
           "<sitedata><SITE>4</SITE></sitedata>")},
      {"the first site is selected by its exact name",
       {Zov(Site("3", "N")), "<ZOVDATA><sitedata><SITE>4</SITE></sitedata></ZOVDATA>"},
       Zov(Site("3", "N"))},
      {"a document without ZOVDATA adds nothing",
       {Zov(Site("3", "N")), "<OTHER><SITEDATA><SITE>3</SITE></SITEDATA></OTHER>"},
       Zov(Site("3", "N"))},
      {"ZOVDATA under another root",
       {"<WRAP><ZOVDATA><SITEDATA><SITE>4</SITE></SITEDATA></ZOVDATA></WRAP>"},
       Zov("<SITEDATA><SITE>4</SITE></SITEDATA>")},
  };
  for (const Case& c : cases) {
    auto merge = NewMerge();
    for (const std::string& document : c.documents) {
      const HRESULT hr = Put(merge.Get(), document);
      EXPECT_EQ(hr, S_OK) << c.what << ": " << ErrorOf(hr);
    }
    EXPECT_EQ(Text(merge.Get()), kDeclaration + c.expected) << c.what;
  }
}

TEST_F(XmlMergeTest, ObjectsOfTwoStationsWithTheMergesOptions) {
  auto three = OpenStation(3);
  auto seven = OpenStation(7);
  auto merge = NewMerge();
  Bstr sequence("Ledgrin.Sequence"), seq("Seq");
  ASSERT_EQ(merge->put_XMLOption(seq.Get(), *Variant::FromLong(55).Get()), S_OK);
  HRESULT hr = merge->AddObject(three.Get(), sequence.Get());
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  hr = merge->AddObject(seven.Get(), sequence.Get());
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  const std::string text = Text(merge.Get());
  const size_t first = text.find("<SITEDATA><SITE>3</SITE>");
  const size_t second = text.find("<SITEDATA><SITE>7</SITE>");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  // The option "Seq" reached both objects: each wrote shift 55.
  EXPECT_NE(text.find("<SHIFTDATA><SEQ>55</SEQ>", first), std::string::npos);
  EXPECT_NE(text.find("<SHIFTDATA><SEQ>55</SEQ>", second), std::string::npos);
  EXPECT_EQ(text.find("<SEQ>57</SEQ>"), std::string::npos);

  // The same object again changes nothing.
  ASSERT_EQ(merge->AddObject(three.Get(), sequence.Get()), S_OK);
  EXPECT_EQ(Text(merge.Get()), text);
}

TEST_F(XmlMergeTest, AnObjectThatCannotBeMadeOrOpenedLeavesTheDocument) {
  auto merge = NewMerge();
  ASSERT_EQ(Put(merge.Get(), Zov(Site("3", "N"))), S_OK);
  const std::string before = Text(merge.Get());

  CallError e = ErrorOf(merge->AddObject(nullptr, Bstr("Ledgrin.NoSuchObject").Get()));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201A)) << e;
  EXPECT_EQ(e.description, "Unable to create object Ledgrin.NoSuchObject.");
  EXPECT_EQ(e.source, "Ledgrin.XMLMerge");
  EXPECT_EQ(Text(merge.Get()), before);

  // A station that is not open: the object's open fails, and that is the error.
  auto closed = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  e = ErrorOf(merge->AddObject(closed.Get(), Bstr("Ledgrin.Sequence").Get()));
  EXPECT_EQ(e.hr, ComErrorResult(kErrGeneral)) << e;
  EXPECT_EQ(e.description, "Unable to open ");
  EXPECT_EQ(e.source, "Ledgrin.XMLMerge");
  EXPECT_EQ(Text(merge.Get()), before);

  // An object without XML members adds nothing.
  auto station = OpenStation(3);
  EXPECT_EQ(merge->AddObject(station.Get(), Bstr("Ledgrin.Settings").Get()), S_OK);
  EXPECT_EQ(Text(merge.Get()), before);
}

TEST_F(XmlMergeTest, BadInputIsAnErrorAndKeepsTheDocument) {
  auto merge = NewMerge();
  ASSERT_EQ(Put(merge.Get(), Zov(Site("3", "N", Shift("5")))), S_OK);
  const std::string before = Text(merge.Get());
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"text that does not parse", "<ZOVDATA><SITEDATA>"},
      {"empty text", ""},
      {"a SITE that is no number", Zov(Site("three", "N"))},
      {"a SEQ that is no number", Zov(Site("3", "N", Shift("five")))},
  };
  for (const Case& c : cases) {
    CallError e = ErrorOf(Put(merge.Get(), c.text));
    EXPECT_EQ(e.hr, ComErrorResult(kErrGeneral)) << c.what;
    EXPECT_EQ(e.source, "Ledgrin.XMLMerge") << c.what;
    EXPECT_FALSE(e.description.empty()) << c.what;
    EXPECT_EQ(Text(merge.Get()), before) << c.what;
  }
  CallError e = ErrorOf(Put(merge.Get(), "<A>"));
  EXPECT_EQ(e.description.rfind("The XML text could not be parsed: ", 0), 0u) << e.description;
}

TEST_F(XmlMergeTest, DocumentsGivenByReferenceStayAsTheyWere) {
  auto merge = NewMerge();
  ComPtr<IXMLDOMDocument> mine = Document(Zov(Site("3", "N", Shift("5", "<SALES/>"))));
  const std::string before = XmlOf(mine.Get());
  ASSERT_EQ(merge->putref_XML(mine.Get()), S_OK);
  ASSERT_EQ(merge->putref_XML(mine.Get()), S_OK);
  EXPECT_EQ(XmlOf(mine.Get()), before);
  EXPECT_EQ(Text(merge.Get()), kDeclaration + Zov(Site("3", "N", Shift("5", "<SALES/>"))));

  // Something that is no document, or nothing, merges nothing.
  ComPtr<IXMLDOMElement> element;
  mine->get_documentElement(element.Put());
  EXPECT_EQ(merge->putref_XML(element.Get()), S_OK);
  EXPECT_EQ(merge->putref_XML(nullptr), S_OK);
  EXPECT_EQ(Text(merge.Get()), kDeclaration + Zov(Site("3", "N", Shift("5", "<SALES/>"))));

  // XML get hands out the merge document itself.
  ComPtr<IDispatch> document;
  ASSERT_EQ(merge->get_XML(document.Put()), S_OK);
  ComPtr<IXMLDOMDocument> merged;
  ASSERT_EQ(document.As(IID_IXMLDOMDocument, &merged), S_OK);
  EXPECT_EQ(XmlOf(merged.Get()), kDeclaration + Zov(Site("3", "N", Shift("5", "<SALES/>"))));
}

TEST_F(XmlMergeTest, ClearKeepsTheOptionsAndTheXmlInterfaceServesTheSameMembers) {
  auto merge = NewMerge();
  EXPECT_EQ(Text(merge.Get()), kDeclaration);
  Bstr totals("Totals");
  ASSERT_EQ(merge->put_XMLOption(totals.Get(), *Variant::FromString(std::string_view("No")).Get()), S_OK);
  ASSERT_EQ(Put(merge.Get(), Zov(Site("3", "N"))), S_OK);
  ASSERT_EQ(merge->Clear(), S_OK);
  EXPECT_EQ(Text(merge.Get()), kDeclaration);
  Variant value;
  ASSERT_EQ(merge->get_XMLOption(totals.Get(), value.Put()), S_OK);
  EXPECT_EQ(VariantToString(value), "No");

  ComPtr<IZovXML> xml;
  ASSERT_EQ(merge.As(IID_IZovXML, &xml), S_OK);
  ASSERT_EQ(xml->put_XMLText(Bstr(Zov(Site("9", "Nine"))).Get()), S_OK);
  Bstr text;
  ASSERT_EQ(xml->get_XMLText(text.Put()), S_OK);
  EXPECT_EQ(Flat(text.Utf8()), Text(merge.Get()));
  ASSERT_EQ(xml->ClearXMLOptions(), S_OK);
  ASSERT_EQ(merge->get_XMLOption(totals.Get(), value.Put()), S_OK);
  EXPECT_EQ(value.Type(), VT_EMPTY);

  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(merge.As(IID_ISupportErrorInfo, &support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovXMLMerge), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovXML), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovSequence), S_FALSE);

  // Both ProgIDs name the class.
  CLSID a{}, b{};
  EXPECT_EQ(CLSIDFromProgID(u"Ledgrin.XMLMerge", &a), S_OK);
  EXPECT_EQ(CLSIDFromProgID(u"Ledgrin.XMLMerge.1", &b), S_OK);
  EXPECT_TRUE(IsEqualCLSID(a, CLSID_ZovXMLMerge));
  EXPECT_TRUE(IsEqualCLSID(b, CLSID_ZovXMLMerge));
}

}  // namespace
}  // namespace zov::testing
