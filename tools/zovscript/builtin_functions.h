// Internal to the built-ins: the functions of text_functions.cpp,
// number_functions.cpp and date_functions.cpp that builtins.cpp lists in its
// table, and the argument helpers they share. Each takes its arguments
// already counted against the table (optional ones may be absent or
// missing, VT_ERROR).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"
#include "tools/zovscript/builtins.h"

namespace zovscript::builtin {

using Args = BuiltinArgs;
using Fn = zov::Variant (*)(Args&, const BuiltinContext&);

// ---- shared helpers ----
bool IsNull(const zov::Variant& v);
// Whether argument i was passed (neither absent nor left out).
bool Given(const Args& a, size_t i);
// Argument i as a whole number, `fallback` when not given.
LONG LongArg(const Args& a, size_t i, LONG fallback);
// A count or length: kErrInvalidCall when negative.
size_t CountArg(const zov::Variant& v);
// vbBinaryCompare (0) or vbTextCompare (1) from argument i; true for text.
bool TextCompareArg(const Args& a, size_t i);
zov::Variant Str(std::u16string_view s);

// ---- text ----
zov::Variant UCase(Args& a, const BuiltinContext&);
zov::Variant LCase(Args& a, const BuiltinContext&);
zov::Variant Left(Args& a, const BuiltinContext&);
zov::Variant Right(Args& a, const BuiltinContext&);
zov::Variant Mid(Args& a, const BuiltinContext&);
zov::Variant InStr(Args& a, const BuiltinContext&);
zov::Variant InStrRev(Args& a, const BuiltinContext&);
zov::Variant Trim(Args& a, const BuiltinContext&);
zov::Variant LTrim(Args& a, const BuiltinContext&);
zov::Variant RTrim(Args& a, const BuiltinContext&);
zov::Variant Replace(Args& a, const BuiltinContext&);
zov::Variant Split(Args& a, const BuiltinContext&);
zov::Variant Join(Args& a, const BuiltinContext&);
zov::Variant Space(Args& a, const BuiltinContext&);
zov::Variant StringFn(Args& a, const BuiltinContext&);
zov::Variant StrComp(Args& a, const BuiltinContext&);
zov::Variant Chr(Args& a, const BuiltinContext&);
zov::Variant ChrW(Args& a, const BuiltinContext&);
zov::Variant Asc(Args& a, const BuiltinContext&);
zov::Variant AscW(Args& a, const BuiltinContext&);

// ---- numbers ----
zov::Variant Abs(Args& a, const BuiltinContext&);
zov::Variant Int(Args& a, const BuiltinContext&);
zov::Variant Fix(Args& a, const BuiltinContext&);
zov::Variant Round(Args& a, const BuiltinContext&);
zov::Variant Sgn(Args& a, const BuiltinContext&);
zov::Variant Sqr(Args& a, const BuiltinContext&);
zov::Variant FormatNumber(Args& a, const BuiltinContext&);
zov::Variant FormatCurrency(Args& a, const BuiltinContext&);

// ---- dates ----
zov::Variant Now(Args& a, const BuiltinContext&);
zov::Variant Date(Args& a, const BuiltinContext&);
zov::Variant Time(Args& a, const BuiltinContext&);
zov::Variant Year(Args& a, const BuiltinContext&);
zov::Variant Month(Args& a, const BuiltinContext&);
zov::Variant Day(Args& a, const BuiltinContext&);
zov::Variant Hour(Args& a, const BuiltinContext&);
zov::Variant Minute(Args& a, const BuiltinContext&);
zov::Variant Second(Args& a, const BuiltinContext&);
zov::Variant Weekday(Args& a, const BuiltinContext&);
zov::Variant DateAdd(Args& a, const BuiltinContext&);
zov::Variant DateDiff(Args& a, const BuiltinContext&);
zov::Variant DateSerial(Args& a, const BuiltinContext&);
zov::Variant DateValue(Args& a, const BuiltinContext&);
zov::Variant IsDate(Args& a, const BuiltinContext&);
zov::Variant FormatDateTime(Args& a, const BuiltinContext&);

}  // namespace zovscript::builtin
