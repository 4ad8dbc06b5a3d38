// VARIANT, flag, date and text conversions.
#include "ledgrin/base/variant_helpers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zov {
namespace {

std::string ConversionText(HRESULT hr) {
  if (hr == DISP_E_OVERFLOW) return "Overflow";
  if (hr == DISP_E_TYPEMISMATCH) return "Type mismatch";
  char text[48];
  std::snprintf(text, sizeof text, "Conversion failed (0x%08X)", static_cast<unsigned>(hr));
  return text;
}

// The value changed to vt; throws on failure.
Variant Converted(const VARIANT& value, VARTYPE vt) {
  Variant out;
  const HRESULT hr = VariantChangeType(out.Get(), &value, 0, vt);
  if (FAILED(hr)) throw VariantConversionError(hr);
  return out;
}

bool IsEmptyOrNull(const VARIANT& value) { return value.vt == VT_EMPTY || value.vt == VT_NULL; }

// Whether the value is text, also when it is passed by reference.
bool IsText(const VARIANT& value) {
  if (value.vt == (VT_BYREF | VT_VARIANT)) return value.pvarVal && IsText(*value.pvarVal);
  return value.vt == VT_BSTR || value.vt == (VT_BYREF | VT_BSTR);
}

// Whether text reads as no finite double: "NaN", "Infinity", or digits
// beyond the double range ("1e309"). The runtime reads "NaN" and "Infinity"
// back because it writes doubles that way, but a text from a document or a
// client that says so is no number.
bool IsNonFiniteText(const VARIANT& value) {
  if (!IsText(value)) return false;
  Variant number;
  const HRESULT hr = VariantChangeType(number.Get(), &value, 0, VT_R8);
  return hr == DISP_E_OVERFLOW || (SUCCEEDED(hr) && !std::isfinite(number.Get()->dblVal));
}

// Converted to a number type; a text that reads as no finite number fails
// as a text that is no number does. Checked on failure only, but for
// doubles, where the conversion itself succeeds with NaN or infinity.
Variant ConvertedNumber(const VARIANT& value, VARTYPE vt) {
  Variant out;
  HRESULT hr = VariantChangeType(out.Get(), &value, 0, vt);
  if (vt == VT_R8 && SUCCEEDED(hr) && !std::isfinite(out.Get()->dblVal) && IsText(value)) hr = DISP_E_TYPEMISMATCH;
  if (FAILED(hr) && IsNonFiniteText(value)) hr = DISP_E_TYPEMISMATCH;
  if (FAILED(hr)) throw VariantConversionError(hr);
  return out;
}

// What trimming removes.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

VariantConversionError::VariantConversionError(HRESULT hr) : std::runtime_error(ConversionText(hr)), hr_(hr) {}

bool DateToParts(DATE date, SYSTEMTIME* parts) { return VariantTimeToSystemTime(date, parts) != 0; }

OleDateTime DateFromParts(int year, int month, int day, int hour, int minute, int second) {
  if (year < 0 || year > 0xFFFF || month < 0 || month > 0xFFFF || day < 0 || day > 0xFFFF || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return OleDateTime::Invalid();
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  OleDateTime out;
  if (!SystemTimeToVariantTime(&st, &out.date)) return OleDateTime::Invalid();
  return out;
}

OleDateTime DatePart(const OleDateTime& date) {
  SYSTEMTIME st{};
  if (!date.valid() || !DateToParts(date.date, &st)) return OleDateTime::Invalid();
  return DateFromParts(st.wYear, st.wMonth, st.wDay);
}

OleDateTime TimeOfDay(const OleDateTime& date) {
  SYSTEMTIME st{};
  if (!date.valid() || !DateToParts(date.date, &st)) return OleDateTime::Invalid();
  return {(st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0, OleDateTime::Status::Valid};
}

std::string VariantToString(const VARIANT& value) {
  if (IsEmptyOrNull(value)) return {};
  if (value.vt == VT_BSTR) return Utf8FromBstr(value.bstrVal);
  Variant text = Converted(value, VT_BSTR);
  return Utf8FromBstr(text.Get()->bstrVal);
}

double VariantToDouble(const VARIANT& value) {
  if (IsEmptyOrNull(value)) return 0;
  return ConvertedNumber(value, VT_R8).Get()->dblVal;
}

LONG VariantToLong(const VARIANT& value) {
  if (IsEmptyOrNull(value)) return 0;
  return ConvertedNumber(value, VT_I4).Get()->lVal;
}

OleDateTime VariantToDate(const VARIANT& value) {
  if (IsEmptyOrNull(value)) return {};
  return {ConvertedNumber(value, VT_DATE).Get()->date, OleDateTime::Status::Valid};
}

bool VariantToBool(const VARIANT& value, bool defaultValue) {
  if (IsEmptyOrNull(value)) return defaultValue;
  const std::string text = VariantToString(value);
  if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) return text[0] == 'T' || text[0] == 't';
  return std::atoi(text.c_str()) != 0;
}

bool ParseSettingBool(std::string_view text, bool defaultValue) {
  if (text.empty()) return defaultValue;
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (first == 'T' || first == 'Y') return true;
  return std::atoi(std::string(text).c_str()) != 0;
}

VARIANT_BOOL IntToVariantBool(int flag) { return flag ? VARIANT_TRUE : VARIANT_FALSE; }

VARIANT_BOOL CharToVariantBool(char flag) { return static_cast<unsigned char>(flag) ? VARIANT_TRUE : VARIANT_FALSE; }

HRESULT VariantBoolOut(bool flag, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = flag ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

BYTE VariantBoolIn(VARIANT_BOOL flag) { return flag ? 1 : 0; }

BSTR BstrConcat(BSTR first, BSTR second) {
  std::u16string both(BstrView(first));
  both += BstrView(second);
  return SysAllocStringLen(both.data(), static_cast<UINT>(both.size()));
}

void FreeBstr(BSTR* bstr) {
  if (!bstr || !*bstr) return;
  SysFreeString(*bstr);
  *bstr = nullptr;
}

HRESULT GetStringProperty(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = BstrFromUtf8(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT PutStringProperty(BSTR value, std::string* text) {
  if (!text) return E_POINTER;
  *text = Utf8FromBstr(value);
  return S_OK;
}

std::string BstrToStdString(BSTR value) { return Utf8FromBstr(value); }

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string CutAtBlankAfterDot(std::string_view text) {
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::string(text);
  size_t blank = dot + 1;
  while (blank < text.size() && text[blank] != ' ') ++blank;
  if (blank >= text.size()) return std::string(text);
  std::string_view cut = text.substr(0, blank);
  while (!cut.empty() && IsBlank(cut.front())) cut.remove_prefix(1);
  while (!cut.empty() && IsBlank(cut.back())) cut.remove_suffix(1);
  return std::string(cut);
}

}  // namespace zov
