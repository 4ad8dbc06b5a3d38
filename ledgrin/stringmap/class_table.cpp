// The string-map server's class table, module description and exports: one
// class, ZovStringMapper, in a library of its own so that clients (and
// Ledgrin) reach it only through COM.
#include "platform/comserver/com_frame.h"
#include "ledgrin/stringmap/string_mapper_object.h"
#include "zovstringmap_idl.h"

namespace zov {

namespace {
const CoclassTableEntry kRows[] = {
    {&CLSID_ZovStringMapper, CreateZovStringMapper, "ZOV String Mapper", "ZovStringMap.StringMapper",
     "ZovStringMap.StringMapper.1", &LIBID_ZovStringMapLib, nullptr, nullptr, "Apartment"},
};
const ULONG kRowCount = sizeof kRows / sizeof kRows[0];
}  // namespace

const ServerModule g_stringMapModule = {kRows, &kRowCount, &LIBID_ZovStringMapLib, 1, 0, "libzovstringmap.so"};

}  // namespace zov

ZOV_SERVER_EXPORTS(::zov::g_stringMapModule)

ZOV_EXPORT const ZovTypeLibDesc* ZovGetTypeLibDesc() { return ZovStringMapLib_Desc(); }

// Lets tests see that every object handed out has been released.
ZOV_EXPORT LONG ZovStringMapLiveObjects() { return ::zov::LiveObjectCount(); }
