// Test support of the XML members of the station objects: the station
// fixtures of station_test_support.h with the DOM class registered as well,
// a second station of the same site number (the same station's books kept
// elsewhere, as at a head office) to import into, and small readers of the
// databases the tests check.
#pragma once

#include <string>
#include <vector>

#include "ledgrin/station/station_test_support.h"
#include "ledgrin/xmldata/xmldata_test_support.h"
#include "xmldata_idl.h"

namespace zov::testing {

class XmlStationTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    RegisterServer(ZOV_XML_LIBRARY);
    // setup2.db: site 3 kept in other books (other/station.db) whose only
    // shift, 10, started on 5 January 2009 and is open.
    MakeDatabase(Path("setup2.db"), "setup.sql",
                 {"INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')",
                  "INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L-003', '" +
                      Path("other/station.db") + "')"});
    MakeDatabase(Path("other/station.db"), "station.sql",
                 {"INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts, closed, adjust) "
                  "VALUES (10, #1/5/2009 06:00:00#, 3, 1, 1, 1, 1)",
                  "INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no, beg_prior_year_seq_no) "
                  "VALUES (10, 10, 10, NULL)"});
  }

  // The station of setup2.db's site 3.
  ComPtr<IZovStation> OpenOtherStation() {
    auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    Bstr setup(Path("setup2.db"));
    const HRESULT hr = station->OpenStation(setup.Get(), 3);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return station;
  }

  ComPtr<IZovSequence> OpenSequence(IZovStation* station) {
    auto sequence = Create<IZovSequence>(u"Ledgrin.Sequence", IID_IZovSequence);
    const HRESULT hr = sequence->Open(station);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return sequence;
  }

  // Runs Jet SQL on a database file of the test.
  void Execute(const std::string& file, const std::string& sql) {
    auto db = dao::OpenDatabase(Path(file));
    db->Execute(sql);
    db->Close();
  }

  std::string Query(const std::string& file, const std::string& sql) { return QueryText(Path(file), sql); }
};

// The text of a document without line ends.
inline std::string Flat(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace zov::testing
