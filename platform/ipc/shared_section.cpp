// SharedSection: a POSIX shared-memory object (or a file of the queue folder)
// mapped whole, with a shared flock per holder so that the last holder can be
// recognised.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc/ipc.h"

namespace zov::ipc {

namespace {

// A shared-memory name is "/" and a token; a file name has a further "/".
bool IsFileName(const std::string& name) { return name.find('/', 1) != std::string::npos; }

int RemoveSectionObject(const std::string& name) {
  return IsFileName(name) ? unlink(name.c_str()) : shm_unlink(name.c_str());
}

}  // namespace

int OpenSectionObject(const std::string& name, int flags) {
  if (!IsFileName(name)) return shm_open(name.c_str(), flags | O_CLOEXEC, 0600);
  int fd;
  do {
    fd = open(name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

SharedSection::~SharedSection() { Close(); }

bool SharedSection::OpenOrCreate(const std::string& name, size_t size, bool* created, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  Close();
  *created = false;
  if (IsFileName(name) && !PrivateFolder(name.substr(0, name.rfind('/')), error)) return false;
  int fd = OpenSectionObject(name, O_RDWR | O_CREAT | O_EXCL);
  if (fd >= 0) {
    *created = true;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      *error = errno;
      close(fd);
      RemoveSectionObject(name);
      return false;
    }
  } else if (errno == EEXIST) {
    fd = OpenSectionObject(name, O_RDWR);
  }
  if (fd < 0) {
    *error = errno;
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(size)) {
    *error = EINVAL;
    close(fd);
    return false;
  }
  while (flock(fd, LOCK_SH) != 0) {
    if (errno != EINTR) {
      *error = errno;
      close(fd);
      return false;
    }
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    *error = errno;
    close(fd);
    return false;
  }
  fd_ = fd;
  data_ = data;
  size_ = size;
  name_ = name;
  *error = 0;
  return true;
}

bool SharedSection::TryBecomeSoleHolder() {
  if (fd_ < 0) return false;
  // Converting the lock may drop the shared one first; the section is being
  // released anyway.
  return flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

void SharedSection::Unlink() {
  if (!name_.empty()) RemoveSectionObject(name_);
}

void SharedSection::Close() {
  if (data_) munmap(data_, size_);
  if (fd_ >= 0) close(fd_);
  data_ = nullptr;
  fd_ = -1;
  size_ = 0;
}

}  // namespace zov::ipc
