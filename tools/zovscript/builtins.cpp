// Built-in functions of zovscript, kept as one table of name, argument count
// and implementation. String functions count UTF-16 code units and change
// case of ASCII letters only.
#include "tools/zovscript/builtins.h"

#include <algorithm>
#include <cstdio>

#include "tools/zovscript/script_error.h"
#include "tools/zovscript/values.h"

namespace zovscript {
namespace {

using Args = std::vector<zov::Variant>;

bool IsNullValue(const zov::Variant& v) { return v.Type() == VT_NULL; }

zov::Variant Str(std::u16string_view s) { return zov::Variant::FromString(s); }

HRESULT SubscriptError(HRESULT hr) { return hr == DISP_E_BADINDEX ? kErrSubscript : hr; }

SAFEARRAY* RequireArray(const zov::Variant& v) {
  if (!(v.Type() & VT_ARRAY) || !v.Get()->parray) throw ScriptError(DISP_E_TYPEMISMATCH);
  return v.Get()->parray;
}

zov::Variant Hex(Args& a, const BuiltinContext&) {
  zov::Variant v = Scalar(a[0]);
  if (IsNullValue(v)) return v;
  VARTYPE vt = v.Type();
  LONG n = ToLong(*v.Get());
  char buf[16];
  if (vt == VT_I2 || vt == VT_UI1 || vt == VT_BOOL)
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<uint16_t>(n)));
  else
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(n));
  return zov::Variant::FromString(std::string_view(buf));
}

zov::Variant TypeNameOf(Args& a, const BuiltinContext&) { return zov::Variant::FromString(TypeName(*a[0].Get())); }

zov::Variant VarTypeOf(Args& a, const BuiltinContext&) { return zov::Variant::FromLong(a[0].Type()); }

template <VARTYPE vt>
zov::Variant ConvertTo(Args& a, const BuiltinContext&) {
  return Convert(*a[0].Get(), vt);
}

zov::Variant Len(Args& a, const BuiltinContext&) {
  zov::Variant v = Scalar(a[0]);
  if (IsNullValue(v)) return v;
  return zov::Variant::FromLong(static_cast<LONG>(Text(*v.Get()).size()));
}

zov::Variant IsNullFn(Args& a, const BuiltinContext&) { return zov::Variant::FromBool(IsNullValue(a[0])); }
zov::Variant IsEmptyFn(Args& a, const BuiltinContext&) { return zov::Variant::FromBool(a[0].Type() == VT_EMPTY); }
zov::Variant IsObjectFn(Args& a, const BuiltinContext&) { return zov::Variant::FromBool(IsObject(*a[0].Get())); }
zov::Variant IsArrayFn(Args& a, const BuiltinContext&) {
  return zov::Variant::FromBool((a[0].Type() & VT_ARRAY) != 0);
}
zov::Variant IsNumericFn(Args& a, const BuiltinContext&) {
  VARTYPE vt = a[0].Type();
  if (vt == VT_NULL || (vt & VT_ARRAY) || vt == VT_DISPATCH || vt == VT_UNKNOWN || vt == VT_ERROR)
    return zov::Variant::FromBool(false);
  if (vt != VT_BSTR) return zov::Variant::FromBool(true);
  zov::Variant d;
  return zov::Variant::FromBool(SUCCEEDED(VariantChangeType(d.Get(), a[0].Get(), 0, VT_R8)));
}

zov::Variant Arg(Args& a, const BuiltinContext& c) {
  LONG i = ToLong(*a[0].Get());
  if (i < 0 || static_cast<size_t>(i) >= c.script_args->size()) throw ScriptError(kErrSubscript);
  return zov::Variant::FromString(std::string_view((*c.script_args)[i]));
}

zov::Variant ArgCount(Args&, const BuiltinContext& c) {
  return zov::Variant::FromLong(static_cast<LONG>(c.script_args->size()));
}

UINT Dimension(Args& a, SAFEARRAY* psa) {
  LONG dim = a.size() > 1 ? ToLong(*a[1].Get()) : 1;
  if (dim < 1 || static_cast<UINT>(dim) > SafeArrayGetDim(psa)) throw ScriptError(kErrSubscript);
  return static_cast<UINT>(dim);
}

zov::Variant UBound(Args& a, const BuiltinContext&) {
  SAFEARRAY* psa = RequireArray(a[0]);
  LONG bound = 0;
  HRESULT hr = SafeArrayGetUBound(psa, Dimension(a, psa), &bound);
  if (FAILED(hr)) throw ScriptError(SubscriptError(hr));
  return zov::Variant::FromLong(bound);
}

zov::Variant LBound(Args& a, const BuiltinContext&) {
  SAFEARRAY* psa = RequireArray(a[0]);
  LONG bound = 0;
  HRESULT hr = SafeArrayGetLBound(psa, Dimension(a, psa), &bound);
  if (FAILED(hr)) throw ScriptError(SubscriptError(hr));
  return zov::Variant::FromLong(bound);
}

zov::Variant ArrayOf(Args& a, const BuiltinContext&) {
  zov::Variant array = NewArray(static_cast<ULONG>(a.size()));
  for (size_t i = 0; i < a.size(); ++i) PutArrayElement(*array.Get(), static_cast<LONG>(i), *a[i].Get());
  return array;
}

zov::Variant CreateObjectFn(Args& a, const BuiltinContext& c) {
  std::string progid = zov::Utf16ToUtf8(Text(*a[0].Get()));
  zov::ComPtr<IDispatch> disp = CreateObject(progid, *c.factory);
  return zov::Variant::FromDispatch(disp.Get());
}

// ---- strings ----

zov::Variant UCase(Args& a, const BuiltinContext&) {
  if (IsNullValue(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  for (char16_t& ch : s)
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
  return Str(s);
}

zov::Variant LCase(Args& a, const BuiltinContext&) {
  if (IsNullValue(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  for (char16_t& ch : s)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
  return Str(s);
}

size_t Count(const zov::Variant& v) {
  LONG n = ToLong(*v.Get());
  if (n < 0) throw ScriptError(kErrInvalidCall);
  return static_cast<size_t>(n);
}

zov::Variant Left(Args& a, const BuiltinContext&) {
  if (IsNullValue(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  return Str(std::u16string_view(s).substr(0, Count(a[1])));
}

zov::Variant Right(Args& a, const BuiltinContext&) {
  if (IsNullValue(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  size_t n = std::min(Count(a[1]), s.size());
  return Str(std::u16string_view(s).substr(s.size() - n));
}

// Mid(text, start[, length]), start counting from 1.
zov::Variant Mid(Args& a, const BuiltinContext&) {
  if (IsNullValue(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  LONG start = ToLong(*a[1].Get());
  if (start < 1) throw ScriptError(kErrInvalidCall);
  size_t from = static_cast<size_t>(start - 1);
  if (from >= s.size()) return Str(u"");
  size_t n = a.size() > 2 ? Count(a[2]) : std::u16string::npos;
  return Str(std::u16string_view(s).substr(from, n));
}

// InStr([start, ]text, sought): the 1-based position, 0 when absent.
zov::Variant InStr(Args& a, const BuiltinContext&) {
  size_t first = a.size() == 3 ? 1 : 0;
  LONG start = 1;
  if (first) {
    start = ToLong(*a[0].Get());
    if (start < 1) throw ScriptError(kErrInvalidCall);
  }
  if (IsNullValue(a[first]) || IsNullValue(a[first + 1])) return zov::Variant::Null();
  std::u16string s = Text(*a[first].Get()), sought = Text(*a[first + 1].Get());
  if (static_cast<size_t>(start - 1) > s.size()) return zov::Variant::FromLong(0);
  size_t at = s.find(sought, static_cast<size_t>(start - 1));
  return zov::Variant::FromLong(at == std::u16string::npos ? 0 : static_cast<LONG>(at + 1));
}

zov::Variant Trim(Args& a, const BuiltinContext&) {
  if (IsNullValue(a[0])) return zov::Variant::Null();
  std::u16string s = Text(*a[0].Get());
  size_t b = s.find_first_not_of(u' ');
  if (b == std::u16string::npos) return Str(u"");
  size_t e = s.find_last_not_of(u' ');
  return Str(std::u16string_view(s).substr(b, e - b + 1));
}

struct Builtin {
  std::string_view name;
  size_t min_args;
  size_t max_args;
  zov::Variant (*call)(Args&, const BuiltinContext&);
};

constexpr size_t kMany = 1 << 16;

constexpr Builtin kBuiltins[] = {
    {"arg", 1, 1, Arg},
    {"argcount", 0, 0, ArgCount},
    {"array", 0, kMany, ArrayOf},
    {"cbool", 1, 1, ConvertTo<VT_BOOL>},
    {"cbyte", 1, 1, ConvertTo<VT_UI1>},
    {"ccur", 1, 1, ConvertTo<VT_CY>},
    {"cdate", 1, 1, ConvertTo<VT_DATE>},
    {"cdbl", 1, 1, ConvertTo<VT_R8>},
    {"cint", 1, 1, ConvertTo<VT_I2>},
    {"clng", 1, 1, ConvertTo<VT_I4>},
    {"createobject", 1, 1, CreateObjectFn},
    {"csng", 1, 1, ConvertTo<VT_R4>},
    {"cstr", 1, 1, ConvertTo<VT_BSTR>},
    {"hex", 1, 1, Hex},
    {"instr", 2, 3, InStr},
    {"isarray", 1, 1, IsArrayFn},
    {"isempty", 1, 1, IsEmptyFn},
    {"isnull", 1, 1, IsNullFn},
    {"isnumeric", 1, 1, IsNumericFn},
    {"isobject", 1, 1, IsObjectFn},
    {"lbound", 1, 2, LBound},
    {"lcase", 1, 1, LCase},
    {"left", 2, 2, Left},
    {"len", 1, 1, Len},
    {"mid", 2, 3, Mid},
    {"right", 2, 2, Right},
    {"trim", 1, 1, Trim},
    {"typename", 1, 1, TypeNameOf},
    {"ubound", 1, 2, UBound},
    {"ucase", 1, 1, UCase},
    {"vartype", 1, 1, VarTypeOf},
};

const Builtin* Find(std::string_view lower) {
  for (const Builtin& b : kBuiltins)
    if (b.name == lower) return &b;
  return nullptr;
}

}  // namespace

bool IsBuiltin(std::string_view lower) { return Find(lower) != nullptr; }

zov::Variant CallBuiltin(std::string_view lower, std::vector<zov::Variant>& args, const BuiltinContext& context) {
  const Builtin* b = Find(lower);
  if (!b) throw ScriptError(DISP_E_TYPEMISMATCH);
  if (args.size() < b->min_args || args.size() > b->max_args) throw ScriptError(kErrWrongArgCount);
  return b->call(args, context);
}

zov::Variant ArrayElement(const VARIANT& array, LONG index) {
  SAFEARRAY* psa = array.parray;
  if (!(array.vt & VT_ARRAY) || !psa) throw ScriptError(DISP_E_TYPEMISMATCH);
  if (SafeArrayGetDim(psa) != 1) throw ScriptError(kErrSubscript);
  VARTYPE base = array.vt & VT_TYPEMASK;
  zov::Variant out;
  VARIANT* v = out.Get();
  HRESULT hr;
  switch (base) {
    case VT_VARIANT:
      hr = SafeArrayGetElement(psa, &index, v);
      break;
    case VT_DECIMAL: {
      DECIMAL d{};
      hr = SafeArrayGetElement(psa, &index, &d);
      if (SUCCEEDED(hr)) {
        v->decVal = d;
        v->vt = VT_DECIMAL;  // after decVal, which overlays vt
      }
      break;
    }
    default: {
      // Every other element fits the VARIANT's 8-byte value, which the
      // array fills as it would a variable of the element's type.
      VARIANT raw{};
      hr = SafeArrayGetElement(psa, &index, &raw.llVal);
      if (SUCCEEDED(hr)) {
        raw.vt = base;
        *v = raw;  // adopts the copy the array made
      }
      break;
    }
  }
  if (FAILED(hr)) throw ScriptError(SubscriptError(hr));
  return out;
}

void PutArrayElement(VARIANT& array, LONG index, const VARIANT& value) {
  SAFEARRAY* psa = array.parray;
  if (!(array.vt & VT_ARRAY) || !psa) throw ScriptError(DISP_E_TYPEMISMATCH);
  if (SafeArrayGetDim(psa) != 1) throw ScriptError(kErrSubscript);
  VARTYPE base = array.vt & VT_TYPEMASK;
  HRESULT hr;
  if (base == VT_VARIANT) {
    hr = SafeArrayPutElement(psa, &index, const_cast<VARIANT*>(&value));
  } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
    if (!IsObject(value)) throw ScriptError(DISP_E_TYPEMISMATCH);
    hr = SafeArrayPutElement(psa, &index, value.punkVal);  // the pointer itself
  } else {
    zov::Variant converted = Convert(value, base);
    VARIANT* c = converted.Get();
    if (base == VT_BSTR)
      hr = SafeArrayPutElement(psa, &index, c->bstrVal);  // the string itself
    else if (base == VT_DECIMAL)
      hr = SafeArrayPutElement(psa, &index, &c->decVal);
    else
      hr = SafeArrayPutElement(psa, &index, &c->llVal);
  }
  if (FAILED(hr)) throw ScriptError(SubscriptError(hr));
}

zov::Variant NewArray(ULONG count) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, count);
  if (!psa) throw ScriptError(E_OUTOFMEMORY);
  zov::Variant out;
  out.Get()->vt = VT_ARRAY | VT_VARIANT;
  out.Get()->parray = psa;
  return out;
}

}  // namespace zovscript
