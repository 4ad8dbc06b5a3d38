// "Ledgrin.Station" through the registered server: opening by setup-database
// version, the corporate database rule, the failures of OpenStation,
// transactions over both databases, CreateObject, the drive overrider, and
// the station-data part of the objects opened on a station.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "ledgrin/station/station_data.h"
#include "ledgrin/station/station_test_support.h"

namespace zov::testing {
namespace {

std::string Text(HRESULT (STDMETHODCALLTYPE IZovStation::*getter)(BSTR*), IZovStation* station) {
  Bstr text;
  EXPECT_EQ((station->*getter)(text.Put()), S_OK);
  return text.Utf8();
}

// The handle a station lends, checked for the type that VariantClear leaves alone.
void* Handle(HRESULT (STDMETHODCALLTYPE IZovStation::*getter)(VARIANT*), IZovStation* station) {
  Variant v;
  EXPECT_EQ((station->*getter)(v.Put()), S_OK);
  if (v.Type() == VT_EMPTY) return nullptr;
  EXPECT_EQ(v.Type(), VT_BYREF | VT_UI1);
  return v.Get()->byref;
}

dao::Database* Db(HRESULT (STDMETHODCALLTYPE IZovStation::*getter)(VARIANT*), IZovStation* station) {
  return static_cast<dao::Database*>(Handle(getter, station));
}

TEST_F(StationTest, OpensTheSiteRowOfEachSetupVersion) {
  const struct {
    const char* version;  // null: no "Version" row
    const char* location;
  } cases[] = {{nullptr, "3"}, {"8", "3"}, {"20", "3"}, {"40", "L-003"}, {"41", "L-003"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "no version row");
    MakeSetup(c.version);
    auto station = OpenStation(3);
    SHORT number = 0;
    EXPECT_EQ(station->get_Station(&number), S_OK);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(Text(&IZovStation::get_LocationNumber, station.Get()), c.location);
    EXPECT_EQ(Text(&IZovStation::get_StationDatabase, station.Get()), Path("s3\\station.db"));
    EXPECT_EQ(Text(&IZovStation::get_CorporateDatabase, station.Get()), Path("corp\\corp.db"));
    EXPECT_EQ(Text(&IZovStation::get_WorkgroupDatabase, station.Get()), Path("VORN.MDW"));
    EXPECT_EQ(Text(&IZovStation::get_SetupDatabase, station.Get()), Path("setup.db"));
    EXPECT_NE(Handle(&IZovStation::get_StationDAODB, station.Get()), nullptr);

    EXPECT_EQ(station->CloseStation(), S_OK);
    EXPECT_EQ(station->get_Station(&number), S_OK);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(Handle(&IZovStation::get_StationDAODB, station.Get()), nullptr);
    // The texts keep their values after the close.
    EXPECT_EQ(Text(&IZovStation::get_LocationNumber, station.Get()), c.location);
  }
}

TEST_F(StationTest, CorporateDatabaseIsASecondHandleOnlyWhenItsPathDiffers) {
  const struct {
    SHORT site;
    bool separate;
    std::string corporatePath;
  } cases[] = {
      {3, true, Path("corp\\corp.db")},
      {7, false, Path("s7/station.db")},        // no corporation: the station's own path
      {9, false, Path("S9\\STATION.DB")},       // the same path apart from letter case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    auto station = OpenStation(c.site);
    EXPECT_EQ(Text(&IZovStation::get_CorporateDatabase, station.Get()), c.corporatePath);
    dao::Database* own = Db(&IZovStation::get_StationDAODB, station.Get());
    dao::Database* corp = Db(&IZovStation::get_CorpStationDAODB, station.Get());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(corp, nullptr);
    EXPECT_EQ(own != corp, c.separate);
    // One transaction on each distinct database.
    ASSERT_EQ(station->BeginTrans(), S_OK);
    EXPECT_EQ(own->TransactionDepth(), 1);
    EXPECT_EQ(corp->TransactionDepth(), 1);
    ASSERT_EQ(station->CommitTrans(), S_OK);
    EXPECT_EQ(own->TransactionDepth(), 0);
  }
}

TEST_F(StationTest, OpenFailuresGiveTheErrorAndLendNoHandle) {
  {
    std::ofstream(Path("notes.db")) << "not a database, only text\n";
  }
  auto setup = dao::OpenDatabase(Path("setup.db"));
  setup->Execute("INSERT INTO t_sites (site_no, data_location) VALUES (11, 'C:\\VORN\\missing\\station.db')");
  setup->Execute("INSERT INTO t_sites (site_no, data_location) VALUES (12, '" + Path("notes.db") + "')");
  setup->Execute("INSERT INTO t_sites (site_no, data_location) VALUES (13, NULL)");
  setup->Execute("INSERT INTO t_corp (corp_no, corp_data_location) VALUES (5, 'C:\\VORN\\gone\\corp.db')");
  setup->Execute("INSERT INTO t_sites (site_no, data_location, corp_no) VALUES (14, 'C:\\VORN\\s7\\station.db', 5)");
  setup->Close();

  const struct {
    SHORT site;
    HRESULT hr;
    std::string text;  // the whole text, or its start when it ends with ". "
  } cases[] = {
      {99, static_cast<HRESULT>(0x80042002), "No database for station"},
      {13, static_cast<HRESULT>(0x80042002), "No database for station"},
      {11, static_cast<HRESULT>(0x80042001), "Unable to open " + Path("missing\\station.db") + ". "},
      {12, static_cast<HRESULT>(0x80042001), "Unable to open " + Path("notes.db") + ". "},
      {14, static_cast<HRESULT>(0x80042001), "Unable to open " + Path("gone\\corp.db") + ". "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    auto overrider = VornOverrider();
    station->putref_DriveOverrides(overrider.Get());
    Bstr path(Path("setup.db"));
    CallError e = ErrorOf(station->OpenStation(path.Get(), c.site));
    EXPECT_EQ(e.hr, c.hr) << e;
    EXPECT_EQ(e.source, "Ledgrin.Station");
    if (c.text.ends_with(". ")) {
      EXPECT_TRUE(e.description.starts_with(c.text)) << e;
      EXPECT_GT(e.description.size(), c.text.size()) << "the engine's text is missing: " << e;
    } else {
      EXPECT_EQ(e.description, c.text);
    }
    EXPECT_EQ(Handle(&IZovStation::get_StationDAODB, station.Get()), nullptr);
    EXPECT_EQ(Handle(&IZovStation::get_CorpStationDAODB, station.Get()), nullptr);
    EXPECT_EQ(station->CloseStation(), S_OK);
  }

  // A setup database that does not exist.
  auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  Bstr missing(Path("nowhere/setup.db"));
  CallError e = ErrorOf(station->OpenStation(missing.Get(), 3));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042001)) << e;
  EXPECT_TRUE(e.description.starts_with("Unable to open " + Path("nowhere/setup.db") + ". ")) << e;
}

TEST_F(StationTest, AStationNeverOpenedClosesAndRefusesToCreate) {
  auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  EXPECT_EQ(station->CloseStation(), S_OK);
  Bstr name("Ledgrin.Settings");
  ComPtr<IUnknown> object;
  CallError e = ErrorOf(station->CreateObject(name.Get(), object.Put()));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004200C)) << e;
  EXPECT_EQ(e.description, "Station not setup.");
  EXPECT_FALSE(object);
  // The transaction calls of a closed station do nothing.
  EXPECT_EQ(station->BeginTrans(), S_OK);
  EXPECT_EQ(station->Rollback(), S_OK);
}

TEST_F(StationTest, ASecondOpenStationReopensOnTheNewSite) {
  auto station = OpenStation(3);
  Bstr setup(Path("setup.db"));
  const HRESULT hr = station->OpenStation(setup.Get(), 7);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  SHORT number = 0;
  station->get_Station(&number);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(Text(&IZovStation::get_LocationNumber, station.Get()), "L-007");
  EXPECT_EQ(Handle(&IZovStation::get_StationDAODB, station.Get()), Handle(&IZovStation::get_CorpStationDAODB, station.Get()));
}

// A settings object opened on the station, and the text of a setting.
ComPtr<IZovSettings> SettingsOn(IZovStation* station) {
  Bstr name("Ledgrin.Settings");
  ComPtr<IUnknown> object;
  const HRESULT hr = station->CreateObject(name.Get(), object.Put());
  EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
  ComPtr<IZovSettings> settings;
  if (object) object.As(IID_IZovSettings, &settings);
  return settings;
}

std::string SettingText(IZovSettings* settings, const char* key) {
  Bstr id(key), data;
  EXPECT_EQ(settings->get_Setting(id.Get(), data.Put()), S_OK);
  return data.Utf8();
}

TEST_F(StationTest, RollbackUndoesTheChangesInBothDatabases) {
  auto station = OpenStation(3);
  auto settings = SettingsOn(station.Get());
  ASSERT_TRUE(settings);
  dao::Database* corp = Db(&IZovStation::get_CorpStationDAODB, station.Get());
  ASSERT_NE(corp, nullptr);
  const std::string stationFile = Path("s3/station.db"), corpFile = Path("corp/corp.db");
  const char* query = "SELECT data FROM t_settings WHERE key_setting = 'Name'";

  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    ASSERT_EQ(station->BeginTrans(), S_OK);
    Bstr key("Name"), value(commit ? "kept" : "dropped");
    ASSERT_EQ(settings->put_Setting(key.Get(), value.Get()), S_OK);
    // The corporate handle is lent in process; a station-bound object
    // would write through it just so.
    corp->Execute(std::string("UPDATE t_settings SET data = '") + (commit ? "kept" : "dropped") +
                  "' WHERE key_setting = 'Name'");
    ASSERT_EQ(commit ? station->CommitTrans() : station->Rollback(), S_OK);
    EXPECT_EQ(QueryText(stationFile, query), commit ? "kept" : "s3");
    EXPECT_EQ(QueryText(corpFile, query), commit ? "kept" : "corp");
  }
  // Without a transaction, CommitTrans is the engine's error with the station's source.
  CallError e = ErrorOf(station->CommitTrans());
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x800A0000 | 3034)) << e;
  EXPECT_EQ(e.source, "Ledgrin.Station");
  settings->CloseStation();
}

TEST_F(StationTest, CreateObjectOpensObjectsThatHaveVersionAndOpen) {
  auto station = OpenStation(3);
  const struct {
    const char* name;
    HRESULT hr;
    const char* text;
  } cases[] = {
      {"Ledgrin.NoSuchObject", static_cast<HRESULT>(0x8004201A), "Unable to create object Ledgrin.NoSuchObject."},
      {"", static_cast<HRESULT>(0x8004201C), "Specify an object name to create."},
      {"Wirrow.DriveOverrider", S_OK, ""},  // no "version": returned unopened
      {"Ledgrin.Settings", S_OK, ""},
      {"Ledgrin.Sequence.1", S_OK, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bstr name(c.name);
    ComPtr<IUnknown> object;
    CallError e = ErrorOf(station->CreateObject(name.Get(), object.Put()));
    EXPECT_EQ(e.hr, c.hr) << e;
    if (FAILED(c.hr)) {
      EXPECT_EQ(e.description, c.text);
      EXPECT_EQ(e.source, "Ledgrin.Station");
      EXPECT_FALSE(object);
      continue;
    }
    ASSERT_TRUE(object);
    ComPtr<IZovList> list;
    if (SUCCEEDED(object.As(IID_IZovList, &list))) {
      SHORT number = 0;
      list->get_Station(&number);
      EXPECT_EQ(number, 3) << "opened on the station";
      list->CloseStation();
    }
  }
  // Object get is CreateObject.
  Bstr name("Ledgrin.Settings");
  ComPtr<IUnknown> object;
  ASSERT_EQ(station->get_Object(name.Get(), object.Put()), S_OK);
  ComPtr<IZovSettings> settings;
  ASSERT_EQ(object.As(IID_IZovSettings, &settings), S_OK);
  EXPECT_EQ(SettingText(settings.Get(), "Name"), "s3");
  settings->CloseStation();
  EXPECT_EQ(station->CreateObject(nullptr, object.Put()), E_POINTER);
}

TEST_F(StationTest, CreateObjectReportsTheOpenFailureOfTheObject) {
  auto db = dao::OpenDatabase(Path("s7/station.db"));
  db->Execute("DELETE FROM t_current");
  db->Close();
  auto station = OpenStation(7);
  Bstr name("Ledgrin.Sequence");
  ComPtr<IUnknown> object;
  CallError e = ErrorOf(station->CreateObject(name.Get(), object.Put()));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80040000)) << e;
  EXPECT_EQ(e.description, "No sequence record found for current seq #!");
  EXPECT_FALSE(object);
}

// A drive overrider of the test's own that counts its references.
class CountedOverrider : public IZovDriveOverrider {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IZovDriveOverrider)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Add(BSTR, BSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OverridePath(BSTR path, BSTR* value) override {
    *value = SysAllocString(path);
    return S_OK;
  }
  std::atomic<ULONG> refs{1};
};

TEST_F(StationTest, DriveOverridesHoldsOneReferenceToTheOverriderGiven) {
  auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  ComPtr<IDispatch> initial;
  ASSERT_EQ(station->get_DriveOverrides(initial.Put()), S_OK) << "a default overrider from construction";
  EXPECT_EQ(station->get_DriveOverrides(nullptr), E_POINTER);

  CountedOverrider first, second;
  ASSERT_EQ(station->putref_DriveOverrides(&first), S_OK);
  EXPECT_EQ(first.refs, 2u);
  ASSERT_EQ(station->putref_DriveOverrides(&second), S_OK);
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(second.refs, 2u);
  ComPtr<IDispatch> held;
  station->get_DriveOverrides(held.Put());
  EXPECT_EQ(held.Get(), static_cast<IDispatch*>(&second));
  held.Reset();

  // An object that is no drive overrider gives way to a new default one.
  ComPtr<IDispatch> notAnOverrider = Create<IDispatch>(u"Ledgrin.Settings", IID_IDispatch);
  ASSERT_EQ(station->putref_DriveOverrides(notAnOverrider.Get()), S_OK);
  EXPECT_EQ(second.refs, 1u);
  station->get_DriveOverrides(held.Put());
  ComPtr<IZovDriveOverrider> fresh;
  EXPECT_EQ(held.As(IID_IZovDriveOverrider, &fresh), S_OK);
  EXPECT_NE(held.Get(), initial.Get());
  held.Reset();
  fresh.Reset();
  station.Reset();
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(second.refs, 1u);
}

TEST_F(StationTest, TheLentHandleSurvivesVariantClear) {
  auto station = OpenStation(3);
  Variant handle;
  ASSERT_EQ(station->get_StationDAODB(handle.Put()), S_OK);
  EXPECT_EQ(VariantClear(handle.Get()), S_OK);
  EXPECT_EQ(handle.Type(), VT_EMPTY);
  auto settings = SettingsOn(station.Get());
  ASSERT_TRUE(settings);
  EXPECT_EQ(SettingText(settings.Get(), "Name"), "s3");
  settings->CloseStation();
}

// ---- The station-data part, through the settings object -----------------------

// A station of the test's own whose handle VARIANTs are not database handles.
class ForeignStation : public IZovStation {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IZovStation)) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_Version(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OpenStation(BSTR, SHORT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Station(SHORT* v) override {
    *v = 5;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CloseStation() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_WorkgroupDatabase(BSTR* v) override { return Out(v, "w"); }
  HRESULT STDMETHODCALLTYPE get_StationDatabase(BSTR* v) override { return Out(v, "/foreign/station.db"); }
  HRESULT STDMETHODCALLTYPE get_CorporateDatabase(BSTR* v) override { return Out(v, "/foreign/corp.db"); }
  HRESULT STDMETHODCALLTYPE get_StationDAODB(VARIANT* v) override {
    // A number where a handle should be: the type says it is none.
    VariantInit(v);
    v->vt = VT_I4;
    v->lVal = 0x1234;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CorpStationDAODB(VARIANT* v) override { return get_StationDAODB(v); }
  HRESULT STDMETHODCALLTYPE BeginTrans() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CommitTrans() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Rollback() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CreateObject(BSTR, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_SetupDatabase(BSTR* v) override { return Out(v, ""); }
  HRESULT STDMETHODCALLTYPE get_Object(BSTR, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DriveOverrides(IDispatch**) override { return E_POINTER; }
  HRESULT STDMETHODCALLTYPE putref_DriveOverrides(IDispatch*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_LocationNumber(BSTR* v) override { return Out(v, "5"); }

 private:
  static HRESULT Out(BSTR* v, const char* text) {
    *v = BstrFromUtf8(text);
    return S_OK;
  }
};

TEST_F(StationTest, OpenRefusesWhatIsNoOpenStation) {
  auto settings = Create<IZovSettings>(u"Ledgrin.Settings", IID_IZovSettings);
  auto neverOpened = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  auto overrider = VornOverrider();
  ForeignStation foreign;
  const struct {
    const char* what;
    IUnknown* station;
    HRESULT hr;
    const char* text;
  } cases[] = {
      {"not a station", overrider.Get(), static_cast<HRESULT>(0x8004200D), "Unable to get station interface."},
      {"never opened", neverOpened.Get(), static_cast<HRESULT>(0x80042001), "Unable to open "},
      {"no handle type", &foreign, static_cast<HRESULT>(0x80042001), "Unable to open /foreign/station.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CallError e = ErrorOf(settings->Open(c.station));
    EXPECT_EQ(e.hr, c.hr) << e;
    EXPECT_EQ(e.description, c.text);
    EXPECT_EQ(e.source, "Ledgrin.Settings");
    VARIANT_BOOL found = VARIANT_TRUE;
    e = ErrorOf(settings->MoveFirst(&found));
    EXPECT_EQ(e.hr, E_POINTER);
    EXPECT_EQ(e.description, "Station not setup.");
    EXPECT_EQ(found, VARIANT_FALSE);
  }
  EXPECT_EQ(settings->Open(nullptr), E_POINTER);
  EXPECT_EQ(settings->CloseStation(), S_OK);
  SHORT number = -1;
  EXPECT_EQ(settings->get_Station(&number), S_OK);
  EXPECT_EQ(number, 0);
}

TEST_F(StationTest, OpenOnAnOpenObjectMovesItToTheNewStation) {
  auto first = OpenStation(3);
  auto second = OpenStation(7);
  auto settings = Create<IZovSettings>(u"Ledgrin.Settings", IID_IZovSettings);
  ASSERT_EQ(settings->Open(first.Get()), S_OK);
  EXPECT_EQ(SettingText(settings.Get(), "Name"), "s3");
  ASSERT_EQ(settings->Open(second.Get()), S_OK);
  // The first station closes without the settings object in its way.
  EXPECT_EQ(first->CloseStation(), S_OK);
  EXPECT_EQ(SettingText(settings.Get(), "Name"), "s7");
  SHORT number = 0;
  settings->get_Station(&number);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(settings->CloseStation(), S_OK);
  EXPECT_EQ(settings->CloseStation(), S_OK);
}

TEST_F(StationTest, TheClassesAnswerBothProgIdsAndTheirInterfaces) {
  const struct {
    const char16_t* progId;
    const char16_t* secondProgId;
    const CLSID* clsid;
  } rows[] = {
      {u"Ledgrin.Station", u"Ledgrin.Station.1", &CLSID_ZovStation},
      {u"Ledgrin.Settings", u"Ledgrin.Settings.1", &CLSID_ZovSettings},
      {u"Ledgrin.Sequence", u"Ledgrin.Sequence.1", &CLSID_ZovSequence},
      {u"Ledgrin.Sites", u"Ledgrin.Sites.1", &CLSID_ZovSites},
  };
  for (const auto& row : rows) {
    for (const char16_t* progId : {row.progId, row.secondProgId}) {
      CLSID clsid{};
      EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
      EXPECT_TRUE(IsEqualCLSID(clsid, *row.clsid));
    }
  }
  auto settings = Create<ISupportErrorInfo>(u"Ledgrin.Settings", IID_ISupportErrorInfo);
  EXPECT_EQ(settings->InterfaceSupportsErrorInfo(IID_IZovSettings), S_OK);
  EXPECT_EQ(settings->InterfaceSupportsErrorInfo(IID_IZovList), S_OK);
  EXPECT_EQ(settings->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ComPtr<IZovList> list;
  EXPECT_EQ(settings.As(IID_IZovList, &list), S_OK);
}

// A station-data part of the test's own, counting its hooks.
class CountingPart : public CZovStationData {
 public:
  CountingPart() : CZovStationData(u"Test.Part") {}
  ~CountingPart() override { CloseStation(); }
  int opens = 0, resets = 0, closes = 0;

 protected:
  HRESULT OnOpen(IZovStation*) override {
    ++opens;
    return S_OK;
  }
  void OnReset() override {
    ++resets;
    ClearStationNumber();
  }
  HRESULT Close() override {
    ++closes;
    return CZovStationData::Close();
  }
};

TEST_F(StationTest, TheStationDataPartClosesBeforeItOpensAgain) {
  auto first = OpenStation(3);
  auto second = OpenStation(7);
  CountingPart part;
  ASSERT_EQ(part.Open(first.Get()), S_OK);
  EXPECT_EQ(part.StationNumber(), 3);
  EXPECT_EQ(part.closes, 0);
  EXPECT_EQ(part.GetTableVersion(), 12);
  ASSERT_EQ(part.Open(second.Get()), S_OK);
  EXPECT_EQ(part.closes, 1) << "the first station's record sets are closed first";
  EXPECT_EQ(part.opens, 2);
  EXPECT_EQ(part.resets, 2);
  EXPECT_EQ(part.StationNumber(), 7);
  EXPECT_EQ(part.StationDatabase(), part.CorporateDatabase());

  // TableVersion is read once per Open; a station database without the row gives 0.
  auto db = dao::OpenDatabase(Path("s7/station.db"));
  db->Execute("DELETE FROM t_settings WHERE key_setting = 'TableVersion'");
  db->Close();
  EXPECT_EQ(part.GetTableVersion(), 0);
  EXPECT_EQ(part.CloseStation(), S_OK);
  EXPECT_EQ(part.closes, 2);
  EXPECT_EQ(part.resets, 3);
  EXPECT_EQ(part.StationDatabase(), nullptr);
  EXPECT_EQ(part.GetTableVersion(), 0) << "the cached value stays";
}

}  // namespace
}  // namespace zov::testing
