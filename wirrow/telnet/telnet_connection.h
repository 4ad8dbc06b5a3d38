// The connection of one "Wirrow.Telnet" object: a TCP socket and a reader
// thread that answers the server's option negotiation as chunks arrive, so
// the negotiation goes on while the client is busy (the object is driven by
// no message loop). Received text is otherwise dropped.
//
//   TelnetConnection c;
//   if (!c.Connect("127.0.0.1", 23, 10000)) ...;   // waits for the connection
//   c.SendLine("user");                             // "user\n" in one send
//   c.SendExitAndWait(5000);                        // "exit\n\n", then the server's close
//
// Sends from the client and the reader's replies never interleave.
#pragma once

#include <atomic>
#include <condition_variable>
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
  // The exit command, then a wait of at most `timeoutMs` until the server
  // closes the connection: a server hangs up the shell when the connection
  // closes, so closing at once can cost the last commands sent before.
  // The wait is made once per connection (a server that did not close after
  // the first exit command is not waited for again). True when the server
  // has closed.
  bool SendExitAndWait(int timeoutMs);

  // Stops the reader and closes the socket.
  void Close();

 private:
  // Answers the negotiation until the server closes or Close stops it,
  // then tells any waiter that the reading has ended.
  void ReadLoop();
  void ReadUntilEnd();

  mutable std::mutex sendMutex_;  // the socket's sends, and its replacement
  net::Socket socket_;
  std::thread reader_;
  int wakeFd_ = -1;  // an eventfd that ends the reader's wait
  std::atomic<bool> stop_{false};
  std::mutex endMutex_;  // readerEnded_ and exitWaited_
  std::condition_variable readerEnd_;
  bool readerEnded_ = false;
  bool exitWaited_ = false;
};

}  // namespace zov::telnet
