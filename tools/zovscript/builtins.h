// Built-in functions of zovscript (Hex, TypeName, CStr, Len, Arg, UBound,
// CreateObject, the text, number and date functions, the vb... constants),
// called by name with arguments already evaluated. Err, Echo and the
// statements are the interpreter's, not here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"
#include "tools/zovscript/late_binding.h"

namespace zovscript {

// Where Now, Date and Time read the local date and time (an OLE date).
using NowSource = std::function<DATE()>;

// The environment variable that fixes "now" for a run: a date and time in
// the runtime's text form ("1/2/2003 4:05:06 PM"), read at every call.
inline constexpr const char* kNowVariable = "ZOVSCRIPT_NOW";

// The machine's local date and time to the second (the system clock in the
// zone TZ names, as the servers read it), or the value of ZOVSCRIPT_NOW when
// that is set. Throws ScriptError when ZOVSCRIPT_NOW holds no date.
DATE LocalNow();

// What built-ins may ask of the host.
struct BuiltinContext {
  const std::vector<std::string>* script_args = nullptr;  // Arg(i), ArgCount
  const ObjectFactory* factory = nullptr;                  // CreateObject
  const NowSource* now = nullptr;                          // Now, Date, Time; empty: LocalNow
};

// Whether `lower` (a lower-case name) is a built-in function.
bool IsBuiltin(std::string_view lower);

// Calls the built-in named `lower`. Arguments are plain values (no
// VT_BYREF); a wrong count throws kErrWrongArgCount, other failures their
// own ScriptError.
zov::Variant CallBuiltin(std::string_view lower, std::vector<zov::Variant>& args, const BuiltinContext& context);

// The element of an array value at `indices` (leftmost dimension first), a
// copy; kErrSubscript when the count of indices is not the array's.
zov::Variant ArrayElement(const VARIANT& array, const std::vector<LONG>& indices);
// Stores a copy of value at `indices`, converted to the element type.
void PutArrayElement(VARIANT& array, const std::vector<LONG>& indices, const VARIANT& value);
// A new VT_ARRAY|VT_VARIANT of Empty elements, `counts[d]` elements from
// index 0 in dimension d + 1.
zov::Variant NewArray(const std::vector<ULONG>& counts);

}  // namespace zovscript
