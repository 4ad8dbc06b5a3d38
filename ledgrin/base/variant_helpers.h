// VARIANT, flag, date and text conversions shared by the station-bound
// objects: reading record-set values and client arguments as text, numbers,
// dates and flags, and the small BSTR and text utilities.
//
// Text inside the server is UTF-8. The database layer hands text columns back
// as proper wide BSTRs, so one reading serves both record-set values and
// client arguments:
//
//   std::string key = VariantToString(rs.GetField("key_setting"));
//   bool on = ParseSettingBool(ReadSettingRow(rs, "EMailSMTPServerTLS"), false);
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"

namespace zov {

// A failed VARIANT conversion (the platform's HRESULT, such as
// DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW).
class VariantConversionError : public std::runtime_error {
 public:
  explicit VariantConversionError(HRESULT hr);
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// An OLE date with a status, as the objects keep dates read from rows and
// documents: a valid date, an invalid one (out of range, or "none found"),
// or Null.
struct OleDateTime {
  enum class Status { Valid, Invalid, Null };
  DATE date = 0;
  Status status = Status::Valid;

  static OleDateTime Invalid() { return {0, Status::Invalid}; }
  bool valid() const { return status == Status::Valid; }
};

// The parts of an OLE date (rounded to the second); false when the date is
// out of range.
bool DateToParts(DATE date, SYSTEMTIME* parts);
// The date of year, month and day at midnight plus hour, minute and second;
// an invalid date when a part is out of range.
OleDateTime DateFromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// The date part of a date (midnight) and its time of day on the zero date
// (30 December 1899); invalid when the date is.
OleDateTime DatePart(const OleDateTime& date);
OleDateTime TimeOfDay(const OleDateTime& date);

// Empty and Null give ""; a BSTR is read as it stands; other types are
// changed to VT_BSTR (the platform's fixed text forms). A value that has no
// text form throws VariantConversionError.
std::string VariantToString(const VARIANT& value);
inline std::string VariantToString(const Variant& value) { return VariantToString(*value.Get()); }

// Empty and Null give 0, 0 and the zero date (valid); other values are
// changed to VT_R8, VT_I4 or VT_DATE, and a failed change throws
// VariantConversionError. A text that reads as no finite number ("NaN",
// "Infinity", "1e309") is refused as a text that is no number is
// (DISP_E_TYPEMISMATCH): every import reads its numbers through these.
double VariantToDouble(const VARIANT& value);
LONG VariantToLong(const VARIANT& value);
OleDateTime VariantToDate(const VARIANT& value);
inline double VariantToDouble(const Variant& value) { return VariantToDouble(*value.Get()); }
inline LONG VariantToLong(const Variant& value) { return VariantToLong(*value.Get()); }
inline OleDateTime VariantToDate(const Variant& value) { return VariantToDate(*value.Get()); }

// The flag reading of XML values: empty or Null give the default; otherwise
// the value's text is true when its first character is a letter and that
// letter is 'T' or 't', and for any other text when atoi of it is not 0.
// VariantToBool("YES") is false, ("True") true, (2) true.
bool VariantToBool(const VARIANT& value, bool defaultValue);
inline bool VariantToBool(const Variant& value, bool defaultValue) { return VariantToBool(*value.Get(), defaultValue); }
// The flag reading of yes/no settings: an empty text gives the default;
// otherwise true when the first character is 'T' or 'Y' in either case or
// atoi of the text is not 0.
bool ParseSettingBool(std::string_view text, bool defaultValue);

// -1 when the int (or the char's low byte) is not 0, else 0.
VARIANT_BOOL IntToVariantBool(int flag);
VARIANT_BOOL CharToVariantBool(char flag);
// Writes -1 or 0; E_POINTER for a null out.
HRESULT VariantBoolOut(bool flag, VARIANT_BOOL* out);
// 1 when the flag is not 0, else 0.
BYTE VariantBoolIn(VARIANT_BOOL flag);

// A new BSTR of both texts one after the other (null BSTRs read as empty).
BSTR BstrConcat(BSTR first, BSTR second);
// Frees a BSTR and nulls the pointer; nothing for a null pointer or BSTR.
void FreeBstr(BSTR* bstr);
// BSTR property bodies over a UTF-8 member: a new BSTR of the text
// (E_POINTER for a null out, E_OUTOFMEMORY), and the text of a BSTR.
HRESULT GetStringProperty(const std::string& text, BSTR* out);
HRESULT PutStringProperty(BSTR value, std::string* text);
std::string BstrToStdString(BSTR value);

// The pieces between separators, in order; empty pieces are skipped:
// SplitText("a,,b", ',') is {"a", "b"}.
std::vector<std::string> SplitText(std::string_view text, char separator);
// The text up to the first blank after the first '.', trimmed of blanks;
// the whole text when there is no such blank ("prog.exe /a" gives "prog.exe").
std::string CutAtBlankAfterDot(std::string_view text);

}  // namespace zov
