// Bound-value finds, the leading number of a text, texts cut to a width,
// quoted id lists.
#include "ledgrin/base/list_finds.h"

#include <cstdint>
#include <span>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/variant_helpers.h"
#include "platform/dao/dao.h"

namespace zov {

bool FindFirstValue(dao::Recordset& rs, std::string_view criteria, const Variant& value) {
  return rs.FindFirst(criteria, std::span<const Variant>(&value, 1));
}

bool FindNextValue(dao::Recordset& rs, std::string_view criteria, const Variant& value) {
  return rs.FindNext(criteria, std::span<const Variant>(&value, 1));
}

HRESULT ListFindFirstValue(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                           const Variant& value, const char16_t* ownerProgId) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] { return VariantBoolOut(FindFirstValue(*rs, criteria, value), success); });
}

HRESULT ListFindFirstAmount(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria, double amount,
                            std::string_view what, const char16_t* ownerProgId) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] {
    CheckFinite(amount, what);
    return VariantBoolOut(rs->FindFirst(criteria), success);
  });
}

HRESULT ListFindNextValue(VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                          const Variant& value, const char16_t* ownerProgId) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] { return VariantBoolOut(FindNextValue(*rs, criteria, value), success); });
}

std::string FoldedKey(std::string_view text) {
  std::string key(text);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

LONG LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT32_MAX) + 1) value = static_cast<long long>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<LONG>(value);
}

std::string CutToCharacters(std::string_view text, size_t width) {
  size_t at = 0;
  for (size_t n = 0; n < width && at < text.size(); ++n) {
    // One character: a lead byte and its continuation bytes.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ParseQuotedIdList(std::string_view text, std::vector<std::string>* ids) {
  ids->clear();
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  for (;;) {
    skipBlanks();
    if (i >= text.size() || text[i] != '\'') break;
    std::string id;
    bool closed = false;
    for (++i; i < text.size(); ++i) {
      if (text[i] != '\'') {
        id += text[i];
      } else if (i + 1 < text.size() && text[i + 1] == '\'') {
        id += '\'';
        ++i;
      } else {
        closed = true;
        ++i;
        break;
      }
    }
    if (!closed) break;
    ids->push_back(std::move(id));
    skipBlanks();
    if (i == text.size()) return true;
    if (text[i] != ',') break;
    ++i;
  }
  ids->clear();
  return false;
}

}  // namespace zov
