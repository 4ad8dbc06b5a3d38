// The virtual channel over AF_UNIX SOCK_SEQPACKET sockets: paths, framing,
// connecting, listening, reading and writing chunks.
#include "platform/vchannel/virtual_channel.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ipc/ipc.h"

namespace zov::vchannel {

namespace {

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetLe32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

std::string ChannelFolder() {
  if (const char* dir = getenv("ZOV_CHANNEL_DIR"); dir && *dir) return dir;
  if (const char* run = getenv("XDG_RUNTIME_DIR"); run && *run) return std::string(run) + "/zov-channels";
  return "/tmp/zov-channels-" + std::to_string(geteuid());
}

// A socket of the channel's kind and the address of path for it; -1 with
// *error when either cannot be made.
int ChannelSocket(const std::string& path, sockaddr_un* address, int* error) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) {
    *error = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) *error = errno;
  return fd;
}

// The peer of a connected socket must be this user.
bool PeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == geteuid();
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

std::vector<std::string> EncodeMessage(const void* data, size_t length) {
  std::vector<std::string> packets;
  const char* bytes = static_cast<const char*>(data);
  size_t at = 0;
  do {
    const size_t n = std::min(kChunkBody, length - at);
    uint32_t flags = 0;
    if (at == 0) flags |= kFlagFirst;
    if (at + n == length) flags |= kFlagLast;
    std::string packet;
    packet.reserve(kHeaderSize + n);
    PutLe32(packet, static_cast<uint32_t>(length));
    PutLe32(packet, flags);
    if (n) packet.append(bytes + at, n);
    packets.push_back(std::move(packet));
    at += n;
  } while (at < length);
  return packets;
}

std::string ChannelPath(std::string_view name, bool make, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  *error = 0;
  name = name.substr(0, kMaxNameLength);
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\0", 2)) != name.npos) {
    *error = EINVAL;
    return {};
  }
  std::string folder = ChannelFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (make && !ipc::PrivateFolder(folder, error)) return {};
  return folder + "/" + std::string(name);
}

ChannelEnd::ChannelEnd(ChannelEnd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ChannelEnd& ChannelEnd::operator=(ChannelEnd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool ChannelEnd::Connect(std::string_view name, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  Close();
  const std::string path = ChannelPath(name, false, error);
  sockaddr_un address;
  const int fd = path.empty() ? -1 : ChannelSocket(path, &address, error);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = errno;
    close(fd);
    return false;
  }
  if (!PeerIsThisUser(fd)) {
    *error = EACCES;
    close(fd);
    return false;
  }
  timeval timeout{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  fd_ = fd;
  return true;
}

bool ChannelEnd::WritePacket(std::string_view packet, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  if (fd_ < 0) {
    *error = ENOTCONN;
    return false;
  }
  for (;;) {
    ssize_t n = send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL);
    if (n >= 0) return true;
    if (errno == EINTR) continue;
    *error = errno;
    return false;
  }
}

bool ChannelEnd::WriteMessage(const void* data, size_t length, int* error) {
  for (const std::string& packet : EncodeMessage(data, length))
    if (!WritePacket(packet, error)) return false;
  return true;
}

int ChannelEnd::ReadPacket(std::string* packet, int timeoutMs, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  *error = 0;
  if (fd_ < 0) {
    *error = ENOTCONN;
    return -1;
  }
  if (timeoutMs > 0 && !WaitReadable(fd_, timeoutMs)) return 0;
  char buffer[kMaxPacket];
  ssize_t n;
  do {
    n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  if (n < 0) {
    *error = errno;
    return -1;
  }
  if (n == 0) {
    // The peer closed its end (a packet of no bytes is never sent).
    *error = EPIPE;
    return -1;
  }
  packet->assign(buffer, static_cast<size_t>(n));
  return 1;
}

int ChannelEnd::ReadChunk(Chunk* chunk, int timeoutMs, int* error) {
  std::string packet;
  int r = ReadPacket(&packet, timeoutMs, error);
  if (r <= 0) return r;
  *chunk = Chunk();
  if (packet.size() > kHeaderSize) {
    chunk->totalLength = GetLe32(packet.data());
    chunk->flags = GetLe32(packet.data() + 4);
    chunk->body = packet.substr(kHeaderSize);
  }
  return 1;
}

void ChannelEnd::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ChannelListener::Listen(std::string_view name, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  Close();
  const std::string path = ChannelPath(name, true, error);
  sockaddr_un address;
  const int fd = path.empty() ? -1 : ChannelSocket(path, &address, error);
  if (fd < 0) return false;
  unlink(path.c_str());  // a socket left by an end that died
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    *error = errno;
    close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

ChannelEnd ChannelListener::Accept(int timeoutMs) {
  if (fd_ < 0 || !WaitReadable(fd_, timeoutMs)) return ChannelEnd();
  int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return ChannelEnd();
  if (!PeerIsThisUser(fd)) {
    close(fd);
    return ChannelEnd();
  }
  return ChannelEnd(fd);
}

void ChannelListener::Close() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(path_.c_str());
  }
  fd_ = -1;
  path_.clear();
}

}  // namespace zov::vchannel
