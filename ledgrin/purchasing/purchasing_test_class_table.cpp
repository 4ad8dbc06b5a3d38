// The purchase objects' own code runs in this test program too (the
// builder's posting is tested in process): its objects then make their
// master-data objects through the registered libledgrin.so, and the module
// they name has no class table of its own (its classes are used
// early-bound only, never through their type information).
#include "ledgrin/class_table.h"

namespace zov {
namespace {
const ULONG kNoRows = 0;
}  // namespace

const ServerModule g_ledgrinModule = {nullptr, &kNoRows, &GUID_NULL, 1, 0, "libledgrin.so"};

HRESULT CreateLedgrinObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
}

}  // namespace zov
