// Small helpers shared by the list objects: finds by one value bound
// as a parameter (so quotes, apostrophes and Jet wildcards in an id are only
// characters of it, and the criteria text stays the same for every id), the
// leading number of a text, a text cut to a column's width, and the ids of
// a quoted id list.
//
//   ListFindFirstValue(Success, rates_.get(), "id = ?", Variant::FromString(id), kSource);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"

namespace zov::dao {
class Recordset;
}

namespace zov {

// FindFirst / FindNext of criteria with one "?" bound to value; the found row
// is current. Database errors are thrown.
bool FindFirstValue(dao::Recordset& rs, std::string_view criteria, const Variant& value);
bool FindNextValue(dao::Recordset& rs, std::string_view criteria, const Variant& value);

// The guarded forms for list members: *success is set to found (false
// first); E_POINTER for a null success; "Station not setup." (E_POINTER)
// for a null record set; a database exception becomes error info.
HRESULT ListFindFirstValue(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                           const Variant& value, const char16_t* ownerProgId);
HRESULT ListFindNextValue(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                          const Variant& value, const char16_t* ownerProgId);
// The guarded FindFirst of criteria that hold an amount written as text: an
// amount that is no finite number has no text the criteria could hold and is
// refused as input (E_INVALIDARG, "what is not a number."), after the checks
// above:
//
//   ListFindFirstAmount(Success, rates, "rate = " + DoubleText(r), r, "RateAmount", kSource);
HRESULT ListFindFirstAmount(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria, double amount,
                            std::string_view what, const char16_t* ownerProgId);

// A text as the database compares text columns (ASCII letters without
// regard to case), for keys of maps that stand in for repeated finds.
std::string FoldedKey(std::string_view text);

// The integer that a text starts with, as atol reads it: blanks, then an
// optional sign, then decimal digits; 0 when the text does not start with a
// number. Values beyond a long's range are held at its limits.
LONG LeadingInteger(std::string_view text);

// The first width characters of a UTF-8 text, counted as the database counts
// a column's width (a character outside the 16-bit range is one); the whole
// text when it is shorter. CutToCharacters("ABCDEFGHIJK", 10) is "ABCDEFGHIJ".
std::string CutToCharacters(std::string_view text, size_t width);

// The ids of a mapped item-group list: a comma-separated list of ids, each
// in single quotes with a quote inside doubled ("'A','O''Neil'"), blanks
// allowed around the ids and commas. False for any other text, an empty
// list included.
bool ParseQuotedIdList(std::string_view text, std::vector<std::string>* ids);

}  // namespace zov
