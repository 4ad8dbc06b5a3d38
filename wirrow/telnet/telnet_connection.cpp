// The Telnet connection: bounded connect, whole-line sends, the reader
// thread that answers option negotiation chunk by chunk, and the wait for
// the server's close after the exit command.
#include "wirrow/telnet/telnet_connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "wirrow/telnet/telnet_protocol.h"

namespace zov::telnet {
namespace {

// The Part's receive buffer: one chunk is at most this many bytes.
constexpr size_t kChunkSize = 1024;

}  // namespace

bool TelnetConnection::Connect(const std::string& host, uint16_t port, int timeoutMs) {
  Close();
  net::Socket socket;
  socket.SetTimeoutMs(timeoutMs);
  if (!socket.Connect(host, port)) return false;
  socket.SetNoDelay(true);
  // Sends wait no longer than the connect did; the reader waits on its own.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    net::SetLastError(errno);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(sendMutex_);
    socket_ = std::move(socket);
  }
  stop_ = false;
  {
    std::lock_guard<std::mutex> lock(endMutex_);
    readerEnded_ = false;
    exitWaited_ = false;
  }
  reader_ = std::thread(&TelnetConnection::ReadLoop, this);
  return true;
}

bool TelnetConnection::IsConnected() const {
  std::lock_guard<std::mutex> lock(sendMutex_);
  return socket_.IsOpen();
}

bool TelnetConnection::SendLine(const std::string& text) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (!socket_.IsOpen()) {
    net::SetLastError(ENOTCONN);
    return false;
  }
  const std::string line = text + '\n';
  return socket_.SendAll(line.data(), line.size());
}

bool TelnetConnection::SendExitAndWait(int timeoutMs) {
  if (!SendExit()) return !IsConnected();
  std::unique_lock<std::mutex> lock(endMutex_);
  if (exitWaited_) return readerEnded_;
  exitWaited_ = true;
  return readerEnd_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return readerEnded_; });
}

void TelnetConnection::Close() {
  if (reader_.joinable()) {
    stop_ = true;
    const uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {
      // The reader also wakes when the socket closes below.
    }
    reader_.join();
  }
  {
    std::lock_guard<std::mutex> lock(sendMutex_);
    socket_.Close();
  }
  if (wakeFd_ >= 0) {
    close(wakeFd_);
    wakeFd_ = -1;
  }
}

void TelnetConnection::ReadLoop() {
  ReadUntilEnd();
  {
    std::lock_guard<std::mutex> lock(endMutex_);
    readerEnded_ = true;
  }
  readerEnd_.notify_all();
}

void TelnetConnection::ReadUntilEnd() {
  int fd;
  {
    std::lock_guard<std::mutex> lock(sendMutex_);
    fd = socket_.Fd();
  }
  char buffer[kChunkSize];
  while (!stop_) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return;  // the server closed, or the connection failed: nothing more to answer
    const std::string reply = ReplyToChunk(std::string_view(buffer, static_cast<size_t>(n)));
    if (!reply.empty()) SendLine(reply);
  }
}

}  // namespace zov::telnet
