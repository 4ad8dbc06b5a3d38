// Names of the shared objects: the lock folder, and the file and
// shared-memory names that stand for kernel-object names.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/ipc/ipc.h"

namespace zov::ipc {

namespace {

constexpr size_t kKeptBytes = 100;

uint64_t Fnv1a(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

bool SafeByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

void WithoutTrailingSlashes(std::string* folder) {
  while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
}

}  // namespace

bool PrivateFolder(const std::string& path, int* error) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = errno;
    return false;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    *error = errno;
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    *error = EACCES;
    return false;
  }
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
    *error = errno;
    return false;
  }
  return true;
}

std::string LockFolder(int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  *error = 0;
  std::string folder;
  if (const char* dir = getenv("ZOV_LOCK_DIR"); dir && *dir) {
    folder = dir;
  } else if (const char* run = getenv("XDG_RUNTIME_DIR"); run && *run) {
    folder = std::string(run) + "/zov-locks";
  } else {
    folder = "/tmp/zov-locks-" + std::to_string(geteuid());
  }
  WithoutTrailingSlashes(&folder);
  if (!PrivateFolder(folder, error)) return {};
  return folder;
}

std::string SafeObjectName(std::string_view text) {
  std::string out;
  bool changed = text.size() > kKeptBytes || text.empty();
  for (size_t i = 0; i < text.size() && i < kKeptBytes; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (SafeByte(c)) {
      out += static_cast<char>(c);
    } else {
      out += '_';
      changed = true;
    }
  }
  // "." and ".." name folders, not objects.
  if (out == "." || out == "..") changed = true;
  if (changed) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(text)));
    out += hash;
  }
  return out;
}

std::string KernelObjectToken(std::string_view name) {
  if (StartsWithIgnoringCase(name, "global\\")) return "zov.global." + SafeObjectName(name.substr(7));
  if (StartsWithIgnoringCase(name, "local\\")) name.remove_prefix(6);
  return "zov." + std::to_string(geteuid()) + "." + SafeObjectName(name);
}

std::string LockPath(std::string_view mutexName, int* error) {
  std::string folder = LockFolder(error);
  if (folder.empty()) return {};
  return folder + "/" + KernelObjectToken(mutexName);
}

std::string SectionName(std::string_view sectionName) {
  const char* dir = getenv("ZOV_QUEUE_DIR");
  if (!dir || !*dir) return "/" + KernelObjectToken(sectionName);
  std::string folder = dir;
  WithoutTrailingSlashes(&folder);
  return folder + "/" + KernelObjectToken(sectionName);
}

}  // namespace zov::ipc
