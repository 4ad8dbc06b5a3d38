// What the purchase objects' sources share: their error sources and small
// conversions of client values. Every COM member of the folder runs its work
// through the base room's GuardMember.
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/posting/sales.h"
#include "ledgrin/base/db_helpers.h"
#include "platform/comserver/com_error.h"

namespace zov::purchase {

inline constexpr char16_t kFuelDeliverySource[] = u"Ledgrin.FuelDelivery";
inline constexpr char16_t kFuelInvoiceBuilderSource[] = u"Ledgrin.FuelInvoiceBuilder";
inline constexpr char16_t kPaidoutsSource[] = u"Ledgrin.Paidouts";

// A client's text as UTF-8 (a null BSTR is empty), cut to width characters
// (the whole text for 0).
inline std::string Text(BSTR value, size_t width = 0) {
  std::string text = Utf8FromBstr(value);
  return width ? CutToCharacters(text, width) : text;
}

// The day of a client's date at midnight; throws InputError naming what
// for a date that has no calendar parts (NaN, out of range).
DATE DayOf(DATE date, std::string_view what);

// Undoes a unit's level on its way out with a failure; a level the closed
// database took with it has nothing left to undo.
inline void RollbackQuietly(WriteLevel& level) {
  try {
    level.Rollback();
  } catch (...) {
  }
}

// "Header not setup." (code 0) with E_POINTER.
HRESULT HeaderNotSetup(const char16_t* source);

}  // namespace zov::purchase
