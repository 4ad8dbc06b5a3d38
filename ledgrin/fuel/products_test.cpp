// "Ledgrin.Products": a shift's tank rows, positioning on a tank, stick
// readings with chart volumes, the "PRODUCTS" collections as written, their
// import rules (a tank's water limits kept), a round trip to another copy of
// the books, and imports that fail as one unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ledgrin/fuel/fuel_test_support.h"

namespace zov::testing {
namespace {

class ProductsTest : public FuelFixture<IZovProducts> {
 protected:
  ProductsTest() : FuelFixture(u"Ledgrin.Products", IID_IZovProducts) {}

  BOOL Find(SHORT tank) {
    BOOL found = -7;
    EXPECT_EQ(object_->FindFirst(tank, &found), S_OK);
    return found;
  }
  std::string Readings(const char* file = "s3/station.db") {
    return RowsOn(file,
                  "SELECT tank_no, fuel_depth, fuel_depth2, fuel_vol, water_depth, water_depth2, water_vol "
                  "FROM tx_fuel_inventory WHERE seq_no = 57 ORDER BY tank_no");
  }
  std::string Book(const char* file = "s3/station.db") {
    return RowsOn(file,
                  "SELECT tank_no, open_volume, sale_volume, ave_cost FROM tx_product_totals "
                  "WHERE seq_no = 57 ORDER BY tank_no");
  }
};

TEST_F(ProductsTest, StickReadingsOfTheShiftsTanks) {
  ASSERT_EQ(object_->InitInventory(), S_OK);
  ASSERT_EQ(object_->InitInventory(), S_OK);  // again: nothing more
  EXPECT_EQ(Readings(), "1|0|0|0|0|0|0;2|0|0|0|0|0|0");
  EXPECT_EQ(Book(), "1|0|0|0;2|0|0|0");

  // Tank 1 reads its first stick through chart 1 (0, 100, 250, 450).
  ASSERT_EQ(Find(1), TRUE);
  BOOL depthOnly = FALSE;
  ASSERT_EQ(object_->UseTankChart(&depthOnly), S_OK);
  EXPECT_EQ(depthOnly, TRUE);
  ASSERT_EQ(object_->put_Depth(1.5), S_OK);
  ASSERT_EQ(object_->put_TankWaterDepth(1, 0.25), S_OK);
  ASSERT_EQ(object_->put_TankWaterDepth(3, 0.5), S_OK);  // any tank but 2 is the first stick
  ASSERT_EQ(object_->put_WaterVolume(12), S_OK);
  EXPECT_EQ(Readings(), "1|1.5|0|175|0.5|0|12;2|0|0|0|0|0|0");
  // A second stick on the same chart: the volumes of both sticks.
  Run({"UPDATE t_products SET chart_no2 = 1 WHERE tank_no = 1"});
  ASSERT_EQ(Find(1), TRUE);
  ASSERT_EQ(object_->put_TankFuelDepth(2, 2), S_OK);
  ASSERT_EQ(object_->put_TankWaterDepth(2, 0.1), S_OK);
  EXPECT_EQ(Readings(), "1|1.5|2|425|0.5|0.1|12;2|0|0|0|0|0|0");
  // A chart without a t_charts row adds nothing.
  Run({"UPDATE t_products SET chart_no2 = 5 WHERE tank_no = 1"});
  ASSERT_EQ(Find(1), TRUE);
  ASSERT_EQ(object_->put_TankFuelDepth(2, 3), S_OK);
  EXPECT_EQ(Readings().substr(0, 14), "1|1.5|3|175|0.");

  // Tank 2 has no chart: its volume is posted; a depth leaves it.
  ASSERT_EQ(Find(2), TRUE);
  ASSERT_EQ(object_->UseTankChart(&depthOnly), S_OK);
  EXPECT_EQ(depthOnly, FALSE);
  ASSERT_EQ(object_->put_Volume(1234.9), S_OK);
  ASSERT_EQ(object_->put_Depth(40), S_OK);
  EXPECT_EQ(Readings().substr(Readings().find(";") + 1), "2|40|0|1234|0|0|0");
  ASSERT_EQ(object_->put_Volume(-2.5), S_OK);
  ASSERT_EQ(object_->put_StickDateTime(MoneyDate(2009, 3, 3, 13, 30)), S_OK);
  EXPECT_EQ(Rows("SELECT fuel_vol, inv_dttm FROM tx_fuel_inventory WHERE tank_no = 2"), "-2|3/3/2009 1:30:00 PM");
  for (HRESULT hr : {object_->put_Volume(NAN), object_->put_Depth(INFINITY), object_->put_WaterDepth(NAN)})
    EXPECT_EQ(hr, E_INVALIDARG);

  // A tank without a reading row in the shift: not found, but the tanks'
  // list stands on it.
  Run({"INSERT INTO t_products (tank_no, product_no, description) VALUES (4, 4, 'Diesel')"});
  CloseAll();
  Reopen();
  EXPECT_EQ(Find(4), FALSE);
  Variant tank;
  Bstr column("tank_no");
  ASSERT_EQ(object_->GetFieldValue(column.Get(), tank.Put()), S_OK);
  EXPECT_EQ(VariantToLong(tank), 4);
  EXPECT_EQ(Find(9), FALSE);
}

TEST_F(ProductsTest, ShiftsAndMembersBeforeOpen) {
  auto closed = Create<IZovProducts>(u"Ledgrin.Products", IID_IZovProducts);
  BOOL found = TRUE;
  EXPECT_EQ(Failure(closed->put_SeqNumber(56)), "0x80004003 Ledgrin.Products: Station not setup.");
  EXPECT_EQ(Failure(closed->FindFirst(1, &found)), "0x80004003 Ledgrin.Products: Station not setup.");
  EXPECT_EQ(Failure(closed->InitInventory()), "0x80004003 Ledgrin.Products: Station not setup.");
  EXPECT_EQ(Failure(closed->put_Depth(1)), "0x80004003 Ledgrin.Products: Station not setup.");

  LONG seq = 0;
  ASSERT_EQ(object_->get_SeqNumber(&seq), S_OK);
  EXPECT_EQ(seq, 57);
  ASSERT_EQ(object_->put_SeqNumber(56), S_OK);
  ASSERT_EQ(object_->InitInventory(), S_OK);
  EXPECT_EQ(Count("tx_fuel_inventory WHERE seq_no = 56"), 2);
  EXPECT_EQ(Count("tx_fuel_inventory WHERE seq_no = 57"), 0);
}

TEST_F(ProductsTest, TanksAndTheShiftWritten) {
  Run({"UPDATE t_products SET daily_vol = 0.04, local_percent_variance = 1.25, gl_sales = '4100' WHERE tank_no = 1",
       "INSERT INTO t_fuel_setup (use_gross) VALUES (-1)"});
  ASSERT_EQ(object_->InitInventory(), S_OK);
  ASSERT_EQ(Find(1), TRUE);
  ASSERT_EQ(object_->put_Depth(2), S_OK);
  Run({"UPDATE tx_product_totals SET open_volume = 5000, ave_cost = 1.5 WHERE tank_no = 1"});
  const std::string text = XMLText();
  // Setup: variances only where one of the two is not 0, to one decimal.
  EXPECT_NE(text.find("<PRODUCTS><PRODUCT><ID>1</ID><NAME>Regular</NAME><SORT>1</SORT><GLACCOUNTSALES>4100"
                      "</GLACCOUNTSALES><VOLUME>10000</VOLUME><GROSSORNET>G</GROSSORNET><VARIANCE><TYPE>DAILY</TYPE>"
                      "<VOLUME>0.0</VOLUME><PERCENT>0.0</PERCENT></VARIANCE><VARIANCE><TYPE>LOCAL</TYPE><VOLUME>0.0"
                      "</VOLUME><PERCENT>1.3</PERCENT></VARIANCE></PRODUCT><PRODUCT><ID>2</ID><NAME>Premium</NAME>"
                      "<SORT>2</SORT><VOLUME>8000</VOLUME><GROSSORNET>G</GROSSORNET></PRODUCT></PRODUCTS>"),
            std::string::npos)
      << text;
  // The shift: each tank's stick readings and book totals.
  EXPECT_NE(text.find("<PRODUCTS><PRODUCT><ID>1</ID><STICKDEPTH>2</STICKDEPTH><STICKDEPTH2>0</STICKDEPTH2>"
                      "<STICKVOLUME>250</STICKVOLUME><OPENVOLUME>5000</OPENVOLUME><OPENAVERAGECOST>0"
                      "</OPENAVERAGECOST><AVERAGECOST>1.5</AVERAGECOST></PRODUCT><PRODUCT><ID>2</ID>"),
            std::string::npos)
      << text;
  Option("Totals", Variant::FromBool(false));
  const std::string setupOnly = XMLText();
  EXPECT_EQ(setupOnly.find("<STICKDEPTH>"), std::string::npos);

  // Carried to head office's copy of the books.
  auto officeBooks = OpenOffice();
  auto office = Create<IZovProducts>(u"Ledgrin.Products", IID_IZovProducts);
  ASSERT_EQ(office->Open(officeBooks.Get()), S_OK);
  Bstr xml(text);
  ASSERT_EQ(office->put_XMLText(xml.Get()), S_OK) << Failure(E_FAIL);
  office->CloseStation();
  officeBooks->CloseStation();
  EXPECT_EQ(Readings("s7/station.db"), Readings());
  EXPECT_EQ(Book("s7/station.db"), Book());
  EXPECT_EQ(RowsOn("s7/station.db",
                   "SELECT gl_sales, daily_vol, local_percent_variance FROM t_products "
                   "WHERE tank_no = 1"),
            "4100|0|1.3");  // variances travel to one decimal
}

TEST_F(ProductsTest, ImportRules) {
  Run({"UPDATE t_products SET oilco_max_water_vol = 50, oilco_max_water_depth = 2, depth = 96 WHERE tank_no = 1"});
  ASSERT_EQ(object_->InitInventory(), S_OK);
  const std::string shift =
      "<PRODUCTS><PRODUCT><ID>2</ID><STICKDEPTH>30</STICKDEPTH><STICKVOLUME>6000</STICKVOLUME>"
      "<DATETIME>3/3/2009 2:00:00 PM</DATETIME><OPENVOLUME>6500</OPENVOLUME><SALESVOLUME>500</SALESVOLUME>"
      "</PRODUCT><PRODUCT><ID>0</ID><STICKDEPTH>1</STICKDEPTH></PRODUCT></PRODUCTS>";
  const std::string setup =
      "<PRODUCTS><PRODUCT><ID>1</ID><NAME>Regular unleaded</NAME><VOLUME>12000</VOLUME>"
      "<VARIANCE><TYPE>fed</TYPE><VOLUME>5</VOLUME><PERCENT>0.5</PERCENT></VARIANCE>"
      "<VARIANCE><TYPE>FED</TYPE><VOLUME>9</VOLUME></VARIANCE></PRODUCT>"
      "<PRODUCT><ID>6</ID><NAME>Off-road diesel</NAME></PRODUCT><PRODUCT><NAME>No tank</NAME></PRODUCT></PRODUCTS>";
  ASSERT_EQ(Import(ShiftDocument(shift, setup)), S_OK) << Failure(E_FAIL);
  // An existing tank keeps its water limits and depth; a new one has none.
  EXPECT_EQ(Rows("SELECT tank_no, product_no, description, vol, fed_vol_variance, fed_percent_variance, "
                 "oilco_max_water_vol, oilco_max_water_depth, depth FROM t_products ORDER BY tank_no"),
            "1|1|Regular unleaded|12000|5|0.5|50|2|96;2|2|Premium|8000|<null>|<null>|<null>|<null>|<null>;"
            "6|6|Off-road diesel|0|0|0|0|0|0");
  // The shift's tanks are replaced: tank 1, missing from the document, is gone.
  EXPECT_EQ(Readings(), "2|30|0|6000|0|0|0");
  EXPECT_EQ(Book(), "2|6500|500|0");
  EXPECT_EQ(Rows("SELECT inv_dttm FROM tx_fuel_inventory WHERE seq_no = 57"), "3/3/2009 2:00:00 PM");

  // Failing items change nothing, the setup items before them included.
  const std::string tanks = Rows("SELECT tank_no, description FROM t_products ORDER BY tank_no");
  const struct {
    std::string xml;
    const char* failure;
  } cases[] = {
      {ShiftDocument("<PRODUCTS><PRODUCT><ID>2</ID><STICKDEPTH>deep</STICKDEPTH></PRODUCT></PRODUCTS>",
                     "<PRODUCTS><PRODUCT><ID>7</ID><NAME>Seven</NAME></PRODUCT></PRODUCTS>"),
       nullptr},
      {ShiftDocument("<PRODUCTS><PRODUCT><ID>2</ID><DATETIME>soon</DATETIME></PRODUCT></PRODUCTS>"), nullptr},
      {ShiftDocument("<PRODUCTS><PRODUCT><ID>2</ID></PRODUCT></PRODUCTS>",
                     "<PRODUCTS><PRODUCT><ID>7</ID></PRODUCT></PRODUCTS>", "3/9/2009 6:00:00 AM"),
       "0x80042019 Ledgrin.Products: Sequence number for date does not exist.  Import sequence numbers first."},
  };
  for (const auto& c : cases) {
    const HRESULT hr = Import(c.xml);
    EXPECT_TRUE(FAILED(hr)) << c.xml;
    if (c.failure) {
      EXPECT_EQ(Failure(hr), c.failure);
    }
    EXPECT_EQ(Readings(), "2|30|0|6000|0|0|0");
    EXPECT_EQ(Rows("SELECT tank_no, description FROM t_products ORDER BY tank_no"), tanks);
  }
  // An empty collection empties the shift.
  ASSERT_EQ(Import(ShiftDocument("<PRODUCTS></PRODUCTS>")), S_OK);
  EXPECT_EQ(Count("tx_fuel_inventory WHERE seq_no = 57") + Count("tx_product_totals WHERE seq_no = 57"), 0);
}

// A number that is no finite number fails the import as a text that is no
// number does, whether it is a field of a shift's tank (STICKDEPTH) or a
// child of a tank's VARIANCE; no tank or reading changes.
TEST_F(ProductsTest, NumbersThatAreNoFiniteNumbersFailTheImport) {
  const std::string readings = Readings();
  const std::string tanks = Rows("SELECT tank_no, vol, fed_vol_variance FROM t_products ORDER BY tank_no");
  const auto document = [](const std::string& depth, const std::string& variance) {
    return ShiftDocument("<PRODUCTS><PRODUCT><ID>2</ID><STICKDEPTH>" + depth +
                             "</STICKDEPTH><DATETIME>3/3/2009 2:00:00 PM</DATETIME></PRODUCT></PRODUCTS>",
                         "<PRODUCTS><PRODUCT><ID>1</ID><NAME>Regular</NAME><VARIANCE><TYPE>FED</TYPE><VOLUME>" +
                             variance + "</VOLUME></VARIANCE></PRODUCT></PRODUCTS>");
  };
  for (const char* text : kNoFiniteNumbers) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Failure(Import(document(text, "5"))), "0x80040000 Ledgrin.Products: Type mismatch");
    EXPECT_EQ(Failure(Import(document("30", text))),
              std::string("0x80040000 Ledgrin.Products: Type mismatch in element VOLUME: \"") + text + "\"");
    EXPECT_EQ(Readings(), readings);
    EXPECT_EQ(Rows("SELECT tank_no, vol, fed_vol_variance FROM t_products ORDER BY tank_no"), tanks);
  }
  ASSERT_EQ(Import(document("30", "5")), S_OK) << Failure(E_FAIL);
  EXPECT_EQ(Readings(), "2|30|0|0|0|0|0");
  EXPECT_EQ(Rows("SELECT fed_vol_variance FROM t_products WHERE tank_no = 1"), "5");
}

}  // namespace
}  // namespace zov::testing
