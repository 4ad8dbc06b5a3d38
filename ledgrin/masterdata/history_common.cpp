// The history settings, the site's clock and AutoPurge.
#include "ledgrin/masterdata/history_common.h"

#include <cstdlib>

#include "ledgrin/base/clock.h"
#include "ledgrin/station/settings.h"

namespace zov {

ItemHistoryDays ReadItemHistoryDays(IZovStation* station, LONG version) {
  ItemHistoryDays days;
  ComPtr<IZovSettings> settings;
  if (station && SUCCEEDED(CreateSettingsObject(station, version, &settings)) && settings) {
    const std::string hard = GetSettingText(settings.Get(), "ItemHistHardDays");
    if (!hard.empty()) days.hard = std::atoi(hard.c_str());
    const std::string soft = GetSettingText(settings.Get(), "ItemHistSoftDays");
    if (!soft.empty()) days.soft = std::atoi(soft.c_str());
    settings->CloseStation();
  }
  if (days.hard < days.soft) days.hard = days.soft;
  return days;
}

HRESULT OpenHistoryTimeZone(IZovStation* station, LONG version, ComPtr<IZovTimeZoneSetup>* out) {
  if (!out) return E_POINTER;
  out->Reset();
  if (!station) return E_POINTER;
  ComPtr<IZovTimeZoneSetup> zone;
  HRESULT hr = CreateLedgrinObject(CLSID_ZovTimeZoneSetup, IID_IZovTimeZoneSetup, zone.PutVoid());
  if (FAILED(hr)) return hr;
  if (!zone) return E_POINTER;
  zone->put_Version(version);
  hr = zone->Open(station);
  if (FAILED(hr)) return hr;
  *out = std::move(zone);
  return S_OK;
}

DATE SiteNow(IZovTimeZoneSetup* zone) {
  DATE now = 0;
  if (zone && SUCCEEDED(zone->CurrentAdjustedDateTime(&now))) return now;
  return MachineLocalNow(CurrentClock());
}

HRESULT AutoPurgeHistory(const char16_t* source, IZovStation* station, LONG version, IZovTimeZoneSetup* zone,
                         const std::function<HRESULT(DATE hard, DATE soft)>& purge) {
  if (!station || !zone) return ReportStationNotSetup(source);
  const ItemHistoryDays days = ReadItemHistoryDays(station, version);
  const DATE now = SiteNow(zone);
  return purge(now - days.hard, now - days.soft);
}

}  // namespace zov
