// Conversions between the scalar VARIANT types and VT_BSTR: each source is
// read once into an integer, a binary floating value or an exact decimal, and
// each target takes it from there with OLE's rules (banker's rounding to
// integers, currency and decimal; DISP_E_OVERFLOW out of range; VARIANT_TRUE
// is -1). Also the decimal and currency helpers that callers use directly.
#include <cmath>

#include "platform/com/variant_convert.h"

namespace zov::variant_internal {

namespace {

constexpr double kTwoPow64 = 18446744073709551616.0;
// Half-way between FLT_MAX and the next power of two: doubles from here on
// round to a float infinity.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

struct Scalar {
  enum class Kind { kInteger, kReal, kExact } kind = Kind::kInteger;
  int128 integer = 0;
  double real = 0;
  int real_digits = 15;  // significant digits when read as decimal
  ExactNumber exact;
  // The integer is a bit pattern (VARIANT_TRUE, "&H" text): a target whose
  // range misses it but whose width holds it reads the bits, so VARIANT_TRUE
  // is 255 as a byte and "&HFFFF" is -1 as a 16-bit integer.
  bool bit_pattern = false;
};

struct IntegerType {
  int128 min, max;
  int bits;
};

bool IntegerTypeOf(VARTYPE vt, IntegerType* type) {
  switch (vt) {
    case VT_I1: *type = {INT8_MIN, INT8_MAX, 8}; return true;
    case VT_UI1: *type = {0, UINT8_MAX, 8}; return true;
    case VT_I2: *type = {INT16_MIN, INT16_MAX, 16}; return true;
    case VT_UI2: *type = {0, UINT16_MAX, 16}; return true;
    case VT_I4:
    case VT_INT: *type = {INT32_MIN, INT32_MAX, 32}; return true;
    case VT_UI4:
    case VT_UINT: *type = {0, UINT32_MAX, 32}; return true;
    case VT_I8: *type = {INT64_MIN, INT64_MAX, 64}; return true;
    case VT_UI8: *type = {0, UINT64_MAX, 64}; return true;
    default: return false;
  }
}

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Lower(text[i]) != lower[i]) return false;
  return true;
}

HRESULT ReadText(BSTR text, Scalar* s) {
  ParsedNumber parsed;
  const HRESULT hr = ParseNumber(BstrView(text), &parsed);
  if (FAILED(hr)) {
    if (hr == DISP_E_TYPEMISMATCH && ParseNonFiniteDouble(BstrView(text), &s->real)) {
      s->kind = Scalar::Kind::kReal;
      return S_OK;
    }
    return hr;
  }
  if (parsed.bit_pattern) {
    s->kind = Scalar::Kind::kInteger;
    s->integer = parsed.bits;
    s->bit_pattern = true;
  } else {
    s->kind = Scalar::Kind::kExact;
    s->exact = std::move(parsed.value);
  }
  return S_OK;
}

HRESULT ReadScalar(const VARIANT& v, Scalar* s) {
  using Kind = Scalar::Kind;
  switch (v.vt) {
    case VT_EMPTY: s->integer = 0; return S_OK;
    case VT_I1: s->integer = v.cVal; return S_OK;
    case VT_UI1: s->integer = v.bVal; return S_OK;
    case VT_I2: s->integer = v.iVal; return S_OK;
    case VT_UI2: s->integer = v.uiVal; return S_OK;
    case VT_I4: s->integer = v.lVal; return S_OK;
    case VT_UI4: s->integer = v.ulVal; return S_OK;
    case VT_INT: s->integer = v.intVal; return S_OK;
    case VT_UINT: s->integer = v.uintVal; return S_OK;
    case VT_I8: s->integer = v.llVal; return S_OK;
    case VT_UI8: s->integer = v.ullVal; return S_OK;
    case VT_BOOL:
      s->integer = v.boolVal ? -1 : 0;  // any non-zero VARIANT_BOOL is true
      s->bit_pattern = true;
      return S_OK;
    case VT_R4:
      s->kind = Kind::kReal;
      s->real = v.fltVal;
      s->real_digits = 7;
      return S_OK;
    case VT_R8:
      s->kind = Kind::kReal;
      s->real = v.dblVal;
      return S_OK;
    case VT_DATE:
      s->kind = Kind::kReal;
      s->real = v.date;
      return S_OK;
    case VT_CY:
      s->kind = Kind::kExact;
      s->exact = ExactFromCurrency(v.cyVal.int64);
      return S_OK;
    case VT_DECIMAL:
      s->kind = Kind::kExact;
      return ExactFromDecimal(v.decVal, &s->exact);
    case VT_BSTR:
      return ReadText(v.bstrVal, s);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ToInteger(const Scalar& s, const IntegerType& type, int128* out) {
  int128 value = 0;
  switch (s.kind) {
    case Scalar::Kind::kInteger:
      value = s.integer;
      if (s.bit_pattern && (value < type.min || value > type.max)) {
        const int128 span = int128(1) << type.bits;
        if (type.min < 0 && value > type.max && value < span)
          value -= span;
        else if (type.min == 0 && value < 0 && value >= -span / 2)
          value += span;
      }
      break;
    case Scalar::Kind::kReal: {
      if (!std::isfinite(s.real)) return DISP_E_OVERFLOW;
      const double rounded = RoundHalfEven(s.real);
      if (rounded < -kTwoPow64 || rounded > kTwoPow64) return DISP_E_OVERFLOW;  // beyond every integer type
      value = static_cast<int128>(rounded);
      break;
    }
    case Scalar::Kind::kExact: {
      const uint128 limit = s.exact.negative ? static_cast<uint128>(-type.min) : static_cast<uint128>(type.max);
      uint128 magnitude;
      if (!RoundScaled(s.exact, 0, limit, &magnitude)) return DISP_E_OVERFLOW;
      value = s.exact.negative ? -static_cast<int128>(magnitude) : static_cast<int128>(magnitude);
      break;
    }
  }
  if (value < type.min || value > type.max) return DISP_E_OVERFLOW;
  *out = value;
  return S_OK;
}

HRESULT ToDouble(const Scalar& s, double* out) {
  switch (s.kind) {
    case Scalar::Kind::kInteger: *out = static_cast<double>(s.integer); return S_OK;
    case Scalar::Kind::kReal: *out = s.real; return S_OK;
    case Scalar::Kind::kExact: return ExactToDouble(s.exact, out);
  }
  return E_UNEXPECTED;
}

HRESULT ToFloat(const Scalar& s, float* out) {
  switch (s.kind) {
    case Scalar::Kind::kInteger: *out = static_cast<float>(s.integer); return S_OK;
    case Scalar::Kind::kReal:
      if (std::isfinite(s.real) && std::fabs(s.real) >= kFloatOverflow) return DISP_E_OVERFLOW;
      *out = static_cast<float>(s.real);
      return S_OK;
    case Scalar::Kind::kExact: return ExactToFloat(s.exact, out);
  }
  return E_UNEXPECTED;
}

// Reals pass through their decimal digits so that rounding to four decimals
// or to a decimal's scale sees the value as written (2.00005 is a tie).
HRESULT ToExact(const Scalar& s, ExactNumber* out) {
  switch (s.kind) {
    case Scalar::Kind::kInteger: *out = ExactFromInteger(s.integer); return S_OK;
    case Scalar::Kind::kReal: return ExactFromDouble(s.real, s.real_digits, out);
    case Scalar::Kind::kExact: *out = s.exact; return S_OK;
  }
  return E_UNEXPECTED;
}

HRESULT ToCurrency(const Scalar& s, int64_t* out) {
  ExactNumber exact;
  const HRESULT hr = ToExact(s, &exact);
  if (FAILED(hr)) return hr;
  return ExactToCurrency(exact, out);
}

HRESULT ToDecimal(const Scalar& s, DECIMAL* out) {
  ExactNumber exact;
  const HRESULT hr = ToExact(s, &exact);
  if (FAILED(hr)) return hr;
  return ExactToDecimal(exact, out);
}

bool IsNonZero(const Scalar& s) {
  switch (s.kind) {
    case Scalar::Kind::kInteger: return s.integer != 0;
    case Scalar::Kind::kReal: return s.real != 0;  // NaN is true
    case Scalar::Kind::kExact: return !s.exact.IsZero();
  }
  return false;
}

void StoreInteger(VARTYPE vt, int128 value, VARIANT* out) {
  switch (vt) {
    case VT_I1: out->cVal = static_cast<CHAR>(value); break;
    case VT_UI1: out->bVal = static_cast<BYTE>(value); break;
    case VT_I2: out->iVal = static_cast<SHORT>(value); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(value); break;
    case VT_I4: out->lVal = static_cast<LONG>(value); break;
    case VT_UI4: out->ulVal = static_cast<ULONG>(value); break;
    case VT_INT: out->intVal = static_cast<INT>(value); break;
    case VT_UINT: out->uintVal = static_cast<UINT>(value); break;
    case VT_I8: out->llVal = static_cast<LONGLONG>(value); break;
    case VT_UI8: out->ullVal = static_cast<ULONGLONG>(value); break;
    default: break;
  }
  out->vt = vt;
}

HRESULT FormatText(const VARIANT& v, USHORT flags, std::string* out) {
  switch (v.vt) {
    case VT_EMPTY: out->clear(); return S_OK;
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL)
        *out = v.boolVal ? "True" : "False";
      else
        *out = v.boolVal ? "-1" : "0";
      return S_OK;
    case VT_R4: *out = FormatDouble(v.fltVal, 7); return S_OK;
    case VT_R8: *out = FormatDouble(v.dblVal, 15); return S_OK;
    case VT_DATE: return FormatDate(v.date, out);
    case VT_CY:
    case VT_DECIMAL: {
      Scalar s;
      const HRESULT hr = ReadScalar(v, &s);
      if (FAILED(hr)) return hr;
      *out = FormatExact(s.exact);
      return S_OK;
    }
    default: {
      IntegerType type;
      if (!IntegerTypeOf(v.vt, &type)) return DISP_E_TYPEMISMATCH;
      Scalar s;
      ReadScalar(v, &s);
      *out = FormatInteger(s.integer);
      return S_OK;
    }
  }
}

}  // namespace

HRESULT ChangeScalar(const VARIANT& source, USHORT flags, VARTYPE target, VARIANT* out) {
  if (target == VT_BSTR) {
    if (source.vt == VT_BSTR) {
      BSTR copy = source.bstrVal ? SysAllocStringByteLen(reinterpret_cast<const char*>(source.bstrVal),
                                                         SysStringByteLen(source.bstrVal))
                                 : nullptr;
      if (source.bstrVal && !copy) return E_OUTOFMEMORY;
      out->bstrVal = copy;
      out->vt = VT_BSTR;
      return S_OK;
    }
    std::string text;
    const HRESULT hr = FormatText(source, flags, &text);
    if (FAILED(hr)) return hr;
    BSTR bstr = BstrFromUtf8(text);
    if (!bstr) return E_OUTOFMEMORY;
    out->bstrVal = bstr;
    out->vt = VT_BSTR;
    return S_OK;
  }
  if (source.vt == VT_BSTR && target == VT_DATE) {
    DATE date;
    const HRESULT hr = ParseDate(BstrView(source.bstrVal), &date);
    if (FAILED(hr)) return hr;
    out->date = date;
    out->vt = VT_DATE;
    return S_OK;
  }
  if (source.vt == VT_BSTR && target == VT_BOOL) {
    const std::u16string_view text = TrimBlanks(BstrView(source.bstrVal));
    const bool is_true = EqualsIgnoringCase(text, u"true");
    if (is_true || EqualsIgnoringCase(text, u"false")) {
      out->boolVal = is_true ? VARIANT_TRUE : VARIANT_FALSE;
      out->vt = VT_BOOL;
      return S_OK;
    }
    // Otherwise a number: non-zero is true.
  }

  Scalar s;
  HRESULT hr = ReadScalar(source, &s);
  if (FAILED(hr)) return hr;

  IntegerType type;
  if (IntegerTypeOf(target, &type)) {
    int128 value;
    hr = ToInteger(s, type, &value);
    if (SUCCEEDED(hr)) StoreInteger(target, value, out);
    return hr;
  }
  switch (target) {
    case VT_R4: {
      float value;
      hr = ToFloat(s, &value);
      if (FAILED(hr)) return hr;
      out->fltVal = value;
      break;
    }
    case VT_R8: {
      double value;
      hr = ToDouble(s, &value);
      if (FAILED(hr)) return hr;
      out->dblVal = value;
      break;
    }
    case VT_DATE: {
      double value;
      hr = ToDouble(s, &value);
      if (FAILED(hr)) return hr;
      if (!IsValidDate(value)) return DISP_E_OVERFLOW;
      out->date = value;
      break;
    }
    case VT_CY: {
      int64_t value;
      hr = ToCurrency(s, &value);
      if (FAILED(hr)) return hr;
      out->cyVal.int64 = value;
      break;
    }
    case VT_DECIMAL: {
      DECIMAL value;
      hr = ToDecimal(s, &value);
      if (FAILED(hr)) return hr;
      out->decVal = value;  // overlays vt, so vt is set after
      break;
    }
    case VT_BOOL:
      out->boolVal = IsNonZero(s) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  out->vt = target;
  return S_OK;
}

}  // namespace zov::variant_internal

using namespace zov::variant_internal;

// Through 15 significant digits, as OLE reads a double into decimal.
extern "C" HRESULT VarDecFromR8(DOUBLE dblIn, DECIMAL* pdecOut) {
  if (!pdecOut) return E_INVALIDARG;
  ExactNumber exact;
  const HRESULT hr = ExactFromDouble(dblIn, 15, &exact);
  if (FAILED(hr)) return hr;
  return ExactToDecimal(exact, pdecOut);
}

extern "C" HRESULT VarR8FromDec(const DECIMAL* pdecIn, DOUBLE* pdblOut) {
  if (!pdecIn || !pdblOut) return E_INVALIDARG;
  ExactNumber exact;
  const HRESULT hr = ExactFromDecimal(*pdecIn, &exact);
  if (FAILED(hr)) return hr;
  return ExactToDouble(exact, pdblOut);
}

// Rounded half to even at four decimals of the 15-digit value.
extern "C" HRESULT VarCyFromR8(DOUBLE dblIn, CY* pcyOut) {
  if (!pcyOut) return E_INVALIDARG;
  ExactNumber exact;
  HRESULT hr = ExactFromDouble(dblIn, 15, &exact);
  if (FAILED(hr)) return hr;
  int64_t scaled;
  hr = ExactToCurrency(exact, &scaled);
  if (FAILED(hr)) return hr;
  pcyOut->int64 = scaled;
  return S_OK;
}

extern "C" HRESULT VarR8FromCy(CY cyIn, DOUBLE* pdblOut) {
  if (!pdblOut) return E_INVALIDARG;
  return ExactToDouble(ExactFromCurrency(cyIn.int64), pdblOut);
}
