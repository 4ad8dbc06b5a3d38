// The connection of one "Wirrow.Telnet" object: a TCP socket and a reader
// thread that answers the server's option negotiation as chunks arrive, so
// the negotiation goes on while the client is busy (the object is driven by
// no message loop). Received text is otherwise dropped.
//
//   TelnetConnection c;
//   if (!c.Connect("127.0.0.1", 23, 10000)) ...;   // waits for the connection
//   c.SendLine("user");                             // "user\n" in one send
//   c.SendExit();                                   // "exit\n\n"
//
// Sends from the client and the reader's replies never interleave.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/socket.h"

namespace zov::telnet {

class TelnetConnection {
 public:
  TelnetConnection() = default;
  TelnetConnection(const TelnetConnection&) = delete;
  TelnetConnection& operator=(const TelnetConnection&) = delete;
  ~TelnetConnection() { Close(); }

  // Closes any earlier connection, then connects to host and port, waiting at
  // most timeoutMs, and starts the reader. False (with net::LastError())
  // when no connection is made.
  bool Connect(const std::string& host, uint16_t port, int timeoutMs);
  bool IsConnected() const;

  // The text and one line feed in one send; false when not connected or when
  // not every byte could be sent.
  bool SendLine(const std::string& text);
  // The exit command: "exit\n" sent as a line.
  bool SendExit() { return SendLine("exit\n"); }

  // Stops the reader and closes the socket.
  void Close();

 private:
  void ReadLoop();

  mutable std::mutex sendMutex_;  // the socket's sends, and its replacement
  net::Socket socket_;
  std::thread reader_;
  int wakeFd_ = -1;  // an eventfd that ends the reader's wait
  std::atomic<bool> stop_{false};
};

}  // namespace zov::telnet
