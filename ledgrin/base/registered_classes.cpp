// Ledgrin's module for test programs that run object folders' code in
// process without the library's class table: its own objects are created
// from the registered libledgrin.so, and the module the dispatch objects
// name has no rows (their classes are used early-bound only, never through
// their type information).
#include "ledgrin/base/module.h"

namespace zov {
namespace {
const ULONG kNoRows = 0;
}  // namespace

const ServerModule g_ledgrinModule = {nullptr, &kNoRows, &GUID_NULL, 1, 0, "libledgrin.so"};

HRESULT CreateLedgrinObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
}

}  // namespace zov
