// The inventory's ZOVDATA XML through the registered libledgrin.so: the
// "INVENTORY" collection written for all items or for the items of a
// shift's purchases, and read into the same station's books kept elsewhere
// (head office's copy): upper-cased ids, skipped items, repeated links, a
// document read twice, ids longer than their columns, another site's data,
// and failures halfway.
#include <gtest/gtest.h>

#include "ledgrin/masterdata/inventory_test_support.h"

namespace zov::testing {
namespace {

class InventoryXmlTest : public InventoryFixture {
 protected:
  void SetUp() override {
    InventoryFixture::SetUp();
    Books books;
    books.Item("COLA", 1, 0, "0001");
    books.Item("COLA", 6, 0, "0006");
    books.Item("KIT", 1, 2.5);
    books.Item("O'NEIL", 1);
    books.Link("KIT", "COLA", 2);
    books.Link("KIT", "COLA", 1, 1, 6);
    Run(books.statements());
    Run({"UPDATE t_inv SET vendor_item = 'V&<>', crv_id = 3 WHERE id = 'KIT'"});
    station_ = OpenStation(3);
    inventory_ = OpenInventory(station_.Get());
  }
  void TearDown() override {
    for (auto* inventory : {&inventory_, &office_}) {
      if (*inventory) (*inventory)->CloseStation();
      inventory->Reset();
    }
    for (auto* station : {&station_, &officeStation_}) {
      if (*station) (*station)->CloseStation();
      station->Reset();
    }
    InventoryFixture::TearDown();
  }
  std::string Written(IZovInventory* inventory) {
    Bstr text;
    const HRESULT hr = inventory->get_XMLText(text.Put());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return Flat(text.Utf8());
  }
  IZovInventory* Office() {
    if (!office_) {
      officeStation_ = OpenOtherStation();
      office_ = OpenInventory(officeStation_.Get());
    }
    return office_.Get();
  }
  HRESULT Read(const std::string& text) {
    Bstr data(text);
    return Office()->put_XMLText(data.Get());
  }
  std::string Other(const std::string& sql) { return Query("other/station.db", sql); }
  // A document of site 3 with the given items.
  static std::string Document(const std::string& items, int site = 3) {
    return "<?xml version=\"1.0\"?><ZOVDATA><SITEDATA><SITE>" + std::to_string(site) +
           "</SITE><INVENTORY>" + items + "</INVENTORY></SITEDATA></ZOVDATA>";
  }
  static void Option(IZovInventory* inventory, const char* name, const char* value) {
    Bstr option(name);
    EXPECT_EQ(inventory->put_XMLOption(option.Get(), *Variant::FromString(value).Get()), S_OK);
  }

  ComPtr<IZovStation> station_, officeStation_;
  ComPtr<IZovInventory> inventory_, office_;
};

TEST_F(InventoryXmlTest, WritesEveryItemWithItsLinks) {
  const std::string text = Written(inventory_.Get());
  EXPECT_NE(text.find("<SITEDATA><SITE>3</SITE>"), std::string::npos) << text;
  EXPECT_NE(text.find("<INVENTORY><ITEM><ID>COLA</ID><PACKSIZE>1</PACKSIZE>"), std::string::npos) << text;
  EXPECT_NE(text.find("<ITEM><ID>KIT</ID><PACKSIZE>1</PACKSIZE><DESCRIPTION>Item KIT</DESCRIPTION><DEPT>1</DEPT>"
                      "<COST>0.5</COST><AVERAGECOST>0.5</AVERAGECOST><LIST>1</LIST><OPENQTY>2.5</OPENQTY>"
                      "<UPCPACKSIZE>1</UPCPACKSIZE><VENDORITEMCODE>V&amp;&lt;&gt;</VENDORITEMCODE><CRVID>3</CRVID>"
                      "<LINKEDITEM><ID>COLA</ID><PACKSIZE>1</PACKSIZE><QTY>2</QTY></LINKEDITEM>"
                      "<LINKEDITEM><ID>COLA</ID><PACKSIZE>6</PACKSIZE><QTY>1</QTY></LINKEDITEM></ITEM>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<ID>O'NEIL</ID>"), std::string::npos);
  // Setup off: the skeleton alone.
  Option(inventory_.Get(), "Setup", "No");
  EXPECT_EQ(Written(inventory_.Get()).find("INVENTORY"), std::string::npos);
}

TEST_F(InventoryXmlTest, TransSetupWritesTheItemsOfTheShiftsPurchases) {
  Option(inventory_.Get(), "TransSetup", "Yes");
  const std::string empty = Written(inventory_.Get());  // no purchases
  EXPECT_NE(empty.find("<INVENTORY/></SITEDATA>"), std::string::npos) << empty;
  Books books;
  books.Purchase(57, "COLA", 1);          // closed in the shift written
  books.Purchase(0, "KIT", 1);            // not closed
  books.Purchase(57, "O'NEIL", 1);
  books.Purchase(56, "O'NEIL", 1);        // also closed in another shift: left out
  books.Purchase(57, "COLA", 1, 6, "N");  // not an item line
  Run(books.statements());
  const std::string text = Written(inventory_.Get());
  EXPECT_NE(text.find("<ID>COLA</ID><PACKSIZE>1</PACKSIZE>"), std::string::npos) << text;
  EXPECT_NE(text.find("<ID>KIT</ID>"), std::string::npos) << text;
  EXPECT_EQ(text.find("<ID>O'NEIL</ID>"), std::string::npos) << text;
  EXPECT_EQ(text.find("<PACKSIZE>6</PACKSIZE><DESCRIPTION>"), std::string::npos) << text;
}

TEST_F(InventoryXmlTest, HeadOfficeReadsTheStationsInventory) {
  Run({"INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')"}, "other/station.db");
  ASSERT_EQ(Read(Written(inventory_.Get())), S_OK);
  EXPECT_EQ(Other("SELECT COUNT(*) & ':' & MIN(change_flag) & MAX(change_flag) FROM t_inv"), "4:66");
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv_links WHERE master_inv_id = 'KIT'"), "2");
  EXPECT_EQ(Other("SELECT vendor_item & '/' & crv_id FROM t_inv WHERE id = 'KIT'"), "V&<>/3");
  // The opening quantity comes in with the new item, once: reading the same
  // document again changes no quantity.
  double held = 0;
  Bstr kit("KIT");
  ASSERT_TRUE(FindID(Office(), "KIT"));
  EXPECT_DOUBLE_EQ(OnHand(Office()), 2.5);
  ASSERT_EQ(Read(Written(inventory_.Get())), S_OK);
  ASSERT_TRUE(FindID(Office(), "KIT"));
  EXPECT_DOUBLE_EQ(OnHand(Office()), 2.5);
  EXPECT_EQ(Office()->GetHistoricalQtyOnHand(kit.Get(), 1, &held), S_OK);
  EXPECT_DOUBLE_EQ(held, 2.5);
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv"), "4");
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv_links"), "2");
  // Added items are recorded with "A", updated ones without.
  EXPECT_EQ(Other("SELECT COUNT(*) & ':' & COUNT(action) FROM td_inv_history"), "4:4");
}

TEST_F(InventoryXmlTest, ReadingRules) {
  Run({"INSERT INTO t_inv (id, pack_size, department, unit_list, change_flag) VALUES ('UPPER', 1, 1, 1, '0')"},
      "other/station.db");
  const std::string items =
      "<ITEM><ID>upper</ID><PACKSIZE>1</PACKSIZE><DEPT>2</DEPT><LIST>4.5</LIST>"
      "<LINKEDITEM><ID>part</ID><PACKSIZE>1</PACKSIZE><QTY>2</QTY></LINKEDITEM>"
      "<linkeditem><ID>PART</ID><PACKSIZE>6</PACKSIZE><QTY>1</QTY></linkeditem>"
      "<LINKEDITEM><ID>Part</ID><PACKSIZE>1</PACKSIZE><QTY>3</QTY></LINKEDITEM>"
      "<LINKEDITEM><ID></ID><QTY>3</QTY></LINKEDITEM>"
      "<LINKEDITEM><ID>ZERO</ID><PACKSIZE>0</PACKSIZE></LINKEDITEM></ITEM>"
      "<ITEM><ID>NODEPT</ID></ITEM>"
      "<ITEM><ID>DEPT0</ID><DEPT>0</DEPT></ITEM>"
      "<ITEM><DEPT>3</DEPT></ITEM>"
      "<ITEM><ID>PACK0</ID><PACKSIZE>0</PACKSIZE><DEPT>3</DEPT></ITEM>"
      "<item><ID>LOWER</ID><DEPT>3</DEPT></item>"  // the first item is selected by its exact name
      "<ITEM><id>small</id><dept>4</dept><Description></Description></ITEM>";
  ASSERT_EQ(Read(Document(items)), S_OK);
  EXPECT_EQ(Other("SELECT id & '/' & department & '/' & unit_list & '/' & change_flag FROM t_inv ORDER BY id"),
            "LOWER/3/0/6");
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv"), "3");
  EXPECT_EQ(Other("SELECT department & '/' & unit_list FROM t_inv WHERE id = 'UPPER'"), "2/4.5");
  EXPECT_EQ(Other("SELECT department FROM t_inv WHERE id = 'SMALL'"), "4");
  // Links keep the master's id as written; the same link again overwrites.
  EXPECT_EQ(Other("SELECT COUNT(*) & ':' & MIN(master_inv_id) FROM t_inv_links"), "2:upper");
  EXPECT_EQ(Other("SELECT qty FROM t_inv_links WHERE linked_pack_size = 1"), "3");
  // Another site's data, a node that is no document, and text that is not XML.
  ASSERT_EQ(Read(Document("<ITEM><ID>ELSE</ID><DEPT>1</DEPT></ITEM>", 4)), S_OK);
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv WHERE id = 'ELSE'"), "0");
  EXPECT_EQ(Office()->putref_XML(station_.Get()), S_OK);
  const HRESULT hr = Read("<ZOVDATA><SITEDATA>");
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000));
  EXPECT_NE(ErrorOf(hr).description.find("could not be parsed"), std::string::npos);
  EXPECT_EQ(Office()->putref_XML(nullptr), E_POINTER);
}

// Ids longer than their columns are cut before they are looked up: a second
// read finds the item and its link stored the first time instead of adding
// them again (a failure on the item's key that dropped the rest of the
// document, one more link row, a kit expanded twice).
TEST_F(InventoryXmlTest, IdsLongerThanTheirColumnsAreReadAgainAsStored) {
  const std::string kit = "<ID>LONG-KIT-ID-OF-25-CHARS!!</ID><PACKSIZE>1</PACKSIZE><DEPT>2</DEPT><LIST>9.5</LIST>";
  const std::string part = "<ID>long-part-id-of-25-chars!</ID><PACKSIZE>1</PACKSIZE><QTY>2</QTY>";
  const std::string items = "<ITEM>" + kit + "<LINKEDITEM>" + part + "</LINKEDITEM></ITEM>" +
                            "<ITEM><ID>AFTER</ID><DEPT>3</DEPT></ITEM>";
  for (int read = 1; read <= 2; ++read) {
    SCOPED_TRACE(read);
    const HRESULT hr = Read(Document(items));
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
    EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv"), "2");
    EXPECT_EQ(Other("SELECT unit_list FROM t_inv WHERE id = 'LONG-KIT-ID-OF-25-C'"), "9.5");
    EXPECT_EQ(Other("SELECT department FROM t_inv WHERE id = 'AFTER'"), "3");
    EXPECT_EQ(Other("SELECT COUNT(*) & ':' & MIN(master_inv_id) & ':' & MIN(linked_inv_id) FROM t_inv_links"),
              "1:LONG-KIT-ID-OF-25-C:LONG-PART-ID-OF-25-");
  }
}

TEST_F(InventoryXmlTest, AFailureHalfwayKeepsTheItemsBeforeIt) {
  const std::string items =
      "<ITEM><ID>FIRST</ID><DEPT>1</DEPT><OPENQTY>4</OPENQTY></ITEM>"
      "<ITEM><ID>BROKEN</ID><DEPT>1</DEPT><OPENQTY>4</OPENQTY>"
      "<LINKEDITEM><ID>FIRST</ID><PACKSIZE>1</PACKSIZE><QTY>1</QTY></LINKEDITEM>"
      "<LINKEDITEM><ID>FIRST</ID><PACKSIZE>70000</PACKSIZE><QTY>1</QTY></LINKEDITEM></ITEM>"
      "<ITEM><ID>LAST</ID><DEPT>1</DEPT></ITEM>";
  const HRESULT hr = Read(Document(items));
  EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0000u | 3349)) << ErrorOf(hr);
  EXPECT_EQ(Other("SELECT id FROM t_inv"), "FIRST");
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv"), "1");
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv_links"), "0");
  EXPECT_EQ(Other("SELECT COUNT(*) FROM tx_sales_line_items"), "1");  // FIRST's opening quantity alone
  // A value that is no number is an error too.
  const HRESULT bad = Read(Document("<ITEM><ID>TEXT</ID><DEPT>one</DEPT></ITEM>"));
  EXPECT_EQ(bad, static_cast<HRESULT>(0x80040000));
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv"), "1");
  // So is a link's quantity that is no finite number: it is refused as a
  // text that is no number is, not stored as Null.
  const CallError nan = ErrorOf(Read(Document("<ITEM><ID>KIT2</ID><DEPT>1</DEPT><LINKEDITEM><ID>FIRST</ID>"
                                              "<PACKSIZE>1</PACKSIZE><QTY>NaN</QTY></LINKEDITEM></ITEM>")));
  EXPECT_EQ(nan.hr, static_cast<HRESULT>(0x80040000)) << nan;
  EXPECT_EQ(nan.description, "Type mismatch");
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv"), "1");
  EXPECT_EQ(Other("SELECT COUNT(*) FROM t_inv_links"), "0");
}

TEST_F(InventoryXmlTest, AClosedInventoryWritesNothing) {
  auto closed = Create<IZovInventory>(u"Ledgrin.Inventory", IID_IZovInventory);
  ComPtr<IDispatch> document;
  EXPECT_EQ(closed->get_XML(document.Put()), E_POINTER);
  EXPECT_EQ(closed->putref_XML(station_.Get()), E_POINTER);
  ComPtr<IZovXML> xml;
  ASSERT_EQ(inventory_->QueryInterface(IID_IZovXML, xml.PutVoid()), S_OK);
  Bstr text;
  EXPECT_EQ(xml->get_XMLText(text.Put()), S_OK);
  EXPECT_NE(text.Utf8().find("<INVENTORY>"), std::string::npos);
}

}  // namespace
}  // namespace zov::testing
