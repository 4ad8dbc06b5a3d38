// The readers of tank stock, item groups, promotions and payroll through the
// registered libledgrin.so, on site 7 of the standard stations (shifts 55
// at 3/2/2009 06:00, 56 at 18:00 and 57 at 3/3/2009 06:00), what they send
// recorded call by call, the site's clock fixed at 3/10/2009 12:00.
#include <sqlite3.h>

#include "ledgrin/base/clock.h"
#include "ledgrin/builders/recording_builder_test_support.h"
#include "ledgrin/interchange/interchange_test_support.h"
#include "product_readers_idl.h"

namespace zov::testing {
namespace {

// A clock standing at 3/10/2009 12:00 UTC in a zone without offset.
class ReadersClock final : public Clock {
 public:
  TimePoint Now() const override {
    return std::chrono::sys_days(std::chrono::year(2009) / 3 / 10) + std::chrono::hours(12);
  }
  std::chrono::seconds MachineUtcOffset(TimePoint) const override { return std::chrono::seconds(0); }
};

class ReadersTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    setClock_ = Export<void (*)(const Clock*)>(ZOV_LEDGRIN_LIBRARY, "LedgrinSetClockForTesting");
    ASSERT_NE(setClock_, nullptr);
    setClock_(&clock_);
  }
  void TearDown() override {
    station_.Reset();
    setClock_(nullptr);
    StationTest::TearDown();
  }

  // Rows written into site 7's books; the station is opened after them.
  void Rows(const std::vector<std::string>& statements) {
    auto db = dao::OpenDatabase(Path("s7/station.db"));
    for (const std::string& sql : statements) db->Execute(sql);
    db->Close();
  }
  std::string Books(const std::string& sql) { return QueryRows(Path("s7/station.db"), sql); }

  template <class I>
  ComPtr<I> Reader(const char16_t* progId, const IID& iid) {
    if (!station_) station_ = OpenStation(7);
    auto reader = Create<I>(progId, iid);
    EXPECT_EQ(reader->Open(station_.Get()), S_OK);
    return reader;
  }

  // What one Build sent, or its error.
  template <class I>
  std::string Sent(I* reader, HRESULT expected = S_OK) {
    RecordingBuilder builder;
    const HRESULT hr = reader->Build(&builder);
    EXPECT_EQ(hr, expected) << ErrorOf(hr);
    return builder.log;
  }

  ReadersClock clock_;
  void (*setClock_)(const Clock*) = nullptr;
  ComPtr<IZovStation> station_;
};

// ---- Product data ----------------------------------------------------------------------

// Tank 1 read at 5000.4, then 4999.6 with nothing sold, then with a sale of
// 0.5; tank 2 at 0 (its first row), then gross additions only, then a
// negative sale; tank 3 with a stick reading but no totals.
const std::vector<std::string> kTankRows = {
    "INSERT INTO t_products (tank_no, product_no, description, gl_inventory) VALUES (1, 10, 'Regular', '1400')",
    "INSERT INTO t_products (tank_no, product_no, description, gl_inventory) VALUES (2, 20, 'Diesel', NULL)",
    "INSERT INTO t_products (tank_no, product_no, description, gl_inventory) VALUES (3, 30, 'Kero', '1402')",
    "INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm, "
    "fuel_depth2, water_depth2) VALUES (55, 1, 60.5, 5000.4, 1.25, 3, #3/2/2009 05:45:10#, 0, NULL)",
    "INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_vol) VALUES (56, 1, 4999.6)",
    "INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_vol) VALUES (57, 1, 4999.6)",
    "INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_vol) VALUES (55, 2, 0)",
    "INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_vol) VALUES (56, 2, 0)",
    "INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_vol) VALUES (57, 2, 0)",
    "INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_vol) VALUES (56, 3, 100)",
    "INSERT INTO tx_product_totals (seq_no, tank_no, open_ave_cost, ave_cost, open_volume, gross_add_volume, "
    "net_add_volume, sale_volume, sale_money, sale_cost, add_cost, net_pay_volume, paid_money) "
    "VALUES (55, 1, 1.5, 1.625, 5200, 0, 0, 199.6, 399.2, 300, 0, 0, 12.5)",
    "INSERT INTO tx_product_totals (seq_no, tank_no, sale_volume) VALUES (56, 1, 0)",
    "INSERT INTO tx_product_totals (seq_no, tank_no, sale_volume) VALUES (57, 1, 0.5)",
    "INSERT INTO tx_product_totals (seq_no, tank_no) VALUES (55, 2)",
    "INSERT INTO tx_product_totals (seq_no, tank_no, gross_add_volume, net_add_volume) VALUES (56, 2, 100, 0)",
    "INSERT INTO tx_product_totals (seq_no, tank_no, sale_volume) VALUES (57, 2, -3)",
};

// "seq/tank" of each Product sent.
std::string SentRows(const std::string& log) {
  std::string rows;
  for (size_t at = 0; (at = log.find("Product{seq_no=", at)) != std::string::npos;) {
    at += 15;
    const std::string seq = log.substr(at, log.find(';', at) - at);
    const size_t tank = log.find("tank_no=", at) + 8;
    rows += seq + "/" + log.substr(tank, log.find(';', tank) - tank) + " ";
  }
  return rows;
}

TEST_F(ReadersTest, ProductDataSendsTanksWhoseStockMoved) {
  Rows(kTankRows);
  auto reader = Reader<IZovProductData>(u"Ledgrin.ProductData", IID_IZovProductData);
  ASSERT_EQ(reader->put_BeginDate(DateFromParts(2009, 3, 2).date), S_OK);
  ASSERT_EQ(reader->put_EndDate(DateFromParts(2009, 3, 3, 6).date), S_OK);
  const std::string log = Sent(reader.Get());
  // 56/1 is 5000 again once rounded; 56/2 added only gross; 57/2 "sold" -3.
  EXPECT_EQ(SentRows(log), "55/1 55/2 57/1 ");
  EXPECT_EQ(log.substr(0, log.find('}') + 1),
            "Product{seq_no=55;date=03/02/2009;time=06:00:00;station=ZOV007;site_number=7;tank_no=1;product_no=10;"
            "description=Regular;fuel_vol=5000;fuel_depth=60.500000;water_depth=1.250000;fuel_depth2=0.000000;"
            "water_depth2=0.000000;inv_date=03/02/2009;inv_time=05:45:10;gl_inventory=1400;open_ave_cost=1.500000;"
            "ave_cost=1.625000;open_volume=5200.000000;gross_add_volume=0.000000;net_add_volume=0.000000;"
            "sale_volume=199.600000;sale_money=399.200000;sale_cost=300.000000;add_cost=0.000000;"
            "net_pay_volume=0.000000;paid_money=12.500000;}");
  EXPECT_NE(log.find("tank_no=2;product_no=20;description=Diesel;fuel_vol=0;"), std::string::npos);
  // A null date-time reads as the zero date.
  EXPECT_NE(log.find("inv_date=12/30/1899;inv_time=00:00:00;gl_inventory=;"), std::string::npos);

  // Every build starts afresh; a period ending before 57 leaves it out; a
  // site reference names the station.
  ASSERT_EQ(reader->put_SiteReference(Bstr("North 7").Get()), S_OK);
  ASSERT_EQ(reader->put_EndDate(DateFromParts(2009, 3, 3, 5, 59, 59).date), S_OK);
  const std::string again = Sent(reader.Get());
  EXPECT_EQ(SentRows(again), "55/1 55/2 ");
  EXPECT_NE(again.find("station=North 7;site_number=7;"), std::string::npos);
}

TEST_F(ReadersTest, ProductDataWithoutTanksSendsNothing) {
  auto reader = Reader<IZovProductData>(u"Ledgrin.ProductData", IID_IZovProductData);
  ASSERT_EQ(reader->put_EndDate(DateFromParts(2010, 1, 1).date), S_OK);
  EXPECT_EQ(Sent(reader.Get()), "");
  Rows({"INSERT INTO t_products (tank_no, product_no) VALUES (0, 1)",
        "INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_vol) VALUES (55, 0, 10)",
        "INSERT INTO tx_product_totals (seq_no, tank_no) VALUES (55, 0)"});
  EXPECT_EQ(Sent(reader.Get()), "");
  // A tank below 1 among others is treated like any other.
  Rows({"INSERT INTO t_products (tank_no, product_no) VALUES (4, 1)"});
  EXPECT_EQ(SentRows(Sent(reader.Get())), "55/0 ");
}

// ---- Item lists --------------------------------------------------------------------------

// Items of group G1 (one inactive, one not to be sent), groups G1 to G6
// and the promotions that use them; the clock says 3/10/2009 12:00.
const std::vector<std::string> kGroupRows = {
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department, unit_list) "
    "VALUES ('123', 1, '012345678905', 1, 5, 2)",
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department) VALUES ('124', 1, '124', 1, 6)",
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department) VALUES ('125', 6, '125', 1, 7)",
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department) VALUES ('1234567', 1, NULL, 1, 8)",
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department) VALUES ('0', 1, '999', 1, 9)",
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department, active) "
    "VALUES ('126', 1, '126', 1, 3, FALSE)",
    "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department, no_send) "
    "VALUES ('127', 1, '127', 1, 3, TRUE)",
    "INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ('G1', 'Soda', '1', TRUE)",
    "INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ('G2', 'Old', '1', TRUE)",
    "INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ('G3', 'Unused', '1', TRUE)",
    "INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ('G4', 'Off', '1', TRUE)",
    "INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ('G5', 'Gone', '1', FALSE)",
    "INSERT INTO t_item_group (item_group_id, description, change_flag, active) VALUES ('G6', 'Same', '0', TRUE)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', '123', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', '124', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', '125', 6)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', '1234567', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', '0', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', '126', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', '127', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G5', '124', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G6', '124', 1)",
    // P1 has not begun yet and ends next week; P2 ended yesterday; P3 is inactive.
    "INSERT INTO t_promotion (promotion_id, begin, end, active, change_flag) "
    "VALUES ('P1', #3/15/2009#, #3/17/2009#, TRUE, '1')",
    "INSERT INTO t_promotion (promotion_id, begin, end, active, change_flag) "
    "VALUES ('P2', #3/1/2009#, #3/9/2009#, TRUE, '1')",
    "INSERT INTO t_promotion (promotion_id, begin, end, active, change_flag) "
    "VALUES ('P3', #3/1/2009#, #3/31/2009#, FALSE, '1')",
    "INSERT INTO td_promotion (promotion_id, item_group_id) VALUES ('P1', 'G1')",
    "INSERT INTO td_promotion (promotion_id, item_group_id) VALUES ('P2', 'G2')",
    "INSERT INTO td_promotion (promotion_id, item_group_id) VALUES ('P3', 'G4')",
    "INSERT INTO td_promotion (promotion_id, item_group_id) VALUES ('P1', 'G6')",
};

const char kG1List[] =
    "List{item_group_id=G1;description=Soda;"
    "Detail{id=012345678905;pack_size=1;plu_id=123;plu_pack_size=1;use_plu=1;department=5;}"
    "Detail{id=124;pack_size=1;plu_id=124;plu_pack_size=1;use_plu=0;department=6;}"
    "Detail{id=125;pack_size=1;plu_id=125;plu_pack_size=6;use_plu=1;department=7;}"
    "Detail{id=;pack_size=1;plu_id=1234567;plu_pack_size=1;use_plu=0;department=8;}"
    "Detail{id=999;pack_size=1;plu_id=0;plu_pack_size=1;use_plu=0;department=9;}}";

TEST_F(ReadersTest, ItemListsSendEachChangeOnce) {
  Rows(kGroupRows);
  auto reader = Reader<IZovItemLists>(u"Ledgrin.ItemLists", IID_IZovItemLists);
  VARIANT_BOOL modified = 0;
  ASSERT_EQ(reader->get_ImportModified(&modified), S_OK);
  EXPECT_EQ(modified, VARIANT_TRUE);
  EXPECT_EQ(Sent(reader.Get()), std::string("List{delete=G5;}") + kG1List);
  EXPECT_EQ(Sent(reader.Get()), "");
  LONG imported = 0, deleted = 0;
  reader->get_NumImported(&imported);
  reader->get_NumDeleted(&deleted);
  EXPECT_EQ(imported, 1);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Books("SELECT item_group_id, change_flag FROM t_item_group ORDER BY item_group_id"),
            "G1|0;G2|1;G3|1;G4|1;G6|0");
  EXPECT_EQ(Books("SELECT COUNT(*) FROM td_item_group WHERE item_group_id = 'G5'"), "0");

  // Every active group in use, its flag left alone.
  ASSERT_EQ(reader->put_ImportModified(FALSE), S_OK);
  ASSERT_EQ(reader->put_ChangeModifiedFlag(FALSE), S_OK);
  Rows({"UPDATE t_item_group SET change_flag = '1' WHERE item_group_id = 'G1'"});
  EXPECT_EQ(Sent(reader.Get()),
            std::string(kG1List) + "List{item_group_id=G6;description=Same;"
                                   "Detail{id=124;pack_size=1;plu_id=124;plu_pack_size=1;use_plu=0;department=6;}}");
  EXPECT_EQ(Books("SELECT change_flag FROM t_item_group WHERE item_group_id = 'G1'"), "1");
  reader->get_NumImported(&imported);
  EXPECT_EQ(imported, 3);
}

TEST_F(ReadersTest, ItemListsWithoutFlippingSendTheSameEveryTime) {
  Rows(kGroupRows);
  auto reader = Reader<IZovItemLists>(u"Ledgrin.ItemLists", IID_IZovItemLists);
  ASSERT_EQ(reader->put_DontFlipModifiedFlag(TRUE), S_OK);
  const std::string first = Sent(reader.Get());
  EXPECT_EQ(first, std::string("List{delete=G5;}") + kG1List);
  EXPECT_EQ(Sent(reader.Get()), first);
  LONG deleted = 0;
  reader->get_NumDeleted(&deleted);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(Books("SELECT item_group_id, change_flag FROM t_item_group ORDER BY item_group_id"),
            "G1|1;G2|1;G3|1;G4|1;G5|1;G6|0");
}

TEST_F(ReadersTest, FailingBuildLeavesTheBooksAsTheyWere) {
  Rows(kGroupRows);
  auto lists = Reader<IZovItemLists>(u"Ledgrin.ItemLists", IID_IZovItemLists);
  RecordingBuilder builder;
  builder.failAt = 8;  // inside G1's List, after G5 was removed and G1's flag cleared
  const HRESULT hr = lists->Build(&builder);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80042015));
  EXPECT_EQ(ErrorOf(hr).description, "The recorder is full.");
  EXPECT_EQ(Books("SELECT item_group_id, change_flag FROM t_item_group ORDER BY item_group_id"),
            "G1|1;G2|1;G3|1;G4|1;G5|1;G6|0");
  EXPECT_EQ(Books("SELECT COUNT(*) FROM td_item_group WHERE item_group_id = 'G5'"), "1");
  // The next build sends it all again.
  EXPECT_EQ(Sent(lists.Get()), std::string("List{delete=G5;}") + kG1List);
}

// ---- Promotions --------------------------------------------------------------------------

// P1 changed with two groups (G1: a member at 2.00 and one missing from
// t_inv; GE: members without ids), P3 inactive, P4 changed without groups,
// P5 to P7 unchanged (ended, running, no end).
const std::vector<std::string> kPromotionRows = {
    "INSERT INTO t_inv (id, pack_size, unit_list) VALUES ('123', 1, 2)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', '123', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('G1', '555', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('GE', '', 1)",
    "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES ('GE', NULL, 2)",
    "INSERT INTO t_promotion (promotion_id, description, begin, end, pricing_scheme, discount_scheme, price, "
    "discount_type, active, change_flag) VALUES ('P1', 'Two for one', #3/1/2009#, #3/17/2009 18:30:00#, 1, 2, 12.5, "
    "3, TRUE, '1')",
    "INSERT INTO t_promotion (promotion_id, discount_type, active, change_flag) VALUES ('P3', 2, FALSE, '1')",
    "INSERT INTO t_promotion (promotion_id, description, end, active, change_flag) "
    "VALUES ('P4', 'Bare', #3/1/2009#, TRUE, '1')",
    "INSERT INTO t_promotion (promotion_id, end, active, change_flag) VALUES ('P5', #3/9/2009#, TRUE, '0')",
    "INSERT INTO t_promotion (promotion_id, end, active, change_flag) VALUES ('P6', #3/17/2009#, TRUE, '0')",
    "INSERT INTO t_promotion (promotion_id, active, change_flag) VALUES ('P7', TRUE, '0')",
    "INSERT INTO td_promotion (promotion_id, item_group_id, item_group_quantity, discount_type, amount) "
    "VALUES ('P1', 'G1', 2, 1, 0.5)",
    "INSERT INTO td_promotion (promotion_id, item_group_id, item_group_quantity, discount_type, amount) "
    "VALUES ('P1', 'GE', 1, 0, NULL)",
    "INSERT INTO td_promotion (promotion_id, item_group_id) VALUES ('P3', 'G1')",
};

const char kP1[] =
    "Promotion{promotion_id=P1;description=Two for one;begin=3/1/2009;end=3/17/2009 6:30:00 PM;pricing_scheme=1;"
    "discount_scheme=2;price=12.5;promotion_type=3;"
    "Detail{item_group_id=G1;item_group_ave_list=1.000000;item_group_quantity=2;discount_type=1;amount=0.5;}"
    "Detail{item_group_id=GE;item_group_ave_list=0.000000;item_group_quantity=1;discount_type=0;amount=;}}";
const char kP4[] =
    "Promotion{promotion_id=P4;description=Bare;begin=12:00:00 AM;end=3/1/2009;pricing_scheme=;discount_scheme=;"
    "price=;promotion_type=;}";

TEST_F(ReadersTest, PromotionsSendEachChangeOnce) {
  Rows(kPromotionRows);
  auto reader = Reader<IZovPromotions>(u"Ledgrin.Promotions", IID_IZovPromotions);
  EXPECT_EQ(Sent(reader.Get()), std::string("Promotion{delete=P3;promotion_type=2;}") + kP1 + kP4);
  EXPECT_EQ(Sent(reader.Get()), "");
  LONG imported = 0, deleted = 0;
  reader->get_NumImported(&imported);
  reader->get_NumDeleted(&deleted);
  EXPECT_EQ(imported, 1);  // P4 had no group
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Books("SELECT promotion_id, change_flag FROM t_promotion ORDER BY promotion_id"),
            "P1|0;P4|0;P5|0;P6|0;P7|0");
  EXPECT_EQ(Books("SELECT COUNT(*) FROM td_promotion WHERE promotion_id = 'P3'"), "0");
}

TEST_F(ReadersTest, PromotionsCurrentOnesWithoutFlipping) {
  Rows(kPromotionRows);
  auto reader = Reader<IZovPromotions>(u"Ledgrin.Promotions", IID_IZovPromotions);
  ASSERT_EQ(reader->put_ImportModified(FALSE), S_OK);
  ASSERT_EQ(reader->put_DontFlipModifiedFlag(TRUE), S_OK);
  // Changed ones whatever their end; of the unchanged ones only P6, which
  // has not ended (P5 ended, P7 has no end).
  const std::string expected = std::string("Promotion{delete=P3;promotion_type=2;}") + kP1 + kP4 +
                               "Promotion{promotion_id=P6;description=;begin=12:00:00 AM;end=3/17/2009;"
                               "pricing_scheme=;discount_scheme=;price=;promotion_type=;}";
  EXPECT_EQ(Sent(reader.Get()), expected);
  EXPECT_EQ(Sent(reader.Get()), expected);
  LONG imported = 0, deleted = 0;
  reader->get_NumImported(&imported);
  reader->get_NumDeleted(&deleted);
  EXPECT_EQ(imported, 2);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(Books("SELECT promotion_id, change_flag FROM t_promotion ORDER BY promotion_id"),
            "P1|1;P3|1;P4|1;P5|0;P6|0;P7|0");
}

TEST_F(ReadersTest, PromotionsFailingBuildAndStationWithoutDiscountType) {
  Rows(kPromotionRows);
  auto reader = Reader<IZovPromotions>(u"Ledgrin.Promotions", IID_IZovPromotions);
  RecordingBuilder builder;
  builder.failAt = 10;  // inside P1, after P3 was removed and P1's flag cleared
  EXPECT_EQ(reader->Build(&builder), static_cast<HRESULT>(0x80042015));
  EXPECT_EQ(Books("SELECT promotion_id, change_flag FROM t_promotion WHERE promotion_id IN ('P1', 'P3') "
                  "ORDER BY promotion_id"),
            "P1|1;P3|1");

  // Without discount_type: the delete records go without it, then the
  // active promotions' query fails with the engine's error.
  station_->CloseStation();
  station_.Reset();
  reader.Reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Path("s7/station.db").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "ALTER TABLE t_promotion DROP COLUMN discount_type", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  reader = Reader<IZovPromotions>(u"Ledgrin.Promotions", IID_IZovPromotions);
  RecordingBuilder noType;
  const HRESULT hr = reader->Build(&noType);
  EXPECT_EQ(HRESULT_FACILITY(hr), 0xA) << ErrorOf(hr);  // the database engine's
  EXPECT_EQ(noType.log, "Promotion{delete=P3;}");
  EXPECT_EQ(Books("SELECT COUNT(*) FROM t_promotion WHERE promotion_id = 'P3'"), "1");
}

// A discount_type that is there but cannot be read as text (here a date
// column, as a station may declare it, holding no date) fails the build with
// the boundary's answer, where it was dropped from the record; only a station
// without the column sends the records without "promotion_type". What the
// failed build changed is rolled back.
TEST_F(ReadersTest, PromotionsTypeThatCannotBeReadFailsTheBuild) {
  for (const char* promotion : {"P3", "P1"}) {  // inactive, active
    SCOPED_TRACE(promotion);
    Rows({"DELETE FROM t_promotion", "DELETE FROM td_promotion", "DELETE FROM td_item_group", "DELETE FROM t_inv"});
    Rows(kPromotionRows);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path("s7/station.db").c_str(), &db), SQLITE_OK);
    const std::string sql = std::string(
                                "ALTER TABLE t_promotion DROP COLUMN discount_type;"
                                "ALTER TABLE t_promotion ADD COLUMN discount_type DATETIME;"
                                "UPDATE t_promotion SET discount_type = 1e300 WHERE promotion_id = '") +
                            promotion + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto reader = Reader<IZovPromotions>(u"Ledgrin.Promotions", IID_IZovPromotions);
    RecordingBuilder builder;
    EXPECT_EQ(Result(reader->Build(&builder)), (Outcome{static_cast<HRESULT>(0x80042015), "Overflow"}));
    EXPECT_EQ(Books("SELECT promotion_id, change_flag FROM t_promotion ORDER BY promotion_id"),
              "P1|1;P3|1;P4|1;P5|0;P6|0;P7|0");
    reader.Reset();
    station_->CloseStation();
    station_.Reset();
  }
}

// ---- Payroll -----------------------------------------------------------------------------

const std::vector<std::string> kPayrollRows = {
    "INSERT INTO t_contacts (contact_id, type, external_id) VALUES ('E100', 'E', 'EXT-1')",
    "INSERT INTO t_contacts (contact_id, type, external_id) VALUES ('E200', 'E', NULL)",
    // E100: 7.5 and 2.4 regular hours, 1.2 first overtime; another kind and a
    // vendor's times are not sent.
    "INSERT INTO t_contact_times (contact_id, contact_type, schedule_type, StartDateTime, EndDateTime) "
    "VALUES ('E100', 'E', 'RE', #3/2/2009 07:00:00#, 0.3125)",
    "INSERT INTO t_contact_times (contact_id, contact_type, schedule_type, StartDateTime, EndDateTime) "
    "VALUES ('E100', 'E', 'RE', #3/2/2009 15:00:00#, 0.1)",
    "INSERT INTO t_contact_times (contact_id, contact_type, schedule_type, StartDateTime, EndDateTime) "
    "VALUES ('E100', 'E', 'O1', #3/2/2009 17:00:00#, 0.05)",
    "INSERT INTO t_contact_times (contact_id, contact_type, schedule_type, StartDateTime, EndDateTime) "
    "VALUES ('E100', 'E', 'HW', #3/2/2009 19:00:00#, 0.5)",
    "INSERT INTO t_contact_times (contact_id, contact_type, schedule_type, StartDateTime, EndDateTime) "
    "VALUES ('V1', 'V', 'RE', #3/2/2009 07:00:00#, 0.5)",
    // E200: one entry at the period's begin (counted), one at its end (not).
    "INSERT INTO t_contact_times (contact_id, contact_type, schedule_type, StartDateTime, EndDateTime) "
    "VALUES ('E200', 'E', 'RE', #3/2/2009 06:00:00#, 0.25)",
    "INSERT INTO t_contact_times (contact_id, contact_type, schedule_type, StartDateTime, EndDateTime) "
    "VALUES ('E200', 'E', 'RE', #3/3/2009 06:00:00#, 0.25)",
    // Commissions of shifts 55 and 56, and of 57, which closed at the end.
    "INSERT INTO tx_sales_commissions (id, emp_id, seq_no) VALUES (1, 'E100', 55)",
    "INSERT INTO tx_sales_commissions (id, emp_id, seq_no) VALUES (2, 'E100', 56)",
    "INSERT INTO tx_sales_commissions (id, emp_id, seq_no) VALUES (3, 'E200', 57)",
    "INSERT INTO txd_sales_commissions (id, type, amount, sale, gp) VALUES (1, 'C1', 1.5, 100, 20)",
    "INSERT INTO txd_sales_commissions (id, type, amount, sale, gp) VALUES (1, 'C2', 0.5, 10, 2)",
    "INSERT INTO txd_sales_commissions (id, type, amount, sale, gp) VALUES (2, 'C1', 2, 50, 5)",
    "INSERT INTO txd_sales_commissions (id, type, amount, sale, gp) VALUES (3, 'C1', 9, 90, 9)",
};

TEST_F(ReadersTest, PayrollHoursAndCommissionsWithTheEndExcluded) {
  Rows(kPayrollRows);
  auto reader = Reader<IZovPayrollReader>(u"Ledgrin.PayrollReader", IID_IZovPayrollReader);
  LONG use = -1;
  ASSERT_EQ(reader->get_UseCommission(&use), S_OK);
  EXPECT_EQ(use, 0);
  ASSERT_EQ(reader->put_BeginDate(DateFromParts(2009, 3, 2, 6).date), S_OK);
  ASSERT_EQ(reader->put_EndDate(DateFromParts(2009, 3, 3, 6).date), S_OK);
  EXPECT_EQ(Sent(reader.Get()), "");  // neither switch set

  const char kHours[] =
      "Collection{empl_id=EXT-1;pay_type=OT1;hrs_worked=1.2;}"
      "Collection{empl_id=EXT-1;pay_type=REGULAR;hrs_worked=9.9;}"
      "Collection{empl_id=E200;pay_type=REGULAR;hrs_worked=6;}";
  const char kCommissions[] =
      "Collection{empl_id=EXT-1;pay_type=COMMISSION;comm_id=C1;sale_amt=150;comm_amt=3.5;}"
      "Collection{empl_id=EXT-1;pay_type=COMMISSION;comm_id=C2;sale_amt=10;comm_amt=0.5;}";
  ASSERT_EQ(reader->put_UseHoursWorked(1), S_OK);
  EXPECT_EQ(Sent(reader.Get()), kHours);
  ASSERT_EQ(reader->put_UseCommission(7), S_OK);
  EXPECT_EQ(Sent(reader.Get()), std::string(kHours) + kCommissions);
  ASSERT_EQ(reader->put_UseHoursWorked(0), S_OK);
  EXPECT_EQ(Sent(reader.Get()), kCommissions);
}

}  // namespace
}  // namespace zov::testing
