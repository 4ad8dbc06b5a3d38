// Operators and conversions on script values (VARIANTs), with the rules of
// a VBScript-like language: Null propagates through arithmetic, integers widen
// instead of overflowing (Byte, Integer, Long, then Double), strings are
// numbers where a number is needed, "+" on two strings concatenates, and "&"
// reads Null as empty text. Objects are read through their default value.
// Failures are thrown as ScriptError.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ptr.h"
#include "tools/zovscript/ast.h"

namespace zovscript {

// The binary operators but Is: "+", "-", "*", "/", "\\", "mod", "^", "&",
// "=", "<>", "<", ">", "<=", ">=", "and", "or", "xor".
zov::Variant BinaryOp(Op op, const VARIANT& a, const VARIANT& b);
// left & right, taking `left` over: a string in `left` grows in place by the
// text of `right` (amortised constant time per character), so that a chain
// "a & b & c" copies no part of its text twice. Otherwise as BinaryOp(Op::kConcat).
zov::Variant ConcatenateInto(zov::Variant left, const VARIANT& right);
// Adds to `text` what `value` adds to a string on the right of "&": its text,
// nothing for Null. Throws as Text does.
void AppendText(const VARIANT& value, std::u16string* text);
// Appends `tail` to the string in *v (VT_BSTR) in place; kErrOutOfMemory
// when the string cannot grow.
[[noreturn]] void ThrowOutOfMemory();
inline void AppendInPlace(VARIANT* v, std::u16string_view tail) {
  assert(v->vt == VT_BSTR);
  if (!zov::BstrAppend(&v->bstrVal, tail)) ThrowOutOfMemory();
}

// Fast path of a For loop whose counter and step are plain integers (Byte,
// Integer or Long): whether `v` is one, and its value in *value.
inline bool SmallInteger(const VARIANT& v, int64_t* value) {
  switch (v.vt) {
    case VT_UI1: *value = v.bVal; return true;
    case VT_I2: *value = v.iVal; return true;
    case VT_I4: *value = v.lVal; return true;
    default: return false;
  }
}
// AddSmallInteger past its first case, two Longs whose sum is a Long.
bool AddNarrowInteger(VARIANT* counter, const VARIANT& step);
// Fast path: *counter + step written into *counter, as BinaryOp(Op::kAdd)
// gives it, when both are plain integers; false, *counter unchanged, when
// either is not.
inline bool AddSmallInteger(VARIANT* counter, const VARIANT& step) {
  LONG sum;
  if (counter->vt == VT_I4 && step.vt == VT_I4 && !__builtin_add_overflow(counter->lVal, step.lVal, &sum)) {
    counter->lVal = sum;  // two Longs: a Long while it fits
    return true;
  }
  return AddNarrowInteger(counter, step);
}

// "-" and "not".
zov::Variant Negate(const VARIANT& a);
zov::Variant Not(const VARIANT& a);

// The truth of a condition: Empty and Null are false, numbers are true when
// not zero, strings may be "True"/"False" or numbers.
bool Truth(const VARIANT& v);

// The text of a value (Bool as "True"/"False", numbers and dates in the
// runtime's fixed forms, Empty as ""). Null throws kErrInvalidUseOfNull.
std::u16string Text(const VARIANT& v);

// Number conversions for the host's own use; Null throws kErrInvalidUseOfNull,
// text that is no number DISP_E_TYPEMISMATCH.
double ToDouble(const VARIANT& v);
// Rounded half to even, as the conversions to integers do; kErrOverflow
// outside the 32-bit range.
LONG ToLong(const VARIANT& v);

// VariantChangeType to vt after reading objects through their default value;
// Bool to text gives "True"/"False"; failures throw with the HRESULT.
zov::Variant Convert(const VARIANT& v, VARTYPE vt);

// The type names scripts see: "Long", "String", "Nothing", "Variant()", ...
std::string TypeName(const VARIANT& v);

}  // namespace zovscript
