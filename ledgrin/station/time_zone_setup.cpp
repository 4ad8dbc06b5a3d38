// "Ledgrin.TimeZoneSetup".
#include "ledgrin/station/time_zone_setup.h"

#include "ledgrin/base/clock.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/settings.h"
#include "ledgrin/station/time_zone.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.TimeZoneSetup";

// Hands out a computed date; a date that cannot be held is an overflow, as
// the platform's date conversions report it.
HRESULT PutDate(const OleDateTime& date, DATE* out) {
  if (!date.valid()) {
    *out = 0;
    return DISP_E_OVERFLOW;
  }
  *out = date.date;
  return S_OK;
}

}  // namespace

CTimeZoneSetup::CTimeZoneSetup(IUnknown* outer) : GenericZovSite(outer, kSource, IID_IZovTimeZoneSetup) {}

CTimeZoneSetup::~CTimeZoneSetup() { CZovStationData::CloseStation(); }

HRESULT CTimeZoneSetup::OnOpen(IZovStation* station) {
  adjustHours_ = 0;
  siteTimeZone_.clear();
  ComPtr<IZovSettings> settings;
  if (FAILED(CreateSettingsObject(station, Version(), &settings))) {
    // The station opens without a zone; the settings' failure is not ours.
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  settings_ = std::move(settings);
  Variant zone;
  if (SUCCEEDED(GetSettingValue(settings_.Get(), kSiteZoneSetting, zone.Put())))
    siteTimeZone_ = VariantToString(zone);
  if (siteTimeZone_.empty()) siteTimeZone_ = kDefaultSiteTimeZone;
  adjustHours_ = AdjustHoursForZone(CurrentClock(), siteTimeZone_);
  return S_OK;
}

HRESULT CTimeZoneSetup::Close() {
  settings_.Reset();
  return StationObjectClose();
}

HRESULT CTimeZoneSetup::get_AdjustHours(DOUBLE* Value) {
  if (!Value) return E_POINTER;
  *Value = adjustHours_;
  return S_OK;
}

// The hours always follow the site's zone; a value put is accepted and not
// kept.
HRESULT CTimeZoneSetup::put_AdjustHours(DOUBLE) { return S_OK; }

HRESULT CTimeZoneSetup::CurrentAdjustedDateTime(DATE* Value) {
  if (!Value) return E_POINTER;
  return PutDate(zov::AdjustedDateTime(MachineLocalNow(CurrentClock()), adjustHours_), Value);
}

HRESULT CTimeZoneSetup::CurrentAdjustedDate(DATE* Value) {
  if (!Value) return E_POINTER;
  return PutDate(DatePart(zov::AdjustedDateTime(MachineLocalNow(CurrentClock()), adjustHours_)), Value);
}

HRESULT CTimeZoneSetup::CurrentAdjustedTime(DATE* Value) {
  if (!Value) return E_POINTER;
  return PutDate(TimeOfDay(zov::AdjustedDateTime(MachineLocalNow(CurrentClock()), adjustHours_)), Value);
}

HRESULT CTimeZoneSetup::AdjustedDateTime(DATE DateTime, DOUBLE AdjustHours, DATE* Value) {
  if (!Value) return E_POINTER;
  return PutDate(zov::AdjustedDateTime(DateTime, AdjustHours), Value);
}

HRESULT CTimeZoneSetup::get_SiteTimeZone(BSTR* Value) { return GetStringProperty(siteTimeZone_, Value); }

HRESULT CTimeZoneSetup::put_SiteTimeZone(BSTR newVal) {
  if (!StationDatabase()) return ReportStationNotSetup();
  siteTimeZone_ = Utf8FromBstr(newVal);
  const HRESULT hr = PutSettingValue(settings_.Get(), kSiteZoneSetting, *Variant::FromString(siteTimeZone_).Get());
  adjustHours_ = AdjustHoursForZone(CurrentClock(), siteTimeZone_);
  return hr;
}

HRESULT CreateTimeZoneSetup(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CTimeZoneSetup>(outer, object);
}

}  // namespace zov
