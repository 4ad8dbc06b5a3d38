// The channel add-in's commands: the handler that answers every software
// message the server end sends over "ZOV", on the user's own PC.
//
//   type              parameters read                       reply
//   PING              -                                     PONG
//   FILETRANSFER      DESTINATION SOURCEDATA MODE OUTPUT    FILETRANSFERRESULT: ERRORMESSAGE
//   RUNCOMMAND        COMMAND PROGRAMDIR                    RUNCOMMANDRESULT: ERRORMESSAGE
//   GETMITCHELLDATA   -                                     GETMITCHELLDATARESULT: MESSAGE
//   SENDMITCHELLDATA  MESSAGE                               SENDMITCHELLDATARESULT: MESSAGE ("")
//   BWACCESS          COMPANY BWACCESS PROGRAMDIR ...       BWACCESSRESULT: PAYROLLCHECKS or
//                                                           ERRORMESSAGE (only with PAYROLLCHECKS TRUE)
//
// Types compare without regard to case; any other type has no reply. The
// peer's paths and command lines are carried out as they come: the peer is
// the user's own program on the other end of the user's own channel.
// Errors of a command travel in its reply; only a reply that cannot be made
// (or a BWAccess runner that cannot be created) is shown as a message box.
#pragma once

#include "ledgrin/remote/channel_addin.h"

namespace zov {

class ZovSoftwareMessageHandler : public VornSoftwareMessageHandler {
 public:
  IZovSoftwareMessage* HandleMessage(IZovSoftwareMessage* message) override;
};

// UTF-16 text up to its first NUL in Windows-1252; a character that code
// page lacks becomes "?".
std::string Utf16ToWindows1252(std::u16string_view text);

}  // namespace zov
