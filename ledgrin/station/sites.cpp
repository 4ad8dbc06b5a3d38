// "Ledgrin.Sites".
#include "ledgrin/station/sites.h"

#include <cstdlib>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/path_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/dao_engine.h"
#include "ledgrin/station/drive_override.h"
#include "ledgrin/station/station_data.h"
#include "platform/comserver/com_error.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Sites";

// The sites query by setup-database version: location numbers from 40,
// e-mail addresses from 9.
constexpr int kLocationNumberVersion = 40;
constexpr int kEMailVersion = 9;
constexpr char kSitesQuery40[] =
    "SELECT t_sites.location_num, t_sites.site_no, t_corp.corp_data_location, t_sites.data_location, "
    "t_sites.replica_corp_data_location, t_corp.corp_site_no, t_corp.corp_no, t_corp.name, t_sites.email FROM "
    "t_sites LEFT JOIN t_corp ON t_sites.corp_no = t_corp.corp_no ORDER BY t_sites.site_no";
constexpr char kSitesQuery9[] =
    "SELECT t_sites.site_no, t_corp.corp_data_location, t_sites.data_location, t_sites.replica_corp_data_location, "
    "t_corp.corp_site_no, t_corp.corp_no, t_corp.name, t_sites.email FROM t_sites LEFT JOIN t_corp ON "
    "t_sites.corp_no = t_corp.corp_no ORDER BY t_sites.site_no";
constexpr char kSitesQuery[] =
    "SELECT t_sites.site_no, t_corp.corp_data_location, t_sites.data_location, t_sites.replica_corp_data_location, "
    "t_corp.corp_site_no, t_corp.corp_no, t_corp.name FROM t_sites LEFT JOIN t_corp ON t_sites.corp_no = "
    "t_corp.corp_no ORDER BY t_sites.site_no";

const char* SitesQueryFor(int version) {
  if (version >= kLocationNumberVersion) return kSitesQuery40;
  if (version >= kEMailVersion) return kSitesQuery9;
  return kSitesQuery;
}

HRESULT SetupNotOpened() { return SetComErrorInfoText(kSource, msg::kSetupNotOpened, kErrSetup); }

}  // namespace

CSites::CSites(IUnknown* outer)
    : GenericDispatchObject(outer, g_ledgrinModule, kSource, IID_IZovSites), version_(kDefaultEngineVersion) {
  CreateDefaultDriveOverrider(&overrider_);
}

CSites::~CSites() { Close(); }

HRESULT CSites::put_Version(LONG newVal) {
  version_ = newVal;
  return S_OK;
}

HRESULT CSites::CloseSetup() {
  site_ = 0;
  return GuardMember(kSource, [&] {
    // The database closes even when the query fails to.
    struct CloseDb {
      std::unique_ptr<dao::Database>* db;
      ~CloseDb() {
        try {
          CloseDatabase(db);
        } catch (const dao::DaoException&) {
          db->reset();
        }
      }
    } closeDb{&setupDb_};
    CloseRecordset(&sites_);
    return S_OK;
  });
}

int CSites::SetupVersion() {
  if (setupVersion_ == 0 && setupDb_)
    setupVersion_ = ReadSetupVersion(*setupDb_);
  return setupVersion_;
}

HRESULT CSites::Open(BSTR ZovSetup) {
  CloseSetup();
  site_ = 0;
  setupVersion_ = 0;
  setupPath_ = Utf8FromBstr(ZovSetup);
  locationNumber_.clear();
  try {
    if (engine_.Held()) {
      const HRESULT hr = CloseSetup();
      if (FAILED(hr)) return hr;
    }
    const HRESULT opened = OpenSetupDatabase(engine_, setupPath_, version_, kSource, &setupDb_);
    if (FAILED(opened)) return opened;
    sites_ = setupDb_->OpenRecordset(SitesQueryFor(SetupVersion()), dao::RecordsetType::Snapshot);
    if (sites_->IsEOF()) return S_OK;
    return put_Site(static_cast<SHORT>(VariantToLong(sites_->GetField("site_no"))));
  } catch (const dao::DaoException& e) {
    AbandonOpen();
    return SetComErrorFromDaoException(e, kSource);
  } catch (const std::exception& e) {
    AbandonOpen();
    return SetComErrorFromException(e, kSource);
  }
}

void CSites::AbandonOpen() {
  CloseSetup();
  engine_.Release();
}

HRESULT CSites::Close() {
  if (engine_.Held()) {
    CloseSetup();
    site_ = 0;
    setupVersion_ = 0;
    engine_.Release();
  }
  return S_OK;
}

HRESULT CSites::AfterMove(HRESULT moved, VARIANT_BOOL* success) {
  if (SUCCEEDED(moved) && success && *success) {
    LONG site = 0;
    const HRESULT hr = GuardMember(kSource, [&] {
      site = VariantToLong(sites_->GetField("site_no"));
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    return put_Site(static_cast<SHORT>(site));
  }
  site_ = 0;
  setupVersion_ = 0;
  return moved;
}

HRESULT CSites::MoveFirst(VARIANT_BOOL* Success) {
  return AfterMove(ListMoveFirst(sites_.get(), Success, kSource), Success);
}

HRESULT CSites::MoveNext(VARIANT_BOOL* Success) {
  return AfterMove(ListMoveNext(sites_.get(), Success, kSource), Success);
}

HRESULT CSites::MovePrev(VARIANT_BOOL* Success) {
  return AfterMove(ListMovePrev(sites_.get(), Success, kSource), Success);
}

HRESULT CSites::GetFieldValue(BSTR Field, VARIANT* Value) {
  return ListGetFieldValue(sites_.get(), Field, Value, kSource);
}

HRESULT CSites::get_Site(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = site_;
  return S_OK;
}

HRESULT CSites::put_Site(SHORT newVal) {
  site_ = 0;
  setupVersion_ = 0;
  if (!sites_) return SetupNotOpened();
  return GuardMember(kSource, [&] {
    if (!sites_->FindFirst("site_no = " + std::to_string(newVal)))
      return SetComErrorInfoFormat(kSource, kErrSetup, msg::kSiteNotSetup, newVal);
    site_ = newVal;
    locationNumber_ = SetupVersion() >= kLocationNumberVersion ? Text("location_num") : std::to_string(newVal);
    return S_OK;
  });
}

HRESULT CSites::get_LocationNumber(BSTR* pVal) { return GetStringProperty(locationNumber_, pVal); }

HRESULT CSites::put_LocationNumber(BSTR newVal) {
  site_ = 0;
  setupVersion_ = 0;
  if (!sites_) return SetupNotOpened();
  const std::string location = Utf8FromBstr(newVal);
  return GuardMember(kSource, [&] {
    if (!sites_->FindFirst("location_num = " + JetQuoteText(location)))
      return SetComErrorInfoFormat(kSource, kErrSetup, msg::kLocationNotSetup, location.c_str());
    site_ = static_cast<SHORT>(VariantToLong(sites_->GetField("site_no")));
    locationNumber_ = location;
    return S_OK;
  });
}

HRESULT CSites::get_WorkgroupDatabase(BSTR* pVal) { return GetStringProperty(WorkgroupPathFor(setupPath_), pVal); }

HRESULT CSites::get_SetupDatabase(BSTR* pVal) { return GetStringProperty(setupPath_, pVal); }

std::string CSites::Text(const char* column) { return VariantToString(sites_->GetField(column)); }

std::string CSites::MappedPath(const char* column) { return ApplyDriveOverride(overrider_.Get(), Text(column)); }

template <class Body>
HRESULT CSites::SiteColumn(Body body) {
  if (!sites_ || site_ <= 0) return SetupNotOpened();
  return GuardMember(kSource, body);
}

HRESULT CSites::get_SiteDatabase(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return SiteColumn([&] { return GetStringProperty(MappedPath("data_location"), pVal); });
}

HRESULT CSites::get_CorporateDatabase(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return SiteColumn([&] {
    const char* column = Text("corp_data_location").empty() ? "data_location" : "corp_data_location";
    return GetStringProperty(MappedPath(column), pVal);
  });
}

HRESULT CSites::get_RemoteTransferLocation(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return SiteColumn([&] {
    if (Text("replica_corp_data_location").empty()) return GetStringProperty(PathFolder(setupPath_), pVal);
    return GetStringProperty(WithFinalSeparator(MappedPath("replica_corp_data_location")), pVal);
  });
}

HRESULT CSites::get_CorporationNumber(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = -1;
  return SiteColumn([&] {
    Variant corp = sites_->GetField("corp_no");
    if (corp.Type() != VT_NULL) *pVal = static_cast<SHORT>(VariantToLong(corp));
    return S_OK;
  });
}

HRESULT CSites::get_CorporationName(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return SiteColumn([&] { return GetStringProperty(Text("name"), pVal); });
}

HRESULT CSites::get_CorporateSite(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  return SiteColumn([&] {
    *pVal = static_cast<SHORT>(VariantToLong(sites_->GetField("corp_site_no")));
    return S_OK;
  });
}

HRESULT CSites::get_EMailAddress(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  HRESULT hr = GuardMember(kSource, [&] { return SetupVersion() < kEMailVersion ? S_FALSE : S_OK; });
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) return GetStringProperty("", pVal);
  return SiteColumn([&] { return GetStringProperty(Text("email"), pVal); });
}

HRESULT CSites::get_DriveOverrides(IDispatch** Object) {
  if (!Object || !overrider_) return E_POINTER;
  *Object = overrider_.Get();
  (*Object)->AddRef();
  return S_OK;
}

HRESULT CSites::putref_DriveOverrides(IDispatch* Object) {
  overrider_.Reset();
  if (Object && SUCCEEDED(Object->QueryInterface(IID_IZovDriveOverrider, overrider_.PutVoid())) && overrider_)
    return S_OK;
  return CreateDefaultDriveOverrider(&overrider_);
}

HRESULT CreateSites(IUnknown* outer, CUnknown** object) { return zov::CreateObject<CSites>(outer, object); }

HRESULT OpenSitesForStation(IZovStation* station, ComPtr<IZovSites>* sites) {
  if (!sites) return E_POINTER;
  sites->Reset();
  if (!station) return E_POINTER;
  ComPtr<IZovSites> created;
  HRESULT hr = CreateLedgrinObject(CLSID_ZovSites, IID_IZovSites, created.PutVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IDispatch> overrider;
  if (SUCCEEDED(station->get_DriveOverrides(overrider.Put())) && overrider)
    created->putref_DriveOverrides(overrider.Get());
  Bstr setup;
  hr = station->get_SetupDatabase(setup.Put());
  if (FAILED(hr)) return hr;
  hr = created->Open(setup.Get());
  if (FAILED(hr)) return hr;
  *sites = std::move(created);
  return S_OK;
}

}  // namespace zov
