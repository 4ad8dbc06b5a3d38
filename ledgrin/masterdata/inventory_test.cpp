// "Ledgrin.Inventory" through the registered libledgrin.so on the standard
// station: the list orders and key lookups, the finds, the change flag,
// adding and editing items with the change each records, the properties of
// the current item, quantities on hand and their corrections, amounts that
// are no numbers refused, and "Ledgrin.InventoryAdjust" beside it.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "ledgrin/masterdata/inventory_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kNoCurrentRecord = static_cast<HRESULT>(0x800A0000u | 3021);
constexpr HRESULT kFieldTooSmall = static_cast<HRESULT>(0x800A0000u | 3163);
constexpr HRESULT kDuplicateKey = static_cast<HRESULT>(0x800A0000u | 3022);

class InventoryTest : public InventoryFixture {
 protected:
  void SetUp() override {
    InventoryFixture::SetUp();
    Books books;
    books.Item("COLA", 1, 0, "000001234567");
    books.Item("COLA", 6, 0, "000001234574");
    books.Item("CHIPS", 1, 0, "0050");
    books.Item("O'NEIL'S \"BEST\"", 1);
    books.Item("100%_*", 1);
    Run(books.statements());
    Run({"UPDATE t_inv SET change_flag = NULL WHERE id = 'CHIPS'",
         "UPDATE t_inv SET change_flag = '4' WHERE id = '100%_*'"});
    station_ = OpenStation(3);
  }
  void TearDown() override {
    if (inventory_) inventory_->CloseStation();
    inventory_.Reset();
    if (station_) station_->CloseStation();
    station_.Reset();
    InventoryFixture::TearDown();
  }

  IZovInventory* Inventory() {
    if (!inventory_) inventory_ = OpenInventory(station_.Get());
    return inventory_.Get();
  }
  // The ids of the list in its order.
  std::string Walk(IZovInventory* inventory) {
    std::string out;
    VARIANT_BOOL more = VARIANT_FALSE;
    for (inventory->MoveFirst(&more); more; inventory->MoveNext(&more))
      out += Text(inventory, "id") + "/" + Text(inventory, "pack_size") + " ";
    return out;
  }
  // The change history rows in the order written.
  std::string History() {
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    auto rs = db->OpenRecordset(
        "SELECT id & '|' & pack_size & '|' & zov_dept_no & '|' & zov_subdepartment & '|' & list & '|' & action "
        "FROM td_inv_history ORDER BY rowid",
        dao::RecordsetType::Snapshot);
    std::string out;
    for (; !rs->IsEOF(); rs->MoveNext()) out += VariantToString(rs->GetField(0)) + "; ";
    rs->Close();
    db->Close();
    return out;
  }
  std::string CarrierLines() {
    return Station3(
        "SELECT COUNT(*) & ':' & MIN(line_id) & '-' & MAX(line_id) FROM tx_sales_line_items INNER JOIN tx_sales ON "
        "tx_sales.id = tx_sales_line_items.sale_id WHERE tx_sales.ref_no = '010180X'");
  }
  HRESULT Add(const std::string& id, SHORT pack = 1, double list = 1.25, SHORT dept = 2) {
    Bstr item(id), upc(""), description("Added " + id);
    return Inventory()->AddInvItem(item.Get(), pack, upc.Get(), 1, list, 0.75, dept, 3, description.Get());
  }
  HRESULT Add2(const std::string& id, double openQty, SHORT pack = 1) {
    Bstr item(id), description("Described"), vendor("V1"), upc("0123"), vendorItem("VI-9");
    return Inventory()->AddInvItem2(item.Get(), pack, description.Get(), vendor.Get(), 4, 5, 1.0, 1.1, 0.2, 2.5,
                                    openQty, 1, 9, 3, upc.Get(), 1, vendorItem.Get(), 0);
  }

  ComPtr<IZovStation> station_;
  ComPtr<IZovInventory> inventory_;
};

TEST_F(InventoryTest, KeyLookupsWorkUnderEitherOrder) {
  for (VARIANT_BOOL upcOrder : {VARIANT_FALSE, VARIANT_TRUE, VARIANT_BOOL(1)}) {
    SCOPED_TRACE(upcOrder);
    auto inventory = Create<IZovInventory>(u"Ledgrin.Inventory", IID_IZovInventory);
    ASSERT_EQ(inventory->put_UseUPCOrder(upcOrder), S_OK);
    ASSERT_EQ(inventory->Open(station_.Get()), S_OK);
    if (upcOrder == VARIANT_TRUE)  // Null UPCs first, then by UPC
      EXPECT_EQ(Walk(inventory.Get()), "O'NEIL'S \"BEST\"/1 100%_*/1 COLA/1 COLA/6 CHIPS/1 ");
    else  // 1 is not VARIANT_TRUE: still by id
      EXPECT_EQ(Walk(inventory.Get()), "100%_*/1 CHIPS/1 COLA/1 COLA/6 O'NEIL'S \"BEST\"/1 ");
    EXPECT_TRUE(FindID(inventory.Get(), "cola", 6));
    EXPECT_EQ(Text(inventory.Get(), "UPC_code"), "000001234574");
    EXPECT_TRUE(FindID(inventory.Get(), "O'NEIL'S \"BEST\""));
    EXPECT_TRUE(FindID(inventory.Get(), "100%_*"));
    EXPECT_FALSE(FindID(inventory.Get(), "100%"));
    EXPECT_EQ(Text(inventory.Get(), "id"), "100%_*");  // a failed lookup keeps the current item
    EXPECT_FALSE(FindID(inventory.Get(), "COLA", 12));
    Bstr upc("000001234567"), pattern("%");
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_TRUE(Found(inventory->FindUPC(upc.Get(), 1, &found), &found));
    EXPECT_EQ(Text(inventory.Get(), "id") + Text(inventory.Get(), "pack_size"), "COLA1");
    EXPECT_FALSE(Found(inventory->FindUPC(pattern.Get(), 1, &found), &found));
    // The order is fixed once open.
    const HRESULT hr = inventory->put_UseUPCOrder(VARIANT_TRUE);
    EXPECT_EQ(hr, E_POINTER);
    EXPECT_EQ(ErrorOf(hr).description, "Station already setup.  Call before open.");
    inventory->CloseStation();
  }
}

TEST_F(InventoryTest, FindsCompareValuesAndOnlyTheLikeFindsTakePatterns) {
  IZovInventory* inventory = Inventory();
  VARIANT_BOOL found = VARIANT_FALSE;
  Bstr cola("COLA"), like("C*"), percent("100%"), quoted("O'NEIL'S \"BEST\""), everything("*");
  EXPECT_TRUE(Found(inventory->FindFirstID(cola.Get(), &found), &found));
  EXPECT_EQ(Text(inventory, "pack_size"), "1");
  EXPECT_TRUE(Found(inventory->FindNextID(cola.Get(), &found), &found));
  EXPECT_EQ(Text(inventory, "pack_size"), "6");
  EXPECT_FALSE(Found(inventory->FindNextID(cola.Get(), &found), &found));
  EXPECT_TRUE(Found(inventory->FindFirstID(quoted.Get(), &found), &found));
  EXPECT_FALSE(Found(inventory->FindFirstID(percent.Get(), &found), &found));
  EXPECT_FALSE(Found(inventory->FindFirstID(like.Get(), &found), &found));
  EXPECT_TRUE(Found(inventory->FindFirstIDLike(like.Get(), &found), &found));
  EXPECT_EQ(Text(inventory, "id"), "CHIPS");
  EXPECT_TRUE(Found(inventory->FindNextIDLike(like.Get(), &found), &found));
  EXPECT_EQ(Text(inventory, "id"), "COLA");
  EXPECT_FALSE(Found(inventory->FindFirstIDLike(percent.Get(), &found), &found));  // % is no Jet wildcard
  Bstr upcLike("0000*");
  EXPECT_TRUE(Found(inventory->FindFirstUPCLike(upcLike.Get(), &found), &found));
  EXPECT_TRUE(Found(inventory->FindNextUPCLike(upcLike.Get(), &found), &found));
  EXPECT_FALSE(Found(inventory->FindNextUPCLike(upcLike.Get(), &found), &found));
  Bstr chipsUpc("0050");
  EXPECT_TRUE(Found(inventory->FindFirstUPC(chipsUpc.Get(), &found), &found));
  EXPECT_EQ(Text(inventory, "id"), "CHIPS");
}

TEST_F(InventoryTest, TheChangeFlag) {
  IZovInventory* inventory = Inventory();
  VARIANT_BOOL found = VARIANT_FALSE, modified = VARIANT_FALSE;
  // A Null flag counts as modified but is not found as one.
  ASSERT_TRUE(FindID(inventory, "CHIPS"));
  EXPECT_EQ(inventory->IsModified(&modified), S_OK);
  EXPECT_EQ(modified, VARIANT_TRUE);
  EXPECT_TRUE(Found(inventory->FindFirstModified(&found), &found));
  EXPECT_EQ(Text(inventory, "id"), "100%_*");
  EXPECT_FALSE(Found(inventory->FindNextModified(&found), &found));
  Bstr four("4"), zero("0");
  ASSERT_TRUE(FindID(inventory, "COLA"));
  EXPECT_EQ(inventory->put_ModifiedFlag(four.Get()), S_OK);
  Bstr flag;
  EXPECT_EQ(inventory->get_ChangeFlag(flag.Put()), S_OK);
  EXPECT_EQ(flag.Utf8(), "4");
  EXPECT_EQ(inventory->put_ChangeFlag(zero.Get()), S_OK);
  EXPECT_EQ(inventory->IsModified(&modified), S_OK);
  EXPECT_EQ(modified, VARIANT_FALSE);
  // Past the end: the put does nothing, the reads need an item.
  inventory->MoveFirst(&found);
  while (found) inventory->MoveNext(&found);
  EXPECT_EQ(inventory->put_ModifiedFlag(four.Get()), S_OK);
  EXPECT_EQ(inventory->IsModified(&modified), kNoCurrentRecord);
  EXPECT_EQ(inventory->get_ChangeFlag(flag.Put()), kNoCurrentRecord);
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM t_inv WHERE change_flag = '4'"), "1");
}

TEST_F(InventoryTest, AddingItemsRecordsTheChangeAndSettlesTheQuantity) {
  Books books;
  books.Sale(56, "OLDID", 5);
  books.Purchase(55, "OLDID", 2);  // sold 3 more than bought
  Run(books.statements());
  IZovInventory* inventory = Inventory();
  ASSERT_EQ(Add("OLDID"), S_OK) << ErrorOf(Add("OLDID"));
  EXPECT_EQ(Text(inventory, "id") + Text(inventory, "change_flag") + Text(inventory, "ave_cost"), "OLDID40.75");
  EXPECT_DOUBLE_EQ(Held(inventory, "OLDID"), 0);
  EXPECT_DOUBLE_EQ(OnHand(inventory), 0);
  // 25 characters: the row keeps 19, the history and the quantity all 25.
  const std::string longId = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  ASSERT_EQ(Add(longId), S_OK);
  EXPECT_EQ(Text(inventory, "id"), longId.substr(0, 19));
  // An empty id is stored as an empty id.
  ASSERT_EQ(Add(""), S_OK);
  EXPECT_TRUE(FindID(inventory, ""));
  // The key is unique: a second row of it is the engine's error, and leaves nothing.
  EXPECT_EQ(Add("oldid"), kDuplicateKey);
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM t_inv WHERE id = 'OLDID'"), "1");
  EXPECT_EQ(History(), "OLDID|1|2|3|1.25|A; ABCDEFGHIJKLMNOPQRS|1|2|3|1.25|A; |1|2|3|1.25|A; ");
}

TEST_F(InventoryTest, AddInvItem2SetsTheOpeningQuantityAndReportsEngineErrors) {
  Books books;
  books.Purchase(55, "HAS5", 5);
  Run(books.statements());
  IZovInventory* inventory = Inventory();
  ASSERT_EQ(Add2("new12", 12), S_OK);
  EXPECT_EQ(Text(inventory, "id") + "/" + Text(inventory, "change_flag") + "/" + Text(inventory, "crv_id") + "/" +
                Text(inventory, "open_qty") + "/" + Text(inventory, "vendor_item"),
            "NEW12/6/<null>/<null>/VI-9");
  EXPECT_DOUBLE_EQ(Held(inventory, "NEW12"), 12);
  ASSERT_EQ(Add2("HAS5", 12), S_OK);
  EXPECT_DOUBLE_EQ(Held(inventory, "HAS5"), 12);  // adjusted by 7
  EXPECT_EQ(Add2("", 3), S_OK);
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM t_inv"), "7");
  // A database error is reported, not swallowed, and leaves nothing.
  const HRESULT hr = Add2("new12", 4);
  EXPECT_EQ(hr, kDuplicateKey) << ErrorOf(hr);
  EXPECT_EQ(ErrorOf(Add2("new12", 4)).source, "Ledgrin.Inventory");
  EXPECT_DOUBLE_EQ(Held(inventory, "NEW12"), 12);
  Bstr tooLong("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  Bstr item("VLONG"), text("");
  EXPECT_EQ(inventory->AddInvItem2(item.Get(), 1, text.Get(), tooLong.Get(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, text.Get(),
                                   1, text.Get(), 7),
            S_OK);  // the vendor id is cut to its width
  EXPECT_EQ(Text(inventory, "vendor_id") + "/" + Text(inventory, "crv_id"), "ABCDEFGHIJ/7");
  EXPECT_EQ(History(), "NEW12|1|4|5|2.5|A; HAS5|1|4|5|2.5|A; VLONG|1|1|0|0|A; ");
}

TEST_F(InventoryTest, EveryChangeIsRecordedAsTheTableSays) {
  IZovInventory* inventory = Inventory();
  Bstr exp("Exp1"), upc("U1"), description("Towels"), vendor("V2"), vendorItem("T-1");
  ASSERT_EQ(inventory->AddExpenseItem(exp.Get(), 1, upc.Get(), 1, 3.5, 640, description.Get(), vendor.Get(),
                                      vendorItem.Get()),
            S_OK);
  EXPECT_EQ(Text(inventory, "inv_type") + "/" + Text(inventory, "department") + "/" + Text(inventory, "unit_list") +
                "/" + Text(inventory, "ave_cost") + "/" + Text(inventory, "unit_cost"),
            "X/640/0/0/3.5");
  ASSERT_TRUE(FindID(inventory, "CHIPS"));
  Bstr newUpc("0051"), newDescription("Chips, large");
  ASSERT_EQ(inventory->EditInvItem(newUpc.Get(), 1, 2.49, 1.1, 7, 8, newDescription.Get()), S_OK);
  EXPECT_EQ(Text(inventory, "ave_cost") + "/" + Text(inventory, "change_flag"), "0.5/4");
  ASSERT_EQ(inventory->put_UnitList(2.99), S_OK);
  ASSERT_EQ(inventory->put_Department(9), S_OK);
  // The same values again write nothing new.
  ASSERT_EQ(inventory->put_UnitList(2.99), S_OK);
  // These record nothing.
  Bstr type("T"), flag("0"), receipt("Receipt");
  ASSERT_EQ(inventory->put_RedemptionID(4), S_OK);
  ASSERT_EQ(inventory->put_InventoryType(type.Get()), S_OK);
  ASSERT_EQ(inventory->put_NoSend(VARIANT_TRUE), S_OK);
  ASSERT_EQ(inventory->put_VendorItemID(vendorItem.Get()), S_OK);
  ASSERT_EQ(inventory->put_ReceiptDescription(receipt.Get()), S_OK);
  ASSERT_EQ(inventory->put_ModifiedFlag(flag.Get()), S_OK);
  EXPECT_EQ(History(), "Exp1|1|640|0|0|A; CHIPS|1|7|8|2.49|; CHIPS|1|7|8|2.99|; CHIPS|1|9|8|2.99|; ");
  EXPECT_EQ(Station3("SELECT user_name & '/' & source & '/' & seq_no FROM t_inv_history"), "Admin/Ledgrin.Inv/57");
  // Without a current item EditInvItem is the engine's error and records nothing.
  VARIANT_BOOL more = VARIANT_FALSE;
  for (inventory->MoveFirst(&more); more;) inventory->MoveNext(&more);
  EXPECT_EQ(inventory->EditInvItem(newUpc.Get(), 1, 1, 1, 1, 1, newDescription.Get()), kNoCurrentRecord);
  EXPECT_EQ(inventory->put_UnitList(1), S_OK);
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM td_inv_history"), "4");
}

TEST_F(InventoryTest, PropertiesOfTheCurrentItem) {
  IZovInventory* inventory = Inventory();
  ASSERT_TRUE(FindID(inventory, "COLA"));
  LONG redemption = -5;
  ASSERT_EQ(inventory->put_RedemptionID(-1), S_OK);
  EXPECT_EQ(Text(inventory, "crv_id"), "<null>");
  EXPECT_EQ(inventory->get_RedemptionID(&redemption), S_OK);
  EXPECT_EQ(redemption, 0);
  ASSERT_EQ(inventory->put_RedemptionID(12), S_OK);
  EXPECT_EQ(inventory->get_RedemptionID(&redemption), S_OK);
  EXPECT_EQ(redemption, 12);
  // The vendor item number is not cut: one too long is the engine's error.
  Bstr longItem("1234567890123"), text;
  EXPECT_EQ(inventory->put_VendorItemID(longItem.Get()), kFieldTooSmall);
  EXPECT_EQ(inventory->get_VendorItemID(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "");
  // The receipt description falls back to the description; a put is cut to 35.
  EXPECT_EQ(inventory->get_ReceiptDescription(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "Item COLA");
  Bstr receipt(std::string(40, 'r'));
  EXPECT_EQ(inventory->put_ReceiptDescription(receipt.Get()), S_OK);
  EXPECT_EQ(inventory->get_ReceiptDescription(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), std::string(35, 'r'));
  ASSERT_EQ(inventory->put_NoSend(VARIANT_TRUE), S_OK);
  EXPECT_EQ(Station3("SELECT no_send FROM t_inv WHERE id = 'COLA' AND pack_size = 1"), "-1");
  Bstr source, user, mine("Importer");
  EXPECT_EQ(inventory->get_Source(source.Put()), S_OK);
  EXPECT_EQ(inventory->get_UserName(user.Put()), S_OK);
  EXPECT_EQ(source.Utf8() + "/" + user.Utf8(), "Ledgrin.Inv/Admin");
  EXPECT_EQ(inventory->put_Source(nullptr), E_POINTER);
  EXPECT_EQ(inventory->put_Source(mine.Get()), S_OK);
  EXPECT_EQ(inventory->get_Source(nullptr), E_POINTER);
  // Before the first item the getters give their empty values and the puts do nothing.
  VARIANT_BOOL more = VARIANT_FALSE;
  inventory->MoveFirst(&more);
  inventory->MovePrev(&more);
  double list = -1;
  SHORT dept = -1;
  EXPECT_EQ(inventory->get_UnitList(&list), S_OK);
  EXPECT_EQ(inventory->get_Department(&dept), S_OK);
  EXPECT_EQ(inventory->get_InventoryType(text.Put()), S_OK);
  EXPECT_EQ(list + dept, 0);
  EXPECT_EQ(text.Utf8(), "");
  EXPECT_EQ(inventory->put_Department(5), S_OK);
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM t_inv WHERE department = 5"), "0");
}

TEST_F(InventoryTest, MarlixUPCCodeNeedsNoStation) {
  auto inventory = Create<IZovInventory>(u"Ledgrin.Inventory", IID_IZovInventory);
  const struct {
    const char* upc;
    const char* marlix;
  } cases[] = {
      {"  0000123456789012 ", "123456789012"},  // 16 digits, four leading zeros
      {"000000000000", "00000000000"},          // twelve zeros keep eleven
      {"00012345678", "00012345678"},           // 11 digits stay
      {" 0001234567890A ", "0001234567890A"},   // a letter: trimmed only
      {"0012345678901", "12345678901"},
      {"", ""},
  };
  for (const auto& c : cases) {
    Bstr upc(c.upc), marlix;
    EXPECT_EQ(inventory->get_MarlixUPCCode(upc.Get(), marlix.Put()), S_OK);
    EXPECT_EQ(marlix.Utf8(), c.marlix) << c.upc;
  }
}

TEST_F(InventoryTest, VendorItems) {
  Run({"INSERT INTO t_inv_vendors (id, pack_size, vendor_id, vendor_item) VALUES ('COLA', 6, 'ACME', 'C-6')",
       "INSERT INTO t_inv_vendors (id, pack_size, vendor_id, vendor_item) VALUES ('COLA', 1, 'ACME', 'C-1')"});
  IZovInventory* inventory = Inventory();
  Bstr acme("acme"), other("O'Hara"), value;
  EXPECT_EQ(inventory->GetVendorItem(acme.Get(), value.Put()), S_OK);  // before the first item
  EXPECT_FALSE(value);
  ASSERT_TRUE(FindID(inventory, "COLA", 6));
  EXPECT_EQ(inventory->GetVendorItem(acme.Get(), value.Put()), S_OK);
  EXPECT_EQ(value.Utf8(), "C-6");
  EXPECT_EQ(inventory->GetVendorItem(other.Get(), value.Put()), S_OK);
  EXPECT_FALSE(value);
}

TEST_F(InventoryTest, QuantitiesOnHand) {
  Books books;
  books.Item("Q", 1, 4);
  books.Purchase(55, "Q", 10);
  books.Sale(56, "Q", 3);
  Run(books.statements());
  IZovInventory* inventory = Inventory();
  ASSERT_TRUE(FindID(inventory, "Q"));
  EXPECT_DOUBLE_EQ(OnHand(inventory), 11);  // open 4 + history 7
  // Within 0.005 of the history: only the open quantity is cleared.
  ASSERT_EQ(inventory->put_QtyOnHand(7.004), S_OK);
  EXPECT_EQ(Text(inventory, "open_qty"), "0");
  EXPECT_DOUBLE_EQ(OnHand(inventory), 7);
  EXPECT_EQ(CarrierLines(), "0:-");
  ASSERT_EQ(inventory->put_QtyOnHand(20), S_OK);
  EXPECT_DOUBLE_EQ(OnHand(inventory), 20);
  ASSERT_EQ(inventory->AdjustQtyOnHand(-5), S_OK);
  EXPECT_DOUBLE_EQ(OnHand(inventory), 15);
  EXPECT_EQ(CarrierLines(), "1:1-1");
  // The date is fixed at open: a later count is seen at the date asked for.
  Bstr q("Q");
  double value = 0;
  ASSERT_EQ(inventory->GetOpenQuantityOnHand(q.Get(), 1, 39874.5 /* 3/2/2009 noon */, &value), S_OK);
  EXPECT_DOUBLE_EQ(value, 10 + 8);  // the purchase of shift 55 and the adjustments
  // Pack size 6 has no quantity, and setting one does nothing.
  ASSERT_TRUE(FindID(inventory, "COLA", 6));
  EXPECT_DOUBLE_EQ(OnHand(inventory), 0);
  ASSERT_EQ(inventory->put_QtyOnHand(9), S_OK);
  EXPECT_EQ(CarrierLines(), "1:1-1");
  Bstr cola("COLA");
  EXPECT_EQ(inventory->GetHistoricalQtyOnHand(cola.Get(), 6, &value), S_OK);
  EXPECT_EQ(value, 0);
}

TEST_F(InventoryTest, TwoAdjustorsOnOneCarrierSale) {
  IZovInventory* inventory = Inventory();
  auto adjust = OpenObject<IZovInventoryAdjust>(u"Ledgrin.InventoryAdjust", IID_IZovInventoryAdjust, station_.Get());
  Bstr cola("COLA"), chips("CHIPS");
  ASSERT_EQ(adjust->AdjustQtyOnHand(cola.Get(), 1, 1, 2), S_OK);  // kept adjustor: line 1
  ASSERT_TRUE(FindID(inventory, "CHIPS"));
  ASSERT_EQ(inventory->AdjustQtyOnHand(3), S_OK);                  // the inventory's own: line 2
  ASSERT_EQ(adjust->AdjustQtyOnHand(chips.Get(), 1, 1, 1), S_OK);  // CHIPS' line, not a third
  ASSERT_TRUE(FindID(inventory, "COLA"));
  ASSERT_EQ(inventory->AdjustQtyOnHand(1), S_OK);
  EXPECT_EQ(CarrierLines(), "2:1-2");
  double value = 0;
  ASSERT_EQ(adjust->GetHistoricalQtyOnHand(chips.Get(), 1, &value), S_OK);
  EXPECT_DOUBLE_EQ(value, 4);
  EXPECT_DOUBLE_EQ(Held(inventory, "COLA"), 3);
  // Zeroing through either object; the kept adjustor starts again afterwards.
  Run({"UPDATE t_inv SET open_qty = 2 WHERE id = 'COLA' AND pack_size = 1"});
  ASSERT_EQ(adjust->ZeroInventoryOpenQty(), S_OK);
  EXPECT_DOUBLE_EQ(Held(inventory, "COLA"), 5);
  ASSERT_EQ(adjust->AdjustQtyOnHand(cola.Get(), 1, 1, 1), S_OK);
  EXPECT_DOUBLE_EQ(Held(inventory, "COLA"), 6);
  EXPECT_EQ(CarrierLines(), "2:1-2");
  // A client's rollback takes a carrier sale the kept adjustor made with it:
  // the next adjustment makes it again, and counts.
  Run({"DELETE FROM tx_sales_line_items", "DELETE FROM tx_sales"});
  ASSERT_EQ(station_->BeginTrans(), S_OK);
  ASSERT_EQ(adjust->AdjustQtyOnHand(chips.Get(), 1, 1, 1), S_OK);
  ASSERT_EQ(station_->Rollback(), S_OK);
  ASSERT_EQ(adjust->AdjustQtyOnHand(chips.Get(), 1, 1, 5), S_OK);
  EXPECT_DOUBLE_EQ(Held(inventory, "CHIPS"), 5);
  adjust->CloseStation();
  EXPECT_EQ(adjust->AdjustQtyOnHand(cola.Get(), 1, 1, 1), E_POINTER);
  EXPECT_EQ(ErrorOf(adjust->ZeroInventoryOpenQty()).description, "Station not setup.");
}

TEST_F(InventoryTest, WithoutACarrierSaleAdjustingFailsAndWritesNothing) {
  Books books;
  books.Sale(56, "SOLD", 2);
  books.statements();
  Run({books.statements()[0], books.statements()[1],
       "INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no) VALUES (0, #1/1/1980#, 3, 1)"});
  IZovInventory* inventory = Inventory();
  auto adjust = OpenObject<IZovInventoryAdjust>(u"Ledgrin.InventoryAdjust", IID_IZovInventoryAdjust, station_.Get());
  Bstr cola("COLA");
  HRESULT hr = adjust->AdjustQtyOnHand(cola.Get(), 1, 1, 2);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x8004201E));
  EXPECT_EQ(ErrorOf(hr).description, "Unable to allocate adjustor.");
  EXPECT_EQ(ErrorOf(adjust->ZeroInventoryOpenQty()).description, "Unable to zero inventory items open qty.");
  hr = inventory->ZeroInventoryOpenQty();
  EXPECT_EQ(hr, static_cast<HRESULT>(0x8004201C));
  ASSERT_TRUE(FindID(inventory, "COLA"));
  EXPECT_EQ(inventory->AdjustQtyOnHand(1), static_cast<HRESULT>(0x8004201E));
  // Adding an item whose history must be settled fails whole.
  EXPECT_EQ(Add("SOLD"), static_cast<HRESULT>(0x8004201E));
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM t_inv WHERE id = 'SOLD'"), "0");
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM td_inv_history"), "0");
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM tx_sales_line_items"), "1");
  // The change set opened with the failed addition went with it: the next
  // change opens one again.
  ASSERT_EQ(Add("FRESH"), S_OK);
  EXPECT_EQ(Station3("SELECT COUNT(*) FROM td_inv_history INNER JOIN t_inv_history ON "
                     "td_inv_history.inv_history_id = t_inv_history.inv_history_id"),
            "1");
}

// Amounts and quantities that are no finite numbers are refused before
// anything is written: no item, no change, no adjustment line.
TEST_F(InventoryTest, AmountsThatAreNoNumbersAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  IZovInventory* inventory = Inventory();
  auto adjust = OpenObject<IZovInventoryAdjust>(u"Ledgrin.InventoryAdjust", IID_IZovInventoryAdjust, station_.Get());
  ASSERT_TRUE(FindID(inventory, "COLA"));
  const std::string items = Station3("SELECT COUNT(*) & ':' & SUM(unit_list) & ':' & SUM(unit_cost) FROM t_inv");
  Bstr cola("COLA"), text("Text"), upc("");
  const struct {
    const char* what;
    std::function<HRESULT()> call;
    const char* source;
    const char* description;
  } cases[] = {
      {"AddInvItem", [&] { return Add("NEW1", 1, nan); }, "Ledgrin.Inventory", "List is not a number."},
      {"AddInvItem2", [&] { return Add2("NEW2", inf); }, "Ledgrin.Inventory", "OpenQty is not a number."},
      {"AddExpenseItem",
       [&] {
         return inventory->AddExpenseItem(text.Get(), 1, upc.Get(), 1, -inf, 5, text.Get(), text.Get(), text.Get());
       },
       "Ledgrin.Inventory", "Cost is not a number."},
      {"EditInvItem", [&] { return inventory->EditInvItem(upc.Get(), 1, 1.5, nan, 2, 3, text.Get()); },
       "Ledgrin.Inventory", "Cost is not a number."},
      {"UnitList", [&] { return inventory->put_UnitList(nan); }, "Ledgrin.Inventory", "UnitList is not a number."},
      {"QtyOnHand", [&] { return inventory->put_QtyOnHand(inf); }, "Ledgrin.Inventory", "QtyOnHand is not a number."},
      {"AdjustQtyOnHand", [&] { return inventory->AdjustQtyOnHand(-inf); }, "Ledgrin.Inventory",
       "AdjustAmount is not a number."},
      {"InventoryAdjust", [&] { return adjust->AdjustQtyOnHand(cola.Get(), 1, 1, nan); }, "Ledgrin.InventoryAdjust",
       "AdjustAmount is not a number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CallError e = ErrorOf(c.call());
    EXPECT_EQ(e.hr, E_INVALIDARG) << e;
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.description, c.description);
  }
  EXPECT_EQ(Station3("SELECT COUNT(*) & ':' & SUM(unit_list) & ':' & SUM(unit_cost) FROM t_inv"), items);
  EXPECT_EQ(History(), "");
  EXPECT_EQ(CarrierLines(), "0:-");
  adjust->CloseStation();
}

TEST_F(InventoryTest, AClosedInventoryIsNotSetUp) {
  auto inventory = Create<IZovInventory>(u"Ledgrin.Inventory", IID_IZovInventory);
  VARIANT_BOOL found = VARIANT_FALSE;
  Bstr id("COLA");
  double value = 0;
  const std::function<HRESULT()> calls[] = {
      [&] { return inventory->FindID(id.Get(), 1, &found); },
      [&] { return inventory->FindFirstIDLike(id.Get(), &found); },
      [&] { return inventory->get_QtyOnHand(&value); },
      [&] { return inventory->ZeroInventoryOpenQty(); },
      [&] { return inventory->GetHistoricalQtyOnHand(id.Get(), 1, &value); },
      [&] { return inventory->AdjustQtyOnHand(1); },
  };
  for (const auto& call : calls) {
    const HRESULT hr = call();
    EXPECT_EQ(hr, E_POINTER);
    EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  }
  EXPECT_EQ(inventory->FindID(id.Get(), 1, nullptr), E_POINTER);
  Bstr upc("00012345678901"), marlix;
  EXPECT_EQ(inventory->get_MarlixUPCCode(upc.Get(), marlix.Put()), S_OK);
}

}  // namespace
}  // namespace zov::testing
