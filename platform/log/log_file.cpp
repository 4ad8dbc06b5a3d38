// LogFile: the log-file line format, the per-path lock, appending,
// trimming and clearing.
#include "platform/log/log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/text/windows1252.h"

namespace zov {

namespace {

// The Windows-1252 form of a header or a line, before line ends are added.
std::string Cp1252(std::string_view utf8) {
  std::string out;
  Utf8ToWindows1252Lossy(utf8, out);
  return out;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A stored path as it is opened here: "\" separators become "/".
std::string LocalPath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

int OpenForAppend(const std::string& path, mode_t mode) {
  return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode);
}

}  // namespace

const std::string LogFile::kDefaultSeparator = std::string(79, '-') + "\n";

std::string LogMutexName(std::string_view path) {
  std::string name(path);
  for (char& c : name) {
    if (c == '\\') c = '_';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

std::string EncodeLogText(std::string_view utf8) {
  std::string ansi = Cp1252(utf8);
  std::string out;
  out.reserve(ansi.size() + 8);
  for (char c : ansi) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string CtimeText(std::time_t when) {
  static const char kDays[] = "SunMonTueWedThuFriSat";
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  struct tm t{};
  localtime_r(&when, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays + 3 * (t.tm_wday % 7),
                kMonths + 3 * (t.tm_mon % 12), t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
  return text;
}

LogFile::LogFile() : clock_([] { return std::time(nullptr); }) {}

LogFile::~LogFile() = default;

size_t LogFile::WriteHeader(int fd) {
  const std::string text = header_ + separator_;
  return WriteAll(fd, EncodeLogText(text)) ? Cp1252(text).size() : 0;
}

long LogFile::FileSize() const {
  struct stat st;
  if (logFile_.empty() || stat(LocalPath(logFile_).c_str(), &st) != 0) return 0;
  return static_cast<long>(st.st_size);
}

void LogFile::Output(std::string_view text) {
  std::lock_guard<std::mutex> guard(threads_);
  ipc::NamedLockGuard lock(lock_);
  if (logFile_.empty()) return;
  if (maxSize_ > 0 && shrinkPercentage_ > 0) {
    const long size = FileSize();
    if (size > maxSize_) {
      const long offset = static_cast<long>(static_cast<double>(size) * shrinkPercentage_);
      if (offset > 0) Trim(offset);
    }
  }
  std::string line;
  if (!site_.empty()) {
    line = site_.size() >= 6 ? site_ : site_ + std::string(6 - site_.size(), ' ');
    line += ' ';
  }
  line += CtimeText(clock_());
  line += ' ';
  line += text;
  line += '\n';
  const int fd = OpenForAppend(LocalPath(logFile_), fileMode_);
  if (fd < 0) return;
  WriteAll(fd, EncodeLogText(line));
  close(fd);
}

bool LogFile::Trim(long offset) {
  const std::string path = LocalPath(logFile_);
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || offset < 0 || offset >= st.st_size || lseek(in, offset, SEEK_SET) != offset) {
    close(in);
    return false;
  }
  // The temporary file lives beside the log so that it can be renamed over it.
  const size_t slash = path.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "SLXXXXXX";
  const int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = WriteHeader(out) > 0 || (header_.empty() && separator_.empty());
  bool cut = false;
  std::vector<char> buffer(1 << 16);
  while (ok) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    std::string_view chunk(buffer.data(), static_cast<size_t>(n));
    if (!cut) {
      const size_t lf = chunk.find('\n');
      if (lf == std::string_view::npos) continue;
      chunk.remove_prefix(lf + 1);
      cut = true;
    }
    ok = WriteAll(out, chunk);
  }
  close(in);
  ok = ok && cut && fchmod(out, st.st_mode & 07777) == 0;
  ok = close(out) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

bool LogFile::SetFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(threads_);
  logFile_ = path;
  lock_.Close();
  if (path.empty()) return true;
  const std::string lockPath = ipc::LockPath(LogMutexName(path));
  if (!lockPath.empty()) lock_.Open(lockPath);
  ipc::NamedLockGuard lock(lock_);
  const std::string local = LocalPath(path);
  const int fd = open(local.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, fileMode_);
  if (fd < 0) return errno == EEXIST;
  WriteHeader(fd);
  close(fd);
  return true;
}

void LogFile::SetSite(std::string_view site) {
  if (site.empty() != site_.empty()) {
    header_ = site.empty() ? kHeaderNoSite : kHeaderSite;
    separator_ = kDefaultSeparator;
  }
  site_ = site;
}

void LogFile::ClearLog() {
  std::lock_guard<std::mutex> guard(threads_);
  if (logFile_.empty()) return;
  ipc::NamedLockGuard lock(lock_);
  const std::string local = LocalPath(logFile_);
  unlink(local.c_str());
  const int fd = OpenForAppend(local, fileMode_);
  if (fd < 0) return;
  WriteHeader(fd);
  close(fd);
}

bool LogFile::IsEmpty() const { return FileSize() <= GetHeaderSize(); }

long LogFile::GetHeaderSize() const {
  return static_cast<long>(Cp1252(header_).size() + Cp1252(separator_).size() + 2);
}

}  // namespace zov
