// How the export readers turn database values into the texts they send.
// Every reader uses these rules by name, so that the same column reads the
// same in every product's import:
//
//   ColumnText(12.50)         "12.5"      Null or empty: ""
//   MoneyText(0.004)          "0.00"      below 0.01 in magnitude; 0.01 keeps its text
//   DateText(<3/7/2024 6:00>) "3/7/2024 6:00:00 AM"; midnight gives the date alone,
//                             Null the zero date's "12:00:00 AM"
//   FlagText(-1)              "1"         Null or 0: "0"
//   StationText("", 7)        "ZOV007"    a non-empty site reference instead
//   NegatedAmountText(-12.5)  "12.500000"
//
// A value that has no text form (a date that cannot be read as one, a
// flag column holding words) throws VariantConversionError, which ends a
// walk with 8213.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ptr.h"
#include "platform/dao/dao.h"

namespace zov {

// The value's text as the variant conversion gives it.
std::string ColumnText(const Variant& value);
// The column text, or "0.00" when that text read by atof is below 0.01 in
// magnitude (an empty text included).
std::string MoneyText(const Variant& value);
std::string MoneyText(std::string text);
// The value read as a date (Null: the zero date) in the fixed US form.
std::string DateText(const Variant& value);
std::string DateText(DATE date);
// "1" when the value read as a long is not 0, else "0".
std::string FlagText(const Variant& value);
// The site reference when it is not empty, else "ZOV%03d" of the number.
std::string StationText(std::string_view siteReference, long stationNumber);
// The amount negated, "%f" (six decimals).
std::string NegatedAmountText(double amount);

// The contact's external id in the corporate database: external_id of the
// first t_contacts row whose contact_id is `id` (a bound value) and, when
// `contactType` is given, whose type is that; the id's own text when there
// is no such row or its external id is empty. A database without t_contacts
// throws the engine's error.
std::string ExternalId(dao::Database& corporate, const Variant& id, std::optional<std::string_view> contactType);
// The same rule on a contact row already read: the external id's text when
// not empty, else the id's.
std::string ExternalIdText(const Variant& externalId, const Variant& id);

}  // namespace zov
