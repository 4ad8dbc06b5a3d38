// Test support of the sale XML: beside station 3 of the sale tests, head
// office's copy of station 3 (its own setup and station database, the same
// books, its shifts numbered 154 and 155 where station 3 has 56 and 57,
// started at the same times), "Ledgrin.Sales" opened on both, and the
// members that move documents as text.
#pragma once

#include <string>
#include <vector>

#include "ledgrin/posting/sales_test_support.h"
#include "ledgrin/xmldata/xmldata_test_support.h"

namespace zov::testing {

class ShiftDataFixture : public SalesFixture {
 protected:
  void SetUp() override {
    SalesFixture::SetUp();
    RegisterServer(ZOV_XML_LIBRARY);
    MakeDatabase(Path("hq/setup.db"), "setup.sql",
                 {"INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L-003', '" + Path("hq") +
                  "/station.db')"});
    std::vector<std::string> rows = {
        "INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')",
        "INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts, closed, adjust) "
        "VALUES (154, #3/2/2009 18:00:00#, 3, 2, 2, 1, 0)",
        "INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts, closed, adjust) "
        "VALUES (155, #3/3/2009 06:00:00#, 3, 1, 2, 0, 0)",
        "INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no, beg_prior_year_seq_no) "
        "VALUES (155, 154, 154, NULL)",
    };
    for (std::string& row : SaleBooksRows()) rows.push_back(std::move(row));
    MakeDatabase(Path("hq/station.db"), "station.sql", rows);
    hqStation_ = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    Bstr setup(Path("hq/setup.db"));
    const HRESULT hr = hqStation_->OpenStation(setup.Get(), 3);
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
    hq_ = OpenSales(hqStation_.Get());
  }
  void TearDown() override {
    if (hq_) hq_->CloseStation();
    hq_.Reset();
    if (hqStation_) hqStation_->CloseStation();
    hqStation_.Reset();
    SalesFixture::TearDown();
  }

  // The shift's document of an object as text.
  static std::string XmlTextOf(ILedgrinSales* sales) {
    Bstr text;
    const HRESULT hr = sales->get_XMLText(text.Put());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return text.Utf8();
  }
  static HRESULT PutText(ILedgrinSales* sales, const std::string& xml) {
    Bstr text(xml);
    return sales->put_XMLText(text.Get());
  }
  static HRESULT SetOption(ILedgrinSales* sales, const char* name, const char* value) {
    Bstr option(name);
    Variant v = Variant::FromString(value);
    return sales->put_XMLOption(option.Get(), *v.Get());
  }

  // Every row of a query on head office's books, as Rows gives them.
  std::string HqRows(const std::string& sql) { return QueryRows(Path("hq/station.db"), sql); }
  void HqRun(const std::vector<std::string>& statements) {
    auto db = dao::OpenDatabase(Path("hq/station.db"));
    for (const std::string& sql : statements) db->Execute(sql);
    db->Close();
  }

  // A day's document of station 3 with one shift (SEQ 57, started 3 March
  // 2009 06:00 unless start says otherwise) holding the given "SALES" body.
  static std::string DayDocument(const std::string& salesBody, const char* start = "3/3/2009 6:00:00 AM") {
    return "<?xml version=\"1.0\"?><ZOVDATA><SITEDATA><SITE>3</SITE><SHIFTDATA><SEQ>57</SEQ><STARTDATETIME>" +
           std::string(start) + "</STARTDATETIME><SALES>" + salesBody + "</SALES></SHIFTDATA></SITEDATA></ZOVDATA>";
  }

  ComPtr<IZovStation> hqStation_;
  ComPtr<ILedgrinSales> hq_;
};

}  // namespace zov::testing
