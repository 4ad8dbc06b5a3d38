// Built-in functions of zovscript (Hex, TypeName, CStr, Len, Arg, UBound,
// CreateObject, the text, number and date functions, the vb... constants),
// called by name with arguments already evaluated. Err, Echo and the
// statements are the interpreter's, not here.
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

// The arguments of a built-in call, which built-ins only read: each either
// borrowed (a variable or literal where it lies, which must stay as it is
// until the call returns) or owned (a value computed for the call).
class BuiltinArgs {
 public:
  // Room for `count` arguments; no more may be added.
  explicit BuiltinArgs(size_t count = 0) {
    items_.reserve(count);
    owned_.reserve(count);
  }
  BuiltinArgs(const BuiltinArgs&) = delete;
  BuiltinArgs& operator=(const BuiltinArgs&) = delete;

  void Borrow(const zov::Variant& value) { items_.push_back(std::addressof(value)); }
  void Own(zov::Variant value) {
    assert(owned_.size() < owned_.capacity());  // owned values never move
    owned_.push_back(std::move(value));
    items_.push_back(std::addressof(owned_.back()));
  }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const zov::Variant& operator[](size_t i) const { return *items_[i]; }

 private:
  std::vector<const zov::Variant*> items_;
  std::vector<zov::Variant> owned_;
};

// Whether `lower` (a lower-case name) is a built-in function.
bool IsBuiltin(std::string_view lower);

// Calls the built-in named `lower`. Arguments are plain values (no
// VT_BYREF); a wrong count throws kErrWrongArgCount, other failures their
// own ScriptError.
zov::Variant CallBuiltin(std::string_view lower, BuiltinArgs& args, const BuiltinContext& context);

// The element of an array value at `indices` (leftmost dimension first), a
// copy; kErrSubscript when the count of indices is not the array's.
zov::Variant ArrayElement(const VARIANT& array, const std::vector<LONG>& indices);
// Stores a copy of value at `indices`, converted to the element type.
void PutArrayElement(VARIANT& array, const std::vector<LONG>& indices, const VARIANT& value);
// A new VT_ARRAY|VT_VARIANT of Empty elements, `counts[d]` elements from
// index 0 in dimension d + 1.
zov::Variant NewArray(const std::vector<ULONG>& counts);

}  // namespace zovscript
