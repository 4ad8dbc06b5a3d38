// NAXMLBuilder in process, driven by setup trees written as trace text: the
// document of two items and a grade against its golden text, the root and
// header rules, each item and fuel-grade step, mapped values that drop
// their record, and extras with PureNAXML off.
#include "ledgrin/interchange/export_test_support.h"
#include "ledgrin/interchange/naxml_builder.h"
#include "ledgrin/base/message_exception.h"
#include "platform/com/dispatch_driver.h"

namespace zov::testing {
namespace {

// A mapper of the test's own: the pairs given, nothing else.
class PairMapper final : public StringMapper {
 public:
  explicit PairMapper(std::map<std::string, std::string> pairs) : pairs_(std::move(pairs)) {}
  void AddPair(const std::string& s, const std::string& d) override { pairs_[s] = d; }
  bool Lookup(const std::string& source, std::string& destination) override {
    destination.clear();
    auto it = pairs_.find(source);
    if (it == pairs_.end()) return false;
    destination = it->second;
    return true;
  }
  HRESULT LookupAll(const std::string&, std::vector<std::string>&) override { return E_NOTIMPL; }
  bool FindSource(const std::string&, std::string&) override { return false; }
  void Clear() override { pairs_.clear(); }
  void GetPairs(std::vector<std::pair<std::string, std::string>>&) override {}
  size_t Count() override { return pairs_.size(); }

 private:
  std::map<std::string, std::string> pairs_;
};

class NAXMLBuilderTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(RegisterDomServer());
  }

  // Sends the trace's calls (the elements a Create refuses are skipped, as
  // a sender would); returns the refused names, each followed by ";".
  static std::string Send(NAXMLBuilder& builder, const std::string& text) {
    std::string refused;
    std::istringstream lines(text);
    std::string line;
    int skipping = 0;
    while (std::getline(lines, line)) {
      trace::TraceCall call;
      if (!trace::ParseTraceLine(line, &call)) continue;
      if (skipping) {
        skipping += call.kind == trace::TraceCall::Kind::kCreate ? 1 : call.kind == trace::TraceCall::Kind::kDone ? -1 : 0;
        continue;
      }
      switch (call.kind) {
        case trace::TraceCall::Kind::kCreate:
          if (!builder.Create(call.name.c_str())) {
            refused += call.name + ";";
            skipping = 1;
          }
          break;
        case trace::TraceCall::Kind::kValue:
          builder.AddValue(call.name.c_str(), call.value.c_str());
          break;
        case trace::TraceCall::Kind::kDone:
          builder.Done();
          break;
        case trace::TraceCall::Kind::kRefused:
          break;
      }
    }
    return refused;
  }

  static std::string Xml(NAXMLBuilder& builder) {
    BSTR text = nullptr;
    EXPECT_EQ(builder.GetDocument()->get_xml(&text), S_OK);
    std::string xml = Utf8FromBstr(text);
    SysFreeString(text);
    // The document's text breaks the line after the declaration and at its
    // end; the expectations are kept on one line.
    std::erase_if(xml, [](char c) { return c == '\r' || c == '\n'; });
    return xml;
  }

  // The document a tree gives; refusals must match `refused`.
  static std::string Document(const std::string& text, bool pure = true, const std::string& refused = "") {
    NAXMLBuilder builder;
    builder.PureNAXML = pure;
    EXPECT_EQ(Send(builder, text), refused);
    return Xml(builder);
  }
};

constexpr char kDeclaration[] = "<?xml version=\"1.0\" standalone=\"no\"?>";

TEST_F(NAXMLBuilderTest, TwoItemsAndAGradeMatchTheGoldenDocument) {
  const std::string xml = Document(ReadTextFile(ZOV_INTERCHANGE_TESTDATA "/naxml_setup.trace"));
  std::string golden = ReadTextFile(ZOV_INTERCHANGE_TESTDATA "/naxml_setup.xml");
  while (!golden.empty() && (golden.back() == '\n' || golden.back() == '\r')) golden.pop_back();
  EXPECT_EQ(xml, golden);
}

TEST_F(NAXMLBuilderTest, TheRootAcceptsOnlySetupAndKeepsTheLastRootValue) {
  EXPECT_EQ(Document(""), kDeclaration) << "a builder that receives nothing";
  EXPECT_EQ(Document("C Inventory\nD\nC setup\nD\n", true, "Inventory;"),
            std::string(kDeclaration) +
                "<NAXML-MaintenanceRequest version=\"3.2\"><TransmissionHeader><StoreLocationID></StoreLocationID>"
                "<VendorName></VendorName><VendorModelVersion></VendorModelVersion></TransmissionHeader>"
                "</NAXML-MaintenanceRequest>");
  const std::string two = Document(
      "V StoreLocationID=16\nV StoreLocationID=17\nC Setup\nV VendorName=A\nV VendorName=B\nC Item\nD\nC Setup\nD\n"
      "C Inventory\nC FuelGrade\nD\nC Item\nC Item\nD\nD\nD\nC FuelGrade\nC Setup\nD\nD\nD\nC Setup\nD\n",
      true, "Item;Setup;FuelGrade;Item;Setup;");
  // Each header value written replaces its element, the last one counting.
  for (const char* header : {"<StoreLocationID>17</StoreLocationID>", "<VendorName>B</VendorName>",
                             "<VendorModelVersion></VendorModelVersion>"})
    EXPECT_NE(two.find(header), std::string::npos) << header << "\n" << two;
  EXPECT_EQ(two.find("<StoreLocationID>", two.find("<StoreLocationID>") + 1), std::string::npos) << two;
  NAXMLBuilder builder;
  builder.Done();  // nothing open: nothing happens
  EXPECT_EQ(Xml(builder), kDeclaration);
}

TEST_F(NAXMLBuilderTest, SetupValuesThatAreNoHeaderAreExtrasOnlyWhenNotPure) {
  const char* tree = "C Setup\nV storelocationid=9\nV Note=a\nV Note=b\nD\n";
  EXPECT_EQ(Document(tree).find("storelocationid"), std::string::npos);
  const std::string extras = Document(tree, false);
  EXPECT_NE(extras.find("</TransmissionHeader><storelocationid>9</storelocationid><Note>a</Note><Note>b</Note>"
                        "</NAXML-MaintenanceRequest>"),
            std::string::npos)
      << extras;
}

// The item steps, one case each: the values sent and the ITTDetail written.
TEST_F(NAXMLBuilderTest, ItemStepsWriteTheirElements) {
  struct Case {
    const char* values;
    const char* detail;
  };
  const Case cases[] = {
      {"V POSCode=12345\n",
       "<ITTDetail><RecordAction type=\"addchange\"/><ItemCode><POSCodeFormat format=\"4\"/><POSCode>12345</POSCode>"
       "</ItemCode><ITTData/></ITTDetail>"},
      {"V POSCode=1234567\n", "<POSCodeFormat format=\"0\"/><POSCode>1234567</POSCode>"},
      {"V POSCode=0\n", "<POSCodeFormat format=\"0\"/>"},
      {"V POSCode=12AB\n", "<POSCodeFormat format=\"4\"/>"},
      {"V POSCode=-5\n", "<POSCodeFormat format=\"0\"/>"},
      {"V POSCode=5\nV POSCodeFormat=9\n", "<ItemCode><POSCodeFormat format=\"9\"/><POSCode>5</POSCode></ItemCode>"},
      {"V PackSize=1\nV POSCodeModifier=3\nV SellingUnits=7\n",
       "<ItemCode><POSCodeModifier>0</POSCodeModifier></ItemCode><ITTData><SellingUnits>1</SellingUnits></ITTData>"},
      {"V PackSize=12\n",
       "<ItemCode><POSCodeModifier>12</POSCodeModifier></ItemCode><ITTData><SellingUnits>12</SellingUnits></ITTData>"},
      {"V ActiveFlag=true\n", "<ITTData><ActiveFlag value=\"Yes\"/></ITTData>"},
      {"V ActiveFlag=Y\n", "<ActiveFlag value=\"No\"/>"},
      {"V ActiveFlag=yes\n", "<ActiveFlag value=\"No\"/>"},
      {"V RegularSellPrice=2.49\n",
       "<ITTData><InventoryValuePrice>2.49</InventoryValuePrice><RegularSellPrice>2.49</RegularSellPrice></ITTData>"},
      {"V RegularSellPrice=2.49\nV InventoryValuePrice=1.99\n",
       "<ITTData><InventoryValuePrice>1.99</InventoryValuePrice><RegularSellPrice>2.49</RegularSellPrice></ITTData>"},
      {"V Description=A\nV Description=B\nV ItemID=7\nV UnitCostPrice=0.5\nV PaymentSystemsProductCode=400\n",
       "<ITTData><PaymentSystemsProductCode>400</PaymentSystemsProductCode><Description>A</Description>"
       "<ItemID>7</ItemID><UnitCostPrice>0.5</UnitCostPrice></ITTData>"},
      {"V RecordAction=delete\n",
       "<ITTDetail><ItemCode/><ITTData/><RecordAction type=\"delete\"/></ITTDetail>"},
      {"V Color=red\n", "<ITTData/>"},
  };
  // With the records' memory of what they wrote, and searching every time.
  for (bool track : {true, false}) {
    NAXMLBuilder::TrackOwnElements = track;
    for (const Case& c : cases) {
      const std::string xml = Document(std::string("C Setup\nC Inventory\nC Item\n") + c.values + "D\nD\nD\n");
      EXPECT_NE(xml.find(c.detail), std::string::npos) << c.values << (track ? "" : " (searching)") << "\n" << xml;
    }
  }
  NAXMLBuilder::TrackOwnElements = true;
}

TEST_F(NAXMLBuilderTest, ExtrasOfAnItemFollowInNameOrderWhenNotPure) {
  const std::string xml = Document("C Setup\nC Inventory\nC Item\nV b=2\nV A=1\nV Description=x\nD\nD\nD\n", false);
  EXPECT_NE(xml.find("<ITTData><Description>x</Description><A>1</A><b>2</b></ITTData>"), std::string::npos) << xml;
}

TEST_F(NAXMLBuilderTest, AnEmptyMappedCodeDropsTheRecord) {
  // An empty merchandise code drops the item; an item without one stays.
  const std::string items =
      Document("C Setup\nC Inventory\nC Item\nV POSCode=1\nV MerchandiseCode=\nD\nC Item\nV POSCode=2\nD\nD\nD\n");
  EXPECT_EQ(items.find("<POSCode>1</POSCode>"), std::string::npos) << items;
  EXPECT_NE(items.find("<ItemMaintenance><ITTDetail>"), std::string::npos) << items;
  EXPECT_NE(items.find("<POSCode>2</POSCode>"), std::string::npos) << items;

  // A mapper without a pair for the code gives the empty text too.
  NAXMLBuilder builder;
  builder.SetMapper("MerchandiseCode", std::make_unique<PairMapper>(std::map<std::string, std::string>{{"12", "400"}}));
  Send(builder, "C Setup\nC Inventory\nC Item\nV POSCode=1\nV MerchandiseCode=12\nD\n"
                "C Item\nV POSCode=2\nV MerchandiseCode=99\nD\nD\nD\n");
  const std::string mapped = Xml(builder);
  EXPECT_NE(mapped.find("<MerchandiseCode>400</MerchandiseCode>"), std::string::npos) << mapped;
  EXPECT_EQ(mapped.find("<POSCode>2</POSCode>"), std::string::npos) << mapped;

  // A grade with an empty payment-systems code stays without it; one with
  // an empty service level goes, leaving its section.
  const std::string grades = Document(
      "C Setup\nC FuelGrade\nV FuelGradeID=1\nV PaymentSystemsProductCode=\nD\n"
      "C FuelGrade\nV FuelGradeID=2\nV ServiceLevelCode=\nD\nD\n");
  EXPECT_NE(grades.find("<FuelGradeMaintenance><FGTDetail><RecordAction type=\"addchange\"/>"
                        "<FuelGradeID>1</FuelGradeID><FGTData/></FGTDetail></FuelGradeMaintenance>"),
            std::string::npos)
      << grades;
}

TEST_F(NAXMLBuilderTest, FuelGradeStepsWriteTheirElements) {
  const std::string xml = Document(
      "C Setup\nC FuelGrade\nV RegularSellPrice=3.659\nV FuelProductBlendPercent=60\nV FuelGradeActiveFlag=TRUE\n"
      "V ServiceLevelCode=1\nV FuelProductIDHigh=2\nV PaymentSystemsProductCode=001\nV MerchandiseCode=400\n"
      "V FuelProductID=1\nV Description=Plus\nV FuelGradeID=3\nV RecordAction=delete\nV Extra=x\nD\nD\n",
      false);
  EXPECT_NE(xml.find("<FGTDetail><RecordAction type=\"delete\"/><FuelGradeID>3</FuelGradeID>"
                     "<DescriptionID>Plus</DescriptionID><FuelProductID>1</FuelProductID>"
                     "<MerchandiseCode>400</MerchandiseCode><PaymentSystemsProductCode>001</PaymentSystemsProductCode>"
                     "<FuelGradeActiveFlag value=\"Yes\"/><FuelProductIDHigh>2</FuelProductIDHigh>"
                     "<ServiceLevelCode>1</ServiceLevelCode><Extra>x</Extra><FGTData>"
                     "<FuelProductBlendPercent>60</FuelProductBlendPercent><RegularSellPrice>3.659</RegularSellPrice>"
                     "</FGTData></FGTDetail>"),
            std::string::npos)
      << xml;
}

// Text and names reach the document as the DOM's interfaces pass them:
// bytes that are no UTF-8 read as U+FFFD, and what the DOM refuses fails the
// record with the ComError those interfaces give.
TEST_F(NAXMLBuilderTest, TextAndNamesAreTakenAsTheDomTakesThem) {
  const std::string latin1 = Document("C Setup\nC Inventory\nC Item\nV Description=caf\xE9\nD\nD\nD\n");
  EXPECT_NE(latin1.find("<Description>caf\xEF\xBF\xBD</Description>"), std::string::npos) << latin1;

  struct Case {
    const char* values;
    const char* description;
  };
  const Case refused[] = {
      {"V Description=a\x01z\n", "The text holds the character U+0001, which an XML document cannot hold."},
      {"V 1st=x\n", "'1st' is not a valid element name."},
  };
  for (const Case& c : refused) {
    NAXMLBuilder builder;
    builder.PureNAXML = false;
    Send(builder, std::string("C Setup\nC Inventory\nC Item\n") + c.values);
    try {
      builder.Done();
      ADD_FAILURE() << c.values << ": no error";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_INVALIDARG) << c.values;
      EXPECT_EQ(e.source(), "MSXML2.DOMDocument") << c.values;
      EXPECT_EQ(e.description(), c.description) << c.values;
    }
  }
}

TEST_F(NAXMLBuilderTest, TwoSetupTreesShareOneRequest) {
  const std::string xml = Document(
      "C Setup\nC Inventory\nC Item\nV POSCode=1\nD\nD\nC FuelGrade\nD\nD\n"
      "C Setup\nC Inventory\nC Item\nV POSCode=2\nD\nD\nC FuelGrade\nD\nD\n");
  for (const char* once : {"<NAXML-MaintenanceRequest", "<TransmissionHeader>", "<ItemMaintenance>",
                           "<FuelGradeMaintenance>"})
    EXPECT_EQ(xml.find(once), xml.rfind(once)) << once << "\n" << xml;
  EXPECT_NE(xml.find("<POSCode>1</POSCode>"), std::string::npos);
  EXPECT_NE(xml.find("<POSCode>2</POSCode>"), std::string::npos);
}

}  // namespace
}  // namespace zov::testing
