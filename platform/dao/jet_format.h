// Jet's Format function: a number, date or text written through a format
// text, with the United States conventions the system's text forms use.
//
//   FormatJetValue(FormatArg::Number(7), "0000")            -> "0007"
//   FormatJetValue(FormatArg::Number(1234.5), "#,##0.00")   -> "1,234.50"
//   FormatJetValue(FormatArg::Number(29221.5), "mm/dd/yyyy hh:nn") -> "01/01/1980 12:00"
//
// Numeric formats: 0 (digit or zero), # (digit or nothing), . , % E+ and up
// to three sections (positive;negative;zero), rounding half away from zero.
// Date formats: d dd ddd dddd m mm mmm mmmm (m after h is minutes) yy yyyy
// y h hh n nn s ss AM/PM am/pm A/P a/p w q. Named formats: General Number,
// Currency, Fixed, Standard, Percent, Scientific, Yes/No, True/False,
// On/Off, General Date, Long Date, Medium Date, Short Date, Long Time,
// Medium Time, Short Time. Literal text in "..." or after \.
// Internal to the database layer.
#pragma once

#include <string>
#include <string_view>

namespace zov::dao::jet {

struct FormatArg {
  bool isNumber = false;
  double number = 0;  // isNumber: the number, or the OLE date for date formats
  std::string text;   // !isNumber

  static FormatArg Number(double v) { return FormatArg{true, v, {}}; }
  static FormatArg Text(std::string t) { return FormatArg{false, 0, std::move(t)}; }
};

// The formatted text. A text that a numeric or date format cannot read as a
// number or date is returned unchanged, as Jet does.
std::string FormatJetValue(const FormatArg& value, std::string_view format);

}  // namespace zov::dao::jet
