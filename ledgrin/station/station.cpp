// "Ledgrin.Station".
#include "ledgrin/station/station.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/late_bound.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/path_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/dao_engine.h"
#include "ledgrin/station/drive_override.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/station/station_mail.h"
#include "platform/com/dispatch_driver.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Station";

// The site's row, by setup-database version: location numbers from 40.
constexpr char kSiteQuery40[] =
    "SELECT t_sites.location_num, t_sites.site_no, t_corp.corp_data_location, t_sites.data_location, "
    "t_sites.replica_corp_data_location, t_corp.corp_site_no FROM t_corp RIGHT JOIN t_sites ON t_corp.corp_no = "
    "t_sites.corp_no WHERE t_sites.site_no = %d;";
constexpr char kSiteQuery[] =
    "SELECT t_sites.site_no, t_corp.corp_data_location, t_sites.data_location, "
    "t_sites.replica_corp_data_location, t_corp.corp_site_no FROM t_corp RIGHT JOIN t_sites ON t_corp.corp_no = "
    "t_sites.corp_no WHERE t_sites.site_no = %d;";

constexpr int kLocationNumberVersion = 40;

HRESULT UnableToOpen(const std::string& path, const std::string& engineText) {
  return SetComErrorInfoText(kSource, std::string(msg::kUnableToOpen) + path + ". " + engineText, kErrUnableToOpen);
}

HRESULT CopyText(const std::string& text, BSTR* out) { return GetStringProperty(text, out); }

// An automation failure of an object driven late-bound: its description
// (CutForeignText) with code 0.
HRESULT ReportAutomationError(const ComError& e) {
  return SetComErrorInfoText(kSource, CutForeignText(e.description().empty() ? e.what() : e.description()),
                             kErrGeneral);
}

}  // namespace

CStation::CStation(IUnknown* outer)
    : GenericDispatchObject(outer, g_ledgrinModule, kSource, IID_IZovStation), version_(kDefaultEngineVersion) {
  // Without Wirrow the station works with stored paths as they are.
  CreateDefaultDriveOverrider(&overrider_);
}

CStation::~CStation() { CloseStation(); }

HRESULT CStation::put_Version(LONG newVal) {
  version_ = newVal;
  return S_OK;
}

HRESULT CStation::OpenStation(BSTR ZovSetup, SHORT Station) {
  stationNumber_ = 0;
  setupPath_ = Utf8FromBstr(ZovSetup);
  locationNumber_.clear();
  if (engine_.Held()) {
    const HRESULT hr = CloseDatabases();
    if (FAILED(hr)) return hr;
  }
  workgroupPath_ = WorkgroupPathFor(setupPath_);
  return OpenDatabases(Station);
}

HRESULT CStation::OpenDatabases(SHORT station) {
  std::unique_ptr<dao::Database> setup;
  try {
    const HRESULT opened = OpenSetupDatabase(engine_, setupPath_, version_, kSource, &setup);
    if (FAILED(opened)) return opened;
    std::string engineText;
    const int version = ReadSetupVersion(*setup);
    const bool hasLocation = version >= kLocationNumberVersion;
    char sql[sizeof kSiteQuery40 + 16];
    std::snprintf(sql, sizeof sql, hasLocation ? kSiteQuery40 : kSiteQuery, station);
    auto site = setup->OpenRecordset(sql, dao::RecordsetType::Snapshot);
    if (site->IsEOF()) {
      CloseDatabase(&setup);
      return SetComErrorInfoText(kSource, msg::kNoDatabaseForStation, kErrNoDatabaseForStation);
    }
    stationPath_ = ApplyDriveOverride(overrider_.Get(), VariantToString(site->GetField("data_location")));
    const std::string corp = VariantToString(site->GetField("corp_data_location"));
    corpPath_ = corp.empty() ? stationPath_ : ApplyDriveOverride(overrider_.Get(), corp);
    stationNumber_ = station;
    locationNumber_ = hasLocation ? VariantToString(site->GetField("location_num")) : std::to_string(station);
    site->Close();
    CloseDatabase(&setup);

    if (stationPath_.empty() || corpPath_.empty())
      return SetComErrorInfoText(kSource, msg::kNoDatabaseForStation, kErrNoDatabaseForStation);
    stationDb_ = OpenDaoDatabase(stationPath_, &engineText);
    if (!stationDb_) return UnableToOpen(stationPath_, engineText);
    if (EqualNoCase(corpPath_, stationPath_)) {
      corpDb_ = stationDb_.get();
    } else {
      corpDbOwned_ = OpenDaoDatabase(corpPath_, &engineText);
      if (!corpDbOwned_) {
        // Never half open: no handle is lent unless both are.
        CloseDatabase(&stationDb_);
        return UnableToOpen(corpPath_, engineText);
      }
      corpDb_ = corpDbOwned_.get();
    }
    return S_OK;
  } catch (const dao::DaoException& e) {
    try {
      CloseDatabase(&setup);
    } catch (const dao::DaoException&) {
    }
    CloseDatabases();
    engine_.Release();
    return SetComErrorFromDaoException(e, kSource);
  } catch (const std::exception& e) {
    CloseDatabases();
    engine_.Release();
    return SetComErrorFromException(e, kSource);
  }
}

HRESULT CStation::CloseDatabases() {
  stationNumber_ = 0;
  return GuardMember(kSource, [&] {
    corpDb_ = nullptr;
    // Each handle closes even when the other fails; the first failure wins.
    std::exception_ptr failure;
    for (std::unique_ptr<dao::Database>* db : {&corpDbOwned_, &stationDb_}) {
      try {
        CloseDatabase(db);
      } catch (...) {
        db->reset();
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    return S_OK;
  });
}

HRESULT CStation::get_Station(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = stationNumber_;
  return S_OK;
}

HRESULT CStation::CloseStation() {
  if (engine_.Held()) {
    CloseDatabases();
    engine_.Release();
    stationNumber_ = 0;
  }
  return S_OK;
}

HRESULT CStation::get_WorkgroupDatabase(BSTR* Location) { return CopyText(workgroupPath_, Location); }
HRESULT CStation::get_StationDatabase(BSTR* Location) { return CopyText(stationPath_, Location); }
HRESULT CStation::get_CorporateDatabase(BSTR* Location) { return CopyText(corpPath_, Location); }
HRESULT CStation::get_SetupDatabase(BSTR* Location) { return CopyText(setupPath_, Location); }
HRESULT CStation::get_LocationNumber(BSTR* LocationNum) { return CopyText(locationNumber_, LocationNum); }

HRESULT CStation::get_StationDAODB(VARIANT* DB) {
  if (!DB) return E_POINTER;
  PutDatabaseHandle(stationDb_.get(), DB);
  return S_OK;
}

HRESULT CStation::get_CorpStationDAODB(VARIANT* DB) {
  if (!DB) return E_POINTER;
  PutDatabaseHandle(corpDb_, DB);
  return S_OK;
}

template <class Step>
HRESULT CStation::OnBothDatabases(Step step) {
  if (!stationDb_ || !corpDb_) return S_OK;
  return GuardMember(kSource, [&] {
    step(*stationDb_);
    if (corpDb_ != stationDb_.get()) step(*corpDb_);
    return S_OK;
  });
}

HRESULT CStation::BeginTrans() {
  return OnBothDatabases([](dao::Database& db) { db.BeginTrans(); });
}

HRESULT CStation::CommitTrans() {
  return OnBothDatabases([](dao::Database& db) { db.CommitTrans(); });
}

HRESULT CStation::Rollback() {
  return OnBothDatabases([](dao::Database& db) { db.Rollback(); });
}

HRESULT CStation::CreateObject(BSTR ObjectName, IUnknown** Object) {
  if (!ObjectName || !Object) return E_POINTER;
  *Object = nullptr;
  if (!engine_.Held()) return SetComErrorInfoText(kSource, msg::kStationNotSetup, kErrStationNotSetup);
  const std::string name = Utf8FromBstr(ObjectName);
  if (name.empty()) return SetComErrorInfoText(kSource, msg::kSpecifyObjectName, kErrNotFound);
  // "Wirrow.ReadEMail", "Wirrow.SendEMail" and "Ledgrin.SiteDataTransfer"
  // come ready-made from the station's e-mail settings.
  if (IsStationMailObjectName(name)) {
    ComPtr<IZovStation> self;
    QueryInterface(IID_IZovStation, self.PutVoid());
    return CreateStationMailObject(
        self.Get(), version_, name,
        [this](const std::string& progId, IUnknown** out) { return CreateObjectByProgID(progId, out); }, Object);
  }
  return CreateObjectByProgID(name, Object);
}

HRESULT CStation::get_Object(BSTR ObjectName, IUnknown** Object) { return CreateObject(ObjectName, Object); }

HRESULT CStation::CreateObjectByProgID(const std::string& name, IUnknown** object) {
  DispatchDriver driver;
  try {
    driver.CreateDispatch(name);
  } catch (const ComError&) {
    return SetComErrorInfoFormat(kSource, kErrCreateObject, msg::kUnableToCreateObject, name.c_str());
  }
  try {
    ComPtr<IUnknown> self;
    QueryInterface(IID_IUnknown, self.PutVoid());
    PutVersionAndOpen(driver.Get(), version_, self.Get(), /*openNeedsVersion=*/true);
  } catch (const ComError& e) {
    return ReportAutomationError(e);
  } catch (const dao::DaoException& e) {
    return SetComErrorFromDaoException(e, kSource);
  }
  return driver.Get()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(object));
}

HRESULT CStation::get_DriveOverrides(IDispatch** Object) {
  if (!Object || !overrider_) return E_POINTER;
  *Object = overrider_.Get();
  (*Object)->AddRef();
  return S_OK;
}

HRESULT CStation::putref_DriveOverrides(IDispatch* Object) {
  overrider_.Reset();
  if (Object && SUCCEEDED(Object->QueryInterface(IID_IZovDriveOverrider, overrider_.PutVoid())) && overrider_)
    return S_OK;
  return CreateDefaultDriveOverrider(&overrider_);
}

HRESULT CreateStation(IUnknown* outer, CUnknown** object) { return zov::CreateObject<CStation>(outer, object); }

HRESULT OpenStationObject(const std::string& setupPath, SHORT stationNumber, LONG version,
                          ComPtr<IZovStation>* station, const char16_t* ownerProgId, IDispatch* driveOverrider) {
  if (!station) return E_POINTER;
  station->Reset();
  ComPtr<IZovStation> created;
  if (FAILED(CreateLedgrinObject(CLSID_ZovStation, IID_IZovStation, created.PutVoid())) || !created)
    return SetComErrorInfoText(ownerProgId, std::string(msg::kUnableToOpen) + setupPath, kErrUnableToOpen);
  created->put_Version(version);
  if (driveOverrider) created->putref_DriveOverrides(driveOverrider);
  Bstr path(setupPath);
  const HRESULT hr = created->OpenStation(path.Get(), stationNumber);
  if (FAILED(hr)) return hr;
  *station = std::move(created);
  return S_OK;
}

}  // namespace zov
