// The modem and mailbox connections.
#include "ledgrin/remote/download_connections.h"

#include <cassert>
#include <cstdarg>

#include "ledgrin/remote/printf_text.h"
#include "ledgrin/remote/status_texts.h"
#include "platform/comserver/com_error.h"

namespace zov {

// ---- ProcessConnection ----

ProcessConnection::ProcessConnection(IUnknown* statusObject)
    : statusObject_(statusObject),
      library_(UtilityLibraryPath()),
      showStatus_(library_.Function<HelvikShowStatus>("ShowStatus")),
      callCanceled_(library_.Function<HelvikCallCanceled>("CallCanceled")) {
  if (statusObject_) statusObject_->AddRef();
}

ProcessConnection::~ProcessConnection() {
  if (statusObject_) statusObject_->Release();
}

void ProcessConnection::ShowStatus(const std::string& text) {
  if (!showStatus_ || !statusObject_) return;
  KeptErrorInfo kept;
  showStatus_(StatusContext(), text.c_str());
}

void ProcessConnection::ShowStatusFormat(const char* format, ...) {
  if (!showStatus_) return;
  va_list args;
  va_start(args, format);
  const std::string text = PrintfV(format, args);
  va_end(args);
  ShowStatus(text);
}

bool ProcessConnection::CallCanceled() {
  if (!callCanceled_ || !statusObject_) return false;
  KeptErrorInfo kept;
  return callCanceled_(StatusContext()) != 0;
}

// ---- ModemConnection ----

ModemConnection::ModemConnection(IUnknown* statusObject)
    : ProcessConnection(statusObject),
      openPort_(Library().Function<HelvikOpenPort>("OpenPort")),
      dialModem_(Library().Function<HelvikDialModem>("DialModem")),
      hangUpModem_(Library().Function<HelvikHangUpModem>("HangUpModem")),
      closePort_(Library().Function<HelvikClosePort>("ClosePort")) {}

ModemConnection::~ModemConnection() {
  // A port left open after a refused dial is closed too.
  if (state_ != State::kClosed) Disconnect();
}

void ModemConnection::Go(State next) {
  switch (next) {
    case State::kPortOpen:
      // A port opens from CLOSED; a hang-up leaves it open.
      assert(state_ == State::kClosed || state_ == State::kConnected);
      break;
    case State::kConnected:
      assert(state_ == State::kPortOpen && "a dial needs an open port");
      break;
    case State::kClosed:
      assert(state_ == State::kPortOpen && "a line is hung up before its port closes");
      break;
  }
  state_ = next;
  AssertState();
}

void ModemConnection::AssertState() const {
  assert((state_ == State::kClosed) == (portBlock_ == nullptr));
}

HRESULT ModemConnection::Connect() {
  lastStatusText_.clear();
  if (!openPort_ || !dialModem_) return E_POINTER;
  Disconnect();
  ShowStatus(status_text::kDialing);
  HelvikPort* block = openPort_(port_, baud_, parity_.c_str(), dataBits_, stopBits_);
  if (!block) {
    ShowStatus(msg::kUnableToOpenPort);
    throw ConnectionRefused(kErrPort, msg::kUnableToOpenPort);
  }
  // The block's fourth 32-bit field is the port's error.
  const int32_t error = reinterpret_cast<const int32_t*>(block)[3];
  if (error != 0) {
    // The block of a port that did not open is given back at once: no
    // download may run on it.
    if (closePort_) closePort_(block);
    const std::string text = Printf(msg::kUnableToOpenPortError, static_cast<int>(error));
    ShowStatus(text);
    throw ConnectionRefused(kErrPort, text);
  }
  portBlock_ = block;
  Go(State::kPortOpen);
  char message[HELVIK_MESSAGE_SIZE] = {};
  const bool answered = dialModem_(portBlock_, phoneNumber_.c_str(), init_.c_str(), message) == 0;
  message[HELVIK_MESSAGE_SIZE - 1] = '\0';
  lastStatusText_ = message;
  if (answered) Go(State::kConnected);
  ShowStatus(lastStatusText_);
  if (!answered) throw ConnectionRefused(kErrPort, lastStatusText_);
  return S_OK;
}

int ModemConnection::Run() {
  AssertState();
  if (state_ != State::kConnected || CallCanceled()) return -1;
  return DownloadMessages();
}

void ModemConnection::Disconnect() {
  AssertState();
  if (state_ == State::kClosed || !closePort_) return;
  if (state_ == State::kConnected) {
    // Without a hang-up the line ends with its port.
    if (hangUpModem_) {
      ShowStatus(status_text::kHangingUpModem);
      hangUpModem_(portBlock_);
    }
    Go(State::kPortOpen);
  }
  closePort_(portBlock_);
  portBlock_ = nullptr;
  Go(State::kClosed);
  ShowStatus(status_text::kDisconnected);
}

// ---- EmailConnection ----

EmailConnection::EmailConnection(IZovStation* station, IUnknown* statusObject)
    : ProcessConnection(statusObject), station_(station) {}

EmailConnection::~EmailConnection() {
  if (state_ == State::kConnected) Disconnect();
}

void EmailConnection::Go(State next) {
  assert(next != state_ && "Connect disconnects first; Disconnect only a connected one");
  state_ = next;
  AssertState();
}

void EmailConnection::AssertState() const { assert((state_ == State::kConnected) == (reader_.Get() != nullptr)); }

HRESULT EmailConnection::Connect() {
  lastStatusText_.clear();
  Disconnect();
  ShowStatus(status_text::kConnectingToMailServer);
  if (!station_) return E_POINTER;
  ComPtr<IUnknown> created;
  Bstr name("Wirrow.ReadEMail");
  HRESULT hr = station_->CreateObject(name.Get(), created.Put());
  if (SUCCEEDED(hr) && !created) hr = E_POINTER;
  if (SUCCEEDED(hr)) hr = created.As(IID_IZovReadEMail, &reader_);
  if (SUCCEEDED(hr) && !reader_) hr = E_POINTER;
  if (FAILED(hr)) {
    reader_.Reset();
    ShowLastComError();
    return hr;
  }
  Go(State::kConnected);
  return S_OK;
}

int EmailConnection::Run() {
  attachments_.clear();
  bodies_.clear();
  AssertState();
  if (state_ != State::kConnected || CallCanceled()) return -1;
  return DownloadMessages();
}

void EmailConnection::Disconnect() {
  AssertState();
  if (state_ != State::kConnected) return;
  ShowStatus(status_text::kDisconnecting);
  reader_->Close();
  reader_.Reset();
  Go(State::kUnconnected);
  ShowStatus(status_text::kDisconnected);
}

void EmailConnection::ShowLastComError() {
  const std::string text = GetLastComErrorText();
  if (!text.empty()) ShowStatus(text);
}

HRESULT EmailConnection::ReadMessage(MailFields* fields, bool* present) {
  *fields = MailFields();
  *present = false;
  Bstr from, to, cc, bcc, subject, date, body, attachment;
  VARIANT_BOOL result = VARIANT_FALSE;
  const HRESULT hr = reader_->Read(from.Put(), to.Put(), cc.Put(), bcc.Put(), subject.Put(), date.Put(), body.Put(),
                                   attachment.Put(), &result);
  if (FAILED(hr)) return hr;
  *present = result != VARIANT_FALSE;
  *fields = {from.Utf8(),    to.Utf8(),   cc.Utf8(),   bcc.Utf8(),
             subject.Utf8(), date.Utf8(), body.Utf8(), attachment.Utf8()};
  return S_OK;
}

bool EmailConnection::StoreAttachments(MessageStore* store, const std::vector<std::string>& pieces,
                                       const std::string& subject) {
  for (const std::string& piece : pieces) {
    const std::optional<std::string> name = StoredAttachmentName(piece);
    if (!name) {
      ShowStatusFormat(status_text::kAttachmentNameRefused, PrintableName(piece).c_str());
      KeepMessage(store, subject);
      return false;
    }
    std::string target, error;
    if (!store->StoreFile(piece, &target, &error)) {
      ShowStatusFormat(status_text::kUnableToSaveAttachment, (store->Folder() + *name).c_str(), error.c_str());
      KeepMessage(store, subject);
      return false;
    }
    ShowStatusFormat(status_text::kSavedAttachment, target.c_str());
  }
  return true;
}

void EmailConnection::KeepMessage(MessageStore* store, const std::string& subject) {
  if (store) store->Abandon();
  ShowStatusFormat(status_text::kMessageKept, PrintableName(subject).c_str());
}

int EmailConnection::WalkMailbox(const char* checking, bool deleteHandled,
                                 const std::function<Processed()>& processMessage) {
  ShowStatus(checking);
  if (!reader_) {
    ShowStatus(msg::kSetupEMailSettings);
    return -2;
  }
  reader_->put_SaveAttachments(VARIANT_TRUE);
  int count = 0;
  int result = 0;
  VARIANT_BOOL more = VARIANT_FALSE;
  reader_->MoveFirst(&more);
  while (more) {
    const Processed processed = processMessage();
    if (FAILED(processed.hr)) ShowLastComError();
    if (processed.handled) {
      if (deleteHandled) {
        VARIANT_BOOL deleted = VARIANT_FALSE;
        reader_->Delete(&deleted);
      }
      ++count;
    }
    more = VARIANT_FALSE;
    reader_->MoveNext(&more);
    if (CallCanceled()) {
      result = -1;
      break;
    }
  }
  ShowStatusFormat(status_text::kMessagesDownloaded, count);
  return result;
}

}  // namespace zov
