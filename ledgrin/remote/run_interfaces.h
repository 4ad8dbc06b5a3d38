// "Ledgrin.RunInterfaces" and "Ledgrin.RunInterfaces2": the point-of-sale
// interface programs of the station's t_interfaces rows (read in
// import_order, register_number order), started on this machine through the
// utility library, or on the user's own PC over the channel "ZOV" when the
// row says so (over_virtual_channel).
//
// Command lines given to a program started here (station 3, program P):
//   LaunchPoller          P 3  /LAUNCHPOLLER | P 3  /SENDITEMS /GETSALES
//   LaunchPost            P 3 /POST         (the second object: with
//                                            /REGISTER_NUMBER=n, none for 0)
//   LaunchImport          P 3 /IMPORTALL | /IMPORTMOD [/DONT_FLIP_MODIFIED_FLAG]
//                         [/REGISTER_NUMBER=n] [/DONT_WAIT_FOR_SEND]
// then " /AUTO" and " /WAIT" when set (and Wait waits for the program), in
// the folder of the program part of the line. Over the channel the row's
// vc_command_line or vc_synch_send goes as it stands.
//
// The first object works on the first row; the second browses every row
// (IZovList) and adds per-register launches and the repair catalog.
#pragma once

#include "platform/comserver/com_frame.h"

namespace zov {

HRESULT CreateRunInterfaces(IUnknown* outer, CUnknown** object);
HRESULT CreateRunInterfaces2(IUnknown* outer, CUnknown** object);

}  // namespace zov
