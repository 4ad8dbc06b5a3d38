// "Ledgrin.Paidouts": items bought on a paid-out, through the registered
// libledgrin.so: the item found by UPC or id, the cost-change marks, the
// vendor's item code, account purchases, new items, kits bought as their
// components (line ids, the total, a kit without inventory components, link
// cycles and missing links), and a kit written whole.
#include <gtest/gtest.h>

#include "ledgrin/purchasing/purchasing_test_support.h"

namespace zov::testing {
namespace {

class PaidoutItemsTest : public PaidoutsFixture {};

TEST_F(PaidoutItemsTest, ItemLinesTakeTheItemsDataAndMarkTheCostChange) {
  struct Case {
    const char* what;
    const char* vendor;
    const char* item;
    double qty, cost;
    const char* line;  // type|inv_id|qty|list|dept|cost|ex_cost|margin|change|vendor_item|description|subdept
  };
  const Case cases[] = {
      {"1.234 against 1.23: no mark", "SNACKS", "COLA", 10, 1.234,
       "I|COLA|10|2|2|1.234|12.34|38.3|<null>|SN-COLA|Cola can|7"},
      {"1.236: dearer", "SNACKS", "049000000443", 10, 1.236, "I|COLA|10|2|2|1.236|12.36|38.2|+|SN-COLA|Cola can|7"},
      {"cheaper", "SNACKS", "COLA", 1, 1.2, "I|COLA|1|2|2|1.2|1.2|40|-|SN-COLA|Cola can|7"},
      {"another vendor has no code", "FUELCO", "COLA", 1, 1.23, "I|COLA|1|2|2|1.23|1.23|38.5|<null>|<null>|Cola can|7"},
      {"the UPC's item id is written", "", "028400090858", 2, 0.6,
       "I|CHIPS|2|1.79|2|0.6|1.2|66.48|<null>|<null>|Potato chips|1"},
      {"quotes in an id", "", "O'HARA\"%", 1, 4, "I|O'HARA\"%|1|5|3|4|4|20|<null>|<null>|Quoted item|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LONG id = NewPaidout(c.vendor);
    const HRESULT hr = Buy(c.item, c.qty, c.cost);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
    EXPECT_EQ(Rows("SELECT type, inv_id, qty, list, dept_no, cost, ex_cost, margin, change, vendor_item, "
                   "description, subdepartment FROM tx_purchases_line_items WHERE purchase_id = " +
                   std::to_string(id)),
              c.line);
    const std::string exCost = One("SELECT ex_cost FROM tx_purchases_line_items WHERE purchase_id = " +
                                   std::to_string(id));
    EXPECT_DOUBLE_EQ(Total(), std::stod(exCost));
    // Item lines only: the department's row alone.
    ASSERT_EQ(paidouts_->TotalInvoice(), S_OK);
    EXPECT_EQ(Accounts(id), std::string(c.item[0] == 'O' ? "D3|" : "D2|") + exCost);
  }
  // The inventory item itself is not changed.
  EXPECT_EQ(One("SELECT unit_cost FROM t_inv WHERE id = 'COLA'"), "1.23");
}

TEST_F(PaidoutItemsTest, AccountPurchasesLocationsNewItemsAndUnknownItems) {
  const LONG id = NewPaidout();
  Bstr towels("TOWELS"), supplies("6100"), x("X"), empty(""), cola("COLA"), where("SHELF-0001-EXTRA");
  ASSERT_EQ(paidouts_->AddItemAccountPurchase(towels.Get(), 1, supplies.Get(), x.Get(), 2, 1.5), S_OK);
  ASSERT_EQ(paidouts_->AddItemAccountPurchase(towels.Get(), 1, empty.Get(), empty.Get(), 1, 1.5), S_OK);
  ASSERT_EQ(paidouts_->AddItemAccountPurchase(cola.Get(), 1, nullptr, nullptr, 1, 1.23), S_OK);
  ASSERT_EQ(paidouts_->AddItemPurchase2(cola.Get(), 1, 1, 1.23, where.Get()), S_OK);
  ASSERT_EQ(paidouts_->AddNewItemPurchase(cola.Get(), 1, 3, 1.10), S_OK);
  EXPECT_EQ(Rows("SELECT line_id, type, inv_id, dept_no, change, inv_location_id FROM tx_purchases_line_items "
                 "WHERE purchase_id = " +
                 std::to_string(id) + " ORDER BY line_id"),
            "1|X|TOWELS|6100|<null>|<null>;2|<null>|TOWELS|0|<null>|<null>;3|I|COLA|2|<null>|<null>;"
            "4|I|COLA|2|<null>|SHELF-0001;5|I|COLA|2|*|<null>");
  EXPECT_DOUBLE_EQ(Total(), 3 + 1.5 + 1.23 + 1.23 + 3.30);

  // An unknown item: the code, nothing written.
  EXPECT_EQ(Failure(Buy("NOSUCH'ITEM", 1, 1)), "0x80042003 Ledgrin.Paidouts: Unknown inventory item NOSUCH'ITEM");
  EXPECT_EQ(Failure(paidouts_->AddNewItemPurchase(Bstr("NOSUCH").Get(), 1, 1, 1)),
            "0x80042003 Ledgrin.Paidouts: Unknown inventory item NOSUCH");
  EXPECT_EQ(One("SELECT COUNT(*) FROM tx_purchases_line_items WHERE purchase_id = " + std::to_string(id)), "5");

  // An item added through the object's inventory can be bought at once.
  Bstr fresh("FRESH"), upc("012345678905"), description("Fresh item");
  ASSERT_EQ(paidouts_->AddInvItem(fresh.Get(), 1, upc.Get(), 1, 3.0, 1.5, 2, 0, description.Get()), S_OK);
  ASSERT_EQ(Buy("012345678905", 2, 1.5), S_OK);
  ComPtr<IDispatch> inventory;
  EXPECT_EQ(paidouts_->get_Object(Bstr("LEDGRIN.INVENTORY").Get(), inventory.Put()), S_OK);
  EXPECT_TRUE(inventory);
}

// Two items of one UPC: the first by id is bought. Once a client holds the
// paid-out's inventory object, each purchase leaves it standing on the item
// bought, and the lines are written as before.
TEST_F(PaidoutItemsTest, AClientHoldingTheInventorySeesTheItemBought) {
  for (const char* id : {"TWIN2", "TWIN1"})
    Raw(std::string("INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, unit_cost, "
                    "unit_list, inv_type) VALUES ('") +
        id + "', 1, '000000000777', 1, 'Twin', 3, 1, 2, 'I')");
  Raw("INSERT INTO t_inv_vendors (id, pack_size, vendor_id, vendor_item) VALUES ('TWIN1', 1, 'SNACKS', 'SN-T1')");
  const LONG id = NewPaidout("SNACKS");
  // The object is made by the first purchase.
  ASSERT_EQ(Buy("000000000777", 1, 1), S_OK);
  ComPtr<IDispatch> object;
  ASSERT_EQ(paidouts_->get_Object(Bstr("Ledgrin.Inventory").Get(), object.Put()), S_OK);
  ASSERT_TRUE(object);
  ComPtr<IZovInventory> inventory;
  ASSERT_EQ(object->QueryInterface(IID_IZovInventory, inventory.PutVoid()), S_OK);
  const auto current = [&] {
    Variant value;
    EXPECT_EQ(inventory->GetFieldValue(Bstr("id").Get(), value.Put()), S_OK);
    return VariantToString(value);
  };
  ASSERT_EQ(Buy("049000000443", 10, 1.236), S_OK);
  EXPECT_EQ(current(), "COLA");
  ASSERT_EQ(Buy("000000000777", 1, 1), S_OK);
  EXPECT_EQ(current(), "TWIN1");
  ASSERT_EQ(Buy("CHIPS", 2, 0.6), S_OK);
  EXPECT_EQ(current(), "CHIPS");
  EXPECT_EQ(Rows("SELECT type, inv_id, qty, list, dept_no, cost, ex_cost, margin, change, vendor_item, description, "
                 "subdepartment FROM tx_purchases_line_items WHERE purchase_id = " +
                 std::to_string(id) + " ORDER BY line_id"),
            "I|TWIN1|1|2|3|1|1|50|<null>|SN-T1|Twin|0;"
            "I|COLA|10|2|2|1.236|12.36|38.2|+|SN-COLA|Cola can|7;"
            "I|TWIN1|1|2|3|1|1|50|<null>|SN-T1|Twin|0;"
            "I|CHIPS|2|1.79|2|0.6|1.2|66.48|<null>|<null>|Potato chips|1");
  EXPECT_EQ(Failure(Buy("NOSUCH", 1, 1)), "0x80042003 Ledgrin.Paidouts: Unknown inventory item NOSUCH");
}

TEST_F(PaidoutItemsTest, KitsAreBoughtAsTheirComponents) {
  // A COLA line at 1.23, on the line id given.
  const auto cola = [](int line) { return std::to_string(line) + "|I|COLA|1|2|2|1.23|1.23|38.5|<null>"; };
  struct Case {
    const char* what;
    bool expand;
    const char* kit;
    std::string lines;  // line|type|inv_id|qty|list|dept|cost|ex_cost|margin|change
    double kitCost;     // what the kit adds to the total
  };
  const Case cases[] = {
      {"expanded: master + 1, + 2; the next line master + 3", true, "KIT",
       cola(1) + ";3|I|KA|1|0|2|1|1|0|<null>;4|I|KB|2|0|3|2|4|0|<null>;" + cola(5), 5.00},
      {"not expanded", false, "KIT", cola(1) + ";2|I|KIT|1|9.99|2|7|7|29.93|+;" + cola(3), 7.00},
      {"no inventory component: the kit itself", true, "KITX",
       cola(1) + ";2|I|KITX|1|6|2|7|7|-16.67|+;" + cola(3), 7.00},
      {"no links: no gap", true, "COLA", cola(1) + ";2|I|COLA|1|2|2|7|7|-100|+;" + cola(3), 7.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LONG id = NewPaidout("FUELCO");
    ASSERT_EQ(paidouts_->put_ExpandLinkedItems(c.expand ? TRUE : FALSE), S_OK);
    ASSERT_EQ(Buy("COLA", 1, 1.23), S_OK);
    const HRESULT hr = Buy(c.kit, 1, 7);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
    ASSERT_EQ(Buy("COLA", 1, 1.23), S_OK);
    EXPECT_EQ(Lines(id), c.lines);
    EXPECT_DOUBLE_EQ(Total(), 1.23 + c.kitCost + 1.23);
  }
}

TEST_F(PaidoutItemsTest, AFailedExpansionWritesNothing) {
  const LONG id = NewPaidout();
  ASSERT_EQ(paidouts_->put_ExpandLinkedItems(TRUE), S_OK);
  ASSERT_EQ(Buy("COLA", 1, 1.23), S_OK);
  EXPECT_EQ(Failure(Buy("LOOP", 1, 1)), "0x8004200F Ledgrin.Paidouts: Exceeded linked item depth of 10.");
  EXPECT_EQ(Failure(Buy("BROKEN", 1, 1)),
            "0x8004200F Ledgrin.Paidouts: Linked inventory item GONE under item BROKEN doesn't exist");
  // A kit whose second component cannot be written: neither is.
  Refuse("no_kb", "INSERT", "tx_purchases_line_items", "NEW.inv_id = 'KB'");
  EXPECT_EQ(Failure(Buy("KIT", 1, 7)), "0x800A0CF5 Ledgrin.Paidouts: refused by the test");
  EXPECT_EQ(Lines(id), "1|I|COLA|1|2|2|1.23|1.23|38.5|<null>");
  EXPECT_DOUBLE_EQ(Total(), 1.23);
  // The line ids run on as if nothing had been tried.
  ASSERT_EQ(Buy("COLA", 1, 1.23), S_OK);
  EXPECT_EQ(One("SELECT MAX(line_id) FROM tx_purchases_line_items WHERE purchase_id = " + std::to_string(id)), "2");
}

}  // namespace
}  // namespace zov::testing
