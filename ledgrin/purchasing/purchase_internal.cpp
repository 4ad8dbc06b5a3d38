// Conversions of client values shared by the purchase objects.
#include "ledgrin/purchasing/purchase_internal.h"

#include <cmath>

#include "ledgrin/base/variant_helpers.h"

namespace zov::purchase {

DATE DayOf(DATE date, std::string_view what) {
  SYSTEMTIME parts{};
  if (!std::isfinite(date) || !DateToParts(date, &parts))
    throw InputError(std::string(what) + " is not a date.");
  const OleDateTime day = DateFromParts(parts.wYear, parts.wMonth, parts.wDay);
  if (!day.valid()) throw InputError(std::string(what) + " is not a date.");
  return day.date;
}

HRESULT HeaderNotSetup(const char16_t* source) {
  SetComErrorInfoText(source, msg::kHeaderNotSetup, kErrGeneral);
  return E_POINTER;
}

}  // namespace zov::purchase
