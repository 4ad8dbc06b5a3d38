// The settings files' reader and writer.
#include "quorvane/engine/settings_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/new_file.h"
#include "platform/text/windows1252.h"
#include "quorvane/engine/text_utilities.h"

namespace zov::quorvane::Settings {

namespace {

std::string_view Strip(std::string_view text) {
  const auto stripped = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && stripped(text.front())) text.remove_prefix(1);
  while (!text.empty() && stripped(text.back())) text.remove_suffix(1);
  return text;
}

bool WriteAll(int fd, std::string_view bytes) { return fs::WriteAllBytes(fd, bytes.data(), bytes.size()); }

}  // namespace

FileBuilder::~FileBuilder() { Close(); }

bool FileBuilder::Open() {
  Close();
  // What could not be opened for writing in place stays refused: a folder,
  // or a file its user may not write. A link is replaced, so it passes.
  struct stat st;
  if (lstat(fileName_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) &&
      (S_ISDIR(st.st_mode) || access(fileName_.c_str(), W_OK) != 0))
    return false;
  // Written beside the old file and renamed over it at Close, 0600 whatever
  // the old file's rights were.
  file_.emplace(fileName_, 0600);
  if (file_->fd() >= 0) return true;
  const int error = errno;
  file_.reset();
  if (error != EACCES && error != EPERM && error != EROFS) return false;
  // A folder that takes no new file (the user may write the file, not the
  // folder): the file is written in place, as a plain save would.
  inPlace_ = open(fileName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (inPlace_ < 0) return false;
  fchmod(inPlace_, 0600);  // a file made before with wider rights keeps them otherwise
  return true;
}

void FileBuilder::Section(const std::string& name) {
  if (name.empty()) return;
  pending_ += "\r\n[";
  Utf8ToWindows1252Lossy(name, pending_);
  pending_ += "]\r\n";
}

void FileBuilder::Value(const std::string& key, const std::string& value) {
  Utf8ToWindows1252Lossy(key, pending_);
  pending_ += '=';
  Utf8ToWindows1252Lossy(value, pending_);
  pending_ += "\r\n";
}

bool FileBuilder::Close() {
  if (inPlace_ >= 0) {
    bool ok = WriteAll(inPlace_, pending_);
    pending_.clear();
    ok = fsync(inPlace_) == 0 && ok;
    ok = close(inPlace_) == 0 && ok;
    inPlace_ = -1;
    return ok;
  }
  if (!file_) return true;
  // Only a whole file replaces the old one, and only once it is on the
  // disk: a crash leaves the old settings or the new ones. A save is rare
  // and small, so the flush costs nothing worth saving.
  bool ok = WriteAll(file_->fd(), pending_);
  pending_.clear();
  ok = ok && file_->Commit(/*flushToDisk=*/true) == 0;
  file_.reset();
  return ok;
}

bool FileReader::Open() {
  std::string bytes;
  if (!ReadFileBytes(fileName_, &bytes)) return false;
  text_.clear();
  Windows1252ToUtf8(bytes, text_);
  return true;
}

bool FileReader::Read(Builder& builder) {
  std::string_view rest = text_;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      const std::string_view section = Strip(line);
      if (section.size() >= 2 && section.front() == '[' && section.back() == ']')
        builder.Section(std::string(section.substr(1, section.size() - 2)));
      continue;
    }
    const std::string_view key = Strip(line.substr(0, equals));
    if (!key.empty()) builder.Value(std::string(key), std::string(Strip(line.substr(equals + 1))));
  }
  return true;
}

}  // namespace zov::quorvane::Settings
