// platform/ipc: named objects shared between processes of one user: lock files
// that stand for named mutexes, and named shared-memory sections.
//
//   zov::ipc::NamedLock lock;
//   lock.Open(zov::ipc::LockPath("Local\\ZovMessageQueueMutex"));
//   zov::ipc::SharedSection section;
//   bool created = false;
//   section.OpenOrCreate(zov::ipc::SectionName("Local\\ZovMessageQueue"), 0x20000, &created);
//   lock.Lock();  ... read and write section.data() ...  lock.Unlock();
//
// Names. The callers name their objects as kernel objects were named: an
// optional namespace ("Local\" or "Global\", either case) and a text. "Local"
// and no namespace both mean the user's own objects (the uid is part of the
// name); "Global" objects share one name for every user, but every object here
// is created owner-only (0600), so another user still cannot open them. Bytes
// that a file or shared-memory name cannot hold are replaced and, when any was,
// or the text is long, a hash of the exact text is appended, so two texts
// never share a name by accident.
//
// Locks. A NamedLock is flock() on a file in the lock folder ($ZOV_LOCK_DIR,
// else $XDG_RUNTIME_DIR/zov-locks, else /tmp/zov-locks-<uid>; made 0700 and
// refused when it is not a folder of the user's own that others cannot enter).
// The kernel drops the lock when its holder dies, so a lock left by a crashed
// process is simply taken by the next waiter (a named semaphore would stay
// taken). A holder may unlink the file while it holds the lock; a waiter that
// then gets the lock notices that its file is no longer the one at the path
// and waits on the new file instead. Waits have no time-out.
//
// Sections. A SharedSection is a POSIX shared-memory object mapped whole, or,
// when $ZOV_QUEUE_DIR names a folder, a file of that folder (made 0700 and
// checked as the lock folder is), so that programs given different folders
// never share a section of one name while the default stays the user's one
// namespace of shared memory. Each holder keeps a shared flock on it; TryBecomeSoleHolder() turns that into an
// exclusive one without waiting, which succeeds only for the last holder, who
// may then unlink the section. Open and the last-holder test must both run
// under the section's NamedLock so that no process opens a section that is
// being removed.
//
// Errors are errno values (0: none).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace zov::ipc {

// Makes the folder (0700) when missing; false with *error set when it is not
// a real folder of the user's own. One that others could enter is closed.
bool PrivateFolder(const std::string& path, int* error);

// The folder of the lock files, made when missing; "" with *error set when it
// cannot be made or is not private to the user.
std::string LockFolder(int* error = nullptr);

// A name for a file or shared-memory object that stands for any text: bytes
// other than letters, digits, ".", "_" and "-" become "_", and a 16-digit
// hash of the exact text is appended when any byte was replaced or the text
// is longer than 100 bytes (the kept part is then cut to 100 bytes).
std::string SafeObjectName(std::string_view text);

// The token that stands for a kernel-object name (namespace rule above).
std::string KernelObjectToken(std::string_view name);

// The lock file of a named mutex: LockFolder()/KernelObjectToken(name); ""
// with *error set when the lock folder is unusable.
std::string LockPath(std::string_view mutexName, int* error = nullptr);

// What a named section is opened by: "/" + KernelObjectToken, a POSIX
// shared-memory name; with $ZOV_QUEUE_DIR set, that folder's path + "/" +
// KernelObjectToken (a file name, told apart by its further "/").
std::string SectionName(std::string_view sectionName);

// Opens what SectionName named, as shm_open does (flags O_RDONLY or O_RDWR,
// maybe O_CREAT and O_EXCL; created 0600; a link is not followed). -1 with
// errno set when it cannot.
int OpenSectionObject(const std::string& name, int flags);

// An exclusive cross-process lock on a lock file. One object may be used from
// several threads: they are serialised too. Move-only in effect (not copied).
class NamedLock {
 public:
  NamedLock() = default;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  ~NamedLock();

  // Opens (creating it 0600) the lock file. false with errno-style *error.
  bool Open(const std::string& path, int* error = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Waits for the lock; false only when the file cannot be opened again
  // after the previous holder removed it.
  bool Lock();
  void Unlock();
  // Unlinks the lock file; only while holding the lock.
  void RemoveWhileLocked();
  void Close();

 private:
  bool Reopen();

  std::mutex threads_;
  int fd_ = -1;
  std::string path_;
};

// Scoped hold of a NamedLock.
class NamedLockGuard {
 public:
  explicit NamedLockGuard(NamedLock& lock) : lock_(lock), held_(lock.Lock()) {}
  ~NamedLockGuard() {
    if (held_) lock_.Unlock();
  }
  bool held() const { return held_; }

 private:
  NamedLock& lock_;
  bool held_;
};

// A named shared-memory section of a fixed size, mapped read/write.
class SharedSection {
 public:
  SharedSection() = default;
  SharedSection(const SharedSection&) = delete;
  SharedSection& operator=(const SharedSection&) = delete;
  ~SharedSection();

  // Opens the section `name` (from SectionName), creating it 0600 and sized
  // `size` (zero-filled) when missing; *created tells which. An existing
  // section smaller than `size` is refused (EINVAL) rather than mapped, since
  // touching past its end would kill the process. Takes a shared holder lock.
  bool OpenOrCreate(const std::string& name, size_t size, bool* created, int* error = nullptr);
  bool IsOpen() const { return data_ != nullptr; }
  unsigned char* data() const { return static_cast<unsigned char*>(data_); }
  size_t size() const { return size_; }
  // true when no other process or object holds the section (its holder lock
  // became exclusive). Only before Close/Unlink, under the section's lock.
  bool TryBecomeSoleHolder();
  // Removes the name; holders keep their mapping.
  void Unlink();
  // Unmaps and closes (dropping the holder lock).
  void Close();

 private:
  int fd_ = -1;
  void* data_ = nullptr;
  size_t size_ = 0;
  std::string name_;
};

}  // namespace zov::ipc
