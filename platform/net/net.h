// The network layer in one include: sockets (socket.h), the TLS channel
// (tls_channel.h), the engine of line-based protocols (line_protocol.h) and
// the session engine of the command/reply protocols (session.h).
#pragma once

#include "platform/net/line_protocol.h"
#include "platform/net/session.h"
#include "platform/net/socket.h"
#include "platform/net/tls_channel.h"
