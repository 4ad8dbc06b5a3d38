// The network layer in one include: sockets (socket.h), the TLS channel
// (tls_channel.h) and the engine of line-based protocols (line_protocol.h).
#pragma once

#include "platform/net/line_protocol.h"
#include "platform/net/socket.h"
#include "platform/net/tls_channel.h"
