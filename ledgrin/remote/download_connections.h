// The download connections: one way of fetching data with status lines and
// a cancel test for the caller's status object. ModemConnection works over
// a serial port and modem of the utility library, EmailConnection over the
// mail reader the station makes from its e-mail settings. The EDI download
// and the site-data transfer derive their connections from these two and
// supply only DownloadMessages.
//
// Callers always run: Connect; when it succeeds, Run; then Disconnect; then
// the connection goes. Connect disconnects first, so a second Connect starts
// over. Each connection says its states as an enum; its Go is the only way
// to change state and asserts the transition.
//
// ModemConnection:
//
//   CLOSED    --Connect (port open, its error field 0)--> PORT_OPEN
//   PORT_OPEN --Connect (the modem answered the dial)---> CONNECTED
//   CONNECTED --Disconnect (hang-up)--------------------> PORT_OPEN
//   PORT_OPEN --Disconnect (port closed)----------------> CLOSED
//
//   CLOSED: no port block. PORT_OPEN (a dial that failed, or the moment
//   between the steps): the port block, no line. CONNECTED: the port block
//   and a dialled line; the only state Run downloads in.
//
// EmailConnection:
//
//   UNCONNECTED --Connect (reader made by the station)--> CONNECTED
//   CONNECTED   --Disconnect (reader closed)------------> UNCONNECTED
//
//   CONNECTED, and only it, holds the reader; the only state Run downloads in.
//
// Run in any other state returns -1 without downloading. A failure of
// Connect is the failing HRESULT of a component (its error info as it left
// it) or, for a port or dial of the modem, a thrown ConnectionRefused.
//
// Each connection loads the utility library by name for its lifetime and
// looks its functions up by name; without the library (or a function) no
// status line is shown and the cancel test never cancels, and a modem
// connection refuses to connect.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/remote/attachment_store.h"
#include "ledgrin/remote/helvik/helvik.h"
#include "ledgrin/remote/utility_library.h"
#include "platform/com/ptr.h"
#include "station_idl.h"
#include "station_mail_idl.h"

namespace zov {

// Keeps the thread's error info across calls that may clear it (a status
// object's Invoke does): a status line or a clean-up step never loses the
// error being reported.
class KeptErrorInfo {
 public:
  KeptErrorInfo() { GetErrorInfo(0, saved_.Put()); }
  ~KeptErrorInfo() { SetErrorInfo(0, saved_.Get()); }
  KeptErrorInfo(const KeptErrorInfo&) = delete;
  KeptErrorInfo& operator=(const KeptErrorInfo&) = delete;

 private:
  ComPtr<IErrorInfo> saved_;
};

class ProcessConnection {
 public:
  // Holds one reference to the status object (null: none).
  explicit ProcessConnection(IUnknown* statusObject);
  virtual ~ProcessConnection();
  ProcessConnection(const ProcessConnection&) = delete;
  ProcessConnection& operator=(const ProcessConnection&) = delete;

  virtual HRESULT Connect() = 0;
  virtual std::string GetLastStatusText() const { return lastStatusText_; }
  virtual int Run() = 0;
  virtual void Disconnect() = 0;

 protected:
  // A status line through the library's ShowStatus; nothing without it.
  void ShowStatus(const std::string& text);
  void ShowStatusFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The library's CallCanceled; false without it.
  bool CallCanceled();
  // What the library is given to find the status object: the address of the
  // status-object field, or null when there is no status object.
  void* StatusContext() { return statusObject_ ? static_cast<void*>(&statusObject_) : nullptr; }
  const LoadedLibrary& Library() const { return library_; }

  std::string lastStatusText_;

 private:
  IUnknown* statusObject_;  // one reference held
  LoadedLibrary library_;
  HelvikShowStatus showStatus_;
  HelvikCallCanceled callCanceled_;
};

// A port or dial that failed (code 8216 with the text shown as the status
// line): the connection's own refusal, told apart from an exception of the
// code it runs.
class ConnectionRefused : public CodedError {
 public:
  using CodedError::CodedError;
};

class ModemConnection : public ProcessConnection {
 public:
  explicit ModemConnection(IUnknown* statusObject);
  ~ModemConnection() override;

  // E_POINTER without error info when the library, OpenPort or DialModem is
  // missing. Throws ConnectionRefused 8216 "Unable to open port." (or
  // "...  Error %d" with the port's errno) or the modem's answer when the
  // port or the dial fails.
  HRESULT Connect() override;
  // -1 without an open, dialled line or when cancelled; else DownloadMessages.
  int Run() override;
  void Disconnect() override;

 protected:
  virtual int DownloadMessages() = 0;
  HelvikPort* PortBlock() const { return portBlock_; }

  // The line's settings, the defaults until the derived class loads its own.
  std::string phoneNumber_;
  std::string parity_ = "NONE";
  std::string init_;
  int port_ = 1;
  int baud_ = 19200;
  int dataBits_ = 8;
  int stopBits_ = 1;

 private:
  enum class State { kClosed, kPortOpen, kConnected };
  // The only way to change state; asserts the transition.
  void Go(State next);
  // The state's invariants.
  void AssertState() const;

  State state_ = State::kClosed;
  HelvikPort* portBlock_ = nullptr;  // from OpenPort; null in kClosed
  HelvikOpenPort openPort_;
  HelvikDialModem dialModem_;
  HelvikHangUpModem hangUpModem_;
  HelvikClosePort closePort_;
};

// One message as the mail reader's Read gives it.
struct MailFields {
  std::string from, to, cc, bcc, subject, date, body, attachment;
};

class EmailConnection : public ProcessConnection {
 public:
  EmailConnection(IZovStation* station, IUnknown* statusObject);
  ~EmailConnection() override;

  // Asks the station for its ready mail reader ("Wirrow.ReadEMail"); its
  // failure is shown and returned.
  HRESULT Connect() override;
  // Clears both lists; -1 when not connected or cancelled; else
  // DownloadMessages.
  int Run() override;
  // Closes the reader, which makes the server remove the deleted messages.
  void Disconnect() override;

  // The files stored by the last Run: attachments, and message bodies.
  const std::vector<std::string>& Attachments() const { return attachments_; }
  const std::vector<std::string>& Bodies() const { return bodies_; }

 protected:
  // 0 for a complete run, -1 when cancelled, -2 without a reader.
  virtual int DownloadMessages() = 0;
  IZovStation* Station() const { return station_.Get(); }
  // The description of the thread's current error info as a status line
  // (nothing when there is none); the error info stays current.
  void ShowLastComError();

  // What a message's processing found.
  struct Processed {
    HRESULT hr = S_OK;     // a failure is shown as the current error
    bool handled = false;  // everything in it was stored
  };
  // The mailbox walk of every download step: shows `checking`; without a
  // reader shows the e-mail setup text and returns -2. Otherwise reads with
  // the attachments saved, processes each message, deletes a handled one
  // when `deleteHandled` and counts it, and tests for a cancel after each;
  // then shows the count and returns 0, or -1 when cancelled.
  int WalkMailbox(const char* checking, bool deleteHandled, const std::function<Processed()>& processMessage);
  // Read of the current message; *present is false when there is none.
  HRESULT ReadMessage(MailFields* fields, bool* present);
  // Stores a message's saved attachments (the pieces of its attachment
  // text), each shown as saved. At the first that cannot be stored, shows
  // why, removes what the store holds, shows that the message stays in the
  // mailbox and returns false.
  bool StoreAttachments(MessageStore* store, const std::vector<std::string>& pieces, const std::string& subject);
  // Shows that a message stays in the mailbox; what `store` (when given)
  // holds is removed.
  void KeepMessage(MessageStore* store, const std::string& subject);

  std::vector<std::string> attachments_;
  std::vector<std::string> bodies_;

 private:
  enum class State { kUnconnected, kConnected };
  // The only way to change state; asserts the transition.
  void Go(State next);
  // The state's invariants.
  void AssertState() const;

  State state_ = State::kUnconnected;
  ComPtr<IZovStation> station_;
  ComPtr<IZovReadEMail> reader_;  // held in kConnected only
};

}  // namespace zov
