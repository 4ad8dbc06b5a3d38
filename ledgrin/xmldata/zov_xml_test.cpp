// The shift chosen for writing and the common writing of an object's
// document, in process over a station of the registered libledgrin.so
// (shifts 55, 56 and 57, 57 open).
#include "ledgrin/xmldata/zov_xml.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/com/dispatch_driver.h"

#include "ledgrin/xmldata/xml_station_test_support.h"

namespace zov::testing {
namespace {

class ZovXmlTest : public XmlStationTest {
 protected:
  void TearDown() override {
    station_.Reset();
    XmlStationTest::TearDown();
  }

  // A writer that appends one department under the site and one sale of
  // the shift written.
  static ObjectXMLWriter Writer() {
    ObjectXMLWriter writer;
    writer.appendSetup = [](IXMLDOMDocument* document) {
      ComPtr<IXMLDOMNode> departments = AppendSiteCollection(document, ZovName(Zd::kDEPARTMENTS));
      AppendTextElement(document, departments.Get(), ZovName(Zd::kDEPARTMENT), "d");
    };
    writer.appendShift = [](IXMLDOMDocument* document, LONG seq) {
      ComPtr<IXMLDOMNode> sales = AppendShiftCollection(document, ZovName(Zd::kSALES));
      AppendLongElement(document, sales.Get(), ZovName(Zd::kSALE), seq);
    };
    return writer;
  }

  // The document's text from the shift header on, or the error.
  std::string Write(const XMLOptions& options, const ObjectXMLWriter& writer, IZovStation* station) {
    ComPtr<IDispatch> document;
    const HRESULT hr = WriteObjectXML(u"Ledgrin.Test", station, 0x0601, options, writer, document.Put());
    if (FAILED(hr)) {
      CallError e = ErrorOf(hr);
      char code[16];
      std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
      return std::string("error ") + code + " [" + e.source + "] " + e.description;
    }
    Bstr text;
    DocumentXMLText(document.Get(), text.Put());
    std::string flat = Flat(text.Utf8());
    const size_t seq = flat.find("<SEQ>");
    return seq == std::string::npos ? flat : flat.substr(seq, 13) + "..." + flat.substr(flat.find("</BEGYEARSTARTDATETIME>") + 23);
  }

  ComPtr<IZovStation> station_;
};

TEST_F(ZovXmlTest, TheOptionSeqWhenItsShiftExistsElseTheCurrentShift) {
  station_ = OpenStation(3);
  auto sequence = OpenSequence(station_.Get());
  struct Case {
    const char* value;
    LONG expected;
  } cases[] = {{nullptr, 57}, {"56", 56}, {"99", 57}, {"0", 57}};
  for (const Case& c : cases) {
    XMLOptions options;
    if (c.value) options.SetOption("Seq", *Variant::FromString(std::string_view(c.value)).Get());
    EXPECT_EQ(ResolveSeqOption(options, sequence.Get()), c.expected) << (c.value ? c.value : "none");
    Variant seq;
    sequence->GetFieldValue(Bstr("seq_no").Get(), seq.Put());
    EXPECT_EQ(VariantToLong(seq), c.expected) << "the sequence stands on the shift returned";
  }
  EXPECT_EQ(ResolveSeqOption(XMLOptions(), nullptr), 0);
  sequence->CloseStation();
}

TEST_F(ZovXmlTest, AnObjectsDocumentIsTheSkeletonWithItsCollections) {
  station_ = OpenStation(3);
  const std::string all =
      "<SEQ>57</SEQ>...</SHIFTDATA></SITEDATA></ZOVDATA>";
  struct Case {
    const char* what;
    const char* option;
    const char* value;
    const char* expected;
  } cases[] = {
      {"both collections", nullptr, nullptr,
       "<SEQ>57</SEQ>...<SALES><SALE>57</SALE></SALES></SHIFTDATA><DEPARTMENTS><DEPARTMENT>d</DEPARTMENT>"
       "</DEPARTMENTS></SITEDATA></ZOVDATA>"},
      {"setup off", "Setup", "No", "<SEQ>57</SEQ>...<SALES><SALE>57</SALE></SALES></SHIFTDATA></SITEDATA></ZOVDATA>"},
      {"totals off", "Totals", "F",
       "<SEQ>57</SEQ>...</SHIFTDATA><DEPARTMENTS><DEPARTMENT>d</DEPARTMENT></DEPARTMENTS></SITEDATA></ZOVDATA>"},
      {"another shift", "Seq", "55",
       "<SEQ>55</SEQ>...<SALES><SALE>55</SALE></SALES></SHIFTDATA><DEPARTMENTS><DEPARTMENT>d</DEPARTMENT>"
       "</DEPARTMENTS></SITEDATA></ZOVDATA>"},
  };
  for (const Case& c : cases) {
    XMLOptions options;
    if (c.option) options.SetOption(c.option, *Variant::FromString(std::string_view(c.value)).Get());
    EXPECT_EQ(Write(options, Writer(), station_.Get()), c.expected) << c.what;
  }
  EXPECT_EQ(Write(XMLOptions(), ObjectXMLWriter(), station_.Get()), all) << "an object without data";
}

TEST_F(ZovXmlTest, FailuresBecomeErrorsOfTheWritingObject) {
  EXPECT_EQ(Write(XMLOptions(), Writer(), nullptr), "error 80004003 [Ledgrin.Test] Station not setup.");
  auto closed = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  EXPECT_EQ(Write(XMLOptions(), Writer(), closed.Get()), "error 80042001 [Ledgrin.CurrentShift] Unable to open ");

  station_ = OpenStation(3);
  ObjectXMLWriter failing;
  failing.appendShift = [](IXMLDOMDocument*, LONG) { throw std::runtime_error("No rows for the shift."); };
  EXPECT_EQ(Write(XMLOptions(), failing, station_.Get()), "error 80040000 [Ledgrin.Test] No rows for the shift.");
  ObjectXMLWriter nodeMissing;
  nodeMissing.appendSetup = [](IXMLDOMDocument* document) { AppendTextElement(document, nullptr, "X", "y"); };
  EXPECT_EQ(Write(XMLOptions(), nodeMissing, station_.Get()),
            "error 80040000 [Ledgrin.Test] The parent XML element is missing.");
  XMLOptions badSeq;
  badSeq.SetOption("Seq", *Variant::FromString(std::string_view("fifty")).Get());
  EXPECT_EQ(Write(badSeq, Writer(), station_.Get()), "error 80040000 [Ledgrin.Test] Type mismatch");
}

// The shared members of every serialising class, reached through IZovXML
// and late-bound through its dual interface: one option store behind both
// entries, and text that does not parse refused with the object's own source.
TEST_F(ZovXmlTest, EverySerialisingObjectSharesTheXMLMembers) {
  struct Case {
    const char16_t* progId;
    const char* source;
  } cases[] = {{u"Ledgrin.Sales", "Ledgrin.Sales"},
               {u"Ledgrin.FuelMeters", "Ledgrin.FuelMeters"},
               {u"Ledgrin.Deposits", "Ledgrin.Deposits"},
               {u"Ledgrin.Departments", "Ledgrin.Departments"},
               {u"Ledgrin.Inventory", "Ledgrin.Inventory"},
               {u"Ledgrin.Grades", "Ledgrin.Grades"},
               {u"Ledgrin.Levels", "Ledgrin.Levels"},
               {u"Ledgrin.Products", "Ledgrin.Products"},
               {u"Ledgrin.Liabilities", "Ledgrin.Liabilities"},
               {u"Ledgrin.CurrentAssets", "Ledgrin.CurrentAssets"},
               {u"Ledgrin.Expenses", "Ledgrin.Expenses"},
               {u"Ledgrin.Customers", "Ledgrin.Customers"},
               {u"Ledgrin.Vendors", "Ledgrin.Vendors"},
               {u"Ledgrin.Sequence", "Ledgrin.CurrentShift"},
               {u"Ledgrin.AR", "Ledgrin.AR"},
               {u"Ledgrin.AP", "Ledgrin.AP"},
               {u"Ledgrin.XMLMerge", "Ledgrin.XMLMerge"}};
  const Bstr seq("Seq");
  for (const Case& c : cases) {
    const std::string name = Utf16ToUtf8(c.progId);
    auto xml = Create<IZovXML>(c.progId, IID_IZovXML);
    ASSERT_TRUE(xml) << name;
    EXPECT_EQ(xml->put_XMLOption(seq.Get(), *Variant::FromLong(56).Get()), S_OK) << name;
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(xml.As(IID_IDispatch, &dispatch), S_OK) << name;
    DispatchDriver dual(dispatch);
    EXPECT_EQ(VariantToLong(dual.Get("XMLOption", {Variant::FromString(std::string_view("Seq"))})), 56) << name;

    EXPECT_EQ(xml->get_XMLOption(seq.Get(), nullptr), E_POINTER) << name;
    dual.Call("ClearXMLOptions");
    Variant value = Variant::FromLong(1);
    EXPECT_EQ(xml->get_XMLOption(seq.Get(), value.Put()), S_OK) << name;
    EXPECT_EQ(value.Get()->vt, VT_EMPTY) << name << ": cleared through the dual interface";

    EXPECT_EQ(xml->get_XMLText(nullptr), E_POINTER) << name;
    const HRESULT hr = xml->put_XMLText(Bstr("<not xml").Get());
    const CallError e = ErrorOf(hr);
    EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80040000)) << name;
    EXPECT_EQ(e.source, c.source) << name;
    EXPECT_EQ(e.description.rfind("The XML text could not be parsed", 0), 0u) << name << ": " << e.description;
  }
}

}  // namespace
}  // namespace zov::testing
