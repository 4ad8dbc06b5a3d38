// TCP sockets for the protocol engines: a client socket that connects to
// every address of a name in turn, a listening socket for FTP's active mode,
// and the thread's last error number that the engines write into their
// "Network error %d" texts.
//
//   zov::net::Socket s;
//   if (!s.Connect("ftp.example", 21)) report(zov::net::LastError());
//   s.SetNoDelay(true);
//   s.SendAll("NOOP\r\n", 6);
//   char buf[512];
//   ssize_t n = s.Receive(buf, sizeof buf);   // 0: the peer closed; -1: LastError()
//
// Every socket is non-blocking underneath and waits with poll(), so that one
// time-out covers connect, receive, send and accept. There is no time-out
// unless one is set: per socket with SetTimeoutMs, or for every new socket
// through the environment variable ZOV_NET_TIMEOUT (seconds, a fraction
// allowed). A wait that runs out fails with ETIMEDOUT. EINTR is retried.
//
// Error numbers are errno values (ECONNREFUSED 111, ETIMEDOUT 110,
// ECONNRESET 104, EPIPE 32, ...); a name that does not resolve gives
// EHOSTUNREACH (113); a line or reply beyond the readers' limits EMSGSIZE (90).
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace zov::net {

// The last error number of a socket call made on this thread (0 = none).
int LastError();
void SetLastError(int number);

// The time-out that new sockets take, in milliseconds; -1 = wait without end.
// From ZOV_NET_TIMEOUT, read at each call.
int DefaultTimeoutMs();

// An IPv4 or IPv6 address and port.
class SocketAddress {
 public:
  SocketAddress() = default;
  SocketAddress(const sockaddr* sa, socklen_t len);
  // A numeric address ("127.0.0.1", "::1") and port; false when not numeric.
  bool Parse(const std::string& numericHost, uint16_t port);

  int Family() const { return storage_.ss_family; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage_); }
  socklen_t Length() const { return length_; }
  bool IsValid() const { return length_ != 0; }

  // The numeric host ("192.168.1.20", "::1"); an IPv4 address mapped into
  // IPv6 is written as IPv4.
  std::string Host() const;
  uint16_t Port() const;
  void SetPort(uint16_t port);
  // The same host (the port is not compared); mapped IPv4 equals plain IPv4.
  bool SameHost(const SocketAddress& other) const;

 private:
  sockaddr_storage storage_{};
  socklen_t length_ = 0;
};

// True when `host` is a numeric IPv4 or IPv6 address.
bool IsNumericHost(const std::string& host);

// A connected TCP socket. Move-only; closes its descriptor when destroyed.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd);  // takes a connected descriptor (made non-blocking)
  Socket(Socket&& o) noexcept;
  Socket& operator=(Socket&& o) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { Close(); }

  // Resolves `host` (IPv4 and IPv6) and tries every address in turn until one
  // connects. False with LastError() set when none does.
  bool Connect(const std::string& host, uint16_t port);
  bool Connect(const SocketAddress& address);

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  bool SetNoDelay(bool on);
  // While corked, only full segments leave; the rest goes with the next
  // uncork or shutdown(SHUT_WR), in the same segment as the FIN.
  bool SetCork(bool on);

  // This socket's wait limit in milliseconds (-1 = none).
  void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
  int TimeoutMs() const { return timeoutMs_; }

  // One send of up to `length` bytes once the socket can take them: the count
  // sent, or -1 (LastError()). Never raises SIGPIPE.
  ssize_t Send(const void* data, size_t length);
  // Sends everything; false on the first failure.
  bool SendAll(const void* data, size_t length);
  // One receive once data is there: the count, 0 when the peer closed, -1 on
  // error (LastError(); ETIMEDOUT when the wait ran out).
  ssize_t Receive(void* buffer, size_t length);
  // Waits until data (or the peer's close) can be read: 1 ready, 0 the wait
  // of `timeoutMs` ran out (-1 = no limit, 0 = just poll), -1 error.
  int WaitReadable(int timeoutMs);

  // shutdown(2): SHUT_WR, SHUT_RD or SHUT_RDWR.
  bool Shutdown(int how);
  void Close();

  bool LocalAddress(SocketAddress& out) const;
  bool PeerAddress(SocketAddress& out) const;

 private:
  int fd_ = -1;
  int timeoutMs_ = DefaultTimeoutMs();
};

// A listening TCP socket (FTP's active mode).
class Listener {
 public:
  Listener() = default;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { Close(); }

  // Listens on `local` (its port 0 = any free port).
  bool Listen(const SocketAddress& local, int backlog);
  bool LocalAddress(SocketAddress& out) const;
  // Accepts the first connection whose peer is `allowedPeer`'s host; a
  // connection from any other host is closed and the wait goes on. Null
  // accepts anyone. Waits at most the listener's time-out in all.
  bool Accept(const SocketAddress* allowedPeer, Socket& out);
  void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
  void Close();

 private:
  int fd_ = -1;
  int timeoutMs_ = DefaultTimeoutMs();
};

}  // namespace zov::net
