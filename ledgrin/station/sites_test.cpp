// "Ledgrin.Sites" over the standard setup database: the query of each setup
// version, selecting sites by number and location, the site's paths through
// the drive overrider, and the errors of a missing site or setup.
#include <gtest/gtest.h>

#include "ledgrin/station/station_test_support.h"

namespace zov::testing {
namespace {

class SitesTest : public StationTest {
 protected:
  // Sites opened on setup.db with the "C:\VORN\" overrider.
  ComPtr<IZovSites> OpenSites(HRESULT expected = S_OK) {
    auto sites = Create<IZovSites>(u"Ledgrin.Sites", IID_IZovSites);
    auto overrider = VornOverrider();
    EXPECT_EQ(sites->putref_DriveOverrides(overrider.Get()), S_OK);
    Bstr setup(Path("setup.db"));
    const HRESULT hr = sites->Open(setup.Get());
    EXPECT_EQ(hr, expected) << ErrorOf(hr);
    return sites;
  }

  static SHORT Site(IZovSites* sites) {
    SHORT site = -1;
    EXPECT_EQ(sites->get_Site(&site), S_OK);
    return site;
  }
  static std::string Text(HRESULT (STDMETHODCALLTYPE IZovSites::*getter)(BSTR*), IZovSites* sites) {
    Bstr text;
    const HRESULT hr = (sites->*getter)(text.Put());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return text.Utf8();
  }
};

TEST_F(SitesTest, OpenSelectsTheFirstSiteAndMoveNextTheNext) {
  auto sites = OpenSites();
  EXPECT_EQ(Site(sites.Get()), 3);
  EXPECT_EQ(Text(&IZovSites::get_LocationNumber, sites.Get()), "L-003");
  VARIANT_BOOL more = VARIANT_FALSE;
  ASSERT_EQ(sites->MoveNext(&more), S_OK);
  EXPECT_EQ(more, VARIANT_TRUE);
  EXPECT_EQ(Site(sites.Get()), 7);
  EXPECT_EQ(Text(&IZovSites::get_LocationNumber, sites.Get()), "L-007");
  ASSERT_EQ(sites->MoveNext(&more), S_OK);
  EXPECT_EQ(Site(sites.Get()), 9);
  // Past the last row: no current site, and the getters say so.
  ASSERT_EQ(sites->MoveNext(&more), S_OK);
  EXPECT_EQ(more, VARIANT_FALSE);
  EXPECT_EQ(Site(sites.Get()), 0);
  Bstr text;
  CallError e = ErrorOf(sites->get_SiteDatabase(text.Put()));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201E)) << e;
  EXPECT_EQ(e.description, "Setup not opened.");
  ASSERT_EQ(sites->MovePrev(&more), S_OK);
  EXPECT_EQ(Site(sites.Get()), 9);
  ASSERT_EQ(sites->MoveFirst(&more), S_OK);
  EXPECT_EQ(Site(sites.Get()), 3);
  EXPECT_EQ(sites->Close(), S_OK);
}

TEST_F(SitesTest, TheSiteColumnsThroughTheOverrider) {
  auto sites = OpenSites();
  const struct {
    SHORT site;
    std::string siteDb, corpDb, transfer, corpName, email;
    SHORT corpNo, corpSite;
  } cases[] = {
      {3, Path("s3\\station.db"), Path("corp\\corp.db"), Path("xfer\\"), "North", "s3@example.com", 1, 3},
      // No corporation: its own database, the setup folder for transfers.
      {7, Path("s7/station.db"), Path("s7/station.db"), dir_.path() + "/", "", "", -1, 0},
      // A stored location without a final backslash gets one.
      {9, Path("s9\\station.db"), Path("S9\\STATION.DB"), "D:\\XFER\\", "South", "s9@example.com", 2, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    ASSERT_EQ(sites->put_Site(c.site), S_OK);
    EXPECT_EQ(Text(&IZovSites::get_SiteDatabase, sites.Get()), c.siteDb);
    EXPECT_EQ(Text(&IZovSites::get_CorporateDatabase, sites.Get()), c.corpDb);
    EXPECT_EQ(Text(&IZovSites::get_RemoteTransferLocation, sites.Get()), c.transfer);
    EXPECT_EQ(Text(&IZovSites::get_CorporationName, sites.Get()), c.corpName);
    EXPECT_EQ(Text(&IZovSites::get_EMailAddress, sites.Get()), c.email);
    SHORT number = 0;
    EXPECT_EQ(sites->get_CorporationNumber(&number), S_OK);
    EXPECT_EQ(number, c.corpNo);
    EXPECT_EQ(sites->get_CorporateSite(&number), S_OK);
    EXPECT_EQ(number, c.corpSite);
  }
  EXPECT_EQ(Text(&IZovSites::get_WorkgroupDatabase, sites.Get()), Path("VORN.MDW"));
  EXPECT_EQ(Text(&IZovSites::get_SetupDatabase, sites.Get()), Path("setup.db"));
}

TEST_F(SitesTest, TheQueryFollowsTheSetupVersion) {
  const struct {
    const char* version;
    const char* location;  // the location number of site 3
    const char* email;
    bool hasEmailColumn;
  } cases[] = {
      {"8", "3", "", false},
      {nullptr, "3", "", false},
      {"9", "3", "s3@example.com", true},
      {"20", "3", "s3@example.com", true},
      {"40", "L-003", "s3@example.com", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "no version row");
    MakeSetup(c.version);
    auto sites = OpenSites();
    EXPECT_EQ(Text(&IZovSites::get_LocationNumber, sites.Get()), c.location);
    EXPECT_EQ(Text(&IZovSites::get_EMailAddress, sites.Get()), c.email);
    Bstr email("email");
    Variant value;
    const HRESULT hr = sites->GetFieldValue(email.Get(), value.Put());
    EXPECT_EQ(SUCCEEDED(hr), c.hasEmailColumn) << ErrorOf(hr);
    sites->Close();
  }
}

TEST_F(SitesTest, SelectingASiteThatIsNotThere) {
  auto sites = OpenSites();
  CallError e = ErrorOf(sites->put_Site(42));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201E)) << e;
  EXPECT_EQ(e.description, "Site number 42 not setup.");
  EXPECT_EQ(e.source, "Ledgrin.Sites");
  EXPECT_EQ(Site(sites.Get()), 0);
  SHORT number = 5;
  e = ErrorOf(sites->get_CorporationNumber(&number));
  EXPECT_EQ(e.description, "Setup not opened.");
  EXPECT_EQ(number, -1);

  const struct {
    const char* location;
    HRESULT hr;
    SHORT site;
    const char* text;
  } cases[] = {
      {"L-009", S_OK, 9, ""},
      {"l-007", S_OK, 7, ""},
      {"L-0' OR '1' = '1", static_cast<HRESULT>(0x8004201E), 0, "Location number L-0' OR '1' = '1 not setup."},
      {"site_no", static_cast<HRESULT>(0x8004201E), 0, "Location number site_no not setup."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    Bstr location(c.location);
    e = ErrorOf(sites->put_LocationNumber(location.Get()));
    EXPECT_EQ(e.hr, c.hr) << e;
    if (FAILED(c.hr)) {
      EXPECT_EQ(e.description, c.text);
    }
    EXPECT_EQ(Site(sites.Get()), c.site);
  }
}

TEST_F(SitesTest, ASetupDatabaseThatCannotBeOpened) {
  auto sites = Create<IZovSites>(u"Ledgrin.Sites", IID_IZovSites);
  Bstr missing(Path("none/setup.db"));
  CallError e = ErrorOf(sites->Open(missing.Get()));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042001)) << e;
  EXPECT_TRUE(e.description.starts_with("Unable to open " + Path("none/setup.db") + ". ")) << e;
  EXPECT_EQ(e.source, "Ledgrin.Sites");
  e = ErrorOf(sites->put_Site(3));
  EXPECT_EQ(e.description, "Setup not opened.");
  EXPECT_EQ(sites->Close(), S_OK);
}

TEST_F(SitesTest, AnEmptySetupHasNoCurrentSite) {
  auto db = dao::OpenDatabase(Path("setup.db"));
  db->Execute("DELETE FROM t_sites");
  db->Close();
  auto sites = OpenSites();
  EXPECT_EQ(Site(sites.Get()), 0);
  VARIANT_BOOL more = VARIANT_TRUE;
  EXPECT_EQ(sites->MoveFirst(&more), S_OK);
  EXPECT_EQ(more, VARIANT_FALSE);
}

TEST_F(SitesTest, OpenedForAStationWithItsOverrider) {
  auto station = OpenStation(3);
  auto sites = Create<IZovSites>(u"Ledgrin.Sites", IID_IZovSites);
  ComPtr<IDispatch> overrider;
  ASSERT_EQ(station->get_DriveOverrides(overrider.Put()), S_OK);
  ASSERT_EQ(sites->putref_DriveOverrides(overrider.Get()), S_OK);
  Bstr setup;
  station->get_SetupDatabase(setup.Put());
  ASSERT_EQ(sites->Open(setup.Get()), S_OK);
  ASSERT_EQ(sites->put_Site(3), S_OK);
  Bstr stationPath;
  station->get_StationDatabase(stationPath.Put());
  EXPECT_EQ(Text(&IZovSites::get_SiteDatabase, sites.Get()), stationPath.Utf8());
}

}  // namespace
}  // namespace zov::testing
