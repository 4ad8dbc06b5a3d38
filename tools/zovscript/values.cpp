// Operators and conversions on script values. Arithmetic reads each operand
// as a Num (integer with its width, currency, double, date or decimal) and the
// result takes the widest kind: decimal, then date (for + and -), double,
// currency, integer. Integer results widen when they do not fit.
#include "tools/zovscript/values.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tools/zovscript/late_binding.h"
#include "tools/zovscript/script_error.h"

namespace zovscript {
namespace {

enum Rank { kByte = 1, kInteger = 2, kLong = 3 };

struct Num {
  enum Kind { kInt, kCurrency, kDouble, kDate, kDecimal } kind = kInt;
  Rank rank = kLong;  // kInt only
  int64_t i = 0;      // kInt: the value; kCurrency: scaled by 10,000
  double d = 0;       // kDouble, kDate, kDecimal
};

[[noreturn]] void Mismatch() { throw ScriptError(DISP_E_TYPEMISMATCH); }

bool IsNull(const VARIANT& v) { return v.vt == VT_NULL; }
bool IsString(const VARIANT& v) { return v.vt == VT_BSTR; }

// A plain value: by-reference values read through, objects read through
// their default value.
zov::Variant Plain(const VARIANT& v) {
  zov::Variant copy;
  HRESULT hr = VariantCopyInd(copy.Get(), &v);
  if (FAILED(hr)) throw ScriptError(hr);
  return Scalar(std::move(copy));
}

// The plain value of `v`: `v` itself when it is one already (no copy), else
// read through into `holder`.
const VARIANT& PlainOf(const VARIANT& v, zov::Variant& holder) {
  if (!(v.vt & VT_BYREF) && !IsObject(v)) return v;
  holder = Plain(v);
  return *holder.Get();
}

double ParseNumber(const VARIANT& text) {
  zov::Variant d;
  HRESULT hr = VariantChangeType(d.Get(), &text, 0, VT_R8);
  if (FAILED(hr)) throw ScriptError(hr == DISP_E_OVERFLOW ? kErrOverflow : DISP_E_TYPEMISMATCH);
  return d.Get()->dblVal;
}

Num IntNum(int64_t value, Rank rank) {
  Num n;
  n.kind = Num::kInt;
  n.i = value;
  n.rank = rank;
  return n;
}

Num RealNum(double value, Num::Kind kind) {
  Num n;
  n.kind = kind;
  n.d = value;
  return n;
}

Num ToNum(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return IntNum(0, kInteger);
    case VT_BOOL: return IntNum(v.boolVal ? -1 : 0, kInteger);
    case VT_UI1: return IntNum(v.bVal, kByte);
    case VT_I1: return IntNum(v.cVal, kInteger);
    case VT_I2: return IntNum(v.iVal, kInteger);
    case VT_UI2: return IntNum(v.uiVal, kLong);
    case VT_I4: return IntNum(v.lVal, kLong);
    case VT_INT: return IntNum(v.intVal, kLong);
    case VT_UI4: return IntNum(v.ulVal, kLong);
    case VT_UINT: return IntNum(v.uintVal, kLong);
    case VT_I8: return IntNum(v.llVal, kLong);
    case VT_UI8:
      if (v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<int64_t>::max()))
        return RealNum(static_cast<double>(v.ullVal), Num::kDouble);
      return IntNum(static_cast<int64_t>(v.ullVal), kLong);
    case VT_R4: return RealNum(v.fltVal, Num::kDouble);
    case VT_R8: return RealNum(v.dblVal, Num::kDouble);
    case VT_DATE: return RealNum(v.date, Num::kDate);
    case VT_CY: {
      Num n;
      n.kind = Num::kCurrency;
      n.i = v.cyVal.int64;
      return n;
    }
    case VT_DECIMAL: {
      double d = 0;
      if (FAILED(VarR8FromDec(&v.decVal, &d))) Mismatch();
      return RealNum(d, Num::kDecimal);
    }
    case VT_BSTR: return RealNum(ParseNumber(v), Num::kDouble);
    default: Mismatch();
  }
}

double DoubleOf(const Num& n) {
  switch (n.kind) {
    case Num::kInt: return static_cast<double>(n.i);
    case Num::kCurrency: return static_cast<double>(n.i) / 10000.0;
    default: return n.d;
  }
}

// x in the narrowest type its rank allows, Double when it fits no Long.
VARIANT IntValue(int64_t x, Rank rank) {
  VARIANT v{};
  if (rank == kByte && x >= 0 && x <= 255) {
    v.vt = VT_UI1;
    v.bVal = static_cast<BYTE>(x);
  } else if (rank <= kInteger && x >= INT16_MIN && x <= INT16_MAX) {
    v.vt = VT_I2;
    v.iVal = static_cast<SHORT>(x);
  } else if (x >= INT32_MIN && x <= INT32_MAX) {
    v.vt = VT_I4;
    v.lVal = static_cast<LONG>(x);
  } else {
    v.vt = VT_R8;
    v.dblVal = static_cast<double>(x);
  }
  return v;
}

zov::Variant FromInt(int64_t x, Rank rank) {
  zov::Variant r;
  *r.Get() = IntValue(x, rank);  // owns nothing
  return r;
}

// A Byte, Integer or Long: its value and rank, as ToNum reads them.
bool SmallInt(const VARIANT& v, int64_t* value, Rank* rank) {
  switch (v.vt) {
    case VT_UI1: *value = v.bVal; *rank = kByte; return true;
    case VT_I2: *value = v.iVal; *rank = kInteger; return true;
    case VT_I4: *value = v.lVal; *rank = kLong; return true;
    default: return false;
  }
}

zov::Variant FromReal(double d, Num::Kind kind) {
  if (!std::isfinite(d)) throw ScriptError(kErrOverflow);
  zov::Variant r;
  VARIANT* v = r.Get();
  if (kind == Num::kDecimal) {
    DECIMAL dec{};
    if (FAILED(VarDecFromR8(d, &dec))) throw ScriptError(kErrOverflow);
    v->decVal = dec;
    v->vt = VT_DECIMAL;  // after decVal, which overlays vt
  } else if (kind == Num::kDate) {
    v->vt = VT_DATE;
    v->date = d;
  } else {
    v->vt = VT_R8;
    v->dblVal = d;
  }
  return r;
}

zov::Variant FromCurrency(long double scaled) {
  long double r = std::nearbyint(scaled);
  if (!(r >= -9223372036854775807.0L && r <= 9223372036854775807.0L)) throw ScriptError(kErrOverflow);
  zov::Variant out;
  out.Get()->vt = VT_CY;
  out.Get()->cyVal.int64 = static_cast<LONGLONG>(r);
  return out;
}

int64_t Scaled(const Num& n) { return n.kind == Num::kCurrency ? n.i : n.i * 10000; }

zov::Variant Arithmetic(char op, const VARIANT& a, const VARIANT& b) {
  Num x = ToNum(a), y = ToNum(b);
  auto real = [&](double p, double q) {
    switch (op) {
      case '+': return p + q;
      case '-': return p - q;
      default: return p * q;
    }
  };
  if (x.kind == Num::kDecimal || y.kind == Num::kDecimal)
    return FromReal(real(DoubleOf(x), DoubleOf(y)), Num::kDecimal);
  if (x.kind == Num::kDate || y.kind == Num::kDate) {
    bool date = op == '+' || (op == '-' && !(x.kind == Num::kDate && y.kind == Num::kDate));
    return FromReal(real(DoubleOf(x), DoubleOf(y)), date ? Num::kDate : Num::kDouble);
  }
  if (x.kind == Num::kDouble || y.kind == Num::kDouble)
    return FromReal(real(DoubleOf(x), DoubleOf(y)), Num::kDouble);
  if (x.kind == Num::kCurrency || y.kind == Num::kCurrency) {
    long double p = Scaled(x), q = Scaled(y);
    if (op == '*') return FromCurrency(p * q / 10000.0L);
    return FromCurrency(op == '+' ? p + q : p - q);
  }
  int64_t r = 0;
  bool overflow = op == '+' ? __builtin_add_overflow(x.i, y.i, &r)
                  : op == '-' ? __builtin_sub_overflow(x.i, y.i, &r)
                              : __builtin_mul_overflow(x.i, y.i, &r);
  if (overflow) return FromReal(real(DoubleOf(x), DoubleOf(y)), Num::kDouble);
  return FromInt(r, x.rank > y.rank ? x.rank : y.rank);
}

zov::Variant Divide(const VARIANT& a, const VARIANT& b) {
  double q = DoubleOf(ToNum(b));
  if (q == 0) throw ScriptError(kErrDivisionByZero);
  return FromReal(DoubleOf(ToNum(a)) / q, Num::kDouble);
}

LONG RoundToLong(double d) {
  double r = std::nearbyint(d);  // the default rounding mode: half to even
  if (!(r >= INT32_MIN && r <= INT32_MAX)) throw ScriptError(kErrOverflow);
  return static_cast<LONG>(r);
}

// The integer of an operand of "\", Mod and the bitwise operators.
int64_t IntegerOf(const Num& n) { return n.kind == Num::kInt ? n.i : RoundToLong(DoubleOf(n)); }

Rank IntegerRank(const Num& x, const Num& y) {
  Rank rx = x.kind == Num::kInt ? x.rank : kLong, ry = y.kind == Num::kInt ? y.rank : kLong;
  return rx > ry ? rx : ry;
}

zov::Variant IntegerDivide(bool mod, const VARIANT& a, const VARIANT& b) {
  Num x = ToNum(a), y = ToNum(b);
  int64_t p = IntegerOf(x), q = IntegerOf(y);
  if (q == 0) throw ScriptError(kErrDivisionByZero);
  return FromInt(mod ? p % q : p / q, IntegerRank(x, y));
}

zov::Variant Power(const VARIANT& a, const VARIANT& b) {
  double r = std::pow(DoubleOf(ToNum(a)), DoubleOf(ToNum(b)));
  if (std::isnan(r)) throw ScriptError(kErrInvalidCall);
  return FromReal(r, Num::kDouble);
}

zov::Variant Concatenate(const VARIANT& a, const VARIANT& b) {
  if (IsNull(a) && IsNull(b)) return zov::Variant::Null();
  std::u16string text = IsNull(a) ? u"" : Text(a);
  text += IsNull(b) ? u"" : Text(b);
  return zov::Variant::FromString(std::u16string_view(text));
}

// -1, 0 or 1. Two strings compare by code unit; a string against a number is
// read as a number when it is one, else the number is read as text.
int Compare(const VARIANT& a, const VARIANT& b) {
  auto sign = [](auto p, auto q) { return p < q ? -1 : (p > q ? 1 : 0); };
  if (IsString(a) || IsString(b)) {
    if (IsString(a) && IsString(b)) return sign(zov::BstrView(a.bstrVal).compare(zov::BstrView(b.bstrVal)), 0);
    const VARIANT& text = IsString(a) ? a : b;
    const VARIANT& other = IsString(a) ? b : a;
    int flip = IsString(a) ? 1 : -1;
    if (other.vt == VT_EMPTY) return flip * sign(zov::BstrView(text.bstrVal).compare(u""), 0);
    zov::Variant number;
    if (SUCCEEDED(VariantChangeType(number.Get(), &text, 0, VT_R8))) {
      Num n = ToNum(other);
      long double o = n.kind == Num::kInt ? static_cast<long double>(n.i) : DoubleOf(n);
      return flip * sign(static_cast<long double>(number.Get()->dblVal), o);
    }
    return flip * sign(zov::BstrView(text.bstrVal).compare(Text(other)), 0);
  }
  Num x = ToNum(a), y = ToNum(b);
  if (x.kind == Num::kInt && y.kind == Num::kInt) return sign(x.i, y.i);
  auto wide = [](const Num& n) -> long double {
    if (n.kind == Num::kInt) return n.i;
    if (n.kind == Num::kCurrency) return static_cast<long double>(n.i) / 10000.0L;
    return n.d;
  };
  return sign(wide(x), wide(y));
}

zov::Variant Comparison(Op op, const VARIANT& a, const VARIANT& b) {
  int c = Compare(a, b);
  bool r = op == Op::kEqual      ? c == 0
           : op == Op::kNotEqual ? c != 0
           : op == Op::kLess     ? c < 0
           : op == Op::kGreater  ? c > 0
           : op == Op::kLessEqual ? c <= 0
                                  : c >= 0;
  return zov::Variant::FromBool(r);
}

// The integer of an operand of a bitwise operator; booleans are -1 and 0.
Num LogicalNum(const VARIANT& v) {
  if (IsString(v)) {
    std::u16string_view s = zov::BstrView(v.bstrVal);
    auto same = [&](std::u16string_view w) {
      if (s.size() != w.size()) return false;
      for (size_t i = 0; i < s.size(); ++i)
        if ((s[i] | 0x20) != w[i]) return false;
      return true;
    };
    if (same(u"true")) return IntNum(-1, kInteger);
    if (same(u"false")) return IntNum(0, kInteger);
  }
  Num n = ToNum(v);
  if (n.kind != Num::kInt) return IntNum(IntegerOf(n), kLong);
  if (n.i < INT32_MIN || n.i > INT32_MAX) throw ScriptError(kErrOverflow);
  return n;
}

zov::Variant Logical(Op op, const VARIANT& a, const VARIANT& b) {
  if (IsNull(a) || IsNull(b)) {
    // Null is "unknown": False And Null is False, True Or Null is True.
    const VARIANT& other = IsNull(a) ? b : a;
    if (IsNull(other) || op == Op::kXor) return zov::Variant::Null();
    int64_t o = LogicalNum(other).i;
    if (op == Op::kAnd && o == 0) return other.vt == VT_BOOL ? zov::Variant::FromBool(false) : FromInt(0, kInteger);
    if (op == Op::kOr && o == -1) return other.vt == VT_BOOL ? zov::Variant::FromBool(true) : FromInt(-1, kInteger);
    return zov::Variant::Null();
  }
  Num x = LogicalNum(a), y = LogicalNum(b);
  int64_t r = op == Op::kAnd ? (x.i & y.i) : op == Op::kOr ? (x.i | y.i) : (x.i ^ y.i);
  if (a.vt == VT_BOOL && b.vt == VT_BOOL) return zov::Variant::FromBool(r != 0);
  Rank rank = IntegerRank(x, y);
  if (rank == kByte) r &= 0xFF;
  return FromInt(r, rank);
}

bool SameText(std::u16string_view s, std::u16string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

zov::Variant BinaryOp(Op op, const VARIANT& a_in, const VARIANT& b_in) {
  zov::Variant a, b;
  const VARIANT& x = PlainOf(a_in, a);
  const VARIANT& y = PlainOf(b_in, b);
  if (op == Op::kConcat) return Concatenate(x, y);
  if (op == Op::kAnd || op == Op::kOr || op == Op::kXor) return Logical(op, x, y);
  if (IsNull(x) || IsNull(y)) return zov::Variant::Null();
  switch (op) {
    case Op::kAdd:
      // Two strings, or a string and Empty, concatenate.
      if ((IsString(x) || x.vt == VT_EMPTY) && (IsString(y) || y.vt == VT_EMPTY) && (IsString(x) || IsString(y)))
        return Concatenate(x, y);
      return Arithmetic('+', x, y);
    case Op::kSubtract: return Arithmetic('-', x, y);
    case Op::kMultiply: return Arithmetic('*', x, y);
    case Op::kDivide: return Divide(x, y);
    case Op::kIntegerDivide: return IntegerDivide(false, x, y);
    case Op::kMod: return IntegerDivide(true, x, y);
    case Op::kPower: return Power(x, y);
    default: return Comparison(op, x, y);
  }
}

void AppendText(const VARIANT& value, std::u16string* text) {
  if (IsString(value)) {  // already plain: no copy of it first
    text->append(zov::BstrView(value.bstrVal));
    return;
  }
  zov::Variant holder;
  const VARIANT& v = PlainOf(value, holder);
  if (!IsNull(v)) text->append(Text(v));
}

void ThrowOutOfMemory() { throw ScriptError(kErrOutOfMemory); }

zov::Variant ConcatenateInto(zov::Variant left, const VARIANT& right) {
  if (!IsString(*left.Get())) return BinaryOp(Op::kConcat, *left.Get(), right);
  if (IsString(right)) {
    AppendInPlace(left.Get(), zov::BstrView(right.bstrVal));
    return left;
  }
  std::u16string text;
  AppendText(right, &text);
  AppendInPlace(left.Get(), text);
  return left;
}

bool AddNarrowInteger(VARIANT* counter, const VARIANT& step) {
  int64_t x = 0, y = 0;
  Rank rx, ry;
  if (!SmallInt(*counter, &x, &rx) || !SmallInt(step, &y, &ry)) return false;
  // As Arithmetic: the wider rank of the two, widened further when the sum
  // does not fit it. A plain integer owns nothing, so it is overwritten.
  *counter = IntValue(x + y, rx > ry ? rx : ry);
  return true;
}

zov::Variant Negate(const VARIANT& in) {
  zov::Variant holder;
  const VARIANT& v = PlainOf(in, holder);
  if (IsNull(v)) return zov::Variant::Null();
  Num n = ToNum(v);
  switch (n.kind) {
    case Num::kInt: return FromInt(-n.i, n.rank == kByte ? kInteger : n.rank);
    case Num::kCurrency: return FromCurrency(-static_cast<long double>(n.i));
    default: return FromReal(-n.d, n.kind);
  }
}

zov::Variant Not(const VARIANT& in) {
  zov::Variant holder;
  const VARIANT& x = PlainOf(in, holder);
  if (IsNull(x)) return zov::Variant::Null();
  if (x.vt == VT_BOOL) return zov::Variant::FromBool(!x.boolVal);
  Num n = LogicalNum(x);
  if (n.kind == Num::kInt && n.rank == kByte) return FromInt(~n.i & 0xFF, kByte);
  return FromInt(~n.i, n.kind == Num::kInt ? n.rank : kLong);
}

bool Truth(const VARIANT& in) {
  zov::Variant holder;
  const VARIANT& x = PlainOf(in, holder);
  switch (x.vt) {
    case VT_EMPTY:
    case VT_NULL: return false;
    case VT_BOOL: return x.boolVal != 0;
    case VT_BSTR:
      if (SameText(zov::BstrView(x.bstrVal), u"true")) return true;
      if (SameText(zov::BstrView(x.bstrVal), u"false")) return false;
      return ParseNumber(x) != 0;
    default: {
      Num n = ToNum(x);
      return n.kind == Num::kInt || n.kind == Num::kCurrency ? n.i != 0 : n.d != 0;
    }
  }
}

std::u16string Text(const VARIANT& in) {
  zov::Variant holder;
  const VARIANT& x = PlainOf(in, holder);
  switch (x.vt) {
    case VT_EMPTY: return u"";
    case VT_NULL: throw ScriptError(kErrInvalidUseOfNull);
    case VT_BOOL: return x.boolVal ? u"True" : u"False";
    case VT_BSTR: return std::u16string(zov::BstrView(x.bstrVal));
    default: break;
  }
  if (x.vt & VT_ARRAY) Mismatch();
  zov::Variant text;
  HRESULT hr = VariantChangeType(text.Get(), &x, 0, VT_BSTR);
  if (FAILED(hr)) throw ScriptError(hr);
  return std::u16string(zov::BstrView(text.Get()->bstrVal));
}

double ToDouble(const VARIANT& in) {
  zov::Variant holder;
  const VARIANT& v = PlainOf(in, holder);
  if (IsNull(v)) throw ScriptError(kErrInvalidUseOfNull);
  return DoubleOf(ToNum(v));
}

LONG ToLong(const VARIANT& in) {
  zov::Variant holder;
  const VARIANT& v = PlainOf(in, holder);
  if (IsNull(v)) throw ScriptError(kErrInvalidUseOfNull);
  Num n = ToNum(v);
  if (n.kind == Num::kInt) {
    if (n.i < INT32_MIN || n.i > INT32_MAX) throw ScriptError(kErrOverflow);
    return static_cast<LONG>(n.i);
  }
  return RoundToLong(DoubleOf(n));
}

zov::Variant Convert(const VARIANT& in, VARTYPE vt) {
  zov::Variant v = Plain(in);
  const VARIANT& x = *v.Get();
  if (IsNull(x)) throw ScriptError(kErrInvalidUseOfNull);
  if (vt == VT_BSTR) return zov::Variant::FromString(std::u16string_view(Text(x)));
  if (vt == VT_BOOL && IsString(x)) return zov::Variant::FromBool(Truth(x));
  if (x.vt & VT_ARRAY) Mismatch();
  zov::Variant out;
  HRESULT hr = VariantChangeType(out.Get(), &x, 0, vt);
  if (FAILED(hr)) throw ScriptError(hr == DISP_E_OVERFLOW ? kErrOverflow : hr);
  return out;
}

std::string TypeName(const VARIANT& in) {
  if (in.vt & VT_BYREF) {
    zov::Variant direct;
    if (FAILED(VariantCopyInd(direct.Get(), &in))) return "Unknown";
    return TypeName(*direct.Get());
  }
  VARTYPE base = in.vt & VT_TYPEMASK;
  if (in.vt & VT_ARRAY) {
    if (base == VT_VARIANT) return "Variant()";
    if (base == VT_DISPATCH) return "Object()";
    if (base == VT_UNKNOWN) return "Unknown()";
    VARIANT element{};
    element.vt = base;
    return TypeName(element) + "()";
  }
  switch (base) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I2: return "Integer";
    case VT_I4: return "Long";
    case VT_R4: return "Single";
    case VT_R8: return "Double";
    case VT_CY: return "Currency";
    case VT_DATE: return "Date";
    case VT_BSTR: return "String";
    case VT_BOOL: return "Boolean";
    case VT_UI1: return "Byte";
    case VT_DECIMAL: return "Decimal";
    case VT_ERROR: return "Error";
    case VT_VARIANT: return "Variant";
    case VT_I1: return "SByte";
    case VT_UI2: return "UShort";
    case VT_UI4: return "ULong";
    case VT_INT: return "Long";
    case VT_UINT: return "ULong";
    case VT_I8: return "LongLong";
    case VT_UI8: return "ULongLong";
    case VT_DISPATCH:
    case VT_UNKNOWN: return in.punkVal ? ObjectTypeName(in.punkVal) : "Nothing";
    default: return "Unknown";
  }
}

}  // namespace zovscript
