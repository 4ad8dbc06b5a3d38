// "Ledgrin.TimeZoneSetup": the site's time zone, for books kept on a machine
// in another zone than the site. It keeps the site's Windows zone name in
// the station's settings ("TZSiteZone"), works out how many hours the site
// is ahead of or behind the machine, and gives the site's date and time now.
// Zones come through ICU (time_zone.h) and the time from CurrentClock().
#pragma once

#include <string>

#include "ledgrin/station/station_data.h"

namespace zov {

// The zone of a station that has none set.
inline constexpr char kDefaultSiteTimeZone[] = "Pacific Standard Time";
// The setting that holds the site's zone name.
inline constexpr char kSiteZoneSetting[] = "TZSiteZone";

class CTimeZoneSetup final : public GenericZovSite<IZovTimeZoneSetup> {
 public:
  explicit CTimeZoneSetup(IUnknown* outer);
  ~CTimeZoneSetup() override;

  HRESULT STDMETHODCALLTYPE get_AdjustHours(DOUBLE* Value) override;
  HRESULT STDMETHODCALLTYPE put_AdjustHours(DOUBLE newVal) override;
  HRESULT STDMETHODCALLTYPE CurrentAdjustedDateTime(DATE* Value) override;
  HRESULT STDMETHODCALLTYPE CurrentAdjustedDate(DATE* Value) override;
  HRESULT STDMETHODCALLTYPE CurrentAdjustedTime(DATE* Value) override;
  HRESULT STDMETHODCALLTYPE AdjustedDateTime(DATE DateTime, DOUBLE AdjustHours, DATE* Value) override;
  HRESULT STDMETHODCALLTYPE get_SiteTimeZone(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE put_SiteTimeZone(BSTR newVal) override;

 protected:
  // Opens the settings and reads the site's zone; a station whose settings
  // cannot be opened still opens, without a zone (AdjustHours 0).
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  // Releases the settings, then the base close.
  HRESULT Close() override;

 private:
  ComPtr<IZovSettings> settings_;  // held while open
  double adjustHours_ = 0;         // site local time = machine local time + adjustHours_
  std::string siteTimeZone_;       // Windows zone name
};

HRESULT CreateTimeZoneSetup(IUnknown* outer, CUnknown** object);

}  // namespace zov
