// "Ledgrin.EDI": a station's EDI invoices fetched into the download folder
// of t_edi. The setting "EDIConnectType" 1 reads the station's mailbox (the
// attachments and bodies of the messages that match "EDIEmailFromCriteria"
// and "EDIEmailSubCriteria", deleted afterwards unless "EDIDeleteEmail" says
// no); anything else dials the EasyLink network with the modem of t_edi
// through the outside EDI library (parvel.h), loaded when the object is
// made. The client opens the object on a station, may give it a status
// object, calls Download and reads DownloadedFiles, the files the mailbox
// download stored (attachments first, each followed by ";").
#pragma once

#include "platform/comserver/com_frame.h"

namespace zov {

HRESULT CreateEDI(IUnknown* outer, CUnknown** object);

}  // namespace zov
