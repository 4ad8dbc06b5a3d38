// Built-in functions of zovscript, kept as one table of name, argument count
// and implementation (the text, number and date functions live in files of
// their own), the vb... constants, and the array helpers of the interpreter.
#include "tools/zovscript/builtins.h"

#include <algorithm>
#include <cstdio>

#include "platform/com/com.h"
#include "tools/zovscript/builtin_functions.h"
#include "tools/zovscript/script_error.h"
#include "tools/zovscript/values.h"

namespace zovscript {

namespace builtin {

bool IsNull(const zov::Variant& v) { return v.Type() == VT_NULL; }

bool Given(const Args& a, size_t i) { return a.size() > i && a[i].Type() != VT_ERROR; }

LONG LongArg(const Args& a, size_t i, LONG fallback) { return Given(a, i) ? ToLong(*a[i].Get()) : fallback; }

size_t CountArg(const zov::Variant& v) {
  LONG n = ToLong(*v.Get());
  if (n < 0) throw ScriptError(kErrInvalidCall);
  return static_cast<size_t>(n);
}

bool TextCompareArg(const Args& a, size_t i) {
  LONG compare = LongArg(a, i, 0);
  if (compare != 0 && compare != 1) throw ScriptError(kErrInvalidCall);
  return compare == 1;
}

zov::Variant Str(std::u16string_view s) { return zov::Variant::FromString(s); }

}  // namespace builtin

namespace {

using builtin::Args;
using builtin::IsNull;
using builtin::Str;

bool IsNullValue(const zov::Variant& v) { return IsNull(v); }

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
  // A string is measured where it lies, not copied first.
  if (a[0].Type() == VT_BSTR) return zov::Variant::FromLong(static_cast<LONG>(SysStringLen(a[0].Get()->bstrVal)));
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
  return zov::Variant::FromBool(SUCCEEDED(VariantChangeType(d.Get(), const_cast<VARIANT*>(a[0].Get()), 0, VT_R8)));
}

// Arg(0) is the first argument after the script's name; one the run did not
// get is named by its place, counting from 1.
zov::Variant Arg(Args& a, const BuiltinContext& c) {
  LONG i = ToLong(*a[0].Get());
  if (i < 0) throw ScriptError(kErrSubscript);
  if (static_cast<size_t>(i) >= c.script_args->size())
    throw ScriptError(kErrSubscript, "Script expects an argument " + std::to_string(static_cast<int64_t>(i) + 1));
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
  zov::Variant array = NewArray({static_cast<ULONG>(a.size())});
  for (size_t i = 0; i < a.size(); ++i) PutArrayElement(*array.Get(), {static_cast<LONG>(i)}, *a[i].Get());
  return array;
}

zov::Variant CreateObjectFn(Args& a, const BuiltinContext& c) {
  std::string progid = zov::Utf16ToUtf8(Text(*a[0].Get()));
  zov::ComPtr<IDispatch> disp = CreateObject(progid, *c.factory);
  return zov::Variant::FromDispatch(disp.Get());
}

// ---- the vb... constants ----

template <LONG kValue>
zov::Variant LongConstant(Args&, const BuiltinContext&) {
  return zov::Variant::FromLong(kValue);
}

zov::Variant VbCr(Args&, const BuiltinContext&) { return Str(u"\r"); }
zov::Variant VbLf(Args&, const BuiltinContext&) { return Str(u"\n"); }
zov::Variant VbCrLf(Args&, const BuiltinContext&) { return Str(u"\r\n"); }
zov::Variant VbTab(Args&, const BuiltinContext&) { return Str(u"\t"); }
zov::Variant VbNullString(Args&, const BuiltinContext&) { return Str(u""); }

struct Builtin {
  std::string_view name;
  size_t min_args;
  size_t max_args;
  builtin::Fn call;
};

constexpr size_t kMany = 1 << 16;

// Sorted by name, so that a name is found by binary search.
constexpr Builtin kBuiltins[] = {
    {"abs", 1, 1, builtin::Abs},
    {"arg", 1, 1, Arg},
    {"argcount", 0, 0, ArgCount},
    {"array", 0, kMany, ArrayOf},
    {"asc", 1, 1, builtin::Asc},
    {"ascw", 1, 1, builtin::AscW},
    {"cbool", 1, 1, ConvertTo<VT_BOOL>},
    {"cbyte", 1, 1, ConvertTo<VT_UI1>},
    {"ccur", 1, 1, ConvertTo<VT_CY>},
    {"cdate", 1, 1, ConvertTo<VT_DATE>},
    {"cdbl", 1, 1, ConvertTo<VT_R8>},
    {"chr", 1, 1, builtin::Chr},
    {"chrw", 1, 1, builtin::ChrW},
    {"cint", 1, 1, ConvertTo<VT_I2>},
    {"clng", 1, 1, ConvertTo<VT_I4>},
    {"createobject", 1, 1, CreateObjectFn},
    {"csng", 1, 1, ConvertTo<VT_R4>},
    {"cstr", 1, 1, ConvertTo<VT_BSTR>},
    {"date", 0, 0, builtin::Date},
    {"dateadd", 3, 3, builtin::DateAdd},
    {"datediff", 3, 5, builtin::DateDiff},
    {"dateserial", 3, 3, builtin::DateSerial},
    {"datevalue", 1, 1, builtin::DateValue},
    {"day", 1, 1, builtin::Day},
    {"fix", 1, 1, builtin::Fix},
    {"formatcurrency", 1, 5, builtin::FormatCurrency},
    {"formatdatetime", 1, 2, builtin::FormatDateTime},
    {"formatnumber", 1, 5, builtin::FormatNumber},
    {"hex", 1, 1, Hex},
    {"hour", 1, 1, builtin::Hour},
    {"instr", 2, 4, builtin::InStr},
    {"instrrev", 2, 4, builtin::InStrRev},
    {"int", 1, 1, builtin::Int},
    {"isarray", 1, 1, IsArrayFn},
    {"isdate", 1, 1, builtin::IsDate},
    {"isempty", 1, 1, IsEmptyFn},
    {"isnull", 1, 1, IsNullFn},
    {"isnumeric", 1, 1, IsNumericFn},
    {"isobject", 1, 1, IsObjectFn},
    {"join", 1, 2, builtin::Join},
    {"lbound", 1, 2, LBound},
    {"lcase", 1, 1, builtin::LCase},
    {"left", 2, 2, builtin::Left},
    {"len", 1, 1, Len},
    {"ltrim", 1, 1, builtin::LTrim},
    {"mid", 2, 3, builtin::Mid},
    {"minute", 1, 1, builtin::Minute},
    {"month", 1, 1, builtin::Month},
    {"now", 0, 0, builtin::Now},
    {"replace", 3, 6, builtin::Replace},
    {"right", 2, 2, builtin::Right},
    {"round", 1, 2, builtin::Round},
    {"rtrim", 1, 1, builtin::RTrim},
    {"second", 1, 1, builtin::Second},
    {"sgn", 1, 1, builtin::Sgn},
    {"space", 1, 1, builtin::Space},
    {"split", 1, 4, builtin::Split},
    {"sqr", 1, 1, builtin::Sqr},
    {"strcomp", 2, 3, builtin::StrComp},
    {"string", 2, 2, builtin::StringFn},
    {"time", 0, 0, builtin::Time},
    {"trim", 1, 1, builtin::Trim},
    {"typename", 1, 1, TypeNameOf},
    {"ubound", 1, 2, UBound},
    {"ucase", 1, 1, builtin::UCase},
    {"vartype", 1, 1, VarTypeOf},
    {"vbbinarycompare", 0, 0, LongConstant<0>},
    {"vbcr", 0, 0, VbCr},
    {"vbcrlf", 0, 0, VbCrLf},
    {"vbfalse", 0, 0, LongConstant<0>},
    {"vbfriday", 0, 0, LongConstant<6>},
    {"vbgeneraldate", 0, 0, LongConstant<0>},
    {"vblf", 0, 0, VbLf},
    {"vblongdate", 0, 0, LongConstant<1>},
    {"vblongtime", 0, 0, LongConstant<3>},
    {"vbmonday", 0, 0, LongConstant<2>},
    {"vbnewline", 0, 0, VbCrLf},
    {"vbnullstring", 0, 0, VbNullString},
    {"vbsaturday", 0, 0, LongConstant<7>},
    {"vbshortdate", 0, 0, LongConstant<2>},
    {"vbshorttime", 0, 0, LongConstant<4>},
    {"vbsunday", 0, 0, LongConstant<1>},
    {"vbtab", 0, 0, VbTab},
    {"vbtextcompare", 0, 0, LongConstant<1>},
    {"vbthursday", 0, 0, LongConstant<5>},
    {"vbtrue", 0, 0, LongConstant<-1>},
    {"vbtuesday", 0, 0, LongConstant<3>},
    {"vbusedefault", 0, 0, LongConstant<-2>},
    {"vbusesystemdayofweek", 0, 0, LongConstant<0>},
    {"vbwednesday", 0, 0, LongConstant<4>},
    {"weekday", 1, 2, builtin::Weekday},
    {"year", 1, 1, builtin::Year},
};

constexpr bool SortedByName() {
  for (size_t i = 1; i < std::size(kBuiltins); ++i)
    if (!(kBuiltins[i - 1].name < kBuiltins[i].name)) return false;
  return true;
}
static_assert(SortedByName(), "kBuiltins must stay sorted by name");

const Builtin* Find(std::string_view lower) {
  auto it = std::lower_bound(std::begin(kBuiltins), std::end(kBuiltins), lower,
                             [](const Builtin& b, std::string_view name) { return b.name < name; });
  return it != std::end(kBuiltins) && it->name == lower ? it : nullptr;
}

}  // namespace

bool IsBuiltin(std::string_view lower) { return Find(lower) != nullptr; }

zov::Variant CallBuiltin(std::string_view lower, BuiltinArgs& args, const BuiltinContext& context) {
  const Builtin* b = Find(lower);
  if (!b) throw ScriptError(kErrUndefinedFunction, "Undefined function '" + std::string(lower) + "'");
  if (args.size() < b->min_args || args.size() > b->max_args) throw ScriptError(kErrWrongArgCount);
  return b->call(args, context);
}

namespace {

// The array of a value and a check that `indices` address one element.
SAFEARRAY* ArrayFor(const VARIANT& array, const std::vector<LONG>& indices) {
  SAFEARRAY* psa = array.parray;
  if (!(array.vt & VT_ARRAY) || !psa) throw ScriptError(DISP_E_TYPEMISMATCH);
  if (indices.empty() || SafeArrayGetDim(psa) != indices.size()) throw ScriptError(kErrSubscript);
  return psa;
}

}  // namespace

zov::Variant ArrayElement(const VARIANT& array, const std::vector<LONG>& indices) {
  SAFEARRAY* psa = ArrayFor(array, indices);
  LONG* at = const_cast<LONG*>(indices.data());
  VARTYPE base = array.vt & VT_TYPEMASK;
  zov::Variant out;
  VARIANT* v = out.Get();
  HRESULT hr;
  switch (base) {
    case VT_VARIANT:
      hr = SafeArrayGetElement(psa, at, v);
      break;
    case VT_DECIMAL: {
      DECIMAL d{};
      hr = SafeArrayGetElement(psa, at, &d);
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
      hr = SafeArrayGetElement(psa, at, &raw.llVal);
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

void PutArrayElement(VARIANT& array, const std::vector<LONG>& indices, const VARIANT& value) {
  SAFEARRAY* psa = ArrayFor(array, indices);
  LONG* at = const_cast<LONG*>(indices.data());
  VARTYPE base = array.vt & VT_TYPEMASK;
  HRESULT hr;
  if (base == VT_VARIANT) {
    hr = SafeArrayPutElement(psa, at, const_cast<VARIANT*>(&value));
  } else if (base == VT_DISPATCH || base == VT_UNKNOWN) {
    if (!IsObject(value)) throw ScriptError(DISP_E_TYPEMISMATCH);
    hr = SafeArrayPutElement(psa, at, value.punkVal);  // the pointer itself
  } else {
    zov::Variant converted = Convert(value, base);
    VARIANT* c = converted.Get();
    if (base == VT_BSTR)
      hr = SafeArrayPutElement(psa, at, c->bstrVal);  // the string itself
    else if (base == VT_DECIMAL)
      hr = SafeArrayPutElement(psa, at, &c->decVal);
    else
      hr = SafeArrayPutElement(psa, at, &c->llVal);
  }
  if (FAILED(hr)) throw ScriptError(SubscriptError(hr));
}

zov::Variant NewArray(const std::vector<ULONG>& counts) {
  std::vector<SAFEARRAYBOUND> bounds;
  for (ULONG count : counts) bounds.push_back({count, 0});
  SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(bounds.size()), bounds.data());
  if (!psa) throw ScriptError(E_OUTOFMEMORY);
  zov::Variant out;
  out.Get()->vt = VT_ARRAY | VT_VARIANT;
  out.Get()->parray = psa;
  return out;
}

}  // namespace zovscript
