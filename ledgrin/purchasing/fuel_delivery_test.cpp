// "Ledgrin.FuelDelivery" through the registered libledgrin.so: line totals
// and extra charges by the vendor's basis, the additional cost's shares, the
// sales tax on the products, expenses and payments, the close, an open
// invoice finished by whatever ends it, units written whole, the texts and
// terms of the header, bad input, and the shift's closed deliveries as
// ZOVDATA.
#include <gtest/gtest.h>

#include <limits>

#include "ledgrin/purchasing/purchasing_test_support.h"

namespace zov::testing {
namespace {

class FuelDeliveryTest : public PurchasingFixture {
 protected:
  void SetUp() override {
    PurchasingFixture::SetUp();
    delivery_ = OpenObject<IZovFuelDelivery>(u"Ledgrin.FuelDelivery", IID_IZovFuelDelivery);
  }
  void TearDown() override {
    if (delivery_) delivery_->CloseStation();
    delivery_.Reset();
    PurchasingFixture::TearDown();
  }

  HRESULT NewInvoice(const char* vendor, const char* number = "D-1", DATE date = PurchaseDate(2009, 3, 3, 14, 5)) {
    Bstr num(number), id(vendor);
    return delivery_->CreateFuelDeliveryInvoice(num.Get(), date, id.Get(), TRUE);
  }
  void MustCreate(const char* vendor, const char* number = "D-1") {
    const HRESULT hr = NewInvoice(vendor, number);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
  }
  void Product(SHORT tank, double gross, double net, double cost) {
    const HRESULT hr = delivery_->AddProductPurchase(tank, gross, net, cost);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
  }
  double Total() {
    double total = -1;
    const HRESULT hr = delivery_->get_Total(&total);
    EXPECT_EQ(hr, S_OK) << Failure(hr);
    return total;
  }
  LONG Id() {
    LONG id = -1;
    EXPECT_EQ(delivery_->get_ID(&id), S_OK);
    return id;
  }
  std::string Of(const char* sql, LONG id) { return Rows(std::string(sql) + std::to_string(id)); }

  ComPtr<IZovFuelDelivery> delivery_;
};

TEST_F(FuelDeliveryTest, LineTotalsAndExtraChargesFollowTheVendorsBasis) {
  struct Case {
    const char* vendor;
    int calculateUsing;
    const char* line;   // txd_fuel_delivery: gross|net|unit_cost|total
    const char* basis;  // pay_on_gross_or_net
    double charge;      // the Freight charge of tank 3 at 0.001
  };
  const Case cases[] = {
      {"FUELCO", 2, "1000|995|1.2|1194", "N", 1.19},   // on the line total
      {"GROSSCO", 2, "1000|995|1.2|1200", "G", 1.20},  // a gross vendor's line
      {"FUELCO", 1, "1000|995|1.2|1194", "N", 1.00},   // on the gross volume
      {"FUELCO", 0, "1000|995|1.2|1194", "N", 1.00},   // on the net volume: 0.995 half up
      {"FUELCO", 3, "1000|995|1.2|1194", "N", 0.00},   // no base: written as 0
      {"LOWG", 2, "1000|995|1.2|1194", "N", 1.19},     // "g" is not gross
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + " using " + std::to_string(c.calculateUsing));
    Run({"UPDATE td_extra_charges SET calculate_using = " + std::to_string(c.calculateUsing) + " WHERE extra_no = 4"});
    MustCreate(c.vendor);
    const LONG id = Id();
    Product(3, 1000, 995, 1.2);
    EXPECT_EQ(Of("SELECT gross, net, unit_cost, total FROM txd_fuel_delivery WHERE id = ", id), c.line);
    // Only the applied charge that is not prepaid.
    EXPECT_EQ(Of("SELECT tax_no, tank_no, amount FROM txd_fuel_delivery_taxes WHERE id = ", id),
              "4|3|" + VariantToString(Variant::FromDouble(c.charge)));
    EXPECT_EQ(Of("SELECT pay_on_gross_or_net FROM tx_invoices WHERE id = ", id), c.basis);
    const double line = std::string(c.basis) == "G" ? 1200.00 : 1194.00;
    EXPECT_DOUBLE_EQ(Total(), line + c.charge);
  }
  // A tank whose charge is not applied carries none.
  Product(4, 500, 500, 1);
  EXPECT_EQ(One("SELECT COUNT(*) FROM txd_fuel_delivery_taxes WHERE tank_no = 4"), "0");
}

TEST_F(FuelDeliveryTest, AdditionalCostIsSpreadByVolumeWithTheRemainderOnTheFirstLine) {
  struct Case {
    const char* vendor;
    std::vector<std::pair<double, double>> volumes;  // gross, net per tank (tanks 1, 2, ...)
    double amount;
    const char* shares;
  };
  const Case cases[] = {
      {"FUELCO", {{1000, 1000}, {2000, 2000}}, 100, "33.33;66.67"},
      {"FUELCO", {{1000, 1000}, {1000, 1000}, {1000, 1000}}, 100, "33.34;33.33;33.33"},
      {"GROSSCO", {{1000, 990}, {3000, 990}}, 100, "25;75"},
      {"FUELCO", {{1000, 1000}, {1000, 1000}}, 100.004, "50;50"},  // the amount to the cent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shares);
    MustCreate(c.vendor);
    const LONG id = Id();
    SHORT tank = 1;
    for (const auto& [gross, net] : c.volumes) Product(tank++, gross, net, 1.0);
    const double lines = Total();
    ASSERT_EQ(delivery_->AddAdditionalCost(c.amount), S_OK);
    EXPECT_EQ(Rows("SELECT additional_cost FROM txd_fuel_delivery WHERE id = " + std::to_string(id) +
                   " ORDER BY tank_no"),
              c.shares);
    EXPECT_EQ(Of("SELECT additional_cost FROM tx_fuel_delivery_adjust WHERE id = ", id), "100");
    EXPECT_DOUBLE_EQ(Total(), lines + 100);
  }
}

// A second additional cost replaces the first in the lines, the adjustment
// row and the total alike, so that the closed total is what the rows carry.
TEST_F(FuelDeliveryTest, ASecondAdditionalCostReplacesTheFirstInTheTotalToo) {
  MustCreate("FUELCO");
  const LONG id = Id();
  Product(1, 1000, 1000, 1.0);
  Product(2, 1000, 1000, 1.0);
  ASSERT_EQ(delivery_->AddAdditionalCost(100), S_OK);
  EXPECT_DOUBLE_EQ(Total(), 2100);
  ASSERT_EQ(delivery_->AddAdditionalCost(40), S_OK);
  EXPECT_DOUBLE_EQ(Total(), 2040);
  ASSERT_EQ(delivery_->CloseInvoice(), S_OK);
  EXPECT_EQ(Of("SELECT SUM(total) + SUM(additional_cost) FROM txd_fuel_delivery WHERE id = ", id), "2040");
  EXPECT_EQ(Of("SELECT total FROM tx_invoices WHERE id = ", id), "2040");
  EXPECT_EQ(Of("SELECT additional_cost FROM tx_fuel_delivery_adjust WHERE id = ", id), "40");
}

TEST_F(FuelDeliveryTest, SalesTaxOnTheProductsExpensesAndPayments) {
  MustCreate("FUELCO");
  const LONG id = Id();
  Bstr tax("SALES TAX"), utilities("6010"), cash("1010"), none(""), check("77");

  // Nothing to tax or to spread yet: the rate stays written, nothing else.
  HRESULT hr = delivery_->AddSalesTax(tax.Get(), 0.07);
  EXPECT_EQ(Failure(hr), "0x80004003 Ledgrin.FuelDelivery: No Products for Sales Tax.");
  hr = delivery_->AddAdditionalCost(10);
  EXPECT_EQ(Failure(hr), "0x80004003 Ledgrin.FuelDelivery: No Products for Additional Cost.");
  EXPECT_EQ(Of("SELECT tax_rate, additional_cost FROM tx_fuel_delivery_adjust WHERE id = ", id), "0.07|<null>");
  EXPECT_EQ(Of("SELECT COUNT(*) FROM tx_invoice_accounts WHERE id = ", id), "0");
  EXPECT_DOUBLE_EQ(Total(), 0);

  Run({"UPDATE td_extra_charges SET calculate_using = 2 WHERE extra_no = 4"});
  Product(3, 1000, 995, 1.2);  // 1194.00 and a charge of 1.19, which is not taxed
  ASSERT_EQ(delivery_->AddSalesTax(tax.Get(), 0.0725), S_OK);  // 86.565: half a cent up
  EXPECT_EQ(Of("SELECT account_no, amount FROM tx_invoice_accounts WHERE id = ", id), "SALES TAX|86.57");
  EXPECT_EQ(Of("SELECT tax_rate FROM tx_fuel_delivery_adjust WHERE id = ", id), "0.0725");

  // Expenses add up in one row (rounded as stored), the total unrounded.
  ASSERT_EQ(delivery_->AddExpense(utilities.Get(), 12.345), S_OK);
  ASSERT_EQ(delivery_->AddExpense(utilities.Get(), 12.345), S_OK);
  EXPECT_EQ(Of("SELECT amount FROM tx_invoice_accounts WHERE account_no = '6010' AND id = ", id), "24.7");
  EXPECT_DOUBLE_EQ(Total(), 1194 + 1.19 + 86.57 + 24.69);

  // Payments add up in one row, the first check number kept; the total stays.
  ASSERT_EQ(delivery_->AddPayment(cash.Get(), 500, none.Get()), S_OK);
  ASSERT_EQ(delivery_->AddPayment(cash.Get(), 250.25, check.Get()), S_OK);
  EXPECT_EQ(Of("SELECT account_no, type, check_no, pymnt FROM tx_payments WHERE id = ", id), "1010|F|<null>|750.25");
  EXPECT_DOUBLE_EQ(Total(), 1194 + 1.19 + 86.57 + 24.69);
}

TEST_F(FuelDeliveryTest, CloseWritesTheTotalAndTheAdjustmentRow) {
  Run({"UPDATE td_extra_charges SET calculate_using = 2 WHERE extra_no = 4"});
  MustCreate("FUELCO", "D-1");
  const LONG first = Id();
  Product(3, 1000, 995, 1.2);
  Product(3, 500, 500, 1.0);  // a second line of the tank: 0.50
  ASSERT_EQ(delivery_->CloseInvoice(), S_OK);
  EXPECT_EQ(Of("SELECT type, total, pay_closed_seq_no, inv_closed_seq_no FROM tx_invoices WHERE id = ", first),
            "F|1695.69|<null>|<null>");
  EXPECT_EQ(Of("SELECT extra_charge_total, additional_cost, tax_rate FROM tx_fuel_delivery_adjust WHERE id = ", first),
            "1.69|<null>|<null>");

  // Closed: the invoice members need a new one.
  EXPECT_EQ(Id(), 0);
  double total = 0;
  EXPECT_EQ(Failure(delivery_->get_Total(&total)), "0x80004003 Ledgrin.FuelDelivery: Station not setup.");
  EXPECT_EQ(Failure(delivery_->CloseInvoice()), "0x80004003 Ledgrin.FuelDelivery: Header not setup.");
  EXPECT_EQ(Failure(delivery_->AddProductPurchase(1, 1, 1, 1)), "0x80004003 Ledgrin.FuelDelivery: Station not setup.");

  // Without charges the adjustment row is still written.
  MustCreate("FUELCO", "D-2");
  const LONG second = Id();
  Product(1, 100, 100, 2.0);
  ASSERT_EQ(delivery_->CloseInvoice(), S_OK);
  EXPECT_EQ(Of("SELECT COUNT(*), MAX(extra_charge_total) FROM tx_fuel_delivery_adjust WHERE id = ", second),
            "1|<null>");
}

// Whatever ends an open invoice finishes it: its header then holds the total
// its rows carry, and it has its adjustment row.
TEST_F(FuelDeliveryTest, AnOpenInvoiceIsFinishedByWhateverEndsIt) {
  const char* ends[] = {"a new invoice", "CloseStation", "Open", "the release"};
  for (const char* end : ends) {
    SCOPED_TRACE(end);
    delivery_ = OpenObject<IZovFuelDelivery>(u"Ledgrin.FuelDelivery", IID_IZovFuelDelivery);
    MustCreate("FUELCO", end);
    const LONG id = Id();
    Product(1, 100, 100, 2.5);
    const std::string what = end;
    if (what == "a new invoice") {
      MustCreate("FUELCO", "next");
      ASSERT_EQ(delivery_->CloseInvoice(), S_OK);
    } else if (what == "CloseStation") {
      EXPECT_EQ(delivery_->CloseStation(), S_OK);
    } else if (what == "Open") {
      EXPECT_EQ(delivery_->Open(station_.Get()), S_OK);
    } else {
      delivery_.Reset();
    }
    EXPECT_EQ(Of("SELECT total FROM tx_invoices WHERE id = ", id), "250");
    EXPECT_EQ(Of("SELECT COUNT(*) FROM tx_fuel_delivery_adjust WHERE id = ", id), "1");
  }
}

// A create whose close of the open invoice fails writes nothing new, and the
// open invoice stays open.
TEST_F(FuelDeliveryTest, AFailedCloseFailsTheCreate) {
  MustCreate("FUELCO", "D-1");
  const LONG id = Id();
  Product(1, 100, 100, 7.77);
  Refuse("no_close", "UPDATE", "tx_invoices", "NEW.total = 777");
  const HRESULT hr = NewInvoice("FUELCO", "D-2");
  EXPECT_EQ(ErrorOf(hr).hr & 0xFFFF0000, static_cast<HRESULT>(0x800A0000)) << Failure(hr);
  EXPECT_EQ(Rows("SELECT invoice, total FROM tx_invoices"), "D-1|0");
  EXPECT_EQ(Id(), id);
  EXPECT_DOUBLE_EQ(Total(), 777);
  Raw("DROP TRIGGER no_close");
  MustCreate("FUELCO", "D-2");
  EXPECT_EQ(Rows("SELECT invoice, total FROM tx_invoices ORDER BY id"), "D-1|777;D-2|0");

  // An invoice whose header a client's rollback took is forgotten.
  ASSERT_EQ(delivery_->CloseInvoice(), S_OK);
  ASSERT_EQ(station_->BeginTrans(), S_OK);
  MustCreate("FUELCO", "gone");
  Product(1, 10, 10, 1);
  ASSERT_EQ(station_->Rollback(), S_OK);
  MustCreate("FUELCO", "D-3");
  EXPECT_EQ(Rows("SELECT invoice FROM tx_invoices ORDER BY id"), "D-1;D-2;D-3");
}

// A product line and its charges go together; an additional cost's shares
// and adjustment row too.
TEST_F(FuelDeliveryTest, UnitsAreWrittenWhole) {
  MustCreate("FUELCO");
  const LONG id = Id();
  Refuse("no_charge", "INSERT", "txd_fuel_delivery_taxes", "1");
  // The engine's refusal: its code (a validation rule, 3317) and its text.
  const std::string refused = "0x800A0CF5 Ledgrin.FuelDelivery: refused by the test";
  EXPECT_EQ(Failure(delivery_->AddProductPurchase(3, 1000, 995, 1.2)), refused);
  EXPECT_EQ(Of("SELECT COUNT(*) FROM txd_fuel_delivery WHERE id = ", id), "0");
  EXPECT_DOUBLE_EQ(Total(), 0);
  Product(1, 1000, 1000, 1.0);
  Product(2, 1000, 1000, 1.0);
  Refuse("no_adjust", "INSERT", "tx_fuel_delivery_adjust", "1");
  EXPECT_EQ(Failure(delivery_->AddAdditionalCost(100)), refused);
  EXPECT_EQ(Of("SELECT COUNT(*) FROM txd_fuel_delivery WHERE additional_cost IS NOT NULL AND id = ", id), "0");
  EXPECT_DOUBLE_EQ(Total(), 2000);
  Raw("DROP TRIGGER no_adjust");
  ASSERT_EQ(delivery_->AddAdditionalCost(100), S_OK);
  EXPECT_DOUBLE_EQ(Total(), 2100);
}

TEST_F(FuelDeliveryTest, HeaderTextsAndTheVendorsTerms) {
  struct Case {
    const char* vendor;
    const char* number;
    const char* header;  // invoice|date|due_date|vendor_id|pay_on_gross_or_net|print_check
  };
  const Case cases[] = {
      {"FUELCO", "D-1", "D-1|3/3/2009|3/13/2009 2:05:00 PM|FUELCO|N|-1"},  // net 10 days
      {"GROSSCO", "D-2", "D-2|3/3/2009|3/3/2009 2:05:00 PM|GROSSCO|G|-1"},
      {"NOBODYVENDOR", "123456789012345678901234567890", "1234567890123456789012345|3/3/2009|3/3/2009 2:05:00 PM|"
                                                        "NOBODYVEND|N|-1"},
      {"", "", "<null>|3/3/2009|3/3/2009 2:05:00 PM|<null>|N|-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vendor);
    MustCreate(c.vendor, c.number);
    EXPECT_EQ(Of("SELECT invoice, [date], due_date, vendor_id, pay_on_gross_or_net, print_check FROM tx_invoices "
                 "WHERE id = ",
                 Id()),
              c.header);
  }
}

TEST_F(FuelDeliveryTest, BadInputIsRefusedWithoutWriting) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto closed = Create<IZovFuelDelivery>(u"Ledgrin.FuelDelivery", IID_IZovFuelDelivery);
  Bstr num("D-1"), vendor("FUELCO"), account("O'Brien \"x\" %");
  EXPECT_EQ(Failure(closed->CreateFuelDeliveryInvoice(num.Get(), 39875, vendor.Get(), FALSE)),
            "0x80004003 Ledgrin.FuelDelivery: Station not setup.");
  EXPECT_EQ(ErrorOf(delivery_->CreateFuelDeliveryInvoice(num.Get(), nan, vendor.Get(), FALSE)).hr, E_INVALIDARG);
  EXPECT_EQ(One("SELECT COUNT(*) FROM tx_invoices"), "0");

  MustCreate("FUELCO");
  const LONG id = Id();
  EXPECT_EQ(Failure(delivery_->AddProductPurchase(1, nan, 10, 1)),
            "0x80070057 Ledgrin.FuelDelivery: Gross is not a number.");
  EXPECT_EQ(ErrorOf(delivery_->AddProductPurchase(1, 10, 10, std::numeric_limits<double>::infinity())).hr,
            E_INVALIDARG);
  EXPECT_EQ(ErrorOf(delivery_->AddExpense(account.Get(), nan)).hr, E_INVALIDARG);
  EXPECT_EQ(ErrorOf(delivery_->AddPayment(account.Get(), nan, nullptr)).hr, E_INVALIDARG);
  EXPECT_EQ(ErrorOf(delivery_->AddSalesTax(account.Get(), nan)).hr, E_INVALIDARG);
  EXPECT_EQ(ErrorOf(delivery_->AddAdditionalCost(nan)).hr, E_INVALIDARG);
  EXPECT_EQ(Of("SELECT COUNT(*) FROM txd_fuel_delivery WHERE id = ", id), "0");
  EXPECT_EQ(Of("SELECT COUNT(*) FROM tx_fuel_delivery_adjust WHERE id = ", id), "0");
  EXPECT_DOUBLE_EQ(Total(), 0);

  // Quotes and wildcards in an account are only characters of it.
  ASSERT_EQ(delivery_->AddExpense(account.Get(), 5), S_OK);
  ASSERT_EQ(delivery_->AddExpense(account.Get(), 5), S_OK);
  ASSERT_EQ(delivery_->AddPayment(account.Get(), 5, nullptr), S_OK);
  EXPECT_EQ(Of("SELECT account_no, amount FROM tx_invoice_accounts WHERE id = ", id), "O'Brien \"x\" %|10");
  EXPECT_EQ(Of("SELECT account_no, pymnt FROM tx_payments WHERE id = ", id), "O'Brien \"x\" %|5");
}

TEST_F(FuelDeliveryTest, TheShiftsClosedDeliveriesAsZovData) {
  Run({"UPDATE td_extra_charges SET calculate_using = 2 WHERE extra_no = 4"});
  Bstr tax("SALES TAX"), utilities("6010"), cash("1010"), check("1234");
  MustCreate("FUELCO", "D-1");
  const LONG first = Id();
  Product(3, 1000, 995, 1.2);
  Product(1, 500, 500, 1.0);
  ASSERT_EQ(delivery_->AddSalesTax(tax.Get(), 0.05), S_OK);
  ASSERT_EQ(delivery_->AddAdditionalCost(15), S_OK);
  ASSERT_EQ(delivery_->AddExpense(utilities.Get(), 20), S_OK);
  ASSERT_EQ(delivery_->AddPayment(cash.Get(), 100, check.Get()), S_OK);
  ASSERT_EQ(delivery_->CloseInvoice(), S_OK);
  MustCreate("GROSSCO", "D-2");  // without sales tax on a liability account
  const LONG second = Id();
  Product(2, 100, 99, 2.0);
  ASSERT_EQ(delivery_->CloseInvoice(), S_OK);
  MustCreate("FUELCO", "D-3");  // not closed into the shift
  ASSERT_EQ(delivery_->CloseInvoice(), S_OK);
  // The payables side closes the first two into shift 57.
  Run({"UPDATE tx_invoices SET inv_closed_seq_no = 57 WHERE id IN (" + std::to_string(first) + ", " +
       std::to_string(second) + ")",
       "UPDATE tx_payments SET check_printed = True"});

  Bstr text;
  ASSERT_EQ(delivery_->get_XMLText(text.Put()), S_OK) << Failure(E_FAIL);
  const std::string xml = text.Utf8();
  for (const char* part : {
           "<FUELDELIVERIES><FUELDELIVERY><INVOICENUM>D-1</INVOICENUM><DATE>3/3/2009</DATE>"
           "<DUEDATE>3/13/2009 2:05:00 PM</DUEDATE><VENDORID>FUELCO</VENDORID>"
           "<PAYONGROSSORNET>N</PAYONGROSSORNET>",
           "<PRINTCHECK>TRUE</PRINTCHECK><CHECKPRINTED>TRUE</CHECKPRINTED>"
           "<EXTRACHARGES>1.19</EXTRACHARGES><ADDCOST>15</ADDCOST>"
           "<SALESTAX><ACCOUNT>SALES TAX</ACCOUNT><RATE>0.05</RATE><TOTAL>84.7</TOTAL></SALESTAX>",
           "<PRODUCT><ID>3</ID><GROSSADDVOLUME>1000</GROSSADDVOLUME><NETADDVOLUME>995</NETADDVOLUME>"
           "<PRICE>1.2</PRICE><TOTAL>1194</TOTAL><ADDCOST>11.170000</ADDCOST></PRODUCT>",
           "<EXPENSES><EXPENSE><ACCOUNT>6010</ACCOUNT><AMOUNT>20</AMOUNT></EXPENSE></EXPENSES>"
           "<PAYMENTS><PAYMENT><ACCOUNT>1010</ACCOUNT><CHECKNUMBER>1234</CHECKNUMBER><AMOUNT>100</AMOUNT></PAYMENT>"
           "</PAYMENTS></FUELDELIVERY>",
           // No sales tax row on a liability account: no SALESTAX element.
           "<CHECKPRINTED>FALSE</CHECKPRINTED><EXTRACHARGES>0</EXTRACHARGES><ADDCOST>0</ADDCOST><PRODUCTS>"
           "<PRODUCT><ID>2</ID>",
           "<EXPENSES/><PAYMENTS/></FUELDELIVERY></FUELDELIVERIES>",
       })
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  EXPECT_EQ(xml.find("D-3"), std::string::npos);
  EXPECT_EQ(xml.find("<SALESTAX>"), xml.rfind("<SALESTAX>"));

  // Without "Totals" no collection; what is given back is not read.
  delivery_->put_XMLOption(Bstr("Totals").Get(), *Variant::FromBool(false).Get());
  ASSERT_EQ(delivery_->get_XMLText(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8().find("FUELDELIVERIES"), std::string::npos) << text.Utf8();
  EXPECT_EQ(delivery_->put_XMLText(Bstr("<not xml").Get()), S_OK);
  EXPECT_EQ(delivery_->putref_XML(nullptr), S_OK);
  // The members stand in its own interface only: it has no IZovXML part.
  ComPtr<IUnknown> xmlPart;
  EXPECT_EQ(delivery_->QueryInterface(IID_IZovXML, xmlPart.PutVoid()), E_NOINTERFACE);
  EXPECT_FALSE(xmlPart);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(delivery_->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovXML), S_FALSE);
}

}  // namespace
}  // namespace zov::testing
