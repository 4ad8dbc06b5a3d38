// Ledgrin's class table, module description and exports. Rows are added in
// table order as their classes are built.
#include "ledgrin/core/class_table.h"

#include "ledgrin_idl.h"

namespace zov {

namespace {
const CoclassTableEntry* const kRows = nullptr;
const ULONG kRowCount = 0;
}  // namespace

const ServerModule g_ledgrinModule = {kRows, &kRowCount, &LIBID_LedgrinLib, 1, 0, "libledgrin.so"};

}  // namespace zov

ZOV_SERVER_EXPORTS(::zov::g_ledgrinModule)

ZOV_EXPORT const ZovTypeLibDesc* ZovGetTypeLibDesc() { return LedgrinLib_Desc(); }
