// Ledgrin's server module as the object folders see it: the module their
// dispatch objects name (the class table and type library, defined in
// ledgrin/class_table.cpp), and creation of Ledgrin's own classes in process.
//
//   ComPtr<IZovSequence> sequence;
//   HRESULT hr = CreateLedgrinObject(CLSID_ZovSequence, IID_IZovSequence, sequence.PutVoid());
#pragma once

#include "platform/comserver/com_frame.h"

namespace zov {

extern const ServerModule g_ledgrinModule;

// Creates one of Ledgrin's own classes in process through its class-table
// row, without the registry (CLASS_E_CLASSNOTAVAILABLE for a class without a
// row). A test program that links object folders without the class table
// links ledgrin_registered_classes instead, whose objects come from the
// registered libledgrin.so.
HRESULT CreateLedgrinObject(REFCLSID clsid, REFIID riid, void** ppv);

}  // namespace zov
