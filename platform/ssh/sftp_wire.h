// SFTP version 3 requests written straight on the channel of an open SFTP
// session, several before their replies are read: a file's writes and its
// close in one go, a folder's reads together, closes whose replies nobody
// waits for. The session's own calls go on using the channel between these
// requests once Drain() has read every reply still owed.
//
//   SftpWire wire(session, sftp->channel);
//   uint32_t id = wire.Send(SftpWire::kOpen, body);
//   SftpWire::Reply reply;
//   if (!wire.Wait(id, &reply)) report(wire.Failure());
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

typedef struct ssh_session_struct* ssh_session;
typedef struct ssh_channel_struct* ssh_channel;

namespace zov::ssh {

class SftpWire {
 public:
  // Request and reply types of the protocol.
  static constexpr uint8_t kOpen = 3, kClose = 4, kRead = 5, kWrite = 6, kFstat = 8, kOpenDir = 11, kReadDir = 12,
                           kStat = 17;
  static constexpr uint8_t kStatus = 101, kHandle = 102, kData = 103, kName = 104, kAttrs = 105;
  // OPEN flags.
  static constexpr uint32_t kOpenRead = 1, kOpenWrite = 2, kOpenCreate = 8, kOpenTruncate = 0x10;
  // Attribute flags.
  static constexpr uint32_t kAttrSize = 1, kAttrUidGid = 2, kAttrPermissions = 4, kAttrTimes = 8,
                            kAttrExtended = 0x80000000u;

  struct Reply {
    uint8_t type = 0;
    std::string body;  // what follows the request id
  };

  // How a wait ended when it did not bring the reply.
  enum class Failure { kNone, kLost, kTimeout, kBadReply };

  // Each wait for the server lasts at most SshTimeoutSeconds().
  SftpWire(ssh_session session, ssh_channel channel);

  // Starts a request (its body follows the id) in the outgoing batch, which
  // goes out with the next Flush, Wait or Drain; the id, or 0 when the
  // connection is already broken.
  uint32_t Queue(uint8_t type, const std::string& body);
  // Sends the batch. False when the channel refused it.
  bool Flush();
  // Queue and Flush.
  uint32_t Send(uint8_t type, const std::string& body) {
    uint32_t id = Queue(type, body);
    return id && Flush() ? id : 0;
  }
  // The reply to `id`, reading (and keeping) replies to other requests on
  // the way. False when the connection broke or the server fell silent.
  bool Wait(uint32_t id, Reply* reply);
  // The reply to `id` will be read and thrown away.
  void Forget(uint32_t id);
  // Reads every reply still owed (false when that failed): the channel is
  // then free for the session's own calls.
  bool Drain();

  Failure LastFailure() const { return failure_; }
  bool Broken() const { return broken_; }

  // Encoding of request bodies.
  static void PutU32(std::string& out, uint32_t v);
  static void PutU64(std::string& out, uint64_t v);
  static void PutString(std::string& out, const std::string& s);

 private:
  bool ReadExactly(char* data, size_t length);
  bool ReadOne();

  ssh_session session_;
  ssh_channel channel_;
  int timeoutMs_;
  uint32_t nextId_ = 0x40000000;  // apart from the ids the session gives
  std::string out_;
  std::map<uint32_t, Reply> arrived_;
  std::set<uint32_t> owed_;       // sent, reply not read yet
  std::set<uint32_t> forgotten_;  // replies to throw away
  Failure failure_ = Failure::kNone;
  bool broken_ = false;
};

// Reading a reply's body.
class SftpReader {
 public:
  explicit SftpReader(const std::string& data) : data_(data) {}
  bool U32(uint32_t* v);
  bool U64(uint64_t* v);
  bool String(std::string* s);
  // Attributes: their flags, size, ids, permissions and times (extensions skipped).
  struct Attributes {
    uint32_t flags = 0, uid = 0, gid = 0, permissions = 0, atime = 0, mtime = 0;
    uint64_t size = 0;
  };
  bool Attrs(Attributes* a);

 private:
  const std::string& data_;
  size_t at_ = 0;
};

}  // namespace zov::ssh
