// LocalWinFileSystem and RasWinFileSystem over POSIX file calls.
#include "quorvane/filesystem/local_file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "quorvane/filesystem/report.h"
#include "platform/fs/download_target.h"
#include "platform/fs/new_file.h"

namespace zov::quorvane {

namespace {

std::string ErrorText(int code) {
  char buffer[512];
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text ? text : "";
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The name in the folder that equals `name` ignoring case; "" when none does.
std::string FindNameIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    if (EqualsIgnoringCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool FitsMask(const char* name, const std::string& mask) {
  if (mask.empty() || mask == "*" || mask == "*.*") return true;
  return MatchWildcard(name, mask);
}

std::string ShareRoot() {
  const char* root = getenv("ZOV_SHARE_ROOT");
  std::string path = root && *root ? root : "/mnt/zov-shares";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Copies the bytes and the modification time; 0 or the failure's errno. A
// link at the source is refused; the destination changes only once the
// copy is whole, as a download's local file does (fs::DownloadTarget: a
// link to a file replaced, never followed; an existing file keeps its
// owner, group, mode and other names).
int CopyBytes(const std::string& source, const std::string& destination) {
  // Not blocking: a pipe planted under a file's name is refused, not waited on.
  const int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  int error = fstat(in, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : 0;
  if (error) {
    close(in);
    return error;
  }
  fs::DownloadTarget out(destination);
  if (out.fd() < 0) {
    error = errno;
    close(in);
    return error;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    if (!fs::WriteAllBytes(out.fd(), buffer, static_cast<size_t>(n))) {
      error = errno;
      break;
    }
  }
  close(in);
  if (error) return error;
  const timespec times[2] = {st.st_atim, st.st_mtim};
  return out.Commit(/*flushToDisk=*/false, times);
}

// For a name about to be made: its folders found ignoring case, the name
// itself as given (unless it exists exactly).
std::string ResolveForCreate(const std::string& path) {
  if (path.empty() || FileExists(path)) return path;
  std::string bare = path;
  const bool folder = bare.size() > 1 && bare.back() == '/';
  if (folder) bare.pop_back();
  const size_t slash = bare.rfind('/');
  if (slash == std::string::npos) return path;
  return ResolvePathIgnoringCase(bare.substr(0, slash + 1)) + bare.substr(slash + 1) + (folder ? "/" : "");
}

}  // namespace

std::string ResolvePathIgnoringCase(const std::string& path) {
  if (path.empty() || FileExists(path)) return path;
  std::string resolved = path[0] == '/' ? "/" : "";
  size_t start = resolved.size();
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    if (!name.empty()) {
      std::string candidate = resolved + name;
      if (!FileExists(candidate)) {
        const std::string found = name == "." || name == ".." ? std::string() : FindNameIgnoringCase(resolved, name);
        if (found.empty()) return resolved + path.substr(start);  // the rest as given
        candidate = resolved + found;
      }
      resolved = candidate;
      if (end < path.size()) resolved += '/';
    } else if (end < path.size() && !resolved.empty() && resolved.back() != '/') {
      resolved += '/';
    }
    start = end + 1;
  }
  return resolved;
}

std::string GetShareMachine(const std::string& path) {
  if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return {};
  size_t end = 2;
  while (end < path.size() && !IsSeparator(path[end])) ++end;
  return path.substr(0, end);
}

std::string LocalPathOfShare(const std::string& path) {
  if (GetShareMachine(path).empty()) return path;
  std::string rest = path.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  return ShareRoot() + "/" + rest;
}

bool WaitForShareMachine(const std::string& machine, int32_t attempts, int32_t pauseMs) {
  const std::string folder = LocalPathOfShare(machine);
  for (int32_t i = 0; i < attempts; ++i) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return false;
}

// ---- LocalWinFileSystem ------------------------------------------------------------------

bool LocalWinFileSystem::Connect() {
  if (shareMachine_.empty()) return true;
  struct stat st;
  if (stat(LocalPathOfShare(shareMachine_).c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
  }
  const int error = errno;
  char text[700];
  std::snprintf(text, sizeof text, "Unable to establish network connection.  Error %d.  %s", error,
                ErrorText(error).c_str());
  lastErrorText_ = text;
  return false;
}

void LocalWinFileSystem::SetFileDateTime(const std::string& path, const DateTime& dateTime) {
  const DateTime utc = LocalToUtc(dateTime);
  std::time_t seconds;
  if (utc.status != DateTimeStatus::kValid || !UnixFromOleDate(utc.value, &seconds)) return;
  timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[0].tv_sec = 0;
  times[1].tv_sec = seconds;
  times[1].tv_nsec = 0;
  utimensat(AT_FDCWD, ResolvePathIgnoringCase(path).c_str(), times, 0);
}

void LocalWinFileSystem::SetFileDateTimeIn(const std::string& directory, const std::string& name,
                                           const DateTime& dateTime) {
  SetFileDateTime(directory + name, dateTime);
}

bool LocalWinFileSystem::ListDirectory(DirFileList& list, const std::string& directory, const std::string& mask,
                                       bool longFormat) {
  list.RemoveAll();
  list.directory = directory;
  const std::string folder = ResolvePathIgnoringCase(directory);
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  // Each entry looked up in the open folder, not by its whole path again.
  const int folderFd = dirfd(dir);
  while (const dirent* record = readdir(dir)) {
    if (!FitsMask(record->d_name, mask)) continue;
    struct stat st;
    if (fstatat(folderFd, record->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // Never followed: a link could lead a copy out of the folder, or to a
      // file this account may read and the folder's owner may not.
      Report(ReportSink::kLogScreen, "Skipped %s%s: a link.", directory.c_str(), record->d_name);
      continue;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      Report(ReportSink::kLogScreen, "Skipped %s%s: neither a file nor a folder.", directory.c_str(),
             record->d_name);
      continue;
    }
    FileInfo info;
    info.directory = directory;
    info.name = record->d_name;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.size = info.isDirectory ? 0 : static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
    info.dateTime = {OleDateFromUnix(st.st_mtim.tv_sec), DateTimeStatus::kValid};
    list.SetAt(info);
  }
  closedir(dir);
  return !list.empty();
}

bool LocalWinFileSystem::GetFile(const std::string& path, const std::string& localPath) {
  return CopyFileReportError(path, localPath);
}

bool LocalWinFileSystem::PutFile(const std::string& localPath, const std::string& path) {
  return CopyFileReportError(localPath, path);
}

bool LocalWinFileSystem::CopyFileReportError(const std::string& source, const std::string& destination) {
  lastErrorText_.clear();
  const bool ok = shellCopy_ ? CopyFileShell(source, destination) : CopyFile(source, destination);
  if (!ok) lastErrorText_ = ErrorText(errno);
  return ok;
}

bool LocalWinFileSystem::CopyFile(const std::string& source, const std::string& destination) {
  const int error = CopyBytes(ResolvePathIgnoringCase(source), ResolveForCreate(destination));
  errno = error;
  return error == 0;
}

bool LocalWinFileSystem::CopyFileShell(const std::string& source, const std::string& destination) {
  if (EqualsIgnoringCase(source, destination)) {
    errno = EINVAL;
    return false;
  }
  DeleteFile(destination);
  return CopyFile(source, destination);
}

bool LocalWinFileSystem::DeleteFile(const std::string& path) {
  return unlink(ResolvePathIgnoringCase(path).c_str()) == 0;
}

bool LocalWinFileSystem::MakeDirectory(const std::string& path) {
  return mkdir(ResolveForCreate(path).c_str(), 0777) == 0;
}

bool LocalWinFileSystem::RenameFile(const std::string& oldPath, const std::string& newPath) {
  const std::string from = ResolvePathIgnoringCase(oldPath), to = ResolveForCreate(newPath);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag: look first.
  if (FileExists(to)) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

bool LocalWinFileSystem::CanListDirectory(const std::string& directory, std::string* why) const {
  const std::string folder = ResolvePathIgnoringCase(directory);
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    *why = ErrorText(errno);
    return false;
  }
  closedir(dir);
  return true;
}

bool LocalWinFileSystem::DirectoryIdentity(const std::string& path, dev_t* device, ino_t* inode) const {
  struct stat st;
  if (stat(ResolvePathIgnoringCase(path).c_str(), &st) != 0) return false;
  *device = st.st_dev;
  *inode = st.st_ino;
  return true;
}

// ---- RasWinFileSystem --------------------------------------------------------------------

RasWinFileSystem::~RasWinFileSystem() { connector_.reset(); }

bool RasWinFileSystem::Connect() {
  const bool ok = connector_ && connector_->Connect();
  if (!ok || retries_ <= 0 || ShareMachine().empty()) {
    RefreshLastError();
  } else if (!WaitForShareMachine(ShareMachine(), retries_, 1000)) {
    lastErrorText_ = "Unable to find " + ShareMachine() + ".";
  }
  // A share that answers is used even when its machine was slow to show.
  return ok && LocalWinFileSystem::Connect();
}

void RasWinFileSystem::Disconnect() {
  if (connector_) connector_->Disconnect();
}

void RasWinFileSystem::RefreshLastError() {
  if (connector_) lastErrorText_ = connector_->GetLastErrorText();
}

}  // namespace zov::quorvane
