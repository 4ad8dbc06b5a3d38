// Wirrow's class table, module description and exports. Rows keep the table's
// order (older "Ledgrin." names first, then the current "Wirrow." names) as
// the classes are built.
#include "platform/comserver/com_frame.h"
#include "wirrow/channel/channel_objects.h"
#include "wirrow/dialup/ras_object.h"
#include "wirrow/log/log_objects.h"
#include "wirrow/mail/mail_objects.h"
#include "wirrow/module.h"
#include "wirrow/transfer/ftp.h"
#include "wirrow/transfer/http.h"
#include "wirrow/transfer/ieftp.h"
#include "wirrow/transfer/sftp.h"
#include "wirrow/telnet/telnet.h"
#include "wirrow/util/drive_overrider.h"
#include "wirrow/util/util_objects.h"
#include "wirrow_idl.h"

namespace zov {

namespace {
#define WIRROW_ROW(clsid, creator, friendly, progid) \
  {&clsid, creator, friendly, progid, progid ".1", &LIBID_WirrowLib, nullptr, nullptr, "Apartment"}

const CoclassTableEntry kRows[] = {
    WIRROW_ROW(CLSID_ZovRas, CreateRas, "ZOV Remote Access Server", "Ledgrin.Ras"),
    WIRROW_ROW(CLSID_ZovSendMail, CreateSendMail, "ZOV Send Mail", "Ledgrin.SendMail"),
    WIRROW_ROW(CLSID_ZovStdOutStatus, CreateStdOutStatus, "ZOV StdOutStatus", "Ledgrin.StdOutStatus"),
    WIRROW_ROW(CLSID_ZovReadMail, CreateReadMail, "ZOV Read Mail", "Ledgrin.ReadMail"),
    WIRROW_ROW(CLSID_ZovReadMailPOP3, CreateReadMailPOP3, "ZOV Read Mail POP3", "Ledgrin.ReadMailPOP3"),
    WIRROW_ROW(CLSID_ZovSendMailSMTP, CreateSendMailSMTP, "ZOV Send Mail SMTP", "Ledgrin.SendMailSMTP"),
    WIRROW_ROW(CLSID_ZovFTP, CreateFTP, "ZOV FTP", "Ledgrin.FTP"),
    WIRROW_ROW(CLSID_ZovRas, CreateRas, "ZOV Remote Access Server", "Wirrow.Ras"),
    WIRROW_ROW(CLSID_ZovSendMail, CreateSendMail, "ZOV Send Mail", "Wirrow.SendMail"),
    WIRROW_ROW(CLSID_ZovStdOutStatus, CreateStdOutStatus, "ZOV StdOutStatus", "Wirrow.StdOutStatus"),
    WIRROW_ROW(CLSID_ZovReadMail, CreateReadMail, "ZOV Read Mail", "Wirrow.ReadMail"),
    WIRROW_ROW(CLSID_ZovReadMailPOP3, CreateReadMailPOP3, "ZOV Read Mail POP3", "Wirrow.ReadMailPOP3"),
    WIRROW_ROW(CLSID_ZovSendMailSMTP, CreateSendMailSMTP, "ZOV Send Mail SMTP", "Wirrow.SendMailSMTP"),
    WIRROW_ROW(CLSID_ZovFTP, CreateFTP, "ZOV FTP", "Wirrow.FTP"),
    WIRROW_ROW(CLSID_ZovSendEMailMAPI, CreateSendEMailMAPI, "ZOV Send EMail MAPI", "Wirrow.SendEMailMAPI"),
    WIRROW_ROW(CLSID_ZovSendEMailSMTP, CreateSendEMailSMTP, "ZOV Send EMail SMTP", "Wirrow.SendEMailSMTP"),
    WIRROW_ROW(CLSID_ZovReadEMailMAPI, CreateReadEMailMAPI, "ZOV Read EMail MAPI", "Wirrow.ReadEMailMAPI"),
    WIRROW_ROW(CLSID_ZovReadEMailPOP3, CreateReadEMailPOP3, "ZOV Read EMail POP3", "Wirrow.ReadEMailPOP3"),
    WIRROW_ROW(CLSID_ZovTerminalServerChannel, CreateTerminalServerChannel, "ZOV Terminal Server Channel",
               "Wirrow.TerminalServerChannel"),
    WIRROW_ROW(CLSID_ZovSoftwareMessage, CreateSoftwareMessage, "ZOV Software Message", "Wirrow.SoftwareMessage"),
    WIRROW_ROW(CLSID_ZovGlobalQueue, CreateGlobalQueue, "ZOV Global Queue", "Wirrow.GlobalQueue"),
    WIRROW_ROW(CLSID_ZovIEFTP, CreateIEFTP, "ZOV Internet Explorer FTP", "Wirrow.IEFTP"),
    WIRROW_ROW(CLSID_ZovLockFile, CreateLockFile, "ZOV Lock File", "Wirrow.LockFile"),
    WIRROW_ROW(CLSID_ZovSoundex, CreateSoundex, "ZOV Soundex", "Wirrow.Soundex"),
    WIRROW_ROW(CLSID_ZovDriveOverrider, CreateDriveOverrider, "ZOV Drive Overrider", "Wirrow.DriveOverrider"),
    WIRROW_ROW(CLSID_ZovTelnet, CreateTelnet, "ZOV Telnet", "Wirrow.Telnet"),
    WIRROW_ROW(CLSID_ZovLogMessage, CreateLogMessage, "ZOV Log Message", "Wirrow.LogMessage"),
    WIRROW_ROW(CLSID_ZovHTTP, CreateHTTP, "ZOV HTTP", "Wirrow.HTTP"),
    WIRROW_ROW(CLSID_ZovSFTP, CreateSFTPwod, "ZOV SFTP", "Wirrow.SFTP"),
    WIRROW_ROW(CLSID_ZovSFTPwod, CreateSFTPwod, "ZOV SFTP wod", "Wirrow.SFTPwod"),
    WIRROW_ROW(CLSID_ZovFindFiles, CreateFindFiles, "ZOV Find Files", "Wirrow.FindFiles"),
};
const ULONG kRowCount = sizeof kRows / sizeof kRows[0];
}  // namespace

const ServerModule g_wirrowModule = {kRows, &kRowCount, &LIBID_WirrowLib, 1, 0, "libwirrow.so"};

}  // namespace zov

ZOV_SERVER_EXPORTS(::zov::g_wirrowModule)

ZOV_EXPORT const ZovTypeLibDesc* ZovGetTypeLibDesc() { return WirrowLib_Desc(); }
