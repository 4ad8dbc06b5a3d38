// The stream, line reader and reply collector of the line protocols.
#include "platform/net/line_protocol.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

namespace zov::net {

int StreamConnection::Fill() {
  if (pos_ > 0 && pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  } else if (pos_ > 65536 && pos_ * 2 > buffer_.size()) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  if (ended_) return 0;
  if (!tls_) {
    size_t old = buffer_.size();
    buffer_.resize(old + receiveSize_);
    ssize_t n = socket_.Receive(buffer_.data() + old, receiveSize_);
    buffer_.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0) {
      failure_ = StreamFailure::kSocket;
      return -1;
    }
    if (n == 0) {
      ended_ = true;
      return 0;
    }
    return 1;
  }
  // Under TLS: first whatever the channel already holds, then the socket.
  bool triedHeld = !tls_->HasBufferedInput();
  for (;;) {
    SecStatus s;
    if (!triedHeld) {
      triedHeld = true;
      s = tls_->DecryptData(socket_, nullptr, 0, buffer_);
    } else {
      chunk_.resize(receiveSize_);
      ssize_t n = socket_.Receive(chunk_.data(), chunk_.size());
      if (n < 0) {
        failure_ = StreamFailure::kSocket;
        return -1;
      }
      if (n == 0) {
        ended_ = true;  // closed without close notify: the end all the same
        return 0;
      }
      s = tls_->DecryptData(socket_, chunk_.data(), static_cast<size_t>(n), buffer_);
    }
    if (s == SEC_E_OK) return 1;
    if (s == SEC_E_INCOMPLETE_MESSAGE) continue;
    if (s == SEC_I_CONTEXT_EXPIRED) {
      ended_ = true;
      return 0;
    }
    failure_ = StreamFailure::kTls;
    return -1;
  }
}

ssize_t StreamConnection::Read(void* buffer, size_t length) {
  failure_ = StreamFailure::kNone;
  if (length == 0) return 0;
  if (pos_ == buffer_.size()) {
    if (!tls_ && !ended_) {
      // Nothing read ahead: receive straight into the caller's buffer.
      ssize_t n = socket_.Receive(buffer, length);
      if (n < 0) failure_ = StreamFailure::kSocket;
      if (n == 0) ended_ = true;
      return n;
    }
    int r = Fill();
    if (r <= 0) return r;
  }
  size_t n = std::min(length, buffer_.size() - pos_);
  memcpy(buffer, buffer_.data() + pos_, n);
  pos_ += n;
  return static_cast<ssize_t>(n);
}

bool StreamConnection::WriteAll(const void* data, size_t length) {
  failure_ = StreamFailure::kNone;
  if (!tls_) {
    if (socket_.SendAll(data, length)) return true;
    failure_ = StreamFailure::kSocket;
    return false;
  }
  out_.clear();
  if (tls_->EncryptData(data, length, out_) != SEC_E_OK) {
    failure_ = StreamFailure::kTls;
    return false;
  }
  if (socket_.SendAll(out_.data(), out_.size())) return true;
  failure_ = StreamFailure::kSocket;
  return false;
}

bool StreamConnection::SendLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  return WriteAll(line.data(), line.size());
}

LineStatus StreamConnection::ReadLine(std::string& line) {
  failure_ = StreamFailure::kNone;
  size_t searched = pos_;
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const void* lf = memchr(buffer_.data() + searched, '\n', buffer_.size() - searched);
    if (lf) {
      size_t end = static_cast<const char*>(lf) - buffer_.data();
      size_t len = end - pos_;
      if (len > 0 && start[len - 1] == '\r') --len;
      line.assign(start, len);
      pos_ = end + 1;
      return LineStatus::kLine;
    }
    if (buffer_.size() - pos_ > kMaxLineLength) {
      SetLastError(EMSGSIZE);
      failure_ = StreamFailure::kTooLong;
      return LineStatus::kFailed;
    }
    size_t consumedBefore = pos_;
    int r = Fill();
    searched = searched - consumedBefore + pos_;  // Fill may have moved the bytes
    if (r < 0) return LineStatus::kFailed;
    if (r == 0) {
      if (pos_ == buffer_.size()) return LineStatus::kEnd;
      // The peer closed after a line without its line end.
      size_t len = buffer_.size() - pos_;
      if (buffer_.back() == '\r') --len;
      line.assign(buffer_.data() + pos_, len);
      pos_ = buffer_.size();
      return LineStatus::kLine;
    }
  }
}

void StreamConnection::DiscardBuffered() {
  buffer_.clear();
  pos_ = 0;
  ended_ = false;
  failure_ = StreamFailure::kNone;
}

void StreamConnection::Close() {
  socket_.Close();
  tls_ = nullptr;
  DiscardBuffered();
}

LineStatus ReadReply(StreamConnection& connection, ReplyGoesOn goesOn, std::vector<std::string>& lines) {
  lines.clear();
  size_t total = 0;
  std::string line;
  for (;;) {
    LineStatus s = connection.ReadLine(line);
    if (s != LineStatus::kLine) return s;
    total += line.size() + 2;
    if (total > kMaxReplyBytes) {
      SetLastError(EMSGSIZE);
      connection.failure_ = StreamFailure::kTooLong;
      return LineStatus::kFailed;
    }
    lines.push_back(line);
    if (!goesOn(lines.front(), lines.back())) return LineStatus::kLine;
  }
}

}  // namespace zov::net
