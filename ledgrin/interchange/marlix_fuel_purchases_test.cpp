// The Marlix import of fuel, tanks, paid-outs and inventory on the demo
// station: when a period totals its meters, readings, stick readings with
// and without a chart, price changes, paid-outs with their vendor, items
// and expenses, and the Setup root's items.
#include "ledgrin/interchange/interchange_test_support.h"

namespace zov::testing {
namespace {

class MarlixFuelPurchasesTest : public MarlixFixture {
 protected:
  void SetUp() override {
    MarlixFixture::SetUp();
    AddMap("FuelGradeID", {{"001", "1"}, {"NEG", "-1"}});
    AddMap("ServiceLevelCode", {{"S", "1"}, {"F", "2"}});
  }
  std::string TotalsRows() { return Rows("SELECT count(*) FROM tx_meter_totals WHERE seq_no = 1003"); }
  std::string Invoices() {
    return Rows("SELECT invoice, vendor_id, ref_no, remark, total FROM tx_invoices WHERE id > 1 ORDER BY id");
  }
};

TEST_F(MarlixFuelPurchasesTest, APeriodTotalsItsMetersAfterSalesOrFuelSales) {
  const std::string reading = "C MeterReading\nV FuelGradeID=001\nV ServiceLevelCode=S\nV Money=125800\nV Volume=55300\nD\n";
  struct Case {
    const char* what;
    std::string period;
    const char* totals;
  };
  const Case cases[] = {
      {"sales without fuel lines", "C Sales\nC Sale\nC Tax\nV Amount=1\nD\nD\nD\n", "0"},
      {"drops, tanks and paid-outs only",
       "C MoneyDrops\nD\nC FuelProducts\nC ProductStock\nD\nD\nC Paidouts\nD\n", "0"},
      {"a reading with level and grade", "C FuelSales\n" + reading + "D\n", "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send("C Period\n" + c.period + "D\n"), kPosted);
    EXPECT_EQ(TotalsRows(), c.totals);
  }
  EXPECT_EQ(Rows("SELECT pump_no, money, volume FROM tx_meter WHERE seq_no = 1003 AND level_no = 1 AND grade_no = 1 "
                 "ORDER BY pump_no"),
            "1|00012580000|00055300000;2|00010000000|00043800000");
}

TEST_F(MarlixFuelPurchasesTest, ReadingsNeedALevelAndGradeAboveZero) {
  struct Case {
    const char* what;
    const char* values;
    SHORT defaultLevel;
    bool posted;
  };
  const Case cases[] = {
      {"no level code, no default", "V FuelGradeID=001\n", 0, false},
      {"no level code, default 1", "V FuelGradeID=001\n", 1, true},
      {"a grade mapped below 0", "V FuelGradeID=NEG\nV ServiceLevelCode=S\n", 0, false},
      {"a level code the map lacks", "V FuelGradeID=001\nV ServiceLevelCode=X\n", 1, false},
  };
  // The first Period makes the shift's readings from the previous shift's.
  ASSERT_EQ(Send("C Period\nC FuelSales\nD\nD\n"), kPosted);
  int money = 126000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    builder_->put_DefaultFuelLevel(c.defaultLevel);
    const std::string before = Rows("SELECT money FROM tx_meter WHERE seq_no = 1003 AND level_no = 1 AND grade_no = 1 "
                                    "AND pump_no = 1");
    ++money;
    ASSERT_EQ(Send(std::string("C Period\nC FuelSales\nC MeterReading\n") + c.values + "V Money=" +
                   std::to_string(money) + "\nV Volume=55400\nD\nD\nD\n"),
              kPosted);
    EXPECT_EQ(Rows("SELECT money FROM tx_meter WHERE seq_no = 1003 AND level_no = 1 AND grade_no = 1 AND pump_no = 1"),
              c.posted ? "000" + std::to_string(money) + "00" : before);
  }
}

TEST_F(MarlixFuelPurchasesTest, StickReadingsByDepthOnAChartElseByVolume) {
  AddMap("TankID", {{"T1", "1"}, {"T2", "2"}, {"T9", "9"}});
  ASSERT_EQ(Send("C Period\nC FuelProducts\n"
                 // Tank 1 has a chart: the depth counts, the volume not.
                 "C ProductStock\nV TankID=T1\nV ReadingDate=3/3/2009\nV ReadingTime=2:00 PM\n"
                 "V FuelProductDepth=54\nV FuelProductVolume=1\nV WaterDepth=0.5\nD\n"
                 // Tank 2 has none: depth 0 and the volume.
                 "C ProductStock\nV TankID=T2\nV ReadingDate=3/3/2009\nV ReadingTime=2:05 PM\n"
                 "V FuelProductDepth=40\nV FuelProductVolume=4200\nV WaterVolume=12\nD\n"
                 // A tank that does not exist, and a code the map lacks.
                 "C ProductStock\nV TankID=T9\nV FuelProductVolume=5\nD\n"
                 "C ProductStock\nV TankID=T3\nV FuelProductVolume=5\nD\n"
                 "D\nD\n"),
            kPosted);
  EXPECT_EQ(Rows("SELECT tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm FROM tx_fuel_inventory "
                 "WHERE seq_no = 1003 ORDER BY tank_no"),
            "1|54|6945|0.5|0|3/3/2009 2:00:00 PM;2|0|4200|0|12|3/3/2009 2:05:00 PM;3|0|0|0|0|<null>");
  EXPECT_EQ(Send("C Period\nC FuelProducts\nC ProductStock\nV TankID=T1\nV ReadingTime=25:99\nD\n"),
            (Outcome{ComErrorResult(kErrBuilder),
                     "day(6): Period/FuelProducts/ProductStock: ProductStock ReadingDate and ReadingTime \"25:99\" is "
                     "not a date."}));
}

TEST_F(MarlixFuelPurchasesTest, APriceChangeReachesEveryLevel) {
  AddMap("FuelProductID", {{"REG", "1"}});
  // The shift's totals give each level and grade its price row.
  ASSERT_EQ(Send("C Period\nC FuelSales\nC MeterReading\nV FuelGradeID=001\nV ServiceLevelCode=S\n"
                 "V Money=125800\nV Volume=55300\nD\nD\nD\n"),
            kPosted);
  const std::string prices = "SELECT level_no, price FROM tx_meter_totals WHERE seq_no = 1003 AND grade_no = 1 "
                             "ORDER BY level_no";
  auto db = dao::OpenDatabase(Path("DATA/S101/STATION.DB"));
  db->Execute("UPDATE tx_meter_totals SET price = 2.199 WHERE seq_no = 1003");
  db->Close();
  ASSERT_EQ(Send("C Period\nC FuelProducts\nC ProductPrice\nV FuelProductID=REG\nV NetChange=0.05\nD\n"
                 "C ProductPrice\nV FuelProductID=REG\nV NetChange=0\nD\n"
                 "C ProductPrice\nV FuelProductID=OTHER\nV NetChange=1\nD\nD\nD\n"),
            kPosted);
  EXPECT_EQ(Rows(prices), "1|2.249;2|2.249");
  EXPECT_EQ(Rows("SELECT DISTINCT price FROM tx_meter_totals WHERE seq_no = 1003 AND grade_no <> 1"), "2.199");
}

TEST_F(MarlixFuelPurchasesTest, APaidoutsVendorInvoiceAndTotal) {
  const std::string header = "V InvoiceNumber=SN-1\nV ReferenceNumber=17\nV Remark=till\nV InvoiceDate=3/3/2009\n";
  // Without a SupplierName map the supplier's name is the vendor.
  ASSERT_EQ(Send("C Period\nC Paidouts\n"
                 "C Paidout\nD\n"  // no children: nothing at all
                 "C Paidout\n" + header + "V SupplierName=SNACKCO\nC Expense\nD\nD\n"
                 "D\nD\n"),
            kPosted);
  AddMap("SupplierName", {{"Snack Supply", "SNACKCO"}});
  AddMap("ExpenseAccount", {{"REPAIR", "6020"}});
  AddMap("MerchandiseCode", {{"CANDY", "14"}});
  builder_->put_DefaultPaidoutExpenseAccount(Bstr("6010").Get());
  ASSERT_EQ(Send("C Period\nC Paidouts\n"
                 "C Paidout\n" + header + "V SupplierName=Snack Supply\n"
                 "C Expense\nV ExpenseAccount=REPAIR\nV Cost=18.50\nD\n"
                 "C Expense\nV Cost=2\nD\n"
                 "C Expense\nV ExpenseAccount=PARTY\nV Cost=99\nD\n"
                 "C Item\nV ID=028400090858\nV Qty=12\nV Cost=0.62\nD\n"
                 "C Item\nV ID=071720539972\nV PackSize=6\nV Qty=2\nV Cost=3.00\nV List=5.99\n"
                 "V Description=Mint gum\nV MerchandiseCode=CANDY\nD\n"
                 "C Item\nV Qty=1\nD\n"
                 "D\n"
                 "C Paidout\nV InvoiceNumber=SN-2\nV VendorID=BEVCO\nV SupplierName=Snack Supply\nC Note\nD\nD\n"
                 "C Paidout\nV InvoiceNumber=SN-3\nV SupplierName=Nobody\nC Expense\nD\nD\n"
                 "D\nD\n"),
            kPosted);
  EXPECT_EQ(Invoices(), "SN-1|SNACKCO|17|till|0;SN-1|SNACKCO|17|till|33.94;SN-2|BEVCO|<null>|<null>|0;"
                        "SN-3|<null>|<null>|<null>|0");
  const std::string second = Rows("SELECT id FROM tx_invoices WHERE total > 0");
  EXPECT_EQ(Rows("SELECT line_id, type, inv_id, pack_size, qty, cost FROM tx_purchases_line_items WHERE purchase_id = " +
                 second + " ORDER BY line_id"),
            "1|E|6020|0|1|18.5;2|E|6010|0|1|2;3|I|CHIPS|1|12|0.62;4|<null>|071720539972|6|2|3");
  EXPECT_EQ(Rows("SELECT UPC_code, UPC_pack_size, department, unit_list, unit_cost FROM t_inv "
                 "WHERE id = '071720539972'"),
            "071720539972|6|14|5.99|3");
}

TEST_F(MarlixFuelPurchasesTest, SetupItemsAddedOrChanged) {
  AddMap("MerchandiseCode", {{"SNACK", "14"}, {"GONE", ""}});
  const char* item = "SELECT id, pack_size, UPC_code, UPC_pack_size, department, subdepartment, description, "
                     "unit_list, unit_cost FROM t_inv WHERE id = '%s' ORDER BY pack_size";
  struct Case {
    const char* what;
    const char* values;
    const char* id;
    const char* rows;
  };
  const Case cases[] = {
      {"an existing item given only its UPC and pack size keeps everything", "V ID=040000424314\nV PackSize=1\n",
       "CANDY", "CANDY|1|040000424314|1|14|3|Chocolate bar|1.49|0.55"},
      {"a new price for a found item", "V ID=040000424314\nV PackSize=1\nV List=1.59\n", "CANDY",
       "CANDY|1|040000424314|1|14|3|Chocolate bar|1.59|0.55"},
      {"a code that maps to nothing keeps the department",
       "V ID=040000424314\nV PackSize=1\nV MerchandiseCode=GONE\n", "CANDY",
       "CANDY|1|040000424314|1|14|3|Chocolate bar|1.59|0.55"},
      {"a further UPC of a linked item, pack size 1",
       "V LinkToID=CHIPS\nV ID=028400099999\nV PackSize=1\nV Description=Chips 2 oz\n", "CHIPS",
       "CHIPS|1|028400099999|1|14|2|Chips 2 oz|1.79|0.61"},
      {"a link that differs only in case keeps the pack size",
       "V LinkToID=cola12\nV ID=COLA12\nV PackSize=24\nV Cost=10.20\n", "COLA12",
       "COLA12|1|049000000443|1|12|1|Cola 12 oz can|1.29|0.42;COLA12|24|COLA12|24|12|1|Cola 12 oz case of 24|24.99|"
       "10.2"},
      {"a new item in a mapped department",
       "V ID=0123\nV PackSize=1\nV List=2.49\nV Cost=1.10\nV MerchandiseCode=SNACK\nV SubMerchandiseCode=4\n"
       "V Description=Trail mix\n",
       "0123", "0123|1|0123|1|14|4|Trail mix|2.49|1.1"},
      {"a new item in the default department", "V ID=0124\nV PackSize=1\nV MerchandiseCode=GONE\n", "0124",
       "0124|1|0124|1|2|0|<null>|0|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send(std::string("C Setup\nC Inventory\nC Item\n") + c.values + "D\nD\nD\n"), kPosted);
    char sql[512];
    std::snprintf(sql, sizeof sql, item, c.id);
    EXPECT_EQ(Rows(sql), c.rows);
  }
}

// A found item's column that stands for a value not given but cannot be
// read fails the Setup, where it was written back as 0: nothing of the
// Setup stays, not even the item added before it.
TEST_F(MarlixFuelPurchasesTest, SetupItemWhoseKeptColumnCannotBeReadFailsTheSetup) {
  const char* candy = "SELECT unit_list, unit_cost, subdepartment FROM t_inv WHERE id = 'CANDY'";
  struct Case {
    const char* what;
    const char* stored;
    const char* error;
  };
  const Case cases[] = {
      {"a list price that is no number", "unit_list = 'n/a'", "Type mismatch"},
      {"a cost that is no number", "unit_cost = 'free'", "Type mismatch"},
      {"a subdepartment beyond a short", "subdepartment = 70000", "Overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto db = dao::OpenDatabase(Path("DATA/S101/STATION.DB"));
    db->Execute("UPDATE t_inv SET unit_list = 1.49, unit_cost = 0.55, subdepartment = 3 WHERE id = 'CANDY'");
    db->Execute(std::string("UPDATE t_inv SET ") + c.stored + " WHERE id = 'CANDY'");
    db->Close();
    const std::string before = Rows(candy);
    EXPECT_EQ(Send("C Setup\nC Inventory\nC Item\nV ID=0125\nV PackSize=1\nV List=3\nD\n"
                   "C Item\nV ID=040000424314\nV PackSize=1\nD\nD\nD\n"),
              (Outcome{ComErrorResult(kErrBuilder), std::string("day(11): Setup/Inventory/Item: ") + c.error}));
    EXPECT_EQ(Rows(candy), before);
    EXPECT_EQ(Rows("SELECT count(*) FROM t_inv WHERE id = '0125'"), "0");
  }
}

}  // namespace
}  // namespace zov::testing
