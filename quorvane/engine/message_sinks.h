// Quorvane's message sinks: every part of the program reports through them.
// A sink takes one line and sends it to its outputs: the log "SYNCH.LOG" in
// the program folder, the window's list (through the screen-line pipe), a
// message box, the status bar. The messages written to the error sink decide
// the exit code.
//
//   WriteMessage(ErrorSink(), "Cannot open %s.", path.c_str());
//   WriteMessageId(LogScreenSink(), kIdsInvalidTarnsetDir);
//
// The four sinks of the application (error, screen, log-and-screen, status)
// are installed for the process by the application (SetSinks); the parts of
// the engine write to them through ErrorSink() and its companions. A sink
// that is not installed discards what it is given.
//
// The log. Quorvane's log writes the log-file format of platform/log, as
// Wirrow's log object does, under the same per-path lock, so both may write
// one file: the header is always the site header, and every line carries the
// site (1 until a site is loaded), left-justified in 7 columns, then the ctime text, a
// blank and the message. The file is opened for every line; a line that
// cannot be written is lost silently. The log is its owner's only (0600)
// whatever the folder's mode: a new log is made so, and one found wider
// (made by an earlier version) is narrowed when the sink is bound to it.
//
// Reports never show a password: WriteMessage and WriteMessageId write
// "scheme://user:password@" as "scheme://user@".
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <string>

#include "platform/log/log_file.h"
#include "quorvane/engine/screen_pipe.h"

namespace zov {
class ComError;
}

namespace zov::quorvane {

// The base of the sinks: the counter of messages written through
// WriteMessage and WriteMessageId, and the one operation that writes.
class Message {
 public:
  virtual ~Message() = default;
  // Writes one line to the sink's outputs; does not count.
  virtual void Write(const std::string& text) = 0;
  long GetMessageCount() const { return count_; }
  void CountMessage() { ++count_; }

  // "Exception %x: %s": the low 16 bits of the status code in hexadecimal
  // and at most 255 characters of the description.
  void WriteDispatchException(const ComError& error);
  // "Exception: %s" with at most 255 characters of the exception's text.
  void WriteException(const std::exception& error);

 private:
  std::atomic<long> count_{0};
};

// Writes one line to the log file. Derived from the log-file writer, whose
// format, lock, trimming and time text it keeps.
class LogMessage : public Message, private zov::LogFile {
 public:
  LogMessage(long maxSize, double shrinkPercentage);

  void Write(const std::string& text) override;
  // Always the site header and the separator.
  size_t WriteHeader(int fd) override;

  // Binds the log to a path (a new file gets the header, mode 0600; an
  // existing one open to others is narrowed to 0600).
  bool SetFile(const std::string& path);
  const std::string& File() const { return zov::LogFile::File(); }
  void SetSite(short site);
  short Site() const { return site_; }
  using zov::LogFile::MaxSize;
  using zov::LogFile::SetClock;
  using zov::LogFile::ShrinkPercentage;

 private:
  short site_ = 1;
};

// The error sink: the log, the screen and, unless the run is unattended, a
// message box.
class ErrorMessage : public LogMessage {
 public:
  using MessageBox = std::function<void(const std::string& text)>;
  ErrorMessage(long maxSize, double shrinkPercentage, ScreenMessagePipe* pipe, bool showMessageBox,
               MessageBox messageBox);
  void Write(const std::string& text) override;

 private:
  ScreenMessagePipe* pipe_;
  bool showMessageBox_;
  MessageBox messageBox_;
};

// The log and the screen.
class LogScreenMessage : public LogMessage {
 public:
  LogScreenMessage(long maxSize, double shrinkPercentage, ScreenMessagePipe* pipe);
  void Write(const std::string& text) override;

 private:
  ScreenMessagePipe* pipe_;
};

// The screen only.
class ScreenMessage : public Message {
 public:
  explicit ScreenMessage(ScreenMessagePipe* pipe) : pipe_(pipe) {}
  void Write(const std::string& text) override;

 private:
  ScreenMessagePipe* pipe_;
};

// The first pane of the status bar; a text that is not empty is also echoed
// when an echo is set.
class StatusMessage : public Message {
 public:
  using StatusBar = std::function<void(const std::string& text)>;
  StatusMessage(StatusBar statusBar, LineEcho echo) : statusBar_(std::move(statusBar)), echo_(std::move(echo)) {}
  void Write(const std::string& text) override;

 private:
  StatusBar statusBar_;
  LineEcho echo_;
};

// The application's sinks; null members discard.
struct Sinks {
  Message* error = nullptr;
  Message* logScreen = nullptr;
  Message* screen = nullptr;
  Message* status = nullptr;
};

// Installs the process's sinks (the previous ones are returned).
Sinks SetSinks(const Sinks& sinks);
Message& ErrorSink();
Message& LogScreenSink();
Message& ScreenSink();
Message& StatusSink();

// Formats like printf into at most 1023 characters, writes the text to the
// sink and counts it.
void WriteMessage(Message& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with the format of a string-table number.
void WriteMessageId(Message& sink, int id, ...);

}  // namespace zov::quorvane
