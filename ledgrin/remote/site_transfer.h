// "Ledgrin.SiteDataTransferEMail" (also what the station's CreateObject
// gives for "Ledgrin.SiteDataTransfer"): site data files by e-mail between
// head office and its remote sites, through the station's ready mail
// sender and reader, after an internet connector (made through the station
// when the client gave none) has connected.
//
//   at a remote site (AtRemoteSite true)   at head office
//   Send: Files to "CorpExportEMailTo",    Send: Files to the e-mail address
//         "VORN_Remote_Export-" + station        of site DestSite,
//                                                "VORN_HQ_Export-" + DestSite
//   Receive: what head office mailed to    Receive: the exports of every
//         this site                              remote site of this head office
//
// Received files go into the receiving station's transfer folder; Files
// lists them afterwards, each followed by ";".
#pragma once

#include "platform/comserver/com_frame.h"

namespace zov {

HRESULT CreateSiteDataTransferEMail(IUnknown* outer, CUnknown** object);

}  // namespace zov
