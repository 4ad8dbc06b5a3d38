// Storing a message's received files into a folder.
#include "ledgrin/remote/attachment_store.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "ledgrin/base/path_helpers.h"
#include "platform/fs/new_file.h"
#include "platform/fs/temp_file.h"

namespace zov {

namespace {

size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Copies the file at `source` into the folder under the first free name for
// `path`, whole (PendingFile) and with the source's permissions. "" with
// *target the new file, or the reason.
std::string CopyToFreeName(const std::string& source, const std::string& path, std::string* target) {
  *target = path;
  struct Input {
    int fd;
    ~Input() {
      if (fd >= 0) close(fd);
    }
  } in{open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st;
  if (in.fd < 0 || fstat(in.fd, &st) != 0) return strerror(errno);
  fs::PendingFile out(path, st.st_mode & 0777);
  if (out.fd() < 0) return strerror(errno);
  constexpr size_t kPiece = 64 * 1024;
  const auto buffer = std::make_unique<char[]>(kPiece);
  for (;;) {
    const ssize_t n = read(in.fd, buffer.get(), kPiece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return strerror(errno);
    if (n == 0) break;
    if (!fs::WriteAllBytes(out.fd(), buffer.get(), static_cast<size_t>(n))) return strerror(errno);
  }
  const int error = PublishUnderFreeName(out, path, target);
  if (error == EEXIST) return "no free name";
  return error == 0 ? std::string() : strerror(error);
}

}  // namespace

std::string LocalFolder(std::string_view stored) {
  std::string folder = ToLocalPath(stored);
  if (folder.empty() || EndsWithSeparator(folder)) return folder;
  const bool backslashesOnly = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
  return folder + (backslashesOnly ? '\\' : '/');
}

std::optional<std::string> StoredAttachmentName(std::string_view savedPath) {
  const size_t separator = LastSeparator(savedPath);
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string_view name = savedPath.substr(separator + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  if (name.substr(0, fs::kHiddenTemporaryPrefix.size()) == fs::kHiddenTemporaryPrefix) return std::nullopt;
  for (char c : name)
    if (IsControl(static_cast<unsigned char>(c))) return std::nullopt;
  return std::string(name);
}

std::string PrintableName(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (IsControl(static_cast<unsigned char>(c))) c = '?';
  return out;
}

bool MessageStore::StoreFile(const std::string& savedPath, std::string* target, std::string* error) {
  const std::optional<std::string> name = StoredAttachmentName(savedPath);
  if (!name) {
    *error = "the name is refused";
    return false;
  }
  // Nothing is copied when every name is taken.
  if (!UniqueFileName(folder_ + *name)) {
    *error = "no free name";
    return false;
  }
  *error = CopyToFreeName(savedPath, folder_ + *name, target);
  if (!error->empty()) return false;
  stored_.push_back(*target);
  return true;
}

void MessageStore::Abandon() {
  for (const std::string& file : stored_) unlink(file.c_str());
  stored_.clear();
}

int PublishUnderFreeName(fs::PendingFile& file, const std::string& path, std::string* target) {
  *target = path;
  // Each EEXIST means the name was taken since UniqueFileName looked, so
  // the next search gives a later name; the bound only guards the loop.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const std::optional<std::string> free = UniqueFileName(path);
    if (!free) return EEXIST;
    *target = *free;
    // The data reach the disk before the name, and the name before the
    // message can leave the mailbox: a crash then loses neither.
    const int error = file.Publish(*target, /*flushToDisk=*/true);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    if (const int synced = fs::SyncFolderOf(*target); synced != 0) {
      unlink(target->c_str());  // not known to be kept: the message stays
      return synced;
    }
    return 0;
  }
  return EEXIST;
}

void RemoveSavedAttachments(const std::vector<std::string>& pieces) {
  std::vector<std::string> folders;
  for (const std::string& piece : pieces) {
    const size_t separator = LastSeparator(piece);
    if (separator == std::string::npos) continue;
    unlink(piece.c_str());
    std::string folder = piece.substr(0, separator);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  }
  // The reader's folder of the message goes too once empty: a reader keeps
  // them until it closes, and every folder made beside a few hundred others
  // costs the file system more.
  for (const std::string& folder : folders) rmdir(folder.c_str());
}

}  // namespace zov
