// Ledgrin's server module: its class table and type library for the frame.
#pragma once

#include "platform/comserver/com_frame.h"

namespace zov {
extern const ServerModule g_ledgrinModule;

// Creates one of Ledgrin's own classes in process through its class-table
// row, without the registry (CLASS_E_CLASSNOTAVAILABLE for a class without a
// row).
HRESULT CreateLedgrinObject(REFCLSID clsid, REFIID riid, void** ppv);
}  // namespace zov
