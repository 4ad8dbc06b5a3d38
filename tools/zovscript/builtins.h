// Built-in functions of zovscript (Hex, TypeName, CStr, Len, Arg, UBound,
// CreateObject, ...), called by name with arguments already evaluated.
// Err, Echo and the statements are the interpreter's, not here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"
#include "tools/zovscript/late_binding.h"

namespace zovscript {

// What built-ins may ask of the host.
struct BuiltinContext {
  const std::vector<std::string>* script_args = nullptr;  // Arg(i), ArgCount
  const ObjectFactory* factory = nullptr;                  // CreateObject
};

// Whether `lower` (a lower-case name) is a built-in function.
bool IsBuiltin(std::string_view lower);

// Calls the built-in named `lower`. Arguments are plain values (no
// VT_BYREF); a wrong count throws kErrWrongArgCount, other failures their
// own ScriptError.
zov::Variant CallBuiltin(std::string_view lower, std::vector<zov::Variant>& args, const BuiltinContext& context);

// The element of a one-dimensional array value at `index` (a copy).
zov::Variant ArrayElement(const VARIANT& array, LONG index);
// Stores a copy of value at `index`, converted to the element type.
void PutArrayElement(VARIANT& array, LONG index, const VARIANT& value);
// A new VT_ARRAY|VT_VARIANT of `count` Empty elements from index 0.
zov::Variant NewArray(ULONG count);

}  // namespace zovscript
