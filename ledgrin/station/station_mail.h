// The station's ready-made mail objects: IZovStation::CreateObject hands the
// names "Wirrow.ReadEMail", "Wirrow.SendEMail" and "Ledgrin.SiteDataTransfer"
// (any case) here. The reader is a "Wirrow.ReadEMailPOP3" logged on with the
// station's POP3 settings, the sender a "Wirrow.SendEMailSMTP" connected with
// its SMTP settings (after a POP3 log-in when they ask for one), and the
// transfer object "Ledgrin.SiteDataTransferEMail" as the station creates any
// ProgID.
#pragma once

#include <functional>
#include <string>

#include "station_idl.h"

namespace zov {

// True for the three names above, compared without regard to case.
bool IsStationMailObjectName(const std::string& name);

// Makes the object for one of the three names. `createByProgId` creates a
// ProgID as the station's CreateObject does (for the transfer object).
// Missing e-mail settings give 8229 "Please setup your E-Mail settings under
// Setup, Marlix Settings, Email." with the source "Wirrow.ReadEMail" or
// "Wirrow.SendEMail"; the mail objects' own failures come back unchanged.
HRESULT CreateStationMailObject(IZovStation* station, LONG version, const std::string& name,
                                const std::function<HRESULT(const std::string&, IUnknown**)>& createByProgId,
                                IUnknown** object);

}  // namespace zov
