// The one boundary of remote operation's automation members: every member
// runs its body through Guard, which turns what the body throws into error
// info of the object (a database exception keeps the engine's code and text,
// any other exception gives its text with code 0). Failures the body
// reports itself (coded errors, a callee's HRESULT) pass through unchanged.
#pragma once

#include <utility>

#include "ledgrin/station/db_helpers.h"

namespace zov::remote {

template <class F>
HRESULT Guard(const char16_t* source, F&& body) {
  return GuardDatabase(source, std::forward<F>(body));
}

}  // namespace zov::remote
