// What the sale posting's sources share: the error source (the members run
// their work inside GuardMember with it), column widths and small text
// helpers.
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/posting/sales.h"
#include "platform/comserver/com_error.h"

namespace zov::sale {

inline constexpr char16_t kSource[] = u"Ledgrin.Sales";

// Column widths the texts are cut to (the text rule).
inline constexpr int kTypeWidth = 1;
inline constexpr int kInvIdWidth = 19;
inline constexpr int kDescriptionWidth = 35;
inline constexpr int kEmployeeWidth = 10;
inline constexpr int kLocationWidth = 10;
inline constexpr int kSizeDescriptionWidth = 10;
inline constexpr int kWideTextWidth = 255;  // a text column without a width of its own

// A client's text as UTF-8, cut to width characters (the whole text for 0).
inline std::string Text(BSTR value, size_t width = 0) {
  std::string text = Utf8FromBstr(value);
  return width ? CutToCharacters(text, width) : text;
}

// The text without blanks at either end.
std::string Trimmed(std::string_view text);

// "Header not setup." with code 0 and E_POINTER, as the header members and
// SetCardNumber report a missing sale.
HRESULT HeaderNotSetup();

// The calendar parts of a client's date; throws SaleInputError naming what
// for a date that has none.
SYSTEMTIME DateParts(DATE date, std::string_view what);

}  // namespace zov::sale
