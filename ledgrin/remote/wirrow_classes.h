// The class IDs of Wirrow's objects that remote operation creates in process
// (its interfaces are declared in remote_peers.idl).
#pragma once

#include "platform/com/com.h"

namespace zov {

// "Wirrow.SoftwareMessage"
inline constexpr CLSID kClsidSoftwareMessage = {0x06B035C1, 0x4723, 0x488E, {0xB2, 0x06, 0xFF, 0xD4, 0x4C, 0x7A, 0x5C, 0xA3}};
// "Wirrow.GlobalQueue"
inline constexpr CLSID kClsidGlobalQueue = {0x62C1815E, 0xE221, 0x4AD3, {0xB1, 0x93, 0x18, 0xFD, 0xDF, 0xDB, 0xDE, 0x53}};
// "Wirrow.TerminalServerChannel"
inline constexpr CLSID kClsidTerminalServerChannel = {
    0x3EB9B02B, 0xB63F, 0x43AD, {0x92, 0x81, 0x83, 0x61, 0x24, 0x53, 0xE2, 0xE6}};

}  // namespace zov
