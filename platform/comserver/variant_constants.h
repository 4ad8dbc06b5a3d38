// Read-only VARIANT values shared by the objects wherever a field is set to
// Null or to a fixed number.
#pragma once

#include "platform/com/com.h"

namespace zov {

extern const VARIANT VarNull;        // VT_NULL
extern const VARIANT VarDoubleOne;   // VT_R8 1.0
extern const VARIANT VarShortZero;   // VT_I2 0
extern const VARIANT VarLongZero;    // VT_I4 0
extern const VARIANT VarDoubleZero;  // VT_R8 0.0

}  // namespace zov
