// "Ledgrin.FuelInvoiceBuilder": the lenient numbers in process, and through
// the registered libledgrin.so with a real "ZovStringMap.StringMapper" of
// product codes: the vocabulary's letter case and refusals, details whose
// product has no tank, the sales tax, total_due against the computed total,
// and the failures that roll an invoice back whole (a failing look-up, no
// string map, the database).
#include <gtest/gtest.h>

#include "ledgrin/purchasing/fuel_invoice_builder.h"
#include "ledgrin/purchasing/purchasing_test_support.h"
#include "zovstringmap_idl.h"

namespace zov::testing {
namespace {

TEST(FuelInvoiceNumbers, AreReadLeniently) {
  const std::pair<const char*, double> cases[] = {
      {"1000.5", 1000.5}, {"  12.5e1 gal", 125}, {"-3.25", -3.25}, {"+.5", 0.5}, {"7.", 7},
      {"1e", 1},          {"2e+x", 2},           {"", 0},          {"abc", 0},  {".", 0},
      {"-", 0},           {"nan", 0},            {"inf", 0},       {"0x1A", 0}, {"1,234.50", 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LenientNumber(text), value) << text;
}

// One element of the protocol.
struct Element {
  const char* name;
  std::vector<std::pair<const char*, const char*>> values;
  std::vector<Element> children;
};

class FuelInvoiceBuilderTest : public PurchasingFixture {
 protected:
  void SetUp() override {
    PurchasingFixture::SetUp();
    auto reg = Export<HRESULT (*)()>(ZOV_STRINGMAP_LIBRARY, "DllRegisterServer");
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    builder_ = OpenObject<IZovFuelInvoiceBuilder>(u"Ledgrin.FuelInvoiceBuilder", IID_IZovFuelInvoiceBuilder);
    Bstr vendor("FUELCO");
    ASSERT_EQ(builder_->put_Vendor(vendor.Get()), S_OK);
    map_ = Create<IZovStringBuilder>(u"ZovStringMap.StringMapper", IID_IZovStringBuilder);
    for (const auto& [code, tank] : {std::pair{"UNL87", "1"}, {"PRE93", "2"}, {"DSL", "3"}, {"KERO", ""}})
      ASSERT_EQ(map_->Add(Bstr(code).Get(), Bstr(tank).Get()), S_OK);
  }
  void TearDown() override {
    if (builder_) builder_->Close();
    builder_.Reset();
    map_.Reset();
    PurchasingFixture::TearDown();
  }

  // Sends an element with its values and children; the result of its Done
  // (S_FALSE when Create refused it).
  HRESULT Send(const Element& e) {
    VARIANT_BOOL accepted = VARIANT_FALSE;
    const HRESULT created = builder_->Create(Bstr(e.name).Get(), &accepted);
    if (FAILED(created)) return created;
    if (!accepted) return S_FALSE;
    for (const auto& [name, value] : e.values) EXPECT_EQ(builder_->AddValue(Bstr(name).Get(), Bstr(value).Get()), S_OK);
    for (const Element& child : e.children) EXPECT_EQ(Send(child), S_OK) << child.name;
    return builder_->Done();
  }
  void UseMap() { ASSERT_EQ(builder_->SetStringMapper(map_.Get()), S_OK); }

  static Element Detail(const char* product, const char* gross, const char* net, const char* cost) {
    return {"Detail", {{"product_id", product}, {"gross", gross}, {"net", net}, {"unit_cost", cost}}, {}};
  }
  static Element Invoice(const char* number, const char* due, std::vector<Element> details) {
    Element invoice{"Invoice", {{"invoice_id", number}, {"invoice_date", "3/3/2009 2:05:00 PM"}}, std::move(details)};
    if (due) invoice.values.push_back({"total_due", due});
    return invoice;
  }
  // The invoice's header, lines and account rows.
  std::string Posted(const char* number) {
    const std::string id = One(std::string("SELECT id FROM tx_invoices WHERE invoice = '") + number + "'");
    return Rows("SELECT vendor_id, total, print_check FROM tx_invoices WHERE id = " + id) + " / " +
           Rows("SELECT tank_no, gross, net, unit_cost, total, additional_cost FROM txd_fuel_delivery WHERE id = " +
                id + " ORDER BY tank_no") +
           " / " + Rows("SELECT account_no, amount FROM tx_invoice_accounts WHERE id = " + id) + " / " +
           Rows("SELECT tax_rate, additional_cost FROM tx_fuel_delivery_adjust WHERE id = " + id);
  }

  ComPtr<IZovFuelInvoiceBuilder> builder_;
  ComPtr<IZovStringBuilder> map_;
};

TEST_F(FuelInvoiceBuilderTest, PostsEachInvoiceWithItsMappedDetails) {
  UseMap();
  ASSERT_EQ(builder_->AddSalesTax(Bstr("SALES TAX").Get(), 0.05), S_OK);
  ASSERT_EQ(builder_->put_PrintCheck(VARIANT_TRUE), S_OK);
  struct Case {
    const char* what;
    Element invoice;
    const char* posted;
  };
  const Case cases[] = {
      {"two tanks, due as computed",
       Invoice("A-1", "3234", {Detail("UNL87", "1000", "995", "2"), Detail("PRE93", "500", "500", "2.18")}),
       "FUELCO|3234|-1 / 1|1000|995|2|1990|<null>;2|500|500|2.18|1090|<null> / SALES TAX|154 / 0.05|<null>"},
      {"998.50 computed against 1000.00 due: 1.50 spread",
       Invoice("A-2", "1000.00", {Detail("UNL87", "500", "500", "1.9019")}),
       "FUELCO|1000|-1 / 1|500|500|1.9019|950.95|1.5 / SALES TAX|47.55 / 0.05|1.5"},
      {"a product without a tank, and one the map does not know",
       Invoice("A-3", "", {Detail("KERO", "10", "10", "3"), Detail("JET", "10", "10", "3"),
                           Detail("DSL", "100", "100", "3")}),
       "FUELCO|315.1|-1 / 3|100|100|3|300|<null> / SALES TAX|15 / 0.05|<null>"},
      {"no product maps: created, taxed only by its rate, closed",
       Invoice("A-4", "50", {Detail("JET", "10", "10", "3")}),
       "FUELCO|0|-1 /  /  / 0.05|<null>"},
      {"lenient numbers", Invoice("A-5", " 105.0 USD", {Detail("DSL", "100 gal", "100gal", "1.00/gal")}),
       "FUELCO|105|-1 / 3|100|100|1|100|-0.1 / SALES TAX|5 / 0.05|-0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HRESULT hr = Send(c.invoice);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
    EXPECT_EQ(Posted(c.invoice.values[0].second), c.posted);
  }
  // Every invoice is closed: none stays open.
  EXPECT_EQ(One("SELECT COUNT(*) FROM tx_invoices WHERE type = 'F'"), "5");
  EXPECT_EQ(One("SELECT COUNT(*) FROM tx_fuel_delivery_adjust"), "5");
}

TEST_F(FuelInvoiceBuilderTest, TheVocabularysLetterCaseAndRefusals) {
  UseMap();
  // Element names in any case; value names exactly: Invoice_ID is kept but
  // never read. Without AddSalesTax the account "SALES TAX" gets 0.
  Element invoice{"invoice", {{"Invoice_ID", "X-1"}}, {{"DETAIL", {{"product_id", "DSL"}, {"net", "10"}}, {}}}};
  ASSERT_EQ(Send(invoice), S_OK);
  EXPECT_EQ(Rows("SELECT invoice, total FROM tx_invoices"), "<null>|0.01");  // the tank's extra charge
  EXPECT_EQ(Rows("SELECT tank_no, net, unit_cost, total FROM txd_fuel_delivery"), "3|10|0|0");
  EXPECT_EQ(Rows("SELECT account_no, amount FROM tx_invoice_accounts"), "SALES TAX|0");
  EXPECT_EQ(Rows("SELECT tax_rate FROM tx_fuel_delivery_adjust"), "0");

  // A value missing from a Detail is empty, not the previous Detail's.
  ASSERT_EQ(Send({"Invoice", {{"invoice_id", "X-2"}},
                  {Detail("UNL87", "100", "100", "2"), {"Detail", {{"product_id", "PRE93"}, {"net", "50"}}, {}}}}),
            S_OK);
  EXPECT_EQ(Rows("SELECT tank_no, gross, net, unit_cost FROM txd_fuel_delivery WHERE tank_no < 3 ORDER BY tank_no"),
            "1|100|100|2;2|0|50|0");

  VARIANT_BOOL accepted = VARIANT_TRUE;
  // A Detail without an Invoice, an Invoice inside an Invoice, a Detail
  // inside a Detail, an unknown root: refused.
  EXPECT_EQ(builder_->Create(Bstr("Detail").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_FALSE);
  EXPECT_EQ(builder_->Create(Bstr("Delivery").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_FALSE);
  ASSERT_EQ(builder_->Create(Bstr("Invoice").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_TRUE);
  EXPECT_EQ(builder_->Create(Bstr("Invoice").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_FALSE);
  ASSERT_EQ(builder_->Create(Bstr("Detail").Get(), &accepted), S_OK);
  EXPECT_EQ(builder_->Create(Bstr("Detail").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_FALSE);
  EXPECT_EQ(builder_->Done(), S_OK);  // the Detail
  EXPECT_EQ(builder_->Done(), S_OK);  // the Invoice: posted
  EXPECT_EQ(builder_->Done(), S_OK);  // nothing open: nothing done
  EXPECT_EQ(One("SELECT COUNT(*) FROM tx_invoices"), "3");

  // Null texts; the properties.
  EXPECT_EQ(builder_->Create(nullptr, &accepted), E_POINTER);
  EXPECT_EQ(builder_->Create(Bstr("Invoice").Get(), nullptr), E_POINTER);
  EXPECT_EQ(builder_->AddValue(nullptr, Bstr("x").Get()), E_POINTER);
  EXPECT_EQ(builder_->put_Vendor(nullptr), E_POINTER);
  EXPECT_EQ(builder_->AddSalesTax(nullptr, 0.1), E_POINTER);
  EXPECT_EQ(builder_->SetStringMapper(nullptr), E_POINTER);
  Bstr vendor;
  EXPECT_EQ(builder_->get_Vendor(vendor.Put()), S_OK);
  EXPECT_EQ(vendor.Utf8(), "FUELCO");
  EXPECT_EQ(builder_->put_PrintCheck(2), S_OK);
  VARIANT_BOOL printCheck = VARIANT_FALSE;
  EXPECT_EQ(builder_->get_PrintCheck(&printCheck), S_OK);
  EXPECT_EQ(printCheck, VARIANT_TRUE);
  EXPECT_EQ(Failure(builder_->SetStringMapper(station_.Get())),
            "0x80042015 Ledgrin.FuelInvoiceBuilder: Unable to set StringMappper object.");
}

// A failure while an invoice is posted takes the whole invoice back, ends
// the element and is Done's error; the next invoice posts.
TEST_F(FuelInvoiceBuilderTest, AFailedInvoiceIsRolledBackWhole) {
  const Element good = Invoice("G-1", "", {Detail("UNL87", "10", "10", "2")});
  // No string map: nothing can be posted.
  EXPECT_EQ(Failure(Send(good)), "0x80042015 Ledgrin.FuelInvoiceBuilder: StringMapper usage failed.");
  EXPECT_EQ(One("SELECT COUNT(*) FROM tx_invoices"), "0");

  // A map whose look-up fails.
  const std::string key = "CLSID\\" + GuidToString(CLSID_ZovStringMapper) + "\\InprocServer32";
  ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, key, "", ZOV_FAILING_MAP_LIBRARY), 0);
  ComPtr<IUnknown> failing;
  ASSERT_EQ(CoCreateInstance(CLSID_ZovStringMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, failing.PutVoid()),
            S_OK);
  ASSERT_EQ(builder_->SetStringMapper(failing.Get()), S_OK);
  const Element bad = Invoice("B-1", "100", {Detail("bad", "10", "10", "2")});
  EXPECT_EQ(Failure(Send(bad)), "0x80042015 Ledgrin.FuelInvoiceBuilder: StringMapper usage failed.");
  EXPECT_EQ(One("SELECT COUNT(*) FROM tx_invoices"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM tx_fuel_delivery_adjust"), "0");

  // The element was ended: a new Invoice is accepted, and posts.
  UseMap();
  ASSERT_EQ(Send(good), S_OK);
  EXPECT_EQ(Rows("SELECT invoice, total FROM tx_invoices"), "G-1|20");

  // A database failure halfway: the engine's error, nothing of the invoice.
  Refuse("no_adjust", "INSERT", "tx_fuel_delivery_adjust", "1");
  const CallError e = ErrorOf(Send(Invoice("G-2", "", {Detail("DSL", "10", "10", "2")})));
  EXPECT_EQ(e.hr & 0xFFFF0000, static_cast<HRESULT>(0x800A0000)) << e;
  EXPECT_EQ(e.source, "Ledgrin.FuelInvoiceBuilder");
  EXPECT_EQ(Rows("SELECT invoice FROM tx_invoices"), "G-1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM txd_fuel_delivery"), "1");
  Raw("DROP TRIGGER no_adjust");

  // A product mapped to no tank number the tanks can have.
  ASSERT_EQ(map_->Add(Bstr("BIG").Get(), Bstr("70000").Get()), S_OK);
  EXPECT_EQ(ErrorOf(Send(Invoice("G-3", "", {Detail("BIG", "10", "10", "2")}))).hr, E_INVALIDARG);
  EXPECT_EQ(Rows("SELECT invoice FROM tx_invoices"), "G-1");
}

TEST_F(FuelInvoiceBuilderTest, AfterCloseTheBuilderIsGone) {
  UseMap();
  ASSERT_EQ(builder_->Close(), S_OK);
  VARIANT_BOOL accepted = VARIANT_TRUE;
  EXPECT_EQ(Failure(builder_->Create(Bstr("Invoice").Get(), &accepted)),
            "0x80042015 Ledgrin.FuelInvoiceBuilder: Builder object not allocated!");
  EXPECT_EQ(Failure(builder_->AddValue(Bstr("a").Get(), Bstr("b").Get())),
            "0x80042015 Ledgrin.FuelInvoiceBuilder: Builder object not allocated!");
  EXPECT_EQ(Failure(builder_->Done()), "0x80042015 Ledgrin.FuelInvoiceBuilder: Builder object not allocated!");
  SHORT station = -1;
  EXPECT_EQ(builder_->get_Station(&station), S_OK);
  EXPECT_EQ(station, 0);
}

}  // namespace
}  // namespace zov::testing
