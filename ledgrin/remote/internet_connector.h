// "Ledgrin.InternetConnector": makes sure the station can reach the
// internet before mail is sent or fetched. When the station's setting
// "RASConnectionName" names a dial-up entry, Connect reuses an active
// connection of that name (compared without regard to case) or dials it
// through "Wirrow.Ras"; without the setting the station counts as always
// connected. Disconnect, and the release of the last reference, hang up
// only a line that Connect itself dialled.
//
//   NOT DIALLED --Connect dials--> DIALLED --Disconnect / last release: HangUp--> NOT DIALLED
//   Connect reusing a connection, or without a dial-up object, leaves it
//   NOT DIALLED (already connected: nothing to hang up).
#pragma once

#include "platform/comserver/com_frame.h"

namespace zov {

HRESULT CreateInternetConnector(IUnknown* outer, CUnknown** object);

}  // namespace zov
