// The Marlix builder object: its properties and maps, the element tree it
// accepts, and each root as one unit of the station's transaction (a
// failing call gives the tree up whole; releasing the builder rolls an open
// root back).
#include "ledgrin/interchange/interchange_test_support.h"

namespace zov::testing {
namespace {

class MarlixBuilderTest : public MarlixFixture {
 protected:
  VARIANT_BOOL CreateElement(IMarlixBuilder* builder, const char* name) {
    VARIANT_BOOL accepted = VARIANT_FALSE;
    EXPECT_EQ(builder->Create(Bstr(name).Get(), &accepted), S_OK) << name << ": " << ErrorOf(E_FAIL);
    return accepted;
  }
  std::string SalesOfTheShift() { return Rows("SELECT count(*) FROM tx_sales WHERE id > 1"); }
};

TEST_F(MarlixBuilderTest, PropertiesStartAsDefaultsAndKeepWhatIsPut) {
  auto builder = Create<IMarlixBuilder>(u"Ledgrin.MarlixBuilder.1", IID_IMarlixBuilder);
  ASSERT_TRUE(builder);
  SHORT number = -1;
  EXPECT_EQ(builder->get_NewItemDefaultDepartment(&number), S_OK);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(builder->get_DefaultFuelLevel(&number), S_OK);
  EXPECT_EQ(number, 0);
  using Get = HRESULT (STDMETHODCALLTYPE IMarlixBuilder::*)(BSTR*);
  using Put = HRESULT (STDMETHODCALLTYPE IMarlixBuilder::*)(BSTR);
  const std::pair<Get, Put> texts[] = {
      {&IMarlixBuilder::get_SalePostType, &IMarlixBuilder::put_SalePostType},
      {&IMarlixBuilder::get_DefaultEnvelopeDropAccount, &IMarlixBuilder::put_DefaultEnvelopeDropAccount},
      {&IMarlixBuilder::get_DefaultPaidoutExpenseAccount, &IMarlixBuilder::put_DefaultPaidoutExpenseAccount},
  };
  for (const auto& [get, put] : texts) {
    Bstr text;
    EXPECT_EQ((builder.Get()->*get)(text.Put()), S_OK);
    EXPECT_EQ(text.Utf8(), "");
    EXPECT_EQ((builder.Get()->*put)(Bstr("1020").Get()), S_OK);
    EXPECT_EQ((builder.Get()->*get)(text.Put()), S_OK);
    EXPECT_EQ(text.Utf8(), "1020");
    EXPECT_EQ((builder.Get()->*put)(nullptr), E_POINTER);
    EXPECT_EQ((builder.Get()->*get)(nullptr), E_POINTER);
  }

  // No station yet: S_OK and none. A station, then an object that is none:
  // the query's failure without error info, the station kept.
  ComPtr<IDispatch> station;
  EXPECT_EQ(builder->get_StationObject(station.Put()), S_OK);
  EXPECT_FALSE(station);
  EXPECT_EQ(builder->putref_StationObject(station_.Get()), S_OK);
  TestMap notAStation({});
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(builder->putref_StationObject(&notAStation), E_NOINTERFACE);
  EXPECT_EQ(ErrorOf(E_NOINTERFACE).description, "");
  EXPECT_EQ(builder->get_StationObject(station.Put()), S_OK);
  ComPtr<IZovStation> same;
  ASSERT_EQ(station.As(IID_IZovStation, &same), S_OK);
  EXPECT_EQ(same.Get(), station_.Get());
  EXPECT_EQ(builder->putref_StationObject(nullptr), E_POINTER);
  EXPECT_EQ(notAStation.refs, 1u);
}

TEST_F(MarlixBuilderTest, MapsReplaceOneAnotherAndMustBeMaps) {
  TestMap first(std::map<std::string, std::string>{{"01", "1"}});
  TestMap second(std::map<std::string, std::string>{{"01", "2"}});
  ASSERT_EQ(builder_->AddMap(Bstr("FuelGradeID").Get(), &first), S_OK);
  EXPECT_EQ(first.refs, 2u);
  ASSERT_EQ(builder_->AddMap(Bstr("FuelGradeID").Get(), &second), S_OK);
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(second.refs, 2u);

  class NotAMap final : public TestObject<IZovHierarchyDataBuilder> {
   public:
    NotAMap() : TestObject(IID_IZovHierarchyDataBuilder) {}
    HRESULT STDMETHODCALLTYPE Create(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddValue(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Done() override { return E_NOTIMPL; }
  } notAMap;
  EXPECT_EQ(Result(builder_->AddMap(Bstr("FuelGradeID").Get(), &notAMap)),
            (Outcome{ComErrorResult(kErrBuilder), "Unable to get IZovStringBuilder interface."}));
  EXPECT_EQ(second.refs, 2u);  // the map kept
  EXPECT_EQ(builder_->AddMap(nullptr, &second), E_POINTER);
  EXPECT_EQ(builder_->AddMap(Bstr("TankID").Get(), nullptr), E_POINTER);
  builder_.Reset();
  EXPECT_EQ(second.refs, 1u);
}

TEST_F(MarlixBuilderTest, AcceptsTheTreeOfTheVocabularyOnly) {
  struct Case {
    std::vector<const char*> open;  // elements opened first
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {{}, "period", true},
      {{}, "SETUP", true},
      {{}, "Shift", false},
      {{}, "Sales", false},
      {{"Period"}, "Deposits", false},
      {{"Period"}, "Sales", true},
      {{"Period"}, "FuelSales", true},
      {{"Period"}, "MoneyDrops", true},
      {{"Period"}, "FuelProducts", true},
      {{"Period"}, "Paidouts", true},
      {{"Period"}, "Period", false},
      {{"Period", "Sales"}, "Sale", true},
      {{"Period", "Sales"}, "Item", false},
      {{"Period", "Sales", "Sale"}, "item", true},
      {{"Period", "Sales", "Sale"}, "Tax", true},
      {{"Period", "Sales", "Sale"}, "FUEL", true},
      {{"Period", "Sales", "Sale"}, "Payment", false},
      {{"Period", "Sales", "Sale", "Item"}, "Item", false},
      {{"Period", "FuelSales"}, "MeterReading", true},
      {{"Period", "FuelSales"}, "Fuel", false},
      {{"Period", "MoneyDrops"}, "Envelope", true},
      {{"Period", "MoneyDrops"}, "BillReader", true},
      {{"Period", "MoneyDrops"}, "Drop", false},
      {{"Period", "FuelProducts"}, "ProductStock", true},
      {{"Period", "FuelProducts"}, "ProductPrice", true},
      {{"Period", "Paidouts"}, "Paidout", true},
      {{"Period", "Paidouts", "Paidout"}, "Item", true},
      {{"Period", "Paidouts", "Paidout"}, "Expense", true},
      {{"Period", "Paidouts", "Paidout"}, "Tax", false},
      {{"Setup"}, "Inventory", true},
      {{"Setup"}, "Item", false},
      {{"Setup", "Inventory"}, "Item", true},
  };
  for (const Case& c : cases) {
    std::string path;
    for (const char* name : c.open) path += std::string(name) + "/";
    SCOPED_TRACE(path + c.name);
    ComPtr<IMarlixBuilder> builder = NewBuilder();
    for (const char* name : c.open) ASSERT_EQ(CreateElement(builder.Get(), name), VARIANT_TRUE);
    EXPECT_EQ(CreateElement(builder.Get(), c.name), c.accepted ? VARIANT_TRUE : VARIANT_FALSE);
    // Released with its root open: nothing of it stays.
  }
  EXPECT_EQ(SalesOfTheShift(), "0");

  // Nothing open: AddValue and Done change nothing.
  EXPECT_EQ(builder_->AddValue(Bstr("Total").Get(), Bstr("1").Get()), S_OK);
  EXPECT_EQ(builder_->Done(), S_OK);
  VARIANT_BOOL accepted;
  EXPECT_EQ(builder_->Create(nullptr, &accepted), E_POINTER);
  EXPECT_EQ(builder_->Create(Bstr("Period").Get(), nullptr), E_POINTER);
  EXPECT_EQ(builder_->AddValue(nullptr, Bstr("1").Get()), E_POINTER);
}

TEST_F(MarlixBuilderTest, ElementsThatNeedObjectsNeedAStation) {
  auto builder = Create<IMarlixBuilder>(u"Ledgrin.MarlixBuilder", IID_IMarlixBuilder);
  for (const char* root : {"Period", "Setup"}) {
    const char* child = root[0] == 'P' ? "Sales" : "Inventory";
    EXPECT_EQ(CreateElement(builder.Get(), root), VARIANT_TRUE);
    VARIANT_BOOL accepted = VARIANT_FALSE;
    EXPECT_EQ(Result(builder->Create(Bstr(child).Get(), &accepted)),
              (Outcome{ComErrorResult(kErrBuilder), std::string(root) + "/" + child + ": Station object not set."}));
    // The tree is given up: its root's Done ends it.
    EXPECT_EQ(builder->Done(), S_OK);
  }
}

TEST_F(MarlixBuilderTest, AnObjectThatCannotBeOpenedFailsItsElement) {
  // Without a current shift the sales object cannot be opened.
  auto db = dao::OpenDatabase(Path("DATA/S101/STATION.DB"));
  db->Execute("DELETE FROM t_current");
  db->Close();
  EXPECT_EQ(Send("C Period\n C Sales\n"),
            (Outcome{ComErrorResult(kErrBuilder), "day(2): Period/Sales: Unable to Open Ledgrin.Sale object."}));
}

// A failing call gives the whole tree up: its level is rolled back, and the
// client's later calls for it change nothing until its root's Done; the
// next root posts as usual.
TEST_F(MarlixBuilderTest, AFailingCallLeavesNothingOfItsRoot) {
  builder_->put_DefaultEnvelopeDropAccount(Bstr("1020").Get());
  AddMap("FuelGradeID", {{"001", "1"}, {"BIG", "65537"}});
  const std::string sale =
      "C Sales\n"
      " C Sale\n"
      "  V ReferenceNumber=R-1\n"
      "  C Item\n"
      "   V ID=049000000443\n"
      "   V PackSize=1\n"
      "   V SalesQuantity=2\n"
      "   V ActualSellPrice=1.29\n"
      "  D\n"
      " D\n"
      "D\n";
  struct Case {
    const char* what;
    std::string day;
    Outcome outcome;
  };
  const Case cases[] = {
      {"a date that is no date, as it arrives",
       "C Period\n" + sale + "C Sales\n C Sale\n  V BeginDate=31/31/2024\n",
       {ComErrorResult(kErrBuilder), "day(15): Period/Sales/Sale: Sale BeginDate \"31/31/2024\" is not a date."}},
      {"a pack size beyond a short",
       "C Period\n" + sale + "C Sales\n C Sale\n  C Item\n   V PackSize=65537\n",
       {ComErrorResult(kErrBuilder), "day(16): Period/Sales/Sale/Item: Item PackSize \"65537\" is out of range."}},
      {"a grade mapped beyond a short",
       "C Period\n" + sale + "C FuelSales\n C MeterReading\n  V FuelGradeID=BIG\n  V ServiceLevelCode=1\n D\n",
       {ComErrorResult(kErrBuilder),
        "day(17): Period/FuelSales/MeterReading: MeterReading FuelGradeID \"BIG\" maps to \"65537\", which is out of "
        "range."}},
      {"a posting object's own failure keeps its HRESULT",
       "C Period\n" + sale + "C FuelSales\n C MeterReading\n  V FuelGradeID=001\n  V ServiceLevelCode=7\n D\n",
       {ComErrorResult(kErrLevel), "day(17): Period/FuelSales/MeterReading: Unknown level #."}},
      {"a map that fails",
       "C Period\n" + sale + "C FuelSales\n C MeterReading\n  V FuelGradeID=fail\n  V ServiceLevelCode=1\n D\n",
       {ComErrorResult(kErrBuilder), "day(17): Period/FuelSales/MeterReading: The map is broken."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Send(c.day), c.outcome);
    EXPECT_EQ(SalesOfTheShift(), "0");
    // The client goes on with the tree: nothing changes; then its root's
    // Done ends it.
    for (const char* name : {"Sale", "Item", "Sales"}) EXPECT_EQ(CreateElement(builder_.Get(), name), VARIANT_FALSE);
    EXPECT_EQ(builder_->AddValue(Bstr("ID").Get(), Bstr("X").Get()), S_OK);
    for (int open = 0; open < 5; ++open) EXPECT_EQ(builder_->Done(), S_OK);
  }
  // The money drop of the next Period is posted, and so is the whole of a
  // Period that follows a failed one at once.
  EXPECT_EQ(Send("C Period\n C MoneyDrops\n  C Envelope\n   V EnvelopeDropTotal=40\n  D\n D\nD\n"), kPosted);
  EXPECT_EQ(Send("C Period\n" + sale + "C Sales\n C Sale\n  V EndDate=never\n"),
            (Outcome{ComErrorResult(kErrBuilder), "day(15): Period/Sales/Sale: Sale EndDate \"never\" is not a date."}));
  EXPECT_EQ(Send("C Period\n" + sale + "D\n"), kPosted);
  EXPECT_EQ(SalesOfTheShift(), "1");
  EXPECT_EQ(Rows("SELECT account_no, amount FROM tx_current_asset_addition WHERE seq_no = 1003"), "1020|40");
}

// A number the C library reads as no finite number is refused, naming the
// element and the text, and its root posts nothing; a text with no number
// in it still reads as 0.
TEST_F(MarlixBuilderTest, NumbersThatAreNoFiniteNumbersAreRefused) {
  const auto day = [](const std::string& quantity, const std::string& price) {
    return "C Period\n C Sales\n  C Sale\n   V ReferenceNumber=R-1\n   C Item\n    V ID=049000000443\n"
           "    V PackSize=1\n    V SalesQuantity=" +
           quantity + "\n    V ActualSellPrice=" + price + "\n   D\n  D\n D\nD\n";
  };
  const std::string lines = Rows("SELECT qty, list FROM tx_sales_line_items ORDER BY rowid");
  for (const char* text : {"NaN", "nan", "Infinity", "-Infinity", "inf", "1e309", " -INF"}) {
    SCOPED_TRACE(text);
    for (const auto& [values, name] : {std::pair{day(text, "1.29"), "SalesQuantity"},
                                       std::pair{day("2", text), "ActualSellPrice"}}) {
      EXPECT_EQ(Send(values), (Outcome{ComErrorResult(kErrBuilder), std::string("day(10): Period/Sales/Sale/Item: Item ") +
                                                                        name + " \"" + text + "\" is not a number."}));
      for (int open = 0; open < 4; ++open) EXPECT_EQ(builder_->Done(), S_OK);
      EXPECT_EQ(SalesOfTheShift(), "0");
    }
  }
  EXPECT_EQ(Send(day("2", "1.29")), kPosted);
  EXPECT_EQ(Send(day("none", "1.29")), kPosted);
  EXPECT_EQ(SalesOfTheShift(), "2");
  EXPECT_EQ(Rows("SELECT qty, list FROM tx_sales_line_items ORDER BY rowid"), lines + ";2|1.29;0|1.29");
}

TEST_F(MarlixBuilderTest, AFailedDoneAndReleaseWithARootOpenRollBack) {
  // A drop into the cash account is refused by the deposits object at the
  // Envelope's Done; the sale posted before it goes too.
  builder_->put_DefaultEnvelopeDropAccount(Bstr("cash").Get());
  EXPECT_EQ(Send("C Period\n C Sales\n  C Sale\n   C Tax\n    V Amount=1\n   D\n  D\n D\n"
                 " C MoneyDrops\n  C Envelope\n   V EnvelopeDropTotal=40\n  D\n"),
            (Outcome{ComErrorResult(kErrGeneral), "day(12): Period/MoneyDrops/Envelope: Cash additions not allowed."}));
  EXPECT_EQ(builder_->Done(), S_OK);  // the client ends MoneyDrops and Period
  EXPECT_EQ(builder_->Done(), S_OK);
  EXPECT_EQ(SalesOfTheShift(), "0");

  // A closed sale in a Period still open when the builder goes.
  ComPtr<IMarlixBuilder> builder = NewBuilder();
  EXPECT_EQ(Send("C Period\n C Sales\n  C Sale\n   C Tax\n    V Amount=1\n   D\n  D\n D\n", builder.Get()),
            (Outcome{ComErrorResult(kErrBuilder), "day(8): The trace ends with 1 element open."}));
  builder.Reset();
  EXPECT_EQ(SalesOfTheShift(), "0");
  // The station holds no level of the builder's any more: a new day commits.
  EXPECT_EQ(Send("C Period\n C Sales\n  C Sale\n   C Tax\n    V Amount=1\n   D\n  D\n D\nD\n"), kPosted);
  EXPECT_EQ(SalesOfTheShift(), "1");
}

}  // namespace
}  // namespace zov::testing
