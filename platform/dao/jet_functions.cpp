// The jet_* SQLite functions that translated SQL calls, and their
// registration on a connection.
#include "platform/dao/jet_functions.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "platform/dao/dao_error.h"
#include "platform/dao/jet_date.h"
#include "platform/dao/jet_format.h"
#include "platform/dao/jet_like.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/jet_text.h"

namespace zov::dao {

namespace {

using jet::DateParts;

std::atomic<JetClock> g_clock{nullptr};

double Now() {
  JetClock clock = g_clock.load();
  return clock ? clock() : jet::OleDateNowLocal();
}

// ---- reading arguments -------------------------------------------------------

// Jet's texts for the failures of its functions.
constexpr const char* kMismatch = "Data type mismatch in criteria expression.";
constexpr const char* kInvalidArgument = "Invalid procedure call or argument.";
constexpr const char* kOverflow = "Overflow.";
constexpr const char* kDivisionByZero = "Division by zero.";

void Error(sqlite3_context* ctx, const char* text) { sqlite3_result_error(ctx, text, -1); }

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (IsNull(argv[i])) return true;
  return false;
}

std::string RawText(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

// The text Jet makes of a value that is not Null: numbers as CStr writes them.
std::string TextOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return jet::NumberText(sqlite3_value_double(v));
    default:
      return RawText(v);
  }
}

// A text longer than the connection allows fails with SQLite's "string or
// blob too big".
void ResultText(sqlite3_context* ctx, const std::string& s) {
  sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Space and String build a text whose length an argument gives: one beyond
// what the connection takes is refused before it is built.
bool FitsInText(sqlite3_context* ctx, unsigned long long bytes) {
  sqlite3* db = sqlite3_context_db_handle(ctx);
  if (bytes <= static_cast<unsigned long long>(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1))) return true;
  sqlite3_result_error_toobig(ctx);
  return false;
}

// A number from a value that is not Null: numbers as they are, text that
// reads as a number. False for anything else.
bool NumberOf(sqlite3_value* v, double* out) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      *out = static_cast<double>(sqlite3_value_int64(v));
      return true;
    case SQLITE_FLOAT:
      *out = sqlite3_value_double(v);
      return true;
    case SQLITE_TEXT:
      return jet::ParseNumberText(RawText(v), out);
    default:
      return false;
  }
}

// A date from a value that is not Null: a number is an OLE date, text is
// read as a date (or as a number).
bool DateOf(sqlite3_value* v, double* out) {
  if (sqlite3_value_type(v) == SQLITE_TEXT) {
    std::string t = RawText(v);
    return jet::ParseDateText(t, out) || jet::ParseNumberText(t, out);
  }
  return NumberOf(v, out);
}

double RoundHalfEven(double x) {
  double f = std::floor(x);
  double diff = x - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

enum class IntRead { kOk, kNull, kMismatch, kOverflow };

// A whole number as Jet's conversions make it: rounded half to even, within
// [lo, hi].
IntRead WholeOf(sqlite3_value* v, long long lo, long long hi, long long* out) {
  if (IsNull(v)) return IntRead::kNull;
  if (sqlite3_value_type(v) == SQLITE_INTEGER) {
    long long n = sqlite3_value_int64(v);
    if (n < lo || n > hi) return IntRead::kOverflow;
    *out = n;
    return IntRead::kOk;
  }
  double d;
  if (!NumberOf(v, &d)) return IntRead::kMismatch;
  d = RoundHalfEven(d);
  if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) return IntRead::kOverflow;
  *out = static_cast<long long>(d);
  return IntRead::kOk;
}

// WholeOf for a function argument; reports the failure on ctx. False when
// the caller should stop (a result has been set).
bool WholeArg(sqlite3_context* ctx, sqlite3_value* v, long long lo, long long hi, long long* out) {
  switch (WholeOf(v, lo, hi, out)) {
    case IntRead::kOk:
      return true;
    case IntRead::kNull:
      sqlite3_result_null(ctx);
      return false;
    case IntRead::kMismatch:
      Error(ctx, kMismatch);
      return false;
    case IntRead::kOverflow:
      Error(ctx, kOverflow);
      return false;
  }
  return false;
}

constexpr long long kLongMin = std::numeric_limits<int32_t>::min();
constexpr long long kLongMax = std::numeric_limits<int32_t>::max();
constexpr long long kInt64Min = std::numeric_limits<int64_t>::min() / 2;
constexpr long long kInt64Max = std::numeric_limits<int64_t>::max() / 2;

void ResultNumber(sqlite3_context* ctx, double v) {
  sqlite3_result_double(ctx, v == 0 ? 0.0 : v);  // no -0
}

// ---- operators -------------------------------------------------------------------

void LikeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  std::string value = TextOf(argv[0]);
  auto* cached = static_cast<jet::LikePattern*>(sqlite3_get_auxdata(ctx, 1));
  if (cached) return sqlite3_result_int(ctx, cached->Matches(value) ? 1 : 0);
  auto compiled = std::make_unique<jet::LikePattern>();
  std::string error;
  if (!jet::LikePattern::Compile(TextOf(argv[1]), compiled.get(), &error)) {
    std::string text = "Invalid pattern string: " + error + ".";
    return sqlite3_result_error(ctx, text.c_str(), -1);
  }
  sqlite3_result_int(ctx, compiled->Matches(value) ? 1 : 0);
  // The pattern is most often a constant: keep it compiled for the next row.
  sqlite3_set_auxdata(ctx, 1, compiled.release(),
                      [](void* p) { std::unique_ptr<jet::LikePattern>(static_cast<jet::LikePattern*>(p)); });
}

void ConcatFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string out;
  bool allNull = true;
  for (int i = 0; i < argc; ++i) {
    if (IsNull(argv[i])) continue;
    allNull = false;
    out += TextOf(argv[i]);
  }
  if (allNull) return sqlite3_result_null(ctx);
  ResultText(ctx, out);
}

// a \ b and a Mod b: both operands rounded to whole numbers first.
void IntDivFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  long long a, b;
  if (!WholeArg(ctx, argv[0], kInt64Min, kInt64Max, &a) || !WholeArg(ctx, argv[1], kInt64Min, kInt64Max, &b)) return;
  if (b == 0) return Error(ctx, kDivisionByZero);
  sqlite3_result_int64(ctx, a / b);
}

void ModFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  long long a, b;
  if (!WholeArg(ctx, argv[0], kInt64Min, kInt64Max, &a) || !WholeArg(ctx, argv[1], kInt64Min, kInt64Max, &b)) return;
  if (b == 0) return Error(ctx, kDivisionByZero);
  sqlite3_result_int64(ctx, a % b);
}

void PowFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  double a, b;
  if (!NumberOf(argv[0], &a) || !NumberOf(argv[1], &b)) return Error(ctx, kMismatch);
  double r = std::pow(a, b);
  if (std::isnan(r)) return Error(ctx, kInvalidArgument);
  if (std::isinf(r)) return Error(ctx, kOverflow);
  ResultNumber(ctx, r);
}

// ---- aggregates --------------------------------------------------------------------

// FIRST and LAST: the value of the group's first (last) row as the rows
// arrive, Null included.
struct KeptValue {
  sqlite3_value* value;
  bool seen;
};

void FirstStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* kept = static_cast<KeptValue*>(sqlite3_aggregate_context(ctx, sizeof(KeptValue)));
  if (!kept) return sqlite3_result_error_nomem(ctx);
  if (kept->seen) return;
  kept->value = sqlite3_value_dup(argv[0]);
  if (!kept->value) return sqlite3_result_error_nomem(ctx);
  kept->seen = true;
}

void LastStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* kept = static_cast<KeptValue*>(sqlite3_aggregate_context(ctx, sizeof(KeptValue)));
  if (!kept) return sqlite3_result_error_nomem(ctx);
  sqlite3_value* copy = sqlite3_value_dup(argv[0]);
  if (!copy) return sqlite3_result_error_nomem(ctx);
  sqlite3_value_free(kept->value);
  kept->value = copy;
  kept->seen = true;
}

// Also called when a statement is reset before the group ended, so the
// kept value is always freed.
void KeptFinal(sqlite3_context* ctx) {
  auto* kept = static_cast<KeptValue*>(sqlite3_aggregate_context(ctx, 0));
  if (!kept || !kept->seen) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, kept->value);
  sqlite3_value_free(kept->value);
  kept->value = nullptr;
}

// ---- conversions ----------------------------------------------------------------

// Val: the number at the start of a text, blanks anywhere ignored; 0 when
// there is none ("12abc" is 12, "abc" 0, "&H1F" 31).
double ValOfText(const std::string& s) {
  std::string compact;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact.push_back(c);
  if (compact.size() > 2 && compact[0] == '&' &&
      (compact[1] == 'H' || compact[1] == 'h' || compact[1] == 'O' || compact[1] == 'o')) {
    int base = (compact[1] == 'H' || compact[1] == 'h') ? 16 : 8;
    long long v = 0;
    bool any = false;
    for (size_t i = 2; i < compact.size(); ++i) {
      int d;
      char c = compact[i];
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        break;
      if (d >= base) break;
      v = v * base + d;
      any = true;
      if (v > 0xFFFFFFFFLL) break;
    }
    if (!any) return 0;
    // Eight hex digits read as a signed Long, as Jet does.
    if (base == 16 && v > 0x7FFFFFFF && v <= 0xFFFFFFFF) v -= 0x100000000LL;
    return static_cast<double>(v);
  }
  size_t i = 0;
  std::string number;
  if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) number.push_back(compact[i++]);
  bool digits = false;
  while (i < compact.size() && std::isdigit(static_cast<unsigned char>(compact[i])))
    number.push_back(compact[i++]), digits = true;
  if (i < compact.size() && compact[i] == '.') {
    number.push_back(compact[i++]);
    while (i < compact.size() && std::isdigit(static_cast<unsigned char>(compact[i])))
      number.push_back(compact[i++]), digits = true;
  }
  if (!digits) return 0;
  if (i < compact.size() && (compact[i] == 'e' || compact[i] == 'E' || compact[i] == 'd' || compact[i] == 'D')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) exp.push_back(compact[j++]);
    bool expDigits = false;
    while (j < compact.size() && std::isdigit(static_cast<unsigned char>(compact[j])))
      exp.push_back(compact[j++]), expDigits = true;
    if (expDigits) number += exp;
  }
  double v = std::strtod(number.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

void ValFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Null gives Null, so that a join on Val(...) simply does not match.
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return ResultNumber(ctx, sqlite3_value_double(argv[0]));
    default:
      return ResultNumber(ctx, ValOfText(RawText(argv[0])));
  }
}

void CStrFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, TextOf(argv[0]));
}

template <long long Lo, long long Hi>
void WholeConversionFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  long long n;
  if (!WholeArg(ctx, argv[0], Lo, Hi, &n)) return;
  sqlite3_result_int64(ctx, n);
}

void CDblFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  double d;
  if (!NumberOf(argv[0], &d)) return Error(ctx, kMismatch);
  ResultNumber(ctx, d);
}

void CDateFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  double d;
  DateParts p;
  if (!DateOf(argv[0], &d)) return Error(ctx, kMismatch);
  if (!jet::PartsFromOleDate(d, &p)) return Error(ctx, kOverflow);
  ResultNumber(ctx, d);
}

// ---- numbers --------------------------------------------------------------------

// Round(x[, digits]): half to even at the given decimal place, as Jet
// rounds (2.5 -> 2, 3.5 -> 4, 0.125 at 2 -> 0.12).
void RoundFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  long long digits = 0;
  if (argc > 1 && !WholeArg(ctx, argv[1], kLongMin, kLongMax, &digits)) return;
  if (digits < 0) return Error(ctx, kInvalidArgument);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
  double x;
  if (!NumberOf(argv[0], &x)) return Error(ctx, kMismatch);
  if (digits > 22) return ResultNumber(ctx, x);
  double scale = std::pow(10.0, static_cast<double>(digits));
  double scaled = x * scale;
  if (!std::isfinite(scaled)) return ResultNumber(ctx, x);
  ResultNumber(ctx, RoundHalfEven(scaled) / scale);
}

// Int rounds down, Fix toward zero; whole numbers stay whole numbers.
template <bool kTowardZero>
void IntFixFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
  double x;
  if (!NumberOf(argv[0], &x)) return Error(ctx, kMismatch);
  ResultNumber(ctx, kTowardZero ? std::trunc(x) : std::floor(x));
}

void AbsFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
    long long n = sqlite3_value_int64(argv[0]);
    if (n == std::numeric_limits<long long>::min()) return Error(ctx, kOverflow);
    return sqlite3_result_int64(ctx, n < 0 ? -n : n);
  }
  double x;
  if (!NumberOf(argv[0], &x)) return Error(ctx, kMismatch);
  ResultNumber(ctx, std::fabs(x));
}

void SgnFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  double x;
  if (!NumberOf(argv[0], &x)) return Error(ctx, kMismatch);
  sqlite3_result_int(ctx, x > 0 ? 1 : x < 0 ? -1 : 0);
}

void FormatFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string format = argc > 1 && !IsNull(argv[1]) ? TextOf(argv[1]) : std::string();
  int type = sqlite3_value_type(argv[0]);
  jet::FormatArg arg = (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
                           ? jet::FormatArg::Number(sqlite3_value_double(argv[0]))
                           : jet::FormatArg::Text(RawText(argv[0]));
  ResultText(ctx, jet::FormatJetValue(arg, format));
}

// ---- text ---------------------------------------------------------------------

void LeftRightFunc(sqlite3_context* ctx, sqlite3_value** argv, bool right) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  long long n;
  if (!WholeArg(ctx, argv[1], kLongMin, kLongMax, &n)) return;
  if (n < 0) return Error(ctx, kInvalidArgument);
  std::u32string s = jet::DecodeUtf8(TextOf(argv[0]));
  size_t take = static_cast<size_t>(n) < s.size() ? static_cast<size_t>(n) : s.size();
  ResultText(ctx, jet::EncodeUtf8(right ? s.substr(s.size() - take) : s.substr(0, take)));
}

void LeftFunc(sqlite3_context* ctx, int, sqlite3_value** argv) { LeftRightFunc(ctx, argv, false); }
void RightFunc(sqlite3_context* ctx, int, sqlite3_value** argv) { LeftRightFunc(ctx, argv, true); }

// Mid(s, start[, length]): start counts from 1.
void MidFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  long long start, length = kLongMax;
  if (!WholeArg(ctx, argv[1], kLongMin, kLongMax, &start)) return;
  if (argc > 2 && !WholeArg(ctx, argv[2], kLongMin, kLongMax, &length)) return;
  if (start < 1 || length < 0) return Error(ctx, kInvalidArgument);
  std::u32string s = jet::DecodeUtf8(TextOf(argv[0]));
  size_t from = static_cast<size_t>(start - 1);
  if (from >= s.size()) return ResultText(ctx, "");
  ResultText(ctx, jet::EncodeUtf8(s.substr(from, static_cast<size_t>(length))));
}

void LenFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<long long>(jet::DecodeUtf8(TextOf(argv[0])).size()));
}

template <bool kUpper>
void CaseFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string s = TextOf(argv[0]);
  ResultText(ctx, kUpper ? jet::ToUpperText(s) : jet::ToLowerText(s));
}

// Trim, LTrim and RTrim take away blanks (spaces) only.
template <bool kLeft, bool kRight>
void TrimFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string s = TextOf(argv[0]);
  size_t b = 0, e = s.size();
  if (kLeft)
    while (b < e && s[b] == ' ') ++b;
  if (kRight)
    while (e > b && s[e - 1] == ' ') --e;
  ResultText(ctx, s.substr(b, e - b));
}

// InStr([start, ]text, sought[, compare]): the 1-based position of sought,
// 0 when absent. Compare 0 is binary; otherwise (and by default, as in a
// query) text compares without regard to case.
void InStrFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  long long start = 1, compare = 1;
  int first = 0;
  if (argc >= 3) {
    if (IsNull(argv[0])) return Error(ctx, kInvalidArgument);
    if (!WholeArg(ctx, argv[0], kLongMin, kLongMax, &start)) return;
    if (start < 1) return Error(ctx, kInvalidArgument);
    first = 1;
  }
  if (argc == 4 && !IsNull(argv[3]) && !WholeArg(ctx, argv[3], kLongMin, kLongMax, &compare)) return;
  if (IsNull(argv[first]) || IsNull(argv[first + 1])) return sqlite3_result_null(ctx);
  std::u32string text = jet::DecodeUtf8(TextOf(argv[first]));
  std::u32string sought = jet::DecodeUtf8(TextOf(argv[first + 1]));
  size_t from = static_cast<size_t>(start - 1);
  if (sought.empty()) return sqlite3_result_int64(ctx, from <= text.size() ? start : 0);
  if (from >= text.size()) return sqlite3_result_int(ctx, 0);
  if (compare != 0) {
    for (char32_t& c : text) c = jet::ToLowerChar(c);
    for (char32_t& c : sought) c = jet::ToLowerChar(c);
  }
  size_t at = text.find(sought, from);
  sqlite3_result_int64(ctx, at == std::u32string::npos ? 0 : static_cast<long long>(at) + 1);
}

void SpaceFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  long long n;
  if (!WholeArg(ctx, argv[0], kLongMin, kLongMax, &n)) return;
  if (n < 0) return Error(ctx, kInvalidArgument);
  if (!FitsInText(ctx, static_cast<unsigned long long>(n))) return;
  ResultText(ctx, std::string(static_cast<size_t>(n), ' '));
}

// String(n, c): n times the first character of c, or the character of code c.
void StringFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  long long n;
  if (!WholeArg(ctx, argv[0], kLongMin, kLongMax, &n)) return;
  if (n < 0) return Error(ctx, kInvalidArgument);
  char32_t c;
  int type = sqlite3_value_type(argv[1]);
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
    long long code;
    if (!WholeArg(ctx, argv[1], kLongMin, kLongMax, &code)) return;
    if (!jet::AnsiCharFromCode(code, &c)) return Error(ctx, kInvalidArgument);
  } else {
    std::u32string s = jet::DecodeUtf8(TextOf(argv[1]));
    if (s.empty()) return Error(ctx, kInvalidArgument);
    c = s[0];
  }
  std::string one = jet::EncodeUtf8(std::u32string(1, c));
  if (!FitsInText(ctx, static_cast<unsigned long long>(n) * one.size())) return;
  std::string out;
  out.reserve(static_cast<size_t>(n) * one.size());
  for (long long i = 0; i < n; ++i) out += one;
  ResultText(ctx, out);
}

void ChrFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  long long code;
  if (!WholeArg(ctx, argv[0], kLongMin, kLongMax, &code)) return;
  char32_t c;
  if (!jet::AnsiCharFromCode(code, &c)) return Error(ctx, kInvalidArgument);
  ResultText(ctx, jet::EncodeUtf8(std::u32string(1, c)));
}

// ---- dates ---------------------------------------------------------------------

// The parts of a date argument; false when a result has been set.
bool DateArg(sqlite3_context* ctx, sqlite3_value* v, double* date, DateParts* parts) {
  if (IsNull(v)) {
    sqlite3_result_null(ctx);
    return false;
  }
  if (!DateOf(v, date)) {
    Error(ctx, kMismatch);
    return false;
  }
  if (!jet::PartsFromOleDate(*date, parts)) {
    Error(ctx, kOverflow);
    return false;
  }
  return true;
}

template <int DateParts::*kPart>
void DatePartFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double date;
  DateParts p;
  if (!DateArg(ctx, argv[0], &date, &p)) return;
  sqlite3_result_int(ctx, p.*kPart);
}

double DayOnly(const DateParts& p) {
  double d = 0;
  jet::OleDateFromParts(DateParts{p.year, p.month, p.day, 0, 0, 0}, &d);
  return d;
}

void DateValueFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double date;
  DateParts p;
  if (!DateArg(ctx, argv[0], &date, &p)) return;
  ResultNumber(ctx, DayOnly(p));
}

void DateSerialFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  long long y, m, d;
  for (int i = 0; i < 3; ++i)
    if (IsNull(argv[i])) return sqlite3_result_null(ctx);
  if (!WholeArg(ctx, argv[0], kLongMin, kLongMax, &y) || !WholeArg(ctx, argv[1], kLongMin, kLongMax, &m) ||
      !WholeArg(ctx, argv[2], kLongMin, kLongMax, &d))
    return;
  // Two-digit years read as Jet reads them in dates.
  if (y >= 0 && y < 100) y += y < 30 ? 2000 : 1900;
  double date;
  if (!jet::OleDateFromSerial(y, m, d, &date)) return Error(ctx, kInvalidArgument);
  ResultNumber(ctx, date);
}

void NowFunc(sqlite3_context* ctx, int, sqlite3_value**) { ResultNumber(ctx, Now()); }

void DateFunc(sqlite3_context* ctx, int, sqlite3_value**) {
  DateParts p;
  if (!jet::PartsFromOleDate(Now(), &p)) return Error(ctx, kOverflow);
  ResultNumber(ctx, DayOnly(p));
}

// ---- registration -----------------------------------------------------------------

using ScalarFn = void (*)(sqlite3_context*, int, sqlite3_value**);

struct Registration {
  const char* name;
  int args;  // -1: any number, checked by the translator
  bool deterministic;
  ScalarFn scalar;
  ScalarFn step;
  void (*final)(sqlite3_context*);
};

constexpr Registration kRegistrations[] = {
    {"jet_like", 2, true, LikeFunc, nullptr, nullptr},
    {"jet_concat", -1, true, ConcatFunc, nullptr, nullptr},
    {"jet_intdiv", 2, true, IntDivFunc, nullptr, nullptr},
    {"jet_mod", 2, true, ModFunc, nullptr, nullptr},
    {"jet_pow", 2, true, PowFunc, nullptr, nullptr},
    {"jet_first", 1, true, nullptr, FirstStep, KeptFinal},
    {"jet_last", 1, true, nullptr, LastStep, KeptFinal},
    {"jet_val", 1, true, ValFunc, nullptr, nullptr},
    {"jet_cstr", 1, true, CStrFunc, nullptr, nullptr},
    {"jet_clng", 1, true, WholeConversionFunc<kLongMin, kLongMax>, nullptr, nullptr},
    {"jet_cint", 1, true, WholeConversionFunc<-32768, 32767>, nullptr, nullptr},
    {"jet_cdbl", 1, true, CDblFunc, nullptr, nullptr},
    {"jet_cdate", 1, true, CDateFunc, nullptr, nullptr},
    {"jet_round", -1, true, RoundFunc, nullptr, nullptr},
    {"jet_int", 1, true, IntFixFunc<false>, nullptr, nullptr},
    {"jet_fix", 1, true, IntFixFunc<true>, nullptr, nullptr},
    {"jet_abs", 1, true, AbsFunc, nullptr, nullptr},
    {"jet_sgn", 1, true, SgnFunc, nullptr, nullptr},
    {"jet_format", -1, true, FormatFunc, nullptr, nullptr},
    {"jet_left", 2, true, LeftFunc, nullptr, nullptr},
    {"jet_right", 2, true, RightFunc, nullptr, nullptr},
    {"jet_mid", -1, true, MidFunc, nullptr, nullptr},
    {"jet_len", 1, true, LenFunc, nullptr, nullptr},
    {"jet_ucase", 1, true, CaseFunc<true>, nullptr, nullptr},
    {"jet_lcase", 1, true, CaseFunc<false>, nullptr, nullptr},
    {"jet_trim", 1, true, TrimFunc<true, true>, nullptr, nullptr},
    {"jet_ltrim", 1, true, TrimFunc<true, false>, nullptr, nullptr},
    {"jet_rtrim", 1, true, TrimFunc<false, true>, nullptr, nullptr},
    {"jet_instr", -1, true, InStrFunc, nullptr, nullptr},
    {"jet_space", 1, true, SpaceFunc, nullptr, nullptr},
    {"jet_string", 2, true, StringFunc, nullptr, nullptr},
    {"jet_chr", 1, true, ChrFunc, nullptr, nullptr},
    {"jet_year", 1, true, DatePartFunc<&DateParts::year>, nullptr, nullptr},
    {"jet_month", 1, true, DatePartFunc<&DateParts::month>, nullptr, nullptr},
    {"jet_day", 1, true, DatePartFunc<&DateParts::day>, nullptr, nullptr},
    {"jet_hour", 1, true, DatePartFunc<&DateParts::hour>, nullptr, nullptr},
    {"jet_minute", 1, true, DatePartFunc<&DateParts::minute>, nullptr, nullptr},
    {"jet_second", 1, true, DatePartFunc<&DateParts::second>, nullptr, nullptr},
    {"jet_datevalue", 1, true, DateValueFunc, nullptr, nullptr},
    {"jet_dateserial", 3, true, DateSerialFunc, nullptr, nullptr},
    {"jet_now", 0, false, NowFunc, nullptr, nullptr},
    {"jet_date", 0, false, DateFunc, nullptr, nullptr},
};

}  // namespace

void SetJetClock(JetClock clock) { g_clock.store(clock); }

void RegisterJetFunctions(sqlite3* db) {
  for (const Registration& r : kRegistrations) {
    int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (r.deterministic ? SQLITE_DETERMINISTIC : 0);
    int rc = sqlite3_create_function_v2(db, r.name, r.args, flags, nullptr, r.scalar, r.step, r.final, nullptr);
    if (rc != SQLITE_OK)
      throw DaoException(kJetGeneral,
                         std::string("Cannot register the Jet function ") + r.name + ": " + sqlite3_errstr(rc));
  }
}

}  // namespace zov::dao
