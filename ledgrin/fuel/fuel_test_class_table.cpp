// The fuel folder's code is linked into this test program too: the objects
// it would make in process come from the registered libledgrin.so, and the
// module it names has no class table of its own.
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
