// A list of texts handed to automation clients as an array: the form the file
// finder and the POS-data dump give their lists in.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"

namespace zov {

// Stores in `out` a one-dimensional SAFEARRAY of VARIANT (lower bound 0) with
// one VT_BSTR copy per text (UTF-8 in, in list order), typed
// VT_ARRAY | VT_VARIANT. `out` is overwritten without being cleared first:
// the caller passes an empty or already-cleared VARIANT. S_OK, or E_POINTER
// when `out` is null or the array cannot be made (`out` is then untouched).
HRESULT StringListToVariantArray(VARIANT* out, const std::vector<std::string>& list);

}  // namespace zov
