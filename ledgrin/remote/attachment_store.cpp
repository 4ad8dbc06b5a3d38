// Storing a message's received files into a folder.
#include "ledgrin/remote/attachment_store.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "ledgrin/base/path_helpers.h"
#include "platform/fs/new_file.h"

namespace zov {

namespace {

size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Copies the file at `source` into a new file at `target`, made as
// WriteNewFile makes it (never over an entry, never through a link) with the
// source's permissions. "" or the reason.
std::string CopyToNewFile(const std::string& source, const std::string& target) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return strerror(errno);
  struct stat st;
  if (fstat(in, &st) != 0) {
    const int error = errno;
    close(in);
    return strerror(error);
  }
  const std::string error = fs::WriteNewFile(
      target,
      [&](int out) {
        constexpr size_t kPiece = 64 * 1024;
        const auto buffer = std::make_unique<char[]>(kPiece);
        for (;;) {
          const ssize_t n = read(in, buffer.get(), kPiece);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return false;
          if (n == 0) return true;
          if (!fs::WriteAllBytes(out, buffer.get(), static_cast<size_t>(n))) return false;
        }
      },
      st.st_mode & 0777);
  close(in);
  return error;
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
  const std::optional<std::string> free = UniqueFileName(folder_ + *name);
  if (!free) {
    *error = "no free name";
    return false;
  }
  *target = *free;
  // A link planted under the free name since it was found is refused, not
  // written through: the message then stays in the mailbox.
  *error = CopyToNewFile(savedPath, *target);
  if (!error->empty()) return false;
  stored_.push_back(*target);
  return true;
}

void MessageStore::Abandon() {
  for (const std::string& file : stored_) unlink(file.c_str());
  stored_.clear();
}

void RemoveSavedAttachments(const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces)
    if (LastSeparator(piece) != std::string::npos) unlink(piece.c_str());
}

}  // namespace zov
