// OleRun: callers written for OLE start an object before using it. Objects of
// in-process servers here are running once created, so there is nothing to
// start; the null check is all that remains of the call.
#include "platform/com/com.h"

extern "C" HRESULT OleRun(IUnknown* pUnknown) { return pUnknown ? S_OK : E_POINTER; }
