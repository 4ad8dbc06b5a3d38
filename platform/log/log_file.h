// The log-file format of the whole system and the writer of it, which
// Wirrow's log object holds and Quorvane's log derives from (overriding
// WriteHeader), so that both write one format and serialise on one lock per
// log path.
//
//   zov::LogFile log;
//   log.SetSite("12");
//   log.SetFile("/var/log/zov/SYNCH.LOG");
//   log.Output("Transfer started");
//   // "12     Tue Mar  3 06:00:00 2009 Transfer started\r\n"
//
// The file. Windows-1252 text; every "\n" written (in lines and headers
// alike) becomes CR LF on disk, as a text-mode file did. A new file starts
// with Header then HeaderSeparator, written literally. Each line is the site
// left-justified in 6 columns and a space (only when a site is set; a longer
// site is written whole), the local time in the 24-column ctime form
// ("Tue Mar  3 06:00:00 2009", English names whatever the locale), a space,
// the message unchanged, and "\n". The file is opened and closed for every
// line, so other processes may read, rename or delete it between lines. A
// log the logger makes (a new one, or one deleted between lines) gets the
// logger's file mode less the umask: 0666 unless SetFileMode says otherwise.
//
// The lock. Every writer of a log, in any process, appends, trims and clears
// only while holding the log's lock: a lock file in the lock folder of
// platform/ipc named from LogMutexName(path) (the path as given, "\" replaced
// by "_", ASCII letters upper-cased). The lock is not the log itself, since a
// trim replaces the log's file. A lock left by a killed writer is released by
// the kernel. Without a usable lock folder the logger works unlocked.
//
// Trimming. Before a line is appended, a log larger than MaxSize loses its
// oldest ShrinkPercentage: the rest from the first line break at or after
// that offset is written behind a fresh header into a temporary file beside
// the log ("SL" prefix), which is then renamed over the log. When anything
// fails the log stays as it was and the line is appended to it.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ipc/ipc.h"

namespace zov {

// Name of a log's cross-process lock: the path as given, every "\" replaced
// by "_", ASCII letters upper-cased.
std::string LogMutexName(std::string_view path);

// The Windows-1252 bytes of UTF-8 text with every "\n" written as CR LF;
// characters that Windows-1252 cannot hold become "?".
std::string EncodeLogText(std::string_view utf8);

// The 24-column ctime form of a local time.
std::string CtimeText(std::time_t when);

class LogFile {
 public:
  static constexpr char kHeaderNoSite[] = "Date       Time          Message\n";
  static constexpr char kHeaderSite[] = "Site # Date       Time          Message\n";
  static const std::string kDefaultSeparator;  // 79 "-" and "\n"

  LogFile();
  virtual ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Appends one line of UTF-8 text (waits for the lock; trims first when
  // due). A log that cannot be opened loses the line silently.
  void Output(std::string_view text);
  // Writes Header then HeaderSeparator to an open file descriptor; the number
  // of characters written (0 on failure).
  virtual size_t WriteHeader(int fd);

  // Binds the logger to a path and its lock; creates a missing file with the
  // header. false only when a new file could not be created. An empty path
  // leaves the logger without a file (true).
  bool SetFile(const std::string& path);
  const std::string& File() const { return logFile_; }
  // The mode a log is made with from now on (the umask still applies); a
  // log that already exists keeps its own.
  void SetFileMode(mode_t mode) { fileMode_ = mode; }
  // A site whose emptiness differs from the current one's returns Header and
  // HeaderSeparator to the defaults of the new state.
  void SetSite(std::string_view site);
  const std::string& Site() const { return site_; }

  long MaxSize() const { return maxSize_; }
  void SetMaxSize(long bytes) { maxSize_ = bytes; }
  double ShrinkPercentage() const { return shrinkPercentage_; }
  void SetShrinkPercentage(double fraction) { shrinkPercentage_ = fraction; }
  const std::string& Header() const { return header_; }
  void SetHeader(std::string_view text) { header_ = text; }
  const std::string& HeaderSeparator() const { return separator_; }
  void SetHeaderSeparator(std::string_view text) { separator_ = text; }

  // Deletes the log and starts it anew with the header.
  void ClearLog();
  // The file holds no more than its header (a missing file too).
  bool IsEmpty() const;
  // Length of Header + length of HeaderSeparator + 2 (their two line ends
  // take two bytes each on disk).
  long GetHeaderSize() const;
  // Drops everything before the first line break at or after `offset`; the
  // caller holds the lock. false when nothing changed.
  bool Trim(long offset);

  // The clock the lines are stamped with (tests fix it).
  void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

 private:
  long FileSize() const;

  std::mutex threads_;
  double shrinkPercentage_ = 0.5;
  long maxSize_ = 0x40000;
  std::string logFile_;
  std::string header_ = kHeaderNoSite;
  std::string separator_ = kDefaultSeparator;
  std::string site_;
  mode_t fileMode_ = 0666;
  ipc::NamedLock lock_;
  std::function<std::time_t()> clock_;
};

}  // namespace zov
