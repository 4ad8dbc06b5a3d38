// Ledgrin's server module: its class table and type library for the frame.
#pragma once

#include "ledgrin/core/com_frame.h"

namespace zov {
extern const ServerModule g_ledgrinModule;
}  // namespace zov
