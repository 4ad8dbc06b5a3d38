// Wirrow's server module: its class table and type library for the frame.
#pragma once

#include "platform/comserver/com_frame.h"

namespace zov {
extern const ServerModule g_wirrowModule;
}  // namespace zov
