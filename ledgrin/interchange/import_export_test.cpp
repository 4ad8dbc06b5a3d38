// "Ledgrin.ImportExport" through the registered libledgrin.so on the
// station of testdata/export_station.sql: the station's setup as an NAXML
// maintenance request, modified items only asked twice, and the members
// around it.
#include "ledgrin/interchange/export_test_support.h"
#include "xmldom_idl.h"

namespace zov::testing {
namespace {

class ImportExportTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    object_ = Create<IZovImportExport>(u"Ledgrin.ImportExport", IID_IZovImportExport);
  }
  void TearDown() override {
    object_.Reset();
    ExportFixture::TearDown();
  }

  // The document's text; empty when the call failed.
  std::string Export(BOOL modifiedOnly, BOOL pure, HRESULT expected = S_OK) {
    ComPtr<IDispatch> data;
    const HRESULT hr = object_->get_ExportInventory(modifiedOnly, pure, reinterpret_cast<IDispatch**>(data.PutVoid()));
    EXPECT_EQ(hr, expected) << (FAILED(hr) ? ErrorOf(hr).description : "");
    if (FAILED(hr)) return "";
    ComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid()), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(document->get_xml(&text), S_OK);
    std::string xml = Utf8FromBstr(text);
    SysFreeString(text);
    std::erase_if(xml, [](char c) { return c == '\r' || c == '\n'; });  // the line ends the text puts in
    return xml;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  ComPtr<IZovImportExport> object_;
};

TEST_F(ImportExportTest, TheStationsSetupBecomesTheRequest) {
  ASSERT_EQ(object_->Open(station_.Get()), S_OK);
  const std::string xml = Export(FALSE, TRUE);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" standalone=\"no\"?><NAXML-MaintenanceRequest version=\"3.2\">"
                      "<TransmissionHeader><StoreLocationID>101</StoreLocationID><VendorName>VORN</VendorName>"
                      "<VendorModelVersion>7.3.6</VendorModelVersion></TransmissionHeader><ItemMaintenance>",
                      0),
            0u)
      << xml;
  EXPECT_EQ(Count(xml, "<ITTDetail>"), 4u) << "both keys of 4711, 049000000443 and 5522\n" << xml;
  EXPECT_EQ(Count(xml, "<FGTDetail>"), 6u) << xml;
  EXPECT_NE(xml.find("<ItemCode><POSCodeFormat format=\"4\"/><POSCode>4711</POSCode><POSCodeModifier>0"
                     "</POSCodeModifier></ItemCode><ITTData><ActiveFlag value=\"Yes\"/>"
                     "<InventoryValuePrice>1.99</InventoryValuePrice><MerchandiseCode>12</MerchandiseCode>"
                     "<RegularSellPrice>1.99</RegularSellPrice><Description>Cola 12 oz can</Description>"
                     "<ItemID>BC-12</ItemID><SellingUnits>1</SellingUnits></ITTData>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(Rows("SELECT change_flag FROM t_inv ORDER BY id"), "0;0;0;4");
}

TEST_F(ImportExportTest, ModifiedOnlyAskedTwiceFindsNoItemTheSecondTime) {
  ASSERT_EQ(object_->Open(station_.Get()), S_OK);
  const std::string first = Export(TRUE, TRUE);
  EXPECT_EQ(Count(first, "<ITTDetail>"), 3u) << "5522 was not changed\n" << first;
  EXPECT_EQ(first.find("<POSCode>5522</POSCode>"), std::string::npos);
  const std::string second = Export(TRUE, FALSE);
  EXPECT_EQ(Count(second, "<ITTDetail>"), 0u) << second;
  EXPECT_EQ(second.find("<ItemMaintenance"), std::string::npos) << second;
  EXPECT_EQ(Count(second, "<FGTDetail>"), 6u) << "fuel grades go every time";
}

TEST_F(ImportExportTest, ExportNeedsAnOpenObject) {
  EXPECT_EQ(object_->get_ExportInventory(FALSE, TRUE, nullptr), E_POINTER);
  ComPtr<IDispatch> data;
  HRESULT hr = object_->get_ExportInventory(FALSE, TRUE, reinterpret_cast<IDispatch**>(data.PutVoid()));
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  EXPECT_EQ(data.Get(), nullptr);
  ASSERT_EQ(object_->Open(station_.Get()), S_OK);
  SHORT number = 0;
  EXPECT_EQ(object_->get_Station(&number), S_OK);
  EXPECT_EQ(number, 101);
  EXPECT_EQ(object_->CloseStation(), S_OK);
  Export(FALSE, TRUE, E_POINTER);
  // Two calls on an open object give two documents.
  ASSERT_EQ(object_->Open(station_.Get()), S_OK);
  ComPtr<IDispatch> one, two;
  EXPECT_EQ(object_->get_ExportInventory(FALSE, TRUE, reinterpret_cast<IDispatch**>(one.PutVoid())), S_OK);
  EXPECT_EQ(object_->get_ExportInventory(FALSE, FALSE, reinterpret_cast<IDispatch**>(two.PutVoid())), S_OK);
  EXPECT_NE(one.Get(), two.Get());
  // A station closed under the object lends nothing any more.
  EXPECT_EQ(station_->CloseStation(), S_OK);
  Export(FALSE, TRUE, E_POINTER);
}

TEST_F(ImportExportTest, StatusObjectExportEOSAndErrorInfo) {
  ComPtr<IDispatch> status;
  EXPECT_EQ(object_->get_StatusObject(reinterpret_cast<IDispatch**>(status.PutVoid())), S_OK);
  EXPECT_EQ(status.Get(), nullptr);
  auto held = Create<IDispatch>(u"Ledgrin.Settings", IID_IDispatch);
  EXPECT_EQ(object_->putref_StatusObject(held.Get()), S_OK);
  EXPECT_EQ(object_->get_StatusObject(reinterpret_cast<IDispatch**>(status.PutVoid())), S_OK);
  EXPECT_EQ(status.Get(), held.Get());
  EXPECT_EQ(object_->putref_StatusObject(nullptr), S_OK);
  EXPECT_EQ(object_->get_StatusObject(reinterpret_cast<IDispatch**>(status.PutVoid())), S_OK);
  EXPECT_EQ(status.Get(), nullptr);
  EXPECT_EQ(object_->get_StatusObject(nullptr), E_POINTER);

  SetErrorInfo(0, nullptr);
  EXPECT_EQ(object_->ExportEOS(5, 6), E_NOTIMPL);
  IErrorInfo* info = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
  EXPECT_EQ(info, nullptr);

  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(object_->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovImportExport), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

}  // namespace
}  // namespace zov::testing
