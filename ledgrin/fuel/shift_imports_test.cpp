// The imports that replace the shifts a ZOVDATA document names (meter
// totals, tanks, department totals, the account lists, sales), run on one
// table of cases through the registered libledgrin.so on station 3: a
// document naming shift 57, then 56, then 57 again replaces each shift
// once and keeps the rows of both blocks of 57.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ledgrin/fuel/fuel_test_support.h"
#include "platform/com/dispatch_driver.h"
#include "xmldata_idl.h"

namespace zov::testing {
namespace {

std::string Text(int n) { return std::to_string(n); }

// One import: its object, its per-shift collection, one item of the
// collection (key and value as the import stores them), a row of the books
// it replaces, and the query that reads those rows back for shifts 55 to 57
// as "seq|key|value".
struct ShiftImport {
  const char* name;
  const char16_t* progId;
  const char* collection;
  std::string (*item)(int key, int value);
  std::vector<std::string> (*row)(int seq, int key, int value);
  const char* rows;
  const char* expected;
};

std::string MeterLevel(int key, int value) {
  return "<LEVEL><ID>1</ID><GRADE><ID>" + Text(key) + "</ID><MONEY>" + Text(value) + "</MONEY><METER><PUMP>" +
         Text(key) + "</PUMP><MONEY>" + Text(value) + "</MONEY><VOLUME>" + Text(value) +
         "</VOLUME></METER></GRADE></LEVEL>";
}
std::vector<std::string> MeterRows(int seq, int key, int value) {
  return {"INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (" + Text(seq) + ", 1, " +
              Text(key) + ", " + Text(key) + ", '" + Text(value) + "', '" + Text(value) + "')",
          "INSERT INTO tx_meter_totals (seq_no, level_no, grade_no, sales_money) VALUES (" + Text(seq) + ", 1, " +
              Text(key) + ", " + Text(value) + ")"};
}

std::string Tank(int key, int value) {
  return "<PRODUCT><ID>" + Text(key) + "</ID><STICKDEPTH>" + Text(value) + "</STICKDEPTH><SALESVOLUME>" + Text(value) +
         "</SALESVOLUME></PRODUCT>";
}
std::vector<std::string> TankRows(int seq, int key, int value) {
  return {"INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth) VALUES (" + Text(seq) + ", " + Text(key) +
              ", " + Text(value) + ")",
          "INSERT INTO tx_product_totals (seq_no, tank_no, sale_volume) VALUES (" + Text(seq) + ", " + Text(key) +
              ", " + Text(value) + ")"};
}

std::string DepartmentTotal(int key, int value) {
  return "<DEPARTMENT><ACCOUNT>" + Text(key) + "</ACCOUNT><SALESLIST>" + Text(value) + "</SALESLIST><PURCHASESLIST>" +
         Text(value) + "</PURCHASESLIST></DEPARTMENT>";
}
std::vector<std::string> DepartmentRows(int seq, int key, int value) {
  const std::string values = " (seq_no, account_no, list, cost) VALUES (" + Text(seq) + ", '" + Text(key) + "', " +
                             Text(value) + ", 0)";
  return {"INSERT INTO tx_sales_department_totals" + values, "INSERT INTO tx_purchases_department_totals" + values};
}

std::string CurrentAsset(int key, int value) {
  return "<CURRENTASSET><ACCOUNT>" + Text(key) + "</ACCOUNT><ADD>" + Text(value) + "</ADD></CURRENTASSET>";
}
// The row of a current asset, and one of an expense that the current
// assets' import leaves alone.
std::vector<std::string> AccountRows(int seq, int key, int value) {
  const std::string row = "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (" + Text(seq) +
                          ", '" + Text(key) + "', ";
  return {row + "'CA', " + Text(value) + ", 0)", row + "'EX', " + Text(value) + ", 0)"};
}

std::string Sale(int key, int value) {
  return "<SALE><REFNUMBER>" + Text(key) + "</REFNUMBER><TOTAL>" + Text(value) + "</TOTAL></SALE>";
}
std::vector<std::string> SaleRows(int seq, int key, int value) {
  return {"INSERT INTO tx_sales (type, ref_no, sale_closed_seq_no, total) VALUES ('S', '" + Text(key) + "', " +
          Text(seq) + ", " + Text(value) + ")"};
}

// What stays of the rows given: shift 55's row (key 1, 55) untouched; 56's
// (key 1) and 57's (key 8) deleted; the document's 56 (key 2) and both
// blocks of 57 (keys 1 and 3, then 1 again and 2), a key named twice taking
// its later value where the import edits rows by key.
const ShiftImport kImports[] = {
    {"meter readings", u"Ledgrin.FuelMeters", "FUELMETERS", MeterLevel, MeterRows,
     "SELECT seq_no, grade_no, money FROM tx_meter WHERE seq_no BETWEEN 55 AND 57 ORDER BY 1, 2",
     "55|1|55;56|2|2;57|1|3;57|2|4;57|3|5"},
    {"meter totals", u"Ledgrin.FuelMeters", "FUELMETERS", MeterLevel, MeterRows,
     "SELECT seq_no, grade_no, sales_money FROM tx_meter_totals WHERE seq_no BETWEEN 55 AND 57 ORDER BY 1, 2",
     "55|1|55;56|2|2;57|1|3;57|2|4;57|3|5"},
    {"stick readings", u"Ledgrin.Products", "PRODUCTS", Tank, TankRows,
     "SELECT seq_no, tank_no, fuel_depth FROM tx_fuel_inventory WHERE seq_no BETWEEN 55 AND 57 ORDER BY 1, 2",
     "55|1|55;56|2|2;57|1|3;57|2|4;57|3|5"},
    {"tank totals", u"Ledgrin.Products", "PRODUCTS", Tank, TankRows,
     "SELECT seq_no, tank_no, sale_volume FROM tx_product_totals WHERE seq_no BETWEEN 55 AND 57 ORDER BY 1, 2",
     "55|1|55;56|2|2;57|1|3;57|2|4;57|3|5"},
    {"department sales", u"Ledgrin.Departments", "DEPARTMENTS", DepartmentTotal, DepartmentRows,
     "SELECT seq_no, account_no, list FROM tx_sales_department_totals WHERE seq_no BETWEEN 55 AND 57 ORDER BY 1, 2",
     "55|1|55;56|2|2;57|1|3;57|2|4;57|3|5"},
    {"department purchases", u"Ledgrin.Departments", "DEPARTMENTS", DepartmentTotal, DepartmentRows,
     "SELECT seq_no, account_no, list FROM tx_purchases_department_totals WHERE seq_no BETWEEN 55 AND 57 "
     "ORDER BY 1, 2",
     "55|1|55;56|2|2;57|1|3;57|2|4;57|3|5"},
    {"current assets", u"Ledgrin.CurrentAssets", "CURRENTASSETS", CurrentAsset, AccountRows,
     "SELECT seq_no, account_no, add FROM tx_account_totals WHERE seq_no BETWEEN 55 AND 57 AND type = 'CA' "
     "ORDER BY 1, 2",
     "55|1|55;56|2|2;57|1|3;57|2|4;57|3|5"},
    {"expenses beside current assets", u"Ledgrin.CurrentAssets", "CURRENTASSETS", CurrentAsset, AccountRows,
     "SELECT seq_no, account_no, add FROM tx_account_totals WHERE seq_no BETWEEN 55 AND 57 AND type = 'EX' "
     "ORDER BY 1, 2",
     "55|1|55;56|1|56;57|8|57"},
    // Sales are added, never edited: both sales 1 of shift 57 stay.
    {"sales", u"Ledgrin.Sales", "SALES", Sale, SaleRows,
     "SELECT sale_closed_seq_no, ref_no, total FROM tx_sales WHERE sale_closed_seq_no BETWEEN 55 AND 57 "
     "ORDER BY 1, 2, 3",
     "55|1|55;56|2|2;57|1|1;57|1|3;57|2|4;57|3|5"},
};

void PrintTo(const ShiftImport& c, std::ostream* out) { *out << c.name; }

class ShiftImportsTest : public FuelFixture<ILedgrinFuelMeters>, public ::testing::WithParamInterface<ShiftImport> {
 protected:
  ShiftImportsTest() : FuelFixture(u"Ledgrin.FuelMeters", IID_ILedgrinFuelMeters) {}

  // The document: shift 57, then 56, then 57 again.
  static std::string Document(const ShiftImport& c) {
    const auto shift = [&](const char* seq, const char* start, const std::string& items) {
      return std::string("<SHIFTDATA><SEQ>") + seq + "</SEQ><STARTDATETIME>" + start + "</STARTDATETIME><" +
             c.collection + ">" + items + "</" + c.collection + "></SHIFTDATA>";
    };
    return "<ZOVDATA><SITEDATA><SITE>3</SITE>" +
           shift("57", "3/3/2009 6:00:00 AM", c.item(1, 1) + c.item(3, 5)) +
           shift("56", "3/2/2009 6:00:00 PM", c.item(2, 2)) +
           shift("57", "3/3/2009 6:00:00 AM", c.item(1, 3) + c.item(2, 4)) + "</SITEDATA></ZOVDATA>";
  }

  // Imports the document through a new object of the kind opened on
  // station 3.
  HRESULT ImportThrough(const char16_t* progId, const std::string& document) {
    auto object = Create<IDispatch>(progId, IID_IDispatch);
    DispatchDriver driver(object.Get());
    driver.Call("Open", {Variant::FromUnknown(station_.Get())});
    ComPtr<IZovXML> xml;
    EXPECT_EQ(object.As(IID_IZovXML, &xml), S_OK);
    Bstr text(document);
    const HRESULT hr = xml->put_XMLText(text.Get());
    const std::string failure = FAILED(hr) ? Failure(hr) : "";
    driver.Call("CloseStation");
    EXPECT_EQ(failure, "");
    return hr;
  }
};

TEST_P(ShiftImportsTest, AShiftNamedTwiceIsReplacedOnceWithTheRowsOfBothBlocks) {
  const ShiftImport& c = GetParam();
  std::vector<std::string> given;
  for (const auto& [seq, key, value] : {std::tuple{55, 1, 55}, std::tuple{56, 1, 56}, std::tuple{57, 8, 57}})
    for (std::string& sql : c.row(seq, key, value)) given.push_back(std::move(sql));
  Given(given);
  ASSERT_EQ(ImportThrough(c.progId, Document(c)), S_OK);
  EXPECT_EQ(Rows(c.rows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Imports, ShiftImportsTest, ::testing::ValuesIn(kImports),
                         [](const ::testing::TestParamInfo<ShiftImport>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
}  // namespace zov::testing
