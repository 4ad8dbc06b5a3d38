// The value rules of the export readers.
#include "ledgrin/interchange/export_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ledgrin/base/variant_helpers.h"

namespace zov {

std::string ColumnText(const Variant& value) { return VariantToString(value); }

std::string MoneyText(std::string text) {
  // Read back as the importing products read it, so that a rounding
  // remainder such as 0.004 never reaches them as an amount.
  if (std::fabs(std::atof(text.c_str())) < 0.01) return "0.00";
  return text;
}

std::string MoneyText(const Variant& value) { return MoneyText(ColumnText(value)); }

std::string DateText(DATE date) { return VariantToString(Variant::FromDate(date)); }

std::string DateText(const Variant& value) { return DateText(VariantToDate(value).date); }

std::string FlagText(const Variant& value) { return VariantToLong(value) != 0 ? "1" : "0"; }

std::string StationText(std::string_view siteReference, long stationNumber) {
  if (!siteReference.empty()) return std::string(siteReference);
  char text[32];
  std::snprintf(text, sizeof text, "ZOV%03ld", stationNumber);
  return text;
}

std::string NegatedAmountText(double amount) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", -amount);
  return text;
}

std::string ExternalId(dao::Database& corporate, const Variant& id, std::optional<std::string_view> contactType) {
  std::unique_ptr<dao::Recordset> contact;
  if (contactType) {
    const Variant params[] = {id, Variant::FromString(*contactType)};
    contact = corporate.OpenRecordset("SELECT external_id FROM t_contacts WHERE contact_id = ? AND type = ?",
                                      dao::RecordsetType::ForwardOnly, 0, params);
  } else {
    contact = corporate.OpenRecordset("SELECT external_id FROM t_contacts WHERE contact_id = ?",
                                      dao::RecordsetType::ForwardOnly, 0, std::span<const Variant>(&id, 1));
  }
  return ExternalIdText(contact->IsEOF() ? Variant() : contact->GetField("external_id"), id);
}

std::string ExternalIdText(const Variant& externalId, const Variant& id) {
  std::string external = ColumnText(externalId);
  return external.empty() ? ColumnText(id) : external;
}

}  // namespace zov
