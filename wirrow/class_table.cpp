// Wirrow's class table, module description and exports. Rows keep the table's
// order (older "Ledgrin." names first, then the current "Wirrow." names) as
// the classes are built.
#include "platform/comserver/com_frame.h"
#include "wirrow/module.h"
#include "wirrow/transfer/ftp.h"
#include "wirrow/util/drive_overrider.h"
#include "wirrow_idl.h"

namespace zov {

namespace {
#define WIRROW_ROW(clsid, creator, friendly, progid) \
  {&clsid, creator, friendly, progid, progid ".1", &LIBID_WirrowLib, nullptr, nullptr, "Apartment"}

const CoclassTableEntry kRows[] = {
    // Row 7: the FTP object's older name; row 14: its current name.
    WIRROW_ROW(CLSID_ZovFTP, CreateFTP, "ZOV FTP", "Ledgrin.FTP"),
    WIRROW_ROW(CLSID_ZovFTP, CreateFTP, "ZOV FTP", "Wirrow.FTP"),
    WIRROW_ROW(CLSID_ZovDriveOverrider, CreateDriveOverrider, "ZOV Drive Overrider", "Wirrow.DriveOverrider"),
};
const ULONG kRowCount = sizeof kRows / sizeof kRows[0];
}  // namespace

const ServerModule g_wirrowModule = {kRows, &kRowCount, &LIBID_WirrowLib, 1, 0, "libwirrow.so"};

}  // namespace zov

ZOV_SERVER_EXPORTS(::zov::g_wirrowModule)

ZOV_EXPORT const ZovTypeLibDesc* ZovGetTypeLibDesc() { return WirrowLib_Desc(); }
