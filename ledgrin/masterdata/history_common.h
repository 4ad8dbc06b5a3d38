// What the inventory change history and the item import history share: the
// two history settings, the site's clock through a time-zone object, the
// purge dates and AutoPurge.
#pragma once

#include <functional>

#include "ledgrin/station/station_data.h"

namespace zov {

// The history settings: ItemHistHardDays and ItemHistSoftDays of t_settings.
struct ItemHistoryDays {
  int hard = 730;
  int soft = 60;
  // History is on unless a count is 0 (after the raise: ItemHistSoftDays 0).
  bool Enabled() const { return hard != 0 && soft != 0; }
};

// The settings read through "Ledgrin.Settings" opened on the station: a
// non-empty setting replaces its default by its leading integer (0 for
// text without one); then hard days below the soft days are raised to them.
// Any failure leaves the defaults (730 and 60).
ItemHistoryDays ReadItemHistoryDays(IZovStation* station, LONG version);

// A "Ledgrin.TimeZoneSetup" of this server opened on the station; its
// failure (creation or Open) is returned and *out stays null.
HRESULT OpenHistoryTimeZone(IZovStation* station, LONG version, ComPtr<IZovTimeZoneSetup>* out);

// The site's date and time now (the time-zone object's
// CurrentAdjustedDateTime, else the machine's local time).
DATE SiteNow(IZovTimeZoneSetup* zone);

// The body of AutoPurge of both histories: "Station not setup." without a
// station or time-zone object; else purge(now - hard days, now - soft days)
// with the settings read now (whole days, the time of day kept).
HRESULT AutoPurgeHistory(const char16_t* source, IZovStation* station, LONG version, IZovTimeZoneSetup* zone,
                         const std::function<HRESULT(DATE hard, DATE soft)>& purge);

}  // namespace zov
