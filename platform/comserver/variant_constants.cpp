// The shared VARIANT constants, made once when the library loads.
#include "platform/comserver/variant_constants.h"

namespace zov {

namespace {
VARIANT Make(VARTYPE vt, double r8, SHORT i2, LONG i4) {
  VARIANT v{};
  v.vt = vt;
  if (vt == VT_R8) v.dblVal = r8;
  if (vt == VT_I2) v.iVal = i2;
  if (vt == VT_I4) v.lVal = i4;
  return v;
}
}  // namespace

const VARIANT VarNull = Make(VT_NULL, 0, 0, 0);
const VARIANT VarDoubleOne = Make(VT_R8, 1.0, 0, 0);
const VARIANT VarShortZero = Make(VT_I2, 0, 0, 0);
const VARIANT VarLongZero = Make(VT_I4, 0, 0, 0);
const VARIANT VarDoubleZero = Make(VT_R8, 0.0, 0, 0);

}  // namespace zov
