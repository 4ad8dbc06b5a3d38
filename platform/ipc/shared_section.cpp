// SharedSection: a POSIX shared-memory object mapped whole, with a shared
// flock per holder so that the last holder can be recognised.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc/ipc.h"

namespace zov::ipc {

SharedSection::~SharedSection() { Close(); }

bool SharedSection::OpenOrCreate(const std::string& name, size_t size, bool* created, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  Close();
  *created = false;
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    *created = true;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      *error = errno;
      close(fd);
      shm_unlink(name.c_str());
      return false;
    }
  } else if (errno == EEXIST) {
    fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0600);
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
  if (!name_.empty()) shm_unlink(name_.c_str());
}

void SharedSection::Close() {
  if (data_) munmap(data_, size_);
  if (fd_ >= 0) close(fd_);
  data_ = nullptr;
  fd_ = -1;
  size_ = 0;
}

}  // namespace zov::ipc
