// The engine code in process makes its objects through the server's class
// table. This test program has no class table of its own, so its objects
// come from the registered libledgrin.so instead.
#include "ledgrin/class_table.h"

namespace zov {

HRESULT CreateLedgrinObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
}

}  // namespace zov
