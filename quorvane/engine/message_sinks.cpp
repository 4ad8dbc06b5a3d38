// The sinks, Quorvane's log and the writing functions.
#include "quorvane/engine/message_sinks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/com/dispatch_driver.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/report.h"

namespace zov::quorvane {

namespace {

class DiscardMessage : public Message {
 public:
  void Write(const std::string&) override {}
};

std::mutex& SinksMutex() {
  static std::mutex mutex;
  return mutex;
}

Sinks& InstalledSinks() {
  static Sinks sinks;
  return sinks;
}

Message& OrDiscard(Message* Sinks::*which) {
  static DiscardMessage discard;
  std::lock_guard<std::mutex> guard(SinksMutex());
  Message* sink = InstalledSinks().*which;
  return sink ? *sink : discard;
}

void WriteFormatted(Message& sink, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  sink.Write(HideUrlPasswords(text));
  sink.CountMessage();
}

// The file-system library's messages go to the installed sinks, counted as
// every other message.
class SinkReporter : public Reporter {
 public:
  void Report(ReportSink sink, const std::string& text) override {
    Message& target = sink == ReportSink::kError       ? ErrorSink()
                      : sink == ReportSink::kLogScreen ? LogScreenSink()
                                                       : StatusSink();
    WriteMessage(target, "%s", text.c_str());
  }
};

std::string Cut(std::string text, size_t most) {
  if (text.size() > most) text.resize(most);
  return text;
}

}  // namespace

void Message::WriteDispatchException(const ComError& error) {
  const std::string description = Cut(error.description(), 255);
  WriteMessage(*this, "Exception %x: %s", static_cast<unsigned>(error.hr()) & 0xFFFFu, description.c_str());
}

void Message::WriteException(const std::exception& error) {
  const std::string text = Cut(error.what(), 255);
  WriteMessage(*this, "Exception: %s", text.c_str());
}

LogMessage::LogMessage(long maxSize, double shrinkPercentage) {
  SetMaxSize(maxSize);
  SetShrinkPercentage(shrinkPercentage);
  // The log tells what was sent where: its owner's only.
  SetFileMode(0600);
  zov::LogFile::SetSite("1");
}

bool LogMessage::SetFile(const std::string& path) {
  const bool made = zov::LogFile::SetFile(path);
  if (path.empty()) return made;
  // Not through a link, and not blocking on anything that is not a file.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return made;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) fchmod(fd, st.st_mode & 0700);
  close(fd);
  return made;
}

void LogMessage::Write(const std::string& text) { Output(text); }

size_t LogMessage::WriteHeader(int fd) {
  SetHeader(kHeaderSite);
  SetHeaderSeparator(kDefaultSeparator);
  return zov::LogFile::WriteHeader(fd);
}

void LogMessage::SetSite(short site) {
  site_ = site;
  zov::LogFile::SetSite(std::to_string(site));
}

ErrorMessage::ErrorMessage(long maxSize, double shrinkPercentage, ScreenMessagePipe* pipe, bool showMessageBox,
                           MessageBox messageBox)
    : LogMessage(maxSize, shrinkPercentage),
      pipe_(pipe),
      showMessageBox_(showMessageBox),
      messageBox_(std::move(messageBox)) {}

void ErrorMessage::Write(const std::string& text) {
  LogMessage::Write(text);
  if (pipe_) pipe_->Post(text);
  if (showMessageBox_ && messageBox_) messageBox_(text);
}

LogScreenMessage::LogScreenMessage(long maxSize, double shrinkPercentage, ScreenMessagePipe* pipe)
    : LogMessage(maxSize, shrinkPercentage), pipe_(pipe) {}

void LogScreenMessage::Write(const std::string& text) {
  LogMessage::Write(text);
  if (pipe_) pipe_->Post(text);
}

void ScreenMessage::Write(const std::string& text) {
  if (pipe_) pipe_->Post(text);
}

void StatusMessage::Write(const std::string& text) {
  if (statusBar_) statusBar_(text);
  if (echo_ && !text.empty()) echo_(text);
}

Sinks SetSinks(const Sinks& sinks) {
  std::lock_guard<std::mutex> guard(SinksMutex());
  Sinks previous = InstalledSinks();
  InstalledSinks() = sinks;
  static SinkReporter reporter;
  SetReporter(&reporter);
  return previous;
}

Message& ErrorSink() { return OrDiscard(&Sinks::error); }
Message& LogScreenSink() { return OrDiscard(&Sinks::logScreen); }
Message& ScreenSink() { return OrDiscard(&Sinks::screen); }
Message& StatusSink() { return OrDiscard(&Sinks::status); }

void WriteMessage(Message& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(sink, format, args);
  va_end(args);
}

void WriteMessageId(Message& sink, int id, ...) {
  va_list args;
  va_start(args, id);
  WriteFormatted(sink, LoadStringId(id), args);
  va_end(args);
}

}  // namespace zov::quorvane
