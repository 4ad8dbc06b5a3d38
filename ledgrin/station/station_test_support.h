// Test support of the station tests: the real Ledgrin and Wirrow servers
// registered in a registry of the test's own, and the standard setup,
// station and corporate databases (made as db_test_support.h makes them).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledgrin/base/db_test_support.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "station_idl.h"

namespace zov::testing {

// Ledgrin and Wirrow registered in a fresh registry for each test; after
// the test, Ledgrin must hold no live objects.
class ServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* library : {ZOV_LEDGRIN_LIBRARY, ZOV_WIRROW_LIBRARY}) {
      auto reg = Export<HRESULT (*)()>(library, "DllRegisterServer");
      ASSERT_NE(reg, nullptr) << dlerror();
      ASSERT_EQ(reg(), S_OK) << library;
    }
  }
  void TearDown() override {
    auto canUnload = Export<HRESULT (*)()>(ZOV_LEDGRIN_LIBRARY, "DllCanUnloadNow");
    EXPECT_EQ(canUnload(), S_OK) << "the test left Ledgrin objects alive";
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  template <class I>
  ComPtr<I> Create(const char16_t* progId, const IID& iid) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    ComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.PutVoid()), S_OK);
    return object;
  }

  // A Wirrow drive overrider that maps "C:\VORN\" to the test's folder.
  ComPtr<IZovDriveOverrider> VornOverrider() {
    auto overrider = Create<IZovDriveOverrider>(u"Wirrow.DriveOverrider", IID_IZovDriveOverrider);
    Bstr prefix("C:\\VORN\\"), local(dir_.path() + "/");
    EXPECT_EQ(overrider->Add(prefix.Get(), local.Get()), S_OK);
    return overrider;
  }

  // A station of the test's "setup.db", mapping C:\VORN\ to the test's
  // folder, opened on site.
  ComPtr<IZovStation> OpenStation(SHORT site, HRESULT expected = S_OK) {
    auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    auto overrider = VornOverrider();
    EXPECT_EQ(station->putref_DriveOverrides(overrider.Get()), S_OK);
    Bstr setup(Path("setup.db"));
    const HRESULT hr = station->OpenStation(setup.Get(), site);
    EXPECT_EQ(hr, expected) << ErrorOf(hr);
    return station;
  }

  ScopedRegistry registry_;
  TempDir dir_;
};

// The standard setup database of the station tests, at "setup.db":
//   site 3 "L-003": station C:\VORN\s3\station.db, corporation 1 "North" with
//          its own database C:\VORN\corp\corp.db, replica C:\VORN\xfer\;
//   site 7 "L-007": a local path, no corporation;
//   site 9 "L-009": corporation 2, whose database differs from the
//          station's only in letter case, replica D:\XFER (not mapped).
// version is the "Version" row's text, or null for no row.
inline std::vector<std::string> StandardSetupRows(const std::string& dir, const char* version) {
  std::vector<std::string> rows = {
      "INSERT INTO t_corp (corp_no, name, corp_data_location, corp_site_no) "
      "VALUES (1, 'North', 'C:\\VORN\\corp\\corp.db', 3)",
      "INSERT INTO t_corp (corp_no, name, corp_data_location, corp_site_no) "
      "VALUES (2, 'South', 'C:\\VORN\\S9\\STATION.DB', 9)",
      "INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, email) "
      "VALUES (3, 'L-003', 'C:\\VORN\\s3\\station.db', 'C:\\VORN\\xfer\\', 1, 's3@example.com')",
      "INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, email) "
      "VALUES (7, 'L-007', '" + dir + "/s7/station.db', NULL, NULL, NULL)",
      "INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, email) "
      "VALUES (9, 'L-009', 'C:\\VORN\\s9\\station.db', 'D:\\XFER', 2, 's9@example.com')",
  };
  if (version)
    rows.push_back(std::string("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '") +
                   version + "')");
  return rows;
}

// The rows of a station database: two settings, shifts 55 to 57 with 57
// open (started 3 March 2009 06:00), and the month's first shift 55.
inline std::vector<std::string> StandardStationRows(const char* name) {
  const std::string label = name;
  return {
      "INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')",
      "INSERT INTO t_settings (key_setting, data) VALUES ('Name', '" + label + "')",
      "INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts, closed, adjust) "
      "VALUES (55, #3/2/2009 06:00:00#, 3, 1, 2, 1, 0)",
      "INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts, closed, adjust) "
      "VALUES (56, #3/2/2009 18:00:00#, 3, 2, 2, 1, 0)",
      "INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts, closed, adjust) "
      "VALUES (57, #3/3/2009 06:00:00#, 3, 1, 2, 0, 0)",
      "INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no, beg_prior_year_seq_no) "
      "VALUES (57, 55, 55, NULL)",
  };
}

// Servers registered and the standard setup, station and corporate
// databases made.
class StationTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    MakeSetup("40");
    MakeDatabase(Path("s3/station.db"), "station.sql", StandardStationRows("s3"));
    MakeDatabase(Path("corp/corp.db"), "station.sql", StandardStationRows("corp"));
    MakeDatabase(Path("s7/station.db"), "station.sql", StandardStationRows("s7"));
    MakeDatabase(Path("s9/station.db"), "station.sql", StandardStationRows("s9"));
  }

  // (Re)makes setup.db with the given version row (null: none).
  void MakeSetup(const char* version) {
    std::filesystem::remove(Path("setup.db"));
    MakeDatabase(Path("setup.db"), "setup.sql", StandardSetupRows(dir_.path(), version));
  }
};

}  // namespace zov::testing
