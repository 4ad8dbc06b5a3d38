// "Ledgrin.CategoryManager".
#include "ledgrin/station/category_manager.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/dao_engine.h"
#include "ledgrin/station/station_data.h"
#include "platform/comserver/com_error.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.CategoryManager";

// The sites query by setup-database version: e-mail addresses from 9.
constexpr int kEMailVersion = 9;
constexpr char kSitesQuery9[] =
    "SELECT t_sites.site_no, t_corp.corp_data_location, t_sites.data_location, t_sites.replica_corp_data_location, "
    "t_corp.corp_site_no, t_corp.corp_no, t_corp.name, t_sites.email FROM t_sites LEFT JOIN t_corp ON "
    "t_sites.corp_no = t_corp.corp_no ORDER BY t_sites.site_no";
constexpr char kSitesQuery[] =
    "SELECT t_sites.site_no, t_corp.corp_data_location, t_sites.data_location, t_sites.replica_corp_data_location, "
    "t_corp.corp_site_no, t_corp.corp_no, t_corp.name FROM t_sites LEFT JOIN t_corp ON t_sites.corp_no = "
    "t_corp.corp_no ORDER BY t_sites.site_no";
constexpr char kZonesQuery[] = "SELECT * FROM t_zones INNER JOIN td_zones ON t_zones.zone_num = td_zones.zone_num";
constexpr char kUsersQuery[] = "SELECT t_user.uid, t_user.user_name FROM t_user";
constexpr char kCategoriesQuery[] =
    "SELECT * FROM t_category_manager INNER JOIN td_category_manager_departments ON t_category_manager.user_id = "
    "td_category_manager_departments.user_id AND t_category_manager.zone_id = td_category_manager_departments.zone_id";

HRESULT SetupNotOpened() { return SetComErrorInfoText(kSource, msg::kSetupNotOpened, kErrSetup); }
HRESULT UnableToAllocateRecordset() {
  return SetComErrorInfoText(kSource, msg::kUnableToAllocateRecordset, kErrSetup);
}
HRESULT UserNotSet() { return SetComErrorInfoText(kSource, msg::kUserNotSet, kErrBuilder); }

}  // namespace

CCategoryManager::CCategoryManager(IUnknown* outer)
    : GenericDispatchObject(outer, g_ledgrinModule, kSource, IID_IZovCategoryManager),
      version_(kDefaultEngineVersion) {}

CCategoryManager::~CCategoryManager() { Close(); }

HRESULT CCategoryManager::put_Version(LONG newVal) {
  version_ = newVal;
  return S_OK;
}

void CCategoryManager::ResetState() {
  userId_ = 0;
  userName_.clear();
  userSet_ = false;
  loaded_ = false;
  site_ = 0;
  zone_ = -1;
  setupVersion_ = 0;
  departments_.clear();
}

HRESULT CCategoryManager::CloseAll() {
  site_ = 0;
  // Every record set and the database are closed even when one of them
  // fails to; the first failure is reported.
  HRESULT result = S_OK;
  auto guarded = [&](auto&& step) {
    const HRESULT hr = GuardMember(kSource, [&] {
      step();
      return S_OK;
    });
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  };
  for (std::unique_ptr<dao::Recordset>* rs : {&sites_, &zones_, &users_, &categories_}) {
    guarded([&] { CloseRecordset(rs); });
    rs->reset();
  }
  guarded([&] { CloseDatabase(&setupDb_); });
  setupDb_.reset();
  return result;
}

void CCategoryManager::AbandonOpen() {
  CloseAll();
  engine_.Release();
}

int CCategoryManager::SetupVersion() {
  if (setupVersion_ == 0 && setupDb_)
    setupVersion_ = ReadSetupVersion(*setupDb_);
  return setupVersion_;
}

HRESULT CCategoryManager::Open(BSTR ZovSetup) {
  ResetState();
  CloseAll();
  setupPath_ = Utf8FromBstr(ZovSetup);
  try {
    if (engine_.Held()) {
      const HRESULT hr = CloseAll();
      if (FAILED(hr)) return hr;
    }
    const HRESULT opened = OpenSetupDatabase(engine_, setupPath_, version_, kSource, &setupDb_);
    if (FAILED(opened)) return opened;
    const char* sitesQuery = SetupVersion() >= kEMailVersion ? kSitesQuery9 : kSitesQuery;
    sites_ = setupDb_->OpenRecordset(sitesQuery, dao::RecordsetType::Snapshot);
    zones_ = setupDb_->OpenRecordset(kZonesQuery, dao::RecordsetType::Snapshot);
    users_ = setupDb_->OpenRecordset(kUsersQuery, dao::RecordsetType::Snapshot);
    categories_ = setupDb_->OpenRecordset(kCategoriesQuery, dao::RecordsetType::Snapshot);
    return S_OK;
  } catch (const dao::DaoException& e) {
    AbandonOpen();
    return SetComErrorFromDaoException(e, kSource);
  } catch (const std::exception& e) {
    AbandonOpen();
    return SetComErrorFromException(e, kSource);
  }
}

HRESULT CCategoryManager::Close() {
  if (engine_.Held()) {
    CloseAll();
    ResetState();
    engine_.Release();
  }
  return S_OK;
}

HRESULT CCategoryManager::get_UserID(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = userId_;
  return S_OK;
}

HRESULT CCategoryManager::put_UserID(LONG newVal) {
  // The user stays for the life of one Open.
  if (userSet_) return E_POINTER;
  if (!sites_ || !users_) return SetupNotOpened();
  return GuardMember(kSource, [&] {
    if (!users_->FindFirst("uid = " + std::to_string(newVal)))
      return SetComErrorInfoFormat(kSource, kErrSetup, msg::kUserIdNotSetup, newVal);
    userId_ = newVal;
    userName_ = VariantToString(users_->GetField("user_name"));
    userSet_ = true;
    departments_.clear();
    return S_OK;
  });
}

HRESULT CCategoryManager::get_UserName(BSTR* pVal) { return GetStringProperty(userName_, pVal); }

HRESULT CCategoryManager::put_UserName(BSTR newVal) {
  if (userSet_) return E_POINTER;
  if (!sites_ || !users_ || !newVal) return SetupNotOpened();
  const std::string name = Utf8FromBstr(newVal);
  return GuardMember(kSource, [&] {
    if (!users_->FindFirst("user_name = " + JetQuoteText(name)))
      return SetComErrorInfoFormat(kSource, kErrSetup, msg::kUserNameNotSetup, name.c_str());
    userId_ = VariantToLong(users_->GetField("uid"));
    userName_ = name;
    userSet_ = true;
    departments_.clear();
    return S_OK;
  });
}

void CCategoryManager::AddUserDepartments(SHORT zone) {
  char criteria[128];
  std::snprintf(criteria, sizeof criteria, "t_category_manager.user_id = %d AND t_category_manager.zone_id = %d",
                userId_, zone);
  for (bool found = categories_->FindFirst(criteria); found; found = categories_->FindNext(criteria))
    departments_.insert(static_cast<SHORT>(VariantToLong(categories_->GetField("dept_no"))));
}

HRESULT CCategoryManager::LoadSite(SHORT SiteNumber) {
  if (!sites_) return SetupNotOpened();
  departments_.clear();
  // A load that fails leaves nothing loaded: answering from a half-made
  // (or empty) set would let the user see every department.
  loaded_ = false;
  return GuardMember(kSource, [&] {
    if (!sites_->FindFirst("site_no = " + std::to_string(SiteNumber)))
      return SetComErrorInfoFormat(kSource, kErrSetup, msg::kSiteNotSetup, SiteNumber);
    site_ = SiteNumber;
    if (!categories_) return UnableToAllocateRecordset();
    if (!zones_) return SetupNotOpened();
    HRESULT result = S_OK;
    const std::string criteria = "site_no = " + std::to_string(SiteNumber);
    for (bool found = zones_->FindFirst(criteria); found; found = zones_->FindNext(criteria)) {
      const SHORT zone = static_cast<SHORT>(VariantToLong(zones_->GetField("t_zones.zone_num")));
      if (userSet_) {
        AddUserDepartments(zone);
      } else {
        result = UserNotSet();
      }
    }
    loaded_ = SUCCEEDED(result);
    return result;
  });
}

HRESULT CCategoryManager::LoadZone(SHORT ZoneNumber) {
  if (!zones_) return SetupNotOpened();
  departments_.clear();
  loaded_ = false;
  return GuardMember(kSource, [&] {
    if (!zones_->FindFirst("t_zones.zone_num = " + std::to_string(ZoneNumber)))
      return SetComErrorInfoFormat(kSource, kErrSetup, msg::kZoneNotSetup, ZoneNumber);
    zone_ = ZoneNumber;
    if (!userSet_) return UserNotSet();
    if (!categories_) return UnableToAllocateRecordset();
    AddUserDepartments(ZoneNumber);
    loaded_ = true;
    return S_OK;
  });
}

HRESULT CCategoryManager::get_DepartmentsRestricted(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = VARIANT_FALSE;
  if (!Answering()) return E_POINTER;
  return VariantBoolOut(!departments_.empty(), Value);
}

HRESULT CCategoryManager::get_DeptAccess(SHORT Dept, VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = VARIANT_FALSE;
  if (!Answering()) return E_POINTER;
  return VariantBoolOut(departments_.count(Dept) != 0, Value);
}

HRESULT CCategoryManager::get_DeptAccessSQLCriteria(VARIANT_BOOL Where, VARIANT_BOOL Quotes, BSTR AndOr,
                                                    BSTR FieldName, BSTR* Value) {
  if (!Value) return E_POINTER;
  // A null BSTR is the empty text, and nothing to free after a failure.
  *Value = nullptr;
  if (!Answering() || SysStringLen(FieldName) == 0) return E_POINTER;
  return GetStringProperty(
      DeptAccessCriteria(departments_, Where != VARIANT_FALSE, Quotes != VARIANT_FALSE, Utf8FromBstr(AndOr),
                         Utf8FromBstr(FieldName)),
      Value);
}

HRESULT CreateCategoryManager(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CCategoryManager>(outer, object);
}

}  // namespace zov
