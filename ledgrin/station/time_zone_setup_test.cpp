// "Ledgrin.TimeZoneSetup" through the registered libledgrin.so, on the
// standard station with the server's clock fixed: the site's zone from the
// settings, the hours between site and machine, the site's date and time
// now, and a zone put that writes the setting and takes effect at once.
#include <gtest/gtest.h>

#include "ledgrin/station/site_test_support.h"

namespace zov::testing {
namespace {

const Clock::TimePoint kSetupWinter = Utc(2009, 1, 15, 17, 30);

// A date as its parts, to the second.
std::string Text(DATE date) {
  SYSTEMTIME st{};
  if (!DateToParts(date, &st)) return "out of range";
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  return text;
}

class TimeZoneSetupTest : public StationTest {
 protected:
  // The site's zone setting of station 3: null removes it.
  void SetSiteZone(const char* zone) {
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    db->Execute("DELETE FROM t_settings WHERE key_setting = 'TZSiteZone'");
    if (zone)
      db->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('TZSiteZone', " + JetLiteral(zone) + ")");
    db->Close();
  }
  static std::string JetLiteral(const std::string& text) { return "'" + text + "'"; }

  // A time-zone object opened on the station.
  ComPtr<IZovTimeZoneSetup> OpenZone(IZovStation* station) {
    auto zone = Create<IZovTimeZoneSetup>(u"Ledgrin.TimeZoneSetup", IID_IZovTimeZoneSetup);
    const HRESULT hr = zone->Open(station);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return zone;
  }

  static double Hours(IZovTimeZoneSetup* zone) {
    double hours = -99;
    EXPECT_EQ(zone->get_AdjustHours(&hours), S_OK);
    return hours;
  }
  static std::string Zone(IZovTimeZoneSetup* zone) {
    Bstr name;
    EXPECT_EQ(zone->get_SiteTimeZone(name.Put()), S_OK);
    return name.Utf8();
  }
  std::string StoredZone() {
    return QueryText(Path("s3/station.db"), "SELECT data FROM t_settings WHERE key_setting = 'TZSiteZone'");
  }
};

TEST_F(TimeZoneSetupTest, TheSitesZoneComesFromTheSettings) {
  const struct {
    const char* setting;  // null: no row
    const char* machineZone;
    const char* zone;
    double hours;
  } cases[] = {
      {nullptr, "America/New_York", "Pacific Standard Time", -3},
      {"", "America/New_York", "Pacific Standard Time", -3},
      // The site one hour behind the machine.
      {"Central Standard Time", "America/New_York", "Central Standard Time", -1},
      {"India Standard Time", "Etc/UTC", "India Standard Time", 5.5},
      {"pacific standard time", "America/Los_Angeles", "pacific standard time", 0},
      {"Nowhere Standard Time", "America/New_York", "Nowhere Standard Time", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "no setting");
    SetSiteZone(c.setting);
    const FixedClock clock(kSetupWinter, c.machineZone);
    ScopedServerClock installed(&clock);
    auto station = OpenStation(3);
    auto zone = OpenZone(station.Get());
    EXPECT_EQ(Zone(zone.Get()), c.zone);
    EXPECT_EQ(Hours(zone.Get()), c.hours);
    SHORT number = 0;
    EXPECT_EQ(zone->get_Station(&number), S_OK);
    EXPECT_EQ(number, 3);
  }
}

TEST_F(TimeZoneSetupTest, PuttingTheZoneWritesTheSettingAndAdjustsAtOnce) {
  const FixedClock clock(kSetupWinter, "Etc/UTC");
  ScopedServerClock installed(&clock);
  auto station = OpenStation(3);
  auto zone = OpenZone(station.Get());
  EXPECT_EQ(Hours(zone.Get()), -8);
  EXPECT_EQ(StoredZone(), "<none>");

  Bstr india("India Standard Time");
  ASSERT_EQ(zone->put_SiteTimeZone(india.Get()), S_OK);
  EXPECT_EQ(Hours(zone.Get()), 5.5);
  EXPECT_EQ(Zone(zone.Get()), "India Standard Time");
  EXPECT_EQ(StoredZone(), "India Standard Time");
  // Another object on the station reads the new zone.
  EXPECT_EQ(Hours(OpenZone(station.Get()).Get()), 5.5);

  // A name that no zone has is kept, and the site is taken to be in the
  // machine's zone.
  Bstr nowhere("Nowhere Standard Time");
  EXPECT_EQ(zone->put_SiteTimeZone(nowhere.Get()), S_OK);
  EXPECT_EQ(Hours(zone.Get()), 0);
  EXPECT_EQ(StoredZone(), "Nowhere Standard Time");
}

TEST_F(TimeZoneSetupTest, TheSitesDateAndTimeNow) {
  // Half past midnight in New York is half past eleven the evening before
  // at a site in the central zone.
  const FixedClock clock(Utc(2009, 1, 15, 5, 30), "America/New_York");
  ScopedServerClock installed(&clock);
  SetSiteZone("Central Standard Time");
  auto station = OpenStation(3);
  auto zone = OpenZone(station.Get());
  DATE value = 0;
  ASSERT_EQ(zone->CurrentAdjustedDateTime(&value), S_OK);
  EXPECT_EQ(Text(value), "2009-01-14 23:30:00");
  ASSERT_EQ(zone->CurrentAdjustedDate(&value), S_OK);
  EXPECT_EQ(value, DateFromParts(2009, 1, 14).date);
  ASSERT_EQ(zone->CurrentAdjustedTime(&value), S_OK);
  EXPECT_EQ(Text(value), "1899-12-30 23:30:00");
  EXPECT_GE(value, 0);
  EXPECT_LT(value, 1);
  EXPECT_EQ(zone->CurrentAdjustedDateTime(nullptr), E_POINTER);
}

TEST_F(TimeZoneSetupTest, OnAMachineInTheSitesZoneTheSitesTimeIsTheLocalTime) {
  const FixedClock clock(kSetupWinter, "America/Los_Angeles");
  ScopedServerClock installed(&clock);
  auto station = OpenStation(3);
  auto zone = OpenZone(station.Get());
  EXPECT_EQ(Hours(zone.Get()), 0);
  DATE value = 0;
  ASSERT_EQ(zone->CurrentAdjustedDateTime(&value), S_OK);
  EXPECT_EQ(value, MachineLocalNow(clock));
  EXPECT_EQ(Text(value), "2009-01-15 09:30:00");
}

TEST_F(TimeZoneSetupTest, AdjustedDateTime) {
  auto zone = Create<IZovTimeZoneSetup>(u"Ledgrin.TimeZoneSetup", IID_IZovTimeZoneSetup);
  DATE value = 0;
  ASSERT_EQ(zone->AdjustedDateTime(DateFromParts(2009, 3, 1, 1, 30).date, -2.5, &value), S_OK);
  EXPECT_EQ(Text(value), "2009-02-28 23:00:00");
  // A span beyond what a date can take.
  EXPECT_EQ(zone->AdjustedDateTime(DateFromParts(2009, 3, 1).date, 1e12, &value), DISP_E_OVERFLOW);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(zone->AdjustedDateTime(0, 1, nullptr), E_POINTER);
}

TEST_F(TimeZoneSetupTest, AClosedObject) {
  const FixedClock clock(kSetupWinter, "America/New_York");
  ScopedServerClock installed(&clock);
  auto zone = Create<IZovTimeZoneSetup>(u"Ledgrin.TimeZoneSetup", IID_IZovTimeZoneSetup);
  EXPECT_EQ(Hours(zone.Get()), 0);
  EXPECT_EQ(Zone(zone.Get()), "");
  // Without a zone the site's time is the machine's.
  DATE value = 0;
  ASSERT_EQ(zone->CurrentAdjustedDateTime(&value), S_OK);
  EXPECT_EQ(Text(value), "2009-01-15 12:30:00");
  Bstr name("Central Standard Time");
  CallError e = ErrorOf(zone->put_SiteTimeZone(name.Get()));
  EXPECT_EQ(e.hr, E_POINTER);
  EXPECT_EQ(e.source, "Ledgrin.TimeZoneSetup");
  EXPECT_EQ(e.description, "Station not setup.");
  EXPECT_EQ(zone->CloseStation(), S_OK);

  // Closing the station's object closes the zone's settings with it.
  auto station = OpenStation(3);
  ASSERT_EQ(zone->Open(station.Get()), S_OK);
  EXPECT_EQ(Hours(zone.Get()), -3);
  EXPECT_EQ(zone->CloseStation(), S_OK);
  EXPECT_EQ(zone->put_SiteTimeZone(name.Get()), E_POINTER);
  EXPECT_EQ(StoredZone(), "<none>");
}

TEST_F(TimeZoneSetupTest, AnAdjustHoursPutIsAcceptedAndNotKept) {
  const FixedClock clock(kSetupWinter, "America/New_York");
  ScopedServerClock installed(&clock);
  auto station = OpenStation(3);
  auto zone = OpenZone(station.Get());
  EXPECT_EQ(zone->put_AdjustHours(2), S_OK);
  EXPECT_EQ(Hours(zone.Get()), -3);
}

TEST_F(TimeZoneSetupTest, AStationWhoseSettingsCannotBeOpenedHasNoZone) {
  DropTable(Path("s3/station.db"), "t_settings");
  const FixedClock clock(kSetupWinter, "America/New_York");
  ScopedServerClock installed(&clock);
  auto station = OpenStation(3);
  auto zone = Create<IZovTimeZoneSetup>(u"Ledgrin.TimeZoneSetup", IID_IZovTimeZoneSetup);
  EXPECT_EQ(ErrorOf(zone->Open(station.Get())).hr, S_OK);
  EXPECT_EQ(Hours(zone.Get()), 0);
  EXPECT_EQ(Zone(zone.Get()), "");
  Bstr name("Central Standard Time");
  EXPECT_EQ(zone->put_SiteTimeZone(name.Get()), E_POINTER);
}

}  // namespace
}  // namespace zov::testing
