// What the purchase objects' sources share: their error sources, the one
// guard every COM member of the folder runs its work through, and small
// conversions of client values.
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/builders/message_exception.h"
#include "ledgrin/masterdata/list_finds.h"
#include "ledgrin/masterdata/write_level.h"
#include "ledgrin/posting/sales.h"
#include "ledgrin/station/db_helpers.h"
#include "platform/comserver/com_error.h"

namespace zov::purchase {

inline constexpr char16_t kFuelDeliverySource[] = u"Ledgrin.FuelDelivery";
inline constexpr char16_t kFuelInvoiceBuilderSource[] = u"Ledgrin.FuelInvoiceBuilder";
inline constexpr char16_t kPaidoutsSource[] = u"Ledgrin.Paidouts";

// Runs body (returning HRESULT) and turns what it throws into error info with
// source: refused input (an amount that is no number) gives E_INVALIDARG with
// its text; a coded failure of a builder (MessageException) its text with
// its code, 8213 when it has none; a database exception the engine's code
// and text; any other exception its text with code 0. Every COM member of
// the folder that can throw goes through here.
template <class F>
HRESULT Guard(const char16_t* source, F&& body) {
  try {
    return body();
  } catch (const SaleInputError& e) {
    SetComErrorInfoText(source, e.what(), kErrGeneral);
    return E_INVALIDARG;
  } catch (const MessageException& e) {
    return SetComErrorInfoText(source, e.what(), e.code() != 0 ? static_cast<ULONG>(e.code()) : kErrBuilder);
  } catch (const dao::DaoException& e) {
    return SetComErrorFromDaoException(e, source);
  } catch (const std::exception& e) {
    return SetComErrorFromException(e, source);
  }
}

// A client's text as UTF-8 (a null BSTR is empty), cut to width characters
// (the whole text for 0).
inline std::string Text(BSTR value, size_t width = 0) {
  std::string text = Utf8FromBstr(value);
  return width ? CutToCharacters(text, width) : text;
}

// The day of a client's date at midnight; throws SaleInputError naming what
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
