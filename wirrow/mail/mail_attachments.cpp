// Attachments of received messages: each saved into a private folder made
// for its message, created exclusively and never through a link, under its
// cleaned name made unique; with saving off only the name is chosen. A
// folder is marked as being filled until its files are handed over; the
// folders of a reader that ended while filling them go at the next.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/fs/new_file.h"
#include "platform/fs/temp_file.h"
#include "wirrow/mail/mail_message.h"

namespace zov {

namespace {

constexpr char kFolderPrefix[] = "zovmail-";

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > text.size() || (n == 2 && c < 0xC2)) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

bool CMIMEMessage::SaveAttachment(const std::string& name, const std::function<bool(int fd)>& write,
                                  std::string& path) {
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  auto candidate = [&](int n) { return n == 0 ? name : base + "-" + std::to_string(n) + extension; };

  if (!saveAttachments_) {
    for (int n = 0; n <= 9999; ++n) {
      std::string c = candidate(n);
      if (usedNames_.insert(c).second) {
        path = std::move(c);
        return true;
      }
    }
    saveError_ = "Unable to find a free name for the attachment " + name;
    return false;
  }

  if (folder_.empty()) {
    // The folders of a reader that was killed while filling them would stay
    // for good: the next reader of this user removes them. Its own carry
    // its process, so that it can tell them apart, and stay marked until
    // their files are handed over (KeepSavedFiles).
    fs::RemoveTempFoldersOfEndedProcesses(kFolderPrefix);
    std::string made = fs::MakeProcessTempFolder(kFolderPrefix);
    if (made.empty()) {
      const int error = errno;
      std::string root = fs::TempDirectory();
      root.pop_back();
      saveError_ = "Unable to make a folder for the attachments in " + root + ": " + strerror(error);
      return false;
    }
    made.pop_back();
    folder_ = std::move(made);
  }
  for (int n = 0; n <= 9999; ++n) {
    const std::string c = candidate(n);
    if (usedNames_.count(c)) continue;
    const std::string full = folder_ + "/" + c;
    const int fd = fs::CreateNewFile(full, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      saveError_ = "Unable to save the attachment " + name + ": " + strerror(errno);
      return false;
    }
    errno = 0;
    const bool written = write(fd);
    const int writeErrno = errno ? errno : EIO;
    if (close(fd) != 0 || !written) {
      unlink(full.c_str());
      saveError_ = "Unable to save the attachment " + name + ": " + strerror(written ? errno : writeErrno);
      return false;
    }
    usedNames_.insert(c);
    savedFiles_.push_back(full);
    path = full;
    return true;
  }
  saveError_ = "Unable to find a free name for the attachment " + name;
  return false;
}

void CMIMEMessage::RemoveSavedFiles() {
  for (const std::string& file : savedFiles_) unlink(file.c_str());
  savedFiles_.clear();
  if (!folder_.empty()) rmdir(folder_.c_str());
  folder_.clear();
}

bool CMIMEMessage::KeepSavedFiles() {
  if (folder_.empty()) return true;
  if (const int error = fs::KeepProcessTempFolder(folder_); error != 0) {
    saveError_ = "Unable to keep the attachments in " + folder_ + ": " + strerror(error);
    return false;
  }
  return true;
}

std::string mime::CleanFileName(std::string_view raw) {
  // Bytes that are not UTF-8 become '_', so that the name saved is the name
  // reported (texts reach clients as UTF-16).
  std::string name;
  name.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    const size_t n = Utf8SequenceLength(raw, i);
    if (n == 0) {
      name += '_';
      ++i;
    } else {
      name.append(raw.substr(i, n));
      i += n;
    }
  }
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '/': case '|': case '*': case '?': case ':': case '\\': case '>': case '<':
      case '\r': case '\n': case ' ': case '\0':
        break;
      default:
        out += c;
    }
  }
  // A name the file system cannot take is shortened, its extension kept.
  constexpr size_t kMaxName = 200;
  if (out.size() > kMaxName) {
    const size_t dot = out.rfind('.');
    const size_t extension = dot != std::string::npos && out.size() - dot <= 20 ? out.size() - dot : 0;
    size_t keep = kMaxName - extension;
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
    out = out.substr(0, keep) + out.substr(out.size() - extension);
  }
  if (out.empty() || out == "." || out == "..") return "NoNameFile";
  if (out[0] == '-') out[0] = 'a';
  return out;
}

}  // namespace zov
