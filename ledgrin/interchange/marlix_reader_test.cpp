// "Ledgrin.MarlixReader" through the registered libledgrin.so on the
// station of testdata/export_station.sql: the two days with every section
// against a golden trace, the process types, the choice of periods and the
// header, the inventory's change flags, refused elements and the failures.
#include "ledgrin/interchange/export_test_support.h"
#include "ledgrin/interchange/marlix_reader.h"

namespace zov::testing {
namespace {

constexpr const char* kEveryType[] = {"InventoryItems", "FuelGrades", "Sales", "Deposits", "FuelSales",
                                      "FuelInventory", "FuelDeliveries", "Purchases", "Payments", "MiscTotals"};

class MarlixReaderTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    reader_ = NewReader();
  }
  void TearDown() override {
    reader_.Reset();
    ExportFixture::TearDown();
  }

  void Range(DATE begin, DATE end, IMarlixReader* reader = nullptr) {
    reader = reader ? reader : reader_.Get();
    ASSERT_EQ(reader->put_BeginDateTime(begin), S_OK);
    ASSERT_EQ(reader->put_EndDateTime(end), S_OK);
  }
  void Switch(const char* type, const char* value = "TRUE") {
    ASSERT_EQ(reader_->put_ProcessType(Bstr(type).Get(), Bstr(value).Get()), S_OK);
  }
  // The trace of one build into a recorder (refusals set by `setup`).
  template <class Setup>
  std::string Build(Setup&& setup, HRESULT expected = S_OK) {
    TraceRecorder recorder;
    setup(recorder);
    const HRESULT hr = reader_->Build(&recorder);
    EXPECT_EQ(hr, expected) << (FAILED(hr) ? ErrorOf(hr).description : "");
    EXPECT_EQ(recorder.refs, 1u) << "the reader kept a reference to the builder";
    return recorder.Text();
  }
  std::string Build() {
    return Build([](TraceRecorder&) {});
  }

  ComPtr<IMarlixReader> reader_;
};

constexpr char kRoot[] = "V StoreLocationID=101\nV VendorName=VORN\nV VendorModelVersion=7.3.6\n";

// Every section of both days, as the golden trace keeps them.
TEST_F(MarlixReaderTest, TwoDaysWithEverySectionMatchTheGoldenTrace) {
  Range(OleDate(2024, 3, 6), OleDate(2024, 3, 7, 23, 59, 59));
  for (const char* type : kEveryType) Switch(type);
  EXPECT_EQ(Build(), ReadTextFile(ZOV_INTERCHANGE_TESTDATA "/marlix_export.trace"));
}

TEST_F(MarlixReaderTest, ProcessTypesReadAsSwitches) {
  struct Case {
    const char* text;
    bool on;
  };
  const Case cases[] = {{"yes", true}, {"True", true}, {"1", true},  {"-1", true},   {" 2nd", true}, {"+7", true},
                        {"0", false},  {"no", false},  {"FALSE", false}, {"", false}, {"y", false},  {"- 1", false}};
  struct Probe : BaseReader {
    void Build(HierarchyDataBuilder&) override {}
  } probe;
  for (const Case& c : cases) {
    probe.SetProcessType("Sales", c.text);
    EXPECT_EQ(probe.IsProcessTypeSet("Sales"), c.on) << '"' << c.text << '"';
    EXPECT_FALSE(probe.IsProcessTypeSet("sales")) << "names are exact";
  }
  probe.ClearProcessTypes();
  EXPECT_FALSE(probe.IsProcessTypeSet("Sales"));
}

TEST_F(MarlixReaderTest, WithoutSwitchesOnlyTheRootValuesAreSent) {
  Range(OleDate(2024, 1, 1), OleDate(2025, 1, 1));
  EXPECT_EQ(Build(), kRoot);
  Switch("ModifiedOnly");
  EXPECT_EQ(Build(), kRoot) << "ModifiedOnly alone opens no Setup";
  Switch("Sales", "0");
  EXPECT_EQ(Build(), kRoot);
}

TEST_F(MarlixReaderTest, FuelGradesAloneSendOneGradePerLevelWithoutInventory) {
  Switch("FuelGrades");
  const std::string trace = Build();
  EXPECT_EQ(trace.find("C Inventory"), std::string::npos);
  size_t grades = 0;
  for (size_t at = trace.find("C FuelGrade\n"); at != std::string::npos; at = trace.find("C FuelGrade\n", at + 1))
    ++grades;
  EXPECT_EQ(grades, 6u) << "two levels times three grades\n" << trace;
  // Levels outer: regular at self serve, premium, diesel, then regular at full serve.
  EXPECT_NE(trace.find("    V FuelGradeID=1\n    V Description=Regular\n    V FuelProductID=1\n"
                       "    V FuelProductBlendPercent=100\n    V RegularSellPrice="),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("V FuelGradeActiveFlag=TRUE\n  D\nD\n"), std::string::npos) << trace;
}

TEST_F(MarlixReaderTest, PeriodsAreTheClosedShiftsBetweenBothBoundsInclusive) {
  Switch("MiscTotals");
  const auto periods = [&](DATE begin, DATE end) {
    Range(begin, end);
    std::string books;
    const std::string trace = Build();
    for (size_t at = trace.find("BookDateTime="); at != std::string::npos; at = trace.find("BookDateTime=", at + 1))
      if (trace[at - 1] == ' ') books += trace.substr(at + 13, 19) + ";";
    return books;
  };
  EXPECT_EQ(periods(OleDate(2024, 3, 7, 6), OleDate(2024, 3, 7, 6)), "03/07/2024 06:00:00;");
  EXPECT_EQ(periods(OleDate(2024, 3, 7, 6), OleDate(2024, 3, 7, 14)), "03/07/2024 06:00:00;03/07/2024 14:00:00;");
  EXPECT_EQ(periods(OleDate(2024, 3, 7, 6, 0, 1), OleDate(2024, 3, 7, 13, 59, 59)), "");
  EXPECT_EQ(periods(OleDate(2024, 3, 8), OleDate(2024, 3, 6)), "") << "a range that ends before it begins";
  EXPECT_EQ(periods(OleDate(2024, 3, 7, 12), OleDate(2030, 1, 1)), "03/07/2024 14:00:00;")
      << "the open shift 14 is never exported";
  EXPECT_EQ(periods(0.0, 0.0), "") << "a reader without dates";
}

TEST_F(MarlixReaderTest, TheHeaderCountsShiftsInTheDayAndNamesThePreviousOne) {
  Switch("MiscTotals");
  Range(OleDate(2024, 3, 6), OleDate(2024, 3, 8));
  const std::string trace = Build([](TraceRecorder& r) { r.Refuse("MiscTotals"); });
  EXPECT_EQ(trace, std::string(kRoot) +
                       // The first shift of the books has no previous one.
                       "C Period\n  V BookDateTime=03/06/2024 06:00:00\n  V ShiftNumber=1\n  V ShiftNumberInDay=1\n"
                       "  R MiscTotals\nD\n"
                       "C Period\n  V BookDateTime=03/07/2024 06:00:00\n  V ShiftNumber=1\n  V ShiftNumberInDay=1\n"
                       "  V PreviousBookDateTime=03/06/2024 06:00:00\n  V PreviousShiftNumber=1\n"
                       "  V PreviousShiftNumberInDay=1\n  R MiscTotals\nD\n"
                       "C Period\n  V BookDateTime=03/07/2024 14:00:00\n  V ShiftNumber=2\n  V ShiftNumberInDay=2\n"
                       "  V PreviousBookDateTime=03/07/2024 06:00:00\n  V PreviousShiftNumber=1\n"
                       "  V PreviousShiftNumberInDay=1\n  R MiscTotals\nD\n");
}

TEST_F(MarlixReaderTest, ARefusedElementGetsNothingAndItsNeighboursAreSentWhole) {
  Range(OleDate(2024, 3, 7), OleDate(2024, 3, 7, 23));
  for (const char* type : {"Sales", "FuelDeliveries", "Purchases"}) Switch(type);
  // Refused periods: only the Create calls.
  EXPECT_EQ(Build([](TraceRecorder& r) { r.Refuse("Period"); }), std::string(kRoot) + "R Period\nR Period\n");
  // The first delivery and the first sale refused in shift 12.
  const std::string trace = Build([](TraceRecorder& r) {
    r.Refuse("FuelDelivery", 1);
    r.Refuse("Sale", 1);
    r.Refuse("Purchases");
  });
  EXPECT_NE(trace.find("  C Sales\n    R Sale\n    C Sale\n      V BeginDate=12/30/1899\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("R-1"), std::string::npos) << trace;
  EXPECT_NE(trace.find("  C FuelDeliveries\n    R FuelDelivery\n    C FuelDelivery\n      V InvoiceNumber=D-101\n"
                       "      V DeliveryDate=03/07/2024\n      V VendorID=FUELCO\n      V Total=1500.00\n"
                       "      C ProductDelivery\n        V TankID=1\n        V GrossVolume=700.00\n"
                       "        V NetVolume=695.00\n        V Volume=700.00\n        V UnitCost=2.140000\n      D\n"
                       "    D\n  D\n  R Purchases\nD\n"),
            std::string::npos)
      << trace;
}

TEST_F(MarlixReaderTest, NetVolumesCountWithoutTheGrossSetting) {
  Range(OleDate(2024, 3, 7, 6), OleDate(2024, 3, 7, 6));
  Switch("FuelInventory");
  Switch("FuelDeliveries");
  {
    auto db = dao::OpenDatabase(Path(kBooks));
    db->Execute("DELETE FROM t_fuel_setup");
    db->Close();
  }
  const std::string trace = Build();
  EXPECT_NE(trace.find("V BookAddVolume=990.000000\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("V BookCloseVolume=6935.000000\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("V GrossVolume=1000.00\n        V NetVolume=990.00\n        V Volume=990.00\n"),
            std::string::npos)
      << trace;
}

// Items go out under their numeric UPC and their numeric id; each sent
// item's change flag is cleared, so "ModifiedOnly" finds none the second time.
TEST_F(MarlixReaderTest, ModifiedItemsAreSentOnceAndTheirFlagsCleared) {
  Switch("InventoryItems");
  Switch("ModifiedOnly");
  const std::string first = Build();
  EXPECT_EQ(first, std::string(kRoot) +
                       "C Setup\n  C Inventory\n"
                       "    C Item\n      V POSCode=012345678905\n      V PackSize=1\n      V MerchandiseCode=12\n"
                       "      V Description=Cola 12 oz can\n      V ItemID=BC-12\n      V RegularSellPrice=1.99\n"
                       "      V ActiveFlag=TRUE\n    D\n"
                       "    C Item\n      V POSCode=4711\n      V PackSize=1\n      V MerchandiseCode=12\n"
                       "      V Description=Cola 12 oz can\n      V ItemID=BC-12\n      V RegularSellPrice=1.99\n"
                       "      V ActiveFlag=TRUE\n    D\n"
                       "    C Item\n      V POSCode=049000000443\n      V PackSize=12\n      V MerchandiseCode=12\n"
                       "      V ItemID=\n      V RegularSellPrice=14.5\n      V ActiveFlag=TRUE\n    D\n"
                       "  D\nD\n");
  EXPECT_EQ(Rows("SELECT id, change_flag FROM t_inv ORDER BY id"), "049000000443|0;4711|0;5522|0;GUM|4")
      << "an item with neither a numeric UPC nor a numeric id keeps its flag";
  EXPECT_EQ(Build(), std::string(kRoot) + "C Setup\n  C Inventory\n  D\nD\n");

  // Without "ModifiedOnly" every numeric item goes, in UPC order.
  Switch("ModifiedOnly", "0");
  const std::string all = Build();
  EXPECT_LT(all.find("POSCode=012345678905"), all.find("POSCode=0284"));
  EXPECT_EQ(all.find("POSCode=0284-0009"), std::string::npos);
  EXPECT_NE(all.find("POSCode=5522"), std::string::npos) << "a numeric id beside a UPC with a dash";
}

// A build that fails part-way leaves every change flag as it was, so the
// items are offered again.
TEST_F(MarlixReaderTest, AFailedBuildClearsNoChangeFlag) {
  Switch("InventoryItems");
  Switch("ModifiedOnly");
  Range(OleDate(2024, 3, 7, 6), OleDate(2024, 3, 7, 6));
  Switch("Sales");
  TraceRecorder recorder;
  recorder.failAt = 40;  // inside the period, after every item was sent
  const HRESULT hr = reader_->Build(&recorder);
  EXPECT_EQ(hr, ComErrorResult(kErrBuilder));
  EXPECT_EQ(ErrorOf(hr).description, "The recorder is full.");
  EXPECT_NE(recorder.Text().find("C Period"), std::string::npos) << recorder.Text();
  EXPECT_EQ(Rows("SELECT id, change_flag FROM t_inv ORDER BY id"), "049000000443|1;4711|4;5522|0;GUM|4");
  // The station is usable afterwards, and the next build sends them again.
  EXPECT_NE(Build().find("POSCode=4711"), std::string::npos);
}

TEST_F(MarlixReaderTest, BuildRefusesWhatIsNoBuilderAndAReaderNotOpen) {
  EXPECT_EQ(reader_->Build(nullptr), E_POINTER);
  auto notBuilder = Create<IUnknown>(u"Ledgrin.Settings", IID_IUnknown);
  HRESULT hr = reader_->Build(notBuilder.Get());
  EXPECT_EQ(hr, ComErrorResult(kErrBuilder));
  EXPECT_EQ(ErrorOf(hr).description, "Unable to get IZovHierarchyDataBuilder interface.");

  TraceRecorder recorder;
  auto fresh = Create<IMarlixReader>(u"Ledgrin.MarlixReader", IID_IMarlixReader);
  hr = fresh->Build(&recorder);
  EXPECT_EQ(hr, ComErrorResult(kErrBuilder));
  EXPECT_EQ(ErrorOf(hr).description, "Station object not set.");

  // A station given but never opened, a failed Open, a closed reader and a
  // closed station: none of them lends its databases.
  EXPECT_EQ(fresh->putref_StationObject(station_.Get()), S_OK);
  hr = fresh->Build(&recorder);
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  hr = fresh->putref_StationObject(notBuilder.Get());
  EXPECT_EQ(ErrorOf(hr).description, "Unable to get IZovStation object.");
  EXPECT_EQ(fresh->Open(notBuilder.Get()), ComErrorResult(kErrStationInterface));
  EXPECT_EQ(fresh->Build(&recorder), E_POINTER);

  EXPECT_EQ(reader_->CloseStation(), S_OK);
  hr = reader_->Build(&recorder);
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  EXPECT_EQ(reader_->Open(station_.Get()), S_OK);
  EXPECT_EQ(station_->CloseStation(), S_OK);
  EXPECT_EQ(reader_->Build(&recorder), E_POINTER);
  EXPECT_EQ(recorder.Text(), "") << "nothing was sent";
  EXPECT_EQ(recorder.refs, 1u);
}

TEST_F(MarlixReaderTest, AFailingBuilderEndsTheBuildWithItsText) {
  Range(OleDate(2024, 3, 7, 6), OleDate(2024, 3, 7, 6));
  for (const char* type : kEveryType) Switch(type);
  for (int call : {1, 2, 5, 60, 200}) {
    TraceRecorder recorder;
    recorder.failAt = call;
    const HRESULT hr = reader_->Build(&recorder);
    EXPECT_EQ(hr, ComErrorResult(kErrBuilder)) << call;
    EXPECT_EQ(ErrorOf(hr).description, "The recorder is full.") << call;
    EXPECT_EQ(recorder.refs, 1u);
  }
}

TEST_F(MarlixReaderTest, DatesAndVersionReadBack) {
  DATE begin = 0, end = 0;
  EXPECT_EQ(reader_->get_BeginDateTime(&begin), S_OK);
  EXPECT_EQ(begin, 0.0);
  Range(OleDate(2024, 3, 6, 6), OleDate(2024, 3, 7));
  EXPECT_EQ(reader_->get_BeginDateTime(&begin), S_OK);
  EXPECT_EQ(reader_->get_EndDateTime(&end), S_OK);
  EXPECT_EQ(begin, OleDate(2024, 3, 6, 6));
  EXPECT_EQ(end, OleDate(2024, 3, 7));
  SHORT station = 0;
  EXPECT_EQ(reader_->get_Station(&station), S_OK);
  EXPECT_EQ(station, 101);
  EXPECT_EQ(reader_->get_BeginDateTime(nullptr), E_POINTER);
  EXPECT_EQ(reader_->putref_StationObject(nullptr), E_POINTER);
  EXPECT_EQ(reader_->Open(nullptr), E_POINTER);
}

}  // namespace
}  // namespace zov::testing

namespace zov::testing {
namespace {

// A round trip: shift 12's sales exported from this station straight into
// "Ledgrin.MarlixBuilder" on the demo's station 102, which posts them into
// its open shift. Elements the import does not know (the sale's totals and
// its department line) are refused there and so never sent.
TEST_F(MarlixReaderTest, AnExportedShiftPostsIntoASecondStation) {
  std::filesystem::create_directories(Path("DATA/S102"));
  std::string command = "'" MAKE_DATABASE_PROGRAM "' '" + Path("DATA/S102/STATION.DB") + "' '" ZOV_SCHEMA_DIR
                        "/station.sql'";
  for (const char* rows : {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "sales_rows.sql"})
    command += std::string(" '" ZOV_EXAMPLES_DIR "/demo/") + rows + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto second = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  auto overrider = VornOverrider();
  ASSERT_EQ(second->putref_DriveOverrides(overrider.Get()), S_OK);
  HRESULT hr = second->OpenStation(Bstr(Path("setup.db")).Get(), 102);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  auto builder = Create<IMarlixBuilder>(u"Ledgrin.MarlixBuilder", IID_IMarlixBuilder);
  ASSERT_EQ(builder->putref_StationObject(second.Get()), S_OK);
  EXPECT_EQ(builder->put_NewItemDefaultDepartment(12), S_OK);

  Range(OleDate(2024, 3, 7, 6), OleDate(2024, 3, 7, 6));
  Switch("Sales");
  hr = reader_->Build(builder.Get());
  EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
  builder.Reset();
  second->CloseStation();
  const std::string books = Path("DATA/S102/STATION.DB");
  // Both sales of the shift with their item lines; the unknown items added.
  EXPECT_EQ(QueryRows(books, "SELECT ref_no, cust_id FROM tx_sales WHERE id > 1 ORDER BY ref_no"), "R-1|C1001;R-2|<null>");
  EXPECT_EQ(QueryRows(books, "SELECT inv_id, qty, list FROM tx_sales_line_items WHERE sale_id > 1 "
                             "ORDER BY sale_id, line_id"),
            "4711|2|1.99;049000000443|1|14.5");
  EXPECT_EQ(QueryRows(books, "SELECT id FROM t_inv WHERE id IN ('4711', '049000000443') ORDER BY id"),
            "049000000443;4711");
}

}  // namespace
}  // namespace zov::testing
