// The trace builder server's class table, module description and exports:
// one class, ZovTraceBuilder, in a library of its own, outside Ledgrin.
#include "platform/comserver/com_frame.h"
#include "tools/tracebuilder/trace_builder.h"
#include "tracebuilder_idl.h"

namespace zov {

namespace {
const CoclassTableEntry kRows[] = {
    {&CLSID_ZovTraceBuilder, CreateZovTraceBuilder, "ZOV Trace Builder", "ZovTrace.Builder", "ZovTrace.Builder.1",
     &LIBID_ZovTraceLib, nullptr, nullptr, "Apartment"},
};
const ULONG kRowCount = sizeof kRows / sizeof kRows[0];
}  // namespace

const ServerModule g_traceModule = {kRows, &kRowCount, &LIBID_ZovTraceLib, 1, 0, "libzovtrace.so"};

}  // namespace zov

ZOV_SERVER_EXPORTS(::zov::g_traceModule)

ZOV_EXPORT const ZovTypeLibDesc* ZovGetTypeLibDesc() { return ZovTraceLib_Desc(); }

// Lets tests see that every object handed out has been released.
ZOV_EXPORT LONG ZovTraceLiveObjects() { return ::zov::LiveObjectCount(); }
