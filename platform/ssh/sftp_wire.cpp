// SFTP requests on the channel without waiting for each reply.
#include "platform/ssh/sftp_wire.h"

#include <libssh/libssh.h>

#include "platform/ssh/sftp_client.h"

namespace zov::ssh {

namespace {
// The largest reply taken: a READ of 255 KiB or a listing of 100 long names
// fits many times over.
constexpr uint32_t kLargestReply = 4u << 20;
}  // namespace

SftpWire::SftpWire(ssh_session session, ssh_channel channel)
    : session_(session), channel_(channel), timeoutMs_(static_cast<int>(SshTimeoutSeconds() * 1000)) {}

void SftpWire::PutU32(std::string& out, uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out.append(bytes, 4);
}

void SftpWire::PutU64(std::string& out, uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v >> 32));
  PutU32(out, static_cast<uint32_t>(v));
}

void SftpWire::PutString(std::string& out, const std::string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out += s;
}

uint32_t SftpWire::Queue(uint8_t type, const std::string& body) {
  if (broken_) return 0;
  uint32_t id = nextId_++;
  if (nextId_ == 0x7FFFFFFF) nextId_ = 0x40000000;
  PutU32(out_, static_cast<uint32_t>(body.size() + 5));
  out_ += static_cast<char>(type);
  PutU32(out_, id);
  out_ += body;
  owed_.insert(id);
  return id;
}

bool SftpWire::Flush() {
  if (broken_) return false;
  size_t at = 0;
  while (at < out_.size()) {
    int n = ssh_channel_write(channel_, out_.data() + at, static_cast<uint32_t>(out_.size() - at));
    if (n <= 0) {
      out_.clear();
      broken_ = true;
      failure_ = Failure::kLost;
      return false;
    }
    at += static_cast<size_t>(n);
  }
  out_.clear();
  return true;
}

bool SftpWire::ReadExactly(char* data, size_t length) {
  while (length > 0) {
    int n = ssh_channel_read_timeout(channel_, data, static_cast<uint32_t>(length), 0, timeoutMs_);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
      continue;
    }
    broken_ = true;
    const bool lost = n < 0 || ssh_channel_is_eof(channel_) || ssh_channel_is_closed(channel_) ||
                      !ssh_is_connected(session_);
    failure_ = lost ? Failure::kLost : Failure::kTimeout;
    return false;
  }
  return true;
}

// One reply from the channel, kept or thrown away.
bool SftpWire::ReadOne() {
  char head[9];
  if (!ReadExactly(head, 4)) return false;
  const auto* u = reinterpret_cast<const unsigned char*>(head);
  uint32_t length = (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
  if (length < 5 || length > kLargestReply) {
    broken_ = true;
    failure_ = Failure::kBadReply;
    return false;
  }
  if (!ReadExactly(head + 4, 5)) return false;
  uint32_t id = (uint32_t{u[5]} << 24) | (uint32_t{u[6]} << 16) | (uint32_t{u[7]} << 8) | u[8];
  Reply reply;
  reply.type = u[4];
  reply.body.resize(length - 5);
  if (!reply.body.empty() && !ReadExactly(reply.body.data(), reply.body.size())) return false;
  if (owed_.erase(id) == 0) {
    // A reply to nothing this side asked.
    broken_ = true;
    failure_ = Failure::kBadReply;
    return false;
  }
  if (forgotten_.erase(id) == 0) arrived_[id] = std::move(reply);
  return true;
}

bool SftpWire::Wait(uint32_t id, Reply* reply) {
  if (!out_.empty() && !Flush()) return false;
  for (;;) {
    auto found = arrived_.find(id);
    if (found != arrived_.end()) {
      *reply = std::move(found->second);
      arrived_.erase(found);
      return true;
    }
    if (broken_ || owed_.count(id) == 0) {
      if (!broken_) failure_ = Failure::kBadReply;
      return false;
    }
    if (!ReadOne()) return false;
  }
}

void SftpWire::Forget(uint32_t id) {
  if (arrived_.erase(id) == 0 && owed_.count(id) != 0) forgotten_.insert(id);
}

bool SftpWire::Drain() {
  if (!out_.empty() && !Flush()) return false;
  while (!broken_ && !owed_.empty())
    if (!ReadOne()) return false;
  arrived_.clear();
  forgotten_.clear();
  return !broken_;
}

bool SftpReader::U32(uint32_t* v) {
  if (data_.size() - at_ < 4 || at_ > data_.size()) return false;
  const auto* u = reinterpret_cast<const unsigned char*>(data_.data() + at_);
  *v = (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
  at_ += 4;
  return true;
}

bool SftpReader::U64(uint64_t* v) {
  uint32_t high, low;
  if (!U32(&high) || !U32(&low)) return false;
  *v = (uint64_t{high} << 32) | low;
  return true;
}

bool SftpReader::String(std::string* s) {
  uint32_t length;
  if (!U32(&length) || data_.size() - at_ < length) return false;
  s->assign(data_, at_, length);
  at_ += length;
  return true;
}

bool SftpReader::Attrs(Attributes* a) {
  if (!U32(&a->flags)) return false;
  if ((a->flags & SftpWire::kAttrSize) && !U64(&a->size)) return false;
  if ((a->flags & SftpWire::kAttrUidGid) && (!U32(&a->uid) || !U32(&a->gid))) return false;
  if ((a->flags & SftpWire::kAttrPermissions) && !U32(&a->permissions)) return false;
  if ((a->flags & SftpWire::kAttrTimes) && (!U32(&a->atime) || !U32(&a->mtime))) return false;
  if (a->flags & SftpWire::kAttrExtended) {
    uint32_t count;
    if (!U32(&count)) return false;
    std::string skipped;
    for (uint32_t i = 0; i < count; ++i)
      if (!String(&skipped) || !String(&skipped)) return false;
  }
  return true;
}

}  // namespace zov::ssh
