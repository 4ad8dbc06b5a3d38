// The settings files' reader and writer.
#include "quorvane/engine/settings_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

FileBuilder::~FileBuilder() { Close(); }

bool FileBuilder::Open() {
  Close();
  fd_ = open(fileName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  // A file made before with wider rights keeps them otherwise.
  fchmod(fd_, 0600);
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
  if (fd_ < 0) return true;
  bool ok = WriteAll(fd_, pending_);
  pending_.clear();
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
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
