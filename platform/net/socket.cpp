// TCP client and listening sockets over POSIX sockets and poll().
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

namespace zov::net {

namespace {

thread_local int t_lastError = 0;

bool MakeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

using Clock = std::chrono::steady_clock;

// Waits for `events` on fd: 1 ready, 0 time-out, -1 error (errno). A wait of
// -1 has no end; EINTR restarts with the time left.
int WaitFor(int fd, short events, int timeoutMs) {
  const auto start = Clock::now();
  for (;;) {
    int left = timeoutMs;
    if (timeoutMs > 0) {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      left = spent >= timeoutMs ? 0 : timeoutMs - static_cast<int>(spent);
    }
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, left);
    if (r > 0) return 1;
    if (r == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// Connects one address within the time-out; the descriptor or -1 (errno).
int ConnectOne(const sockaddr* sa, socklen_t len, int timeoutMs) {
  int fd = socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return -1;
  int r;
  do r = connect(fd, sa, len);
  while (r != 0 && errno == EINTR);
  if (r == 0) return fd;
  if (errno != EINPROGRESS) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  int w = WaitFor(fd, POLLOUT, timeoutMs);
  int err = 0;
  socklen_t errLen = sizeof err;
  if (w == 0) err = ETIMEDOUT;
  else if (w < 0) err = errno;
  else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0) err = errno;
  if (err == 0) return fd;
  close(fd);
  errno = err;
  return -1;
}

}  // namespace

int LastError() { return t_lastError; }
void SetLastError(int number) { t_lastError = number; }

int DefaultTimeoutMs() {
  const char* text = getenv("ZOV_NET_TIMEOUT");
  if (!text || !*text) return -1;
  char* end = nullptr;
  double seconds = strtod(text, &end);
  if (end == text || !std::isfinite(seconds) || seconds <= 0) return -1;
  if (seconds > 86400.0 * 24) return -1;
  return static_cast<int>(std::ceil(seconds * 1000.0));
}

// ---- SocketAddress ----

SocketAddress::SocketAddress(const sockaddr* sa, socklen_t len) {
  if (len > 0 && len <= sizeof storage_) {
    memcpy(&storage_, sa, len);
    length_ = len;
  }
}

bool SocketAddress::Parse(const std::string& numericHost, uint16_t port) {
  storage_ = {};
  length_ = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage_);
  if (inet_pton(AF_INET, numericHost.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length_ = sizeof(sockaddr_in);
    return true;
  }
  storage_ = {};
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage_);
  if (inet_pton(AF_INET6, numericHost.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length_ = sizeof(sockaddr_in6);
    return true;
  }
  storage_ = {};
  return false;
}

namespace {
// The IPv4 address of an AF_INET or v4-mapped AF_INET6 address.
bool AsV4(const sockaddr_storage& s, in_addr& out) {
  if (s.ss_family == AF_INET) {
    out = reinterpret_cast<const sockaddr_in&>(s).sin_addr;
    return true;
  }
  if (s.ss_family == AF_INET6) {
    const auto& a6 = reinterpret_cast<const sockaddr_in6&>(s).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
      memcpy(&out, a6.s6_addr + 12, 4);
      return true;
    }
  }
  return false;
}
}  // namespace

std::string SocketAddress::Host() const {
  char text[INET6_ADDRSTRLEN] = "";
  in_addr v4{};
  if (AsV4(storage_, v4)) {
    inet_ntop(AF_INET, &v4, text, sizeof text);
  } else if (storage_.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage_).sin6_addr, text, sizeof text);
  }
  return text;
}

uint16_t SocketAddress::Port() const {
  if (storage_.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage_).sin_port);
  if (storage_.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage_).sin6_port);
  return 0;
}

void SocketAddress::SetPort(uint16_t port) {
  if (storage_.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(storage_).sin_port = htons(port);
  if (storage_.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(storage_).sin6_port = htons(port);
}

bool SocketAddress::SameHost(const SocketAddress& other) const {
  if (!IsValid() || !other.IsValid()) return false;
  in_addr a{}, b{};
  bool av4 = AsV4(storage_, a), bv4 = AsV4(other.storage_, b);
  if (av4 || bv4) return av4 && bv4 && a.s_addr == b.s_addr;
  if (storage_.ss_family != AF_INET6 || other.storage_.ss_family != AF_INET6) return false;
  return memcmp(&reinterpret_cast<const sockaddr_in6&>(storage_).sin6_addr,
                &reinterpret_cast<const sockaddr_in6&>(other.storage_).sin6_addr, sizeof(in6_addr)) == 0;
}

bool IsNumericHost(const std::string& host) {
  SocketAddress a;
  return a.Parse(host, 0);
}

// ---- Socket ----

Socket::Socket(int fd) : fd_(fd) {
  if (fd_ >= 0) MakeNonBlocking(fd_);
}

Socket::Socket(Socket&& o) noexcept : fd_(o.fd_), timeoutMs_(o.timeoutMs_) { o.fd_ = -1; }

Socket& Socket::operator=(Socket&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    timeoutMs_ = o.timeoutMs_;
    o.fd_ = -1;
  }
  return *this;
}

bool Socket::Connect(const std::string& host, uint16_t port) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0 && rc == EAI_NONAME) {
    // Without a configured non-loopback address AI_ADDRCONFIG hides
    // "localhost"'s addresses; ask once more without it.
    hints.ai_flags = 0;
    rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  }
  if (rc != 0) {
    SetLastError(rc == EAI_SYSTEM ? errno : EHOSTUNREACH);
    return false;
  }
  int lastErr = EHOSTUNREACH;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    int fd = ConnectOne(ai->ai_addr, ai->ai_addrlen, timeoutMs_);
    if (fd >= 0) {
      fd_ = fd;
      freeaddrinfo(list);
      SetLastError(0);
      return true;
    }
    lastErr = errno;
  }
  freeaddrinfo(list);
  SetLastError(lastErr);
  return false;
}

bool Socket::Connect(const SocketAddress& address) {
  Close();
  if (!address.IsValid()) {
    SetLastError(EINVAL);
    return false;
  }
  int fd = ConnectOne(address.Get(), address.Length(), timeoutMs_);
  if (fd < 0) {
    SetLastError(errno);
    return false;
  }
  fd_ = fd;
  SetLastError(0);
  return true;
}

bool Socket::SetNoDelay(bool on) {
  int v = on ? 1 : 0;
  if (setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) == 0) return true;
  SetLastError(errno);
  return false;
}

bool Socket::SetCork(bool on) {
  int v = on ? 1 : 0;
  if (setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &v, sizeof v) == 0) return true;
  SetLastError(errno);
  return false;
}

ssize_t Socket::Send(const void* data, size_t length) {
  if (fd_ < 0) {
    SetLastError(ENOTCONN);
    return -1;
  }
  for (;;) {
    ssize_t n = send(fd_, data, length, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    int w = WaitFor(fd_, POLLOUT, timeoutMs_);
    if (w == 0) errno = ETIMEDOUT;
    if (w <= 0) break;
  }
  SetLastError(errno);
  return -1;
}

bool Socket::SendAll(const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = Send(p, length);
    if (n <= 0) {
      if (n == 0) SetLastError(EPIPE);
      return false;
    }
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t Socket::Receive(void* buffer, size_t length) {
  if (fd_ < 0) {
    SetLastError(ENOTCONN);
    return -1;
  }
  for (;;) {
    ssize_t n = recv(fd_, buffer, length, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    int w = WaitFor(fd_, POLLIN, timeoutMs_);
    if (w == 0) errno = ETIMEDOUT;
    if (w <= 0) break;
  }
  SetLastError(errno);
  return -1;
}

int Socket::WaitReadable(int timeoutMs) {
  if (fd_ < 0) {
    SetLastError(ENOTCONN);
    return -1;
  }
  int w = WaitFor(fd_, POLLIN, timeoutMs);
  if (w < 0) SetLastError(errno);
  return w;
}

bool Socket::Shutdown(int how) {
  if (fd_ < 0) return false;
  if (shutdown(fd_, how) == 0) return true;
  SetLastError(errno);
  return false;
}

void Socket::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

bool Socket::LocalAddress(SocketAddress& out) const {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    SetLastError(fd_ < 0 ? ENOTCONN : errno);
    return false;
  }
  out = SocketAddress(reinterpret_cast<sockaddr*>(&ss), len);
  return true;
}

bool Socket::PeerAddress(SocketAddress& out) const {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    SetLastError(fd_ < 0 ? ENOTCONN : errno);
    return false;
  }
  out = SocketAddress(reinterpret_cast<sockaddr*>(&ss), len);
  return true;
}

// ---- Listener ----

bool Listener::Listen(const SocketAddress& local, int backlog) {
  Close();
  if (!local.IsValid()) {
    SetLastError(EINVAL);
    return false;
  }
  int fd = socket(local.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    SetLastError(errno);
    return false;
  }
  if (bind(fd, local.Get(), local.Length()) != 0 || listen(fd, backlog) != 0) {
    SetLastError(errno);
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool Listener::LocalAddress(SocketAddress& out) const {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    SetLastError(fd_ < 0 ? EBADF : errno);
    return false;
  }
  out = SocketAddress(reinterpret_cast<sockaddr*>(&ss), len);
  return true;
}

bool Listener::Accept(const SocketAddress* allowedPeer, Socket& out) {
  if (fd_ < 0) {
    SetLastError(EBADF);
    return false;
  }
  const auto start = Clock::now();
  for (;;) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      SocketAddress peer(reinterpret_cast<sockaddr*>(&ss), len);
      if (!allowedPeer || peer.SameHost(*allowedPeer)) {
        out = Socket(fd);
        out.SetTimeoutMs(timeoutMs_);
        return true;
      }
      close(fd);  // not the server we spoke to: refuse and keep waiting
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    int left = timeoutMs_;
    if (timeoutMs_ > 0) {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      left = spent >= timeoutMs_ ? 0 : timeoutMs_ - static_cast<int>(spent);
    }
    int w = WaitFor(fd_, POLLIN, left);
    if (w == 0) errno = ETIMEDOUT;
    if (w <= 0) break;
  }
  SetLastError(errno);
  return false;
}

void Listener::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace zov::net
