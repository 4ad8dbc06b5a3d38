// Test support of the master-data tests: the standard station of the
// station tests (shifts 55 and 56 closed, 57 open from 3 March 2009 06:00,
// so quantities count what closed in 55 and 56), statements that add sales
// and purchases to its books, and an inventory opened on it through the
// registered libledgrin.so with the server's clock fixed.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "ledgrin/station/site_test_support.h"
#include "ledgrin/xmldata/xml_station_test_support.h"
#include "masterdata_idl.h"

namespace zov::testing {

// Statements that write sales and purchase invoices with one line each:
// a sale or invoice closed in shift seq (0: not closed).
class Books {
 public:
  std::string Sale(LONG seq, const std::string& id, double qty, int packSize = 1, const char* type = "I",
                   int dept = 1) {
    ++sale_;
    statements_.push_back("INSERT INTO tx_sales (id, type, ref_no, sale_closed_seq_no) VALUES (" +
                          std::to_string(sale_) + ", 'S', 'R" + std::to_string(sale_) + "', " + Seq(seq) + ")");
    statements_.push_back(
        "INSERT INTO tx_sales_line_items (sale_id, line_id, type, code, inv_id, pack_size, qty, dept_no) VALUES (" +
        std::to_string(sale_) + ", 1, '" + type + "', 'N', " + Quote(id) + ", " + std::to_string(packSize) + ", " +
        Number(qty) + ", " + std::to_string(dept) + ")");
    return statements_.back();
  }
  std::string Purchase(LONG seq, const std::string& id, double qty, int packSize = 1, const char* type = "I",
                       int dept = 1) {
    ++invoice_;
    statements_.push_back("INSERT INTO tx_invoices (id, type, pay_closed_seq_no) VALUES (" +
                          std::to_string(invoice_) + ", 'P', " + Seq(seq) + ")");
    statements_.push_back(
        "INSERT INTO tx_purchases_line_items (purchase_id, line_id, type, inv_id, pack_size, qty, dept_no) VALUES (" +
        std::to_string(invoice_) + ", 1, '" + type + "', " + Quote(id) + ", " + std::to_string(packSize) + ", " +
        Number(qty) + ", " + std::to_string(dept) + ")");
    return statements_.back();
  }
  // An item row of pack size 1 (unless given) in department 1.
  std::string Item(const std::string& id, int packSize = 1, double openQty = 0, const std::string& upc = "",
                   double list = 1.0) {
    statements_.push_back(
        "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, subdepartment, "
        "unit_cost, ave_cost, unit_list, open_qty, change_flag) VALUES (" +
        Quote(id) + ", " + std::to_string(packSize) + ", " + (upc.empty() ? "NULL" : Quote(upc)) + ", 1, " +
        Quote("Item " + id) + ", 1, 0, 0.5, 0.5, " + Number(list) + ", " + Number(openQty) + ", '0')");
    return statements_.back();
  }
  std::string Link(const std::string& master, const std::string& linked, double qty, int masterPack = 1,
                   int linkedPack = 1) {
    statements_.push_back(
        "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) VALUES (" +
        Quote(master) + ", " + std::to_string(masterPack) + ", " + Quote(linked) + ", " + std::to_string(linkedPack) +
        ", " + Number(qty) + ")");
    return statements_.back();
  }

  const std::vector<std::string>& statements() const { return statements_; }
  void Clear() { statements_.clear(); }

  // A Jet text literal of any text (apostrophes doubled).
  static std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }

 private:
  static std::string Seq(LONG seq) { return seq == 0 ? "NULL" : std::to_string(seq); }
  static std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
  }
  long sale_ = 100;
  long invoice_ = 100;
  std::vector<std::string> statements_;
};

// 3 March 2009 18:00 in Los Angeles (the machine's zone and, by default,
// the site's), during the open shift 57.
inline const Clock::TimePoint kMasterDataNow = Utc(2009, 3, 4, 2, 0);

// The standard stations, the DOM class registered, the server's clock fixed
// at kMasterDataNow, and station 3 open.
class InventoryFixture : public XmlStationTest {
 protected:
  void SetUp() override {
    XmlStationTest::SetUp();
    clock_ = std::make_unique<FixedClock>(now_, "America/Los_Angeles");
    serverClock_ = std::make_unique<ScopedServerClock>(clock_.get());
  }
  void TearDown() override {
    serverClock_.reset();
    XmlStationTest::TearDown();
  }

  // Moves the server's clock (seconds from kMasterDataNow).
  void SetNow(Clock::TimePoint now) {
    serverClock_.reset();
    clock_ = std::make_unique<FixedClock>(now, "America/Los_Angeles");
    serverClock_ = std::make_unique<ScopedServerClock>(clock_.get());
  }

  void Run(const std::vector<std::string>& statements, const std::string& file = "s3/station.db") {
    auto db = dao::OpenDatabase(Path(file));
    for (const std::string& sql : statements) db->Execute(sql);
    db->Close();
  }
  std::string Station3(const std::string& sql) { return Query("s3/station.db", sql); }
  double Number3(const std::string& sql) { return std::atof(Station3(sql).c_str()); }

  template <class I>
  ComPtr<I> OpenObject(const char16_t* progId, const IID& iid, IZovStation* station) {
    auto object = Create<I>(progId, iid);
    const HRESULT hr = object->Open(station);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return object;
  }
  ComPtr<IZovInventory> OpenInventory(IZovStation* station) {
    return OpenObject<IZovInventory>(u"Ledgrin.Inventory", IID_IZovInventory, station);
  }

  // The out flag is read after the call: Found(list->FindID(id, 1, &found), &found).
  static bool Found(HRESULT hr, const VARIANT_BOOL* found) {
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return *found == VARIANT_TRUE;
  }
  static bool FindID(IZovInventory* inventory, const std::string& id, SHORT packSize = 1) {
    Bstr text(id);
    VARIANT_BOOL found = VARIANT_FALSE;
    return Found(inventory->FindID(text.Get(), packSize, &found), &found);
  }
  static std::string Text(IZovList* list, const char* column) {
    Bstr name(column);
    Variant value;
    const HRESULT hr = list->GetFieldValue(name.Get(), value.Put());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    if (value.Type() == VT_NULL) return "<null>";
    return VariantToString(value);
  }
  static double Held(IZovInventory* inventory, const std::string& id) {
    Bstr text(id);
    double value = -999;
    const HRESULT hr = inventory->GetHistoricalQtyOnHand(text.Get(), 1, &value);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return value;
  }
  static double OnHand(IZovInventory* inventory) {
    double value = -999;
    const HRESULT hr = inventory->get_QtyOnHand(&value);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return value;
  }

  Clock::TimePoint now_ = kMasterDataNow;
  std::unique_ptr<FixedClock> clock_;
  std::unique_ptr<ScopedServerClock> serverClock_;
};

}  // namespace zov::testing
