// "Ledgrin.Sales" through the registered libledgrin.so on station 3: the
// object and its interfaces, opening (on a station, on a station of its own,
// an open that fails), members called out of order, the header CreateSale
// writes and the bad dates it refuses, the card number, the shift number,
// the master-data objects it hands out and the expense item it turns into
// an inventory item.
#include <gtest/gtest.h>

#include "ledgrin/posting/sales_test_support.h"
#include "ledgrin/xmldata/xmldata_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kObjectHeaderCode = static_cast<HRESULT>(0x80040000);

class SalesObjectTest : public SalesFixture {
 protected:
  std::string Header(const char* columns) {
    return Rows(std::string("SELECT ") + columns + " FROM tx_sales ORDER BY id");
  }
};

TEST_F(SalesObjectTest, AnswersItsInterfaces) {
  ComPtr<IDispatch> dispatch;
  ComPtr<IZovXML> xml;
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(sales_->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
  ASSERT_EQ(sales_->QueryInterface(IID_IZovXML, xml.PutVoid()), S_OK);
  ASSERT_EQ(sales_->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILedgrinSales), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovXML), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovStation), S_FALSE);
  // Both ProgIDs name the class.
  CLSID first{}, second{};
  ASSERT_EQ(CLSIDFromProgID(u"Ledgrin.Sales", &first), S_OK);
  ASSERT_EQ(CLSIDFromProgID(u"Ledgrin.Sales.1", &second), S_OK);
  EXPECT_TRUE(IsEqualGUID(first, CLSID_LedgrinSales));
  EXPECT_TRUE(IsEqualGUID(second, CLSID_LedgrinSales));

  // The XML members answer through IZovXML too.
  RegisterServer(ZOV_XML_LIBRARY);
  Bstr text;
  HRESULT hr = xml->get_XMLText(text.Put());
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_NE(text.Utf8().find("<SALES"), std::string::npos) << text.Utf8();
  EXPECT_EQ(sales_->ClearXMLOptions(), S_OK);
  Variant value;
  Bstr option("Seq");
  EXPECT_EQ(sales_->get_XMLOption(option.Get(), value.Put()), S_OK);
  EXPECT_EQ(value.Type(), VT_EMPTY);
}

TEST_F(SalesObjectTest, MembersOutOfOrderSayWhatIsMissing) {
  auto closed = Create<ILedgrinSales>(u"Ledgrin.Sales", IID_ILedgrinSales);
  Bstr id("COLA"), text("x");
  double number = 0;
  BOOL flag = 0;
  const struct {
    const char* what;
    std::function<HRESULT(ILedgrinSales*)> call;
    HRESULT hr;
    const char* description;
  } cases[] = {
      {"CreateSale before Open",
       [&](ILedgrinSales* s) {
         return s->CreateSale(text.Get(), text.Get(), text.Get(), 40000, 40000, TRUE, FALSE, text.Get());
       },
       E_POINTER, "Station not setup."},
      {"AddItemSale", [&](ILedgrinSales* s) { return s->AddItemSale(id.Get(), 1, 1, 1, 0); }, E_POINTER,
       "Station not setup."},
      {"AddDepartmentSale", [&](ILedgrinSales* s) { return s->AddDepartmentSale(2, 5); }, E_POINTER,
       "Station not setup."},
      {"TotalSaleLineItems", [&](ILedgrinSales* s) { return s->TotalSaleLineItems(); }, E_POINTER,
       "Station not setup."},
      {"get_Total", [&](ILedgrinSales* s) { return s->get_Total(&number); }, E_POINTER, "Station not setup."},
      {"AddPayment", [&](ILedgrinSales* s) { return s->AddPayment(1, 5); }, E_POINTER, "Station not setup."},
      {"SetCardNumber", [&](ILedgrinSales* s) { return s->SetCardNumber(text.Get()); }, E_POINTER,
       "Header not setup."},
      {"CloseSale", [&](ILedgrinSales* s) { return s->CloseSale(TRUE); }, E_POINTER, "Header not setup."},
      {"SetWorkOrder",
       [&](ILedgrinSales* s) { return s->SetWorkOrder(text.Get(), text.Get(), text.Get(), text.Get(), 1, TRUE); },
       E_POINTER, "Header not setup."},
      {"MoveFirstDeptTotal", [&](ILedgrinSales* s) { return s->MoveFirstDeptTotal(&flag); }, kObjectHeaderCode,
       "Header not setup."},
      {"get_DepartmentTotal", [&](ILedgrinSales* s) { return s->get_DepartmentTotal(2, &number); }, kObjectHeaderCode,
       "Header not setup."},
      {"GetDeptCost", [&](ILedgrinSales* s) { return s->GetDeptCost(2, 5, &number); }, E_POINTER,
       "Station not setup."},
      {"AddInvItem",
       [&](ILedgrinSales* s) {
         return s->AddInvItem(id.Get(), 1, text.Get(), 1, 1, 1, 2, 0, text.Get());
       },
       E_POINTER, "Station not setup."},
      // Not passed over as done before the object is open.
      {"AddInventoryItemFromExpenseItem",
       [&](ILedgrinSales* s) { return s->AddInventoryItemFromExpenseItem(id.Get(), 1, 2); }, E_POINTER,
       "Station not setup."},
  };
  for (const auto& c : cases) {
    const HRESULT hr = c.call(closed.Get());
    EXPECT_EQ(hr, c.hr) << c.what;
    EXPECT_EQ(ErrorOf(hr).description, c.description) << c.what;
  }
  // On the open object the same members need a sale.
  for (const auto& c : cases) {
    if (std::string(c.what).find("Sale") == std::string::npos || std::string(c.what) == "CreateSale before Open")
      continue;
    EXPECT_EQ(c.call(sales_.Get()), c.hr) << c.what << " without a sale";
  }
  EXPECT_EQ(Count("tx_sales") + Count("tx_sales_line_items"), 0);
}

TEST_F(SalesObjectTest, OpenTakesTheStationsShiftAndExpandsKitsUntilToldNot) {
  SHORT station = 0;
  LONG seq = 0;
  BOOL expand = 0;
  EXPECT_EQ(sales_->get_Station(&station), S_OK);
  EXPECT_EQ(station, 3);
  EXPECT_EQ(sales_->get_SeqNumber(&seq), S_OK);
  EXPECT_EQ(seq, 57);
  EXPECT_EQ(sales_->get_ExpandLinkedItems(&expand), S_OK);
  EXPECT_EQ(expand, -1);
  // Any true value turns it on, a C++ client's TRUE too; the get gives -1 or 0.
  const struct {
    BOOL put;
    BOOL get;
  } cases[] = {{0, 0}, {1, -1}, {0, 0}, {-1, -1}, {0, 0}, {2, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(sales_->put_ExpandLinkedItems(c.put), S_OK);
    EXPECT_EQ(sales_->get_ExpandLinkedItems(&expand), S_OK);
    EXPECT_EQ(expand, c.get) << c.put;
  }
  // Every open resets it.
  EXPECT_EQ(sales_->CloseStation(), S_OK);
  EXPECT_EQ(sales_->get_Station(&station), S_OK);
  EXPECT_EQ(station, 0);
  EXPECT_EQ(sales_->Open(station_.Get()), S_OK);
  EXPECT_EQ(sales_->get_ExpandLinkedItems(&expand), S_OK);
  EXPECT_EQ(expand, -1);
}

TEST_F(SalesObjectTest, OpenStationOpensAStationOfItsOwn) {
  auto own = Create<ILedgrinSales>(u"Ledgrin.Sales", IID_ILedgrinSales);
  Bstr setup(Path("setup.db"));
  ASSERT_EQ(own->OpenStation(setup.Get(), 7), S_OK);
  SHORT station = 0;
  LONG seq = 0;
  EXPECT_EQ(own->get_Station(&station), S_OK);
  EXPECT_EQ(station, 7);
  EXPECT_EQ(own->get_SeqNumber(&seq), S_OK);
  EXPECT_EQ(seq, 57);
  Bstr none(""), name("Cash"), ref("A1"), post("S");
  ASSERT_EQ(own->CreateSale(none.Get(), name.Get(), ref.Get(), SaleDate(2009, 3, 3), SaleDate(2009, 3, 3), FALSE,
                            FALSE, post.Get()),
            S_OK);
  ASSERT_EQ(own->CloseSale(TRUE), S_OK);
  EXPECT_EQ(own->CloseStation(), S_OK);
  EXPECT_EQ(QueryText(Path("s7/station.db"), "SELECT ref_no & '/' & sale_closed_seq_no FROM tx_sales"), "A1/57");
  // A site the setup does not know.
  const HRESULT hr = own->OpenStation(setup.Get(), 42);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(own->get_Station(&station), S_OK);
  EXPECT_EQ(station, 0);
}

TEST_F(SalesObjectTest, AFailingOpenFailsOpenAndKeepsNothing) {
  sales_->CloseStation();
  const struct {
    const char* what;
    const char* sql;
    const char* restore;
  } cases[] = {
      {"no services table", "ALTER TABLE t_services RENAME TO t_services_gone",
       "ALTER TABLE t_services_gone RENAME TO t_services"},
      {"no links table", "ALTER TABLE t_inv_links RENAME TO t_inv_links_gone",
       "ALTER TABLE t_inv_links_gone RENAME TO t_inv_links"},
      {"no current shift", "DELETE FROM t_current",
       "INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (57, 55, 55)"},
  };
  for (const auto& c : cases) {
    station_->CloseStation();
    Raw(c.sql);
    station_ = OpenStation(3);
    auto sales = Create<ILedgrinSales>(u"Ledgrin.Sales", IID_ILedgrinSales);
    const HRESULT hr = sales->Open(station_.Get());
    EXPECT_TRUE(FAILED(hr)) << c.what;
    EXPECT_FALSE(ErrorOf(hr).description.empty()) << c.what;
    SHORT station = -1;
    EXPECT_EQ(sales->get_Station(&station), S_OK);
    EXPECT_EQ(station, 0) << c.what;
    // Not a half-open object whose every line fails later.
    EXPECT_EQ(NewSaleOn(sales.Get()), E_POINTER) << c.what;
    ComPtr<IDispatch> inventory;
    Bstr name("Ledgrin.Inventory");
    EXPECT_EQ(sales->get_Object(name.Get(), inventory.Put()), S_OK);
    EXPECT_FALSE(inventory) << c.what;
    station_->CloseStation();
    Raw(c.restore);
    station_ = OpenStation(3);
  }
  sales_ = OpenSales(station_.Get());
}

TEST_F(SalesObjectTest, CreateSaleWritesTheHeader) {
  const std::string thirty(30, 'R'), sixty(60, 'N');
  const struct {
    const char* custId;
    std::string custName;
    std::string ref;
    std::string expected;  // cust_id|cust_name|ref_no (ID: the sale's id)
  } cases[] = {
      {"C100", "Somebody else", "R1", "C100|Ann Lee|R1"},  // the customer's own name
      {"c100", "", "R2", "c100|Ann Lee|R2"},
      {"NOBODY", "Given name", "R3", "NOBODY|<null>|R3"},  // not a customer: no name at all
      {"", sixty, "", "<null>|" + std::string(50, 'N') + "|ID"},
      {"", "O'Brien \"*%", thirty, "<null>|O'Brien \"*%|RRRRRRRRRRRR"},  // 12 below TableVersion 17
  };
  for (const auto& c : cases) {
    ASSERT_EQ(NewSale(c.custId, c.custName.c_str(), c.ref.c_str()), S_OK);
    const LONG id = SaleId();
    std::string expected = c.expected;
    if (expected.find("ID") != std::string::npos) expected.replace(expected.find("ID"), 2, std::to_string(id));
    EXPECT_EQ(Rows("SELECT cust_id, cust_name, ref_no FROM tx_sales WHERE id = " + std::to_string(id)), expected);
  }
  // The rest of the header, as the last sale shows it; the dates keep their day.
  Bstr none(""), ref("D1"), post("H");
  ASSERT_EQ(sales_->CreateSale(none.Get(), none.Get(), ref.Get(), SaleDate(2024, 5, 3, 14, 35),
                               SaleDate(2024, 5, 4, 23, 59), 1, -1, post.Get()),
            S_OK);
  EXPECT_EQ(Rows("SELECT type, date_in, date_out, post_type, taxable, tax_override, final_printed, total, total_tax, "
                 "included_tax, discount, sale_closed_seq_no, card_number FROM tx_sales WHERE ref_no = 'D1'"),
            "S|5/3/2024|5/4/2024|H|-1|-1|0|0|0|0|0|<null>|<null>");

  // From TableVersion 17 a reference keeps 20 characters.
  sales_->CloseStation();
  Run({"UPDATE t_settings SET data = '17' WHERE key_setting = 'TableVersion'"});
  ASSERT_EQ(sales_->Open(station_.Get()), S_OK);
  ASSERT_EQ(NewSale("", "", thirty.c_str()), S_OK);
  EXPECT_EQ(One("SELECT ref_no FROM tx_sales WHERE id = " + std::to_string(SaleId())), std::string(20, 'R'));
}

TEST_F(SalesObjectTest, CreateSaleRefusesDatesWithoutCalendarParts) {
  Bstr none(""), post("S");
  const double nan = std::nan("");
  const struct {
    DATE in, out;
  } cases[] = {{nan, 40000}, {40000, nan}, {1e10, 40000}, {40000, -1e10}, {INFINITY, 40000}};
  for (const auto& c : cases) {
    const HRESULT hr = sales_->CreateSale(none.Get(), none.Get(), none.Get(), c.in, c.out, TRUE, FALSE, post.Get());
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(ErrorOf(hr).source, "Ledgrin.Sales");
    EXPECT_EQ(SaleId(), 0);
  }
  EXPECT_EQ(Count("tx_sales"), 0);
}

TEST_F(SalesObjectTest, ASecondCreateSaleAbandonsTheFirst) {
  ASSERT_EQ(NewSale(), S_OK);
  const LONG first = SaleId();
  ASSERT_EQ(NonStock(1, 10, 0, 2), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(NewSale(), S_OK);
  EXPECT_NE(SaleId(), first);
  EXPECT_EQ(Rows("SELECT total, discount, sale_closed_seq_no FROM tx_sales WHERE id = " + std::to_string(first)),
            "0|0|<null>");
  // A failing CreateSale still ends the sale in the object.
  Bstr none(""), post("S");
  EXPECT_EQ(sales_->CreateSale(none.Get(), none.Get(), none.Get(), std::nan(""), 1, 0, 0, post.Get()), E_INVALIDARG);
  EXPECT_EQ(SaleId(), 0);
}

TEST_F(SalesObjectTest, CloseSaleOfAHeaderDeletedBehindTheObjectFailsAndWritesNothing) {
  ASSERT_EQ(NewSale(), S_OK);
  ASSERT_EQ(NonStock(1, 10, 0, 2), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  Run({"DELETE FROM tx_sales"});
  EXPECT_TRUE(FAILED(sales_->CloseSale(TRUE)));
  EXPECT_EQ(Count("tx_sales"), 0);
}

TEST_F(SalesObjectTest, SetCardNumberAndTheShiftNumberKeepToTheSale) {
  ASSERT_EQ(NewSale("", "", "FIRST"), S_OK);
  Bstr card(std::string(25, '4'));
  ASSERT_EQ(sales_->SetCardNumber(card.Get()), S_OK);
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  // A sale created after the shift number changed is closed into that shift.
  ASSERT_EQ(sales_->put_SeqNumber(12), S_OK);
  ASSERT_EQ(NewSale("", "", "SECOND"), S_OK);
  // Reopening the sales set on shift 57 (which lists FIRST) while SECOND is
  // open leaves the header members on SECOND.
  ASSERT_EQ(sales_->put_SeqNumber(57), S_OK);
  Bstr other("5555");
  ASSERT_EQ(sales_->SetCardNumber(other.Get()), S_OK);
  ASSERT_EQ(sales_->put_SeqNumber(12), S_OK);
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  EXPECT_EQ(Header("ref_no, card_number, sale_closed_seq_no"),
            "FIRST|" + std::string(20, '4') + "|57;SECOND|5555|12");
}

TEST_F(SalesObjectTest, GetObjectHandsOutTheObjectsItUses) {
  ComPtr<IDispatch> object;
  Bstr inventory("LEDGRIN.INVENTORY");
  ASSERT_EQ(sales_->get_Object(inventory.Get(), object.Put()), S_OK);
  ComPtr<IZovInventory> items;
  ASSERT_EQ(object.As(IID_IZovInventory, &items), S_OK);
  // The very object the sale posting searches with: its current row moves.
  Bstr key("BEER");
  VARIANT_BOOL found = VARIANT_FALSE;
  ASSERT_EQ(items->FindID(key.Get(), 1, &found), S_OK);
  ASSERT_EQ(NewSale(), S_OK);
  ASSERT_EQ(Item("049000000443", 1, 1.29), S_OK);
  Bstr column("id");
  Variant value;
  ASSERT_EQ(items->GetFieldValue(column.Get(), value.Put()), S_OK);
  EXPECT_EQ(VariantToString(value), "COLA");

  const struct {
    const char* name;
    const IID* iid;
  } cases[] = {{"Ledgrin.Departments", &IID_IZovDepartments},
               {"ledgrin.inventorylinks", &IID_IZovInventoryLinks},
               {"Ledgrin.Services", &IID_IZovServices},
               {"Ledgrin.Customers", &IID_IZovCustomers},
               {"Ledgrin.Vendors", nullptr},
               {"", nullptr}};
  for (const auto& c : cases) {
    Bstr name(c.name);
    ComPtr<IDispatch> got;
    ASSERT_EQ(sales_->get_Object(name.Get(), got.Put()), S_OK) << c.name;
    if (!c.iid) {
      EXPECT_FALSE(got) << c.name;
      continue;
    }
    ComPtr<IUnknown> typed;
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->QueryInterface(*c.iid, typed.PutVoid()), S_OK) << c.name;
  }
  EXPECT_EQ(sales_->get_Object(inventory.Get(), nullptr), E_POINTER);
}

TEST_F(SalesObjectTest, SourceAndUserNameAreKeptAndSourceReachesTheInventoryAtOpen) {
  Bstr text;
  EXPECT_EQ(sales_->get_Source(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "");
  EXPECT_EQ(sales_->get_Source(nullptr), E_POINTER);
  EXPECT_EQ(sales_->put_Source(nullptr), E_POINTER);
  EXPECT_EQ(sales_->put_UserName(nullptr), E_POINTER);
  Bstr source("POS import"), user("Dana");
  ASSERT_EQ(sales_->put_Source(source.Get()), S_OK);
  ASSERT_EQ(sales_->put_UserName(user.Get()), S_OK);
  EXPECT_EQ(sales_->get_UserName(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "Dana");
  ASSERT_EQ(sales_->Open(station_.Get()), S_OK);
  ComPtr<IDispatch> object;
  Bstr name("Ledgrin.Inventory");
  ASSERT_EQ(sales_->get_Object(name.Get(), object.Put()), S_OK);
  ComPtr<IZovInventory> inventory;
  ASSERT_EQ(object.As(IID_IZovInventory, &inventory), S_OK);
  EXPECT_EQ(inventory->get_Source(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "POS import");
}

TEST_F(SalesObjectTest, AnExpenseItemBecomesAnInventoryItemAllOrNothing) {
  auto item = [&](const char* id) {
    return Rows(std::string("SELECT department, inv_type, no_send FROM t_inv WHERE id = '") + id + "'");
  };
  // Found by UPC (then by id); its three changes made.
  Bstr upc("000000999001");
  ASSERT_EQ(sales_->AddInventoryItemFromExpenseItem(upc.Get(), 1, 2), S_OK);
  EXPECT_EQ(item("EXPENSE"), "2|I|0");
  Bstr unknown(std::string("NO SUCH ITEM WITH A LONG ID"));
  HRESULT hr = sales_->AddInventoryItemFromExpenseItem(unknown.Get(), 1, 2);
  EXPECT_EQ(Failure(hr), "0x80042003 Ledgrin.Sales: Unknown inventory item NO SUCH ITEM WITH A");

  // The third change refused: none of them stays.
  Run({"UPDATE t_inv SET department = 4, inv_type = 'X', no_send = NULL WHERE id = 'EXPENSE'"});
  Raw("CREATE TRIGGER refuse_no_send BEFORE UPDATE OF no_send ON t_inv WHEN NEW.id = 'EXPENSE' "
      "BEGIN SELECT RAISE(ABORT, 'no_send refused'); END");
  Bstr id("EXPENSE");
  hr = sales_->AddInventoryItemFromExpenseItem(id.Get(), 1, 2);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(ErrorOf(hr).description.find("refused"), std::string::npos) << Failure(hr);
  EXPECT_EQ(item("EXPENSE"), "4|X|<null>");
}

}  // namespace
}  // namespace zov::testing
