// RUNCOMMAND over the channel, from the server's side.
#include "ledgrin/remote/channel_command.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/remote/launch_paths.h"
#include "ledgrin/remote/wirrow_classes.h"
#include "platform/comserver/com_error.h"
#include "remote_peers_idl.h"

namespace zov {

namespace {

constexpr int kStartTimer = 1;
constexpr int kPollTimer = 2;

// Passes every message that comes back to the dialog; no reply.
class CVirtualChannelMessageHandler final : public VornSoftwareMessageHandler {
 public:
  explicit CVirtualChannelMessageHandler(CVirtualChannelDlg* dialog) : dialog_(dialog) {}
  IZovSoftwareMessage* HandleMessage(IZovSoftwareMessage* message) override {
    dialog_->OnSoftwareMessage(message);
    return nullptr;
  }

 private:
  CVirtualChannelDlg* dialog_;
};

}  // namespace

// ---- TerminalServerMessageChannel ----------------------------------------------

TerminalServerMessageChannel::TerminalServerMessageChannel(VornSoftwareMessageHandler* handler)
    : handler_(handler) {}

TerminalServerMessageChannel::~TerminalServerMessageChannel() = default;

HRESULT TerminalServerMessageChannel::Open(const std::string& name) {
  HRESULT hr = CoCreateInstance(kClsidTerminalServerChannel, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IZovTerminalServerChannel, channel_.PutVoid());
  if (FAILED(hr)) return hr;
  Bstr channelName(name);
  hr = channel_->put_Channel(channelName.Get());
  if (FAILED(hr)) return hr;
  return channel_->Open();
}

HRESULT TerminalServerMessageChannel::Send(IZovSoftwareMessage* message) {
  if (!channel_) return E_POINTER;
  Bstr text;
  const HRESULT hr = message->get_Message(text.Put());
  if (FAILED(hr)) return hr;
  return channel_->WriteData(text.Get(), static_cast<LONG>(SysStringByteLen(text.Get())));
}

HRESULT TerminalServerMessageChannel::Poll() {
  if (!channel_) return E_POINTER;
  for (;;) {
    LONG length = 0;
    Bstr data;
    const HRESULT hr = channel_->ReceiveData(&length, data.Put());
    if (FAILED(hr) || length == 0) return hr;
    VARIANT_BOOL first = VARIANT_FALSE, last = VARIANT_FALSE;
    channel_->get_First(&first);
    channel_->get_Last(&last);
    if (first) reply_.clear();
    reply_.append(reinterpret_cast<const char*>(data.Get()), SysStringByteLen(data.Get()));
    if (!last) continue;
    std::u16string text(reply_.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(reply_[2 * i]) |
                                      (static_cast<unsigned char>(reply_[2 * i + 1]) << 8));
    reply_.clear();
    ComPtr<IZovSoftwareMessage> message;
    if (FAILED(CoCreateInstance(kClsidSoftwareMessage, nullptr, CLSCTX_INPROC_SERVER, IID_IZovSoftwareMessage,
                                message.PutVoid())))
      continue;
    Bstr xml(std::u16string_view(text.data(), text.size()));
    if (FAILED(message->put_Message(xml.Get())) || !handler_) continue;
    if (IZovSoftwareMessage* answer = handler_->HandleMessage(message.Get())) {
      Send(answer);
      answer->Release();
    }
  }
}

// ---- CVirtualChannelDlg ---------------------------------------------------------------

CVirtualChannelDlg::CVirtualChannelDlg(std::string commandLine, std::string caption, std::string message)
    : CProgressCancelDlg(std::move(caption), std::move(message), false),
      commandLine_(std::move(commandLine)),
      channel_(new CVirtualChannelMessageHandler(this)) {}

void CVirtualChannelDlg::EndWithFailure(HRESULT hr) {
  result_ = hr;
  KillTimer(kPollTimer);
  EndDialog(IDCANCEL);
}

void CVirtualChannelDlg::StartCommand() {
  HRESULT hr = channel_.Open("ZOV");
  if (FAILED(hr)) return EndWithFailure(hr);
  ComPtr<IZovSoftwareMessage> message;
  hr = CoCreateInstance(kClsidSoftwareMessage, nullptr, CLSCTX_INPROC_SERVER, IID_IZovSoftwareMessage,
                        message.PutVoid());
  if (FAILED(hr)) return EndWithFailure(hr);
  Bstr type("RUNCOMMAND"), command("COMMAND"), commandLine(commandLine_);
  message->put_Type(type.Get());
  message->put_Parameter(command.Get(), commandLine.Get());
  const std::string folder = ProgramFolderForCommand(commandLine_);
  if (!folder.empty()) {
    Bstr name("PROGRAMDIR"), value(folder);
    message->put_Parameter(name.Get(), value.Get());
  }
  result_ = channel_.Send(message.Get());
  // A message that did not leave can have no answer.
  if (FAILED(result_)) return EndWithFailure(result_);
  if (!SetTimer(kPollTimer, 100)) EndDialog(IDCANCEL);
}

void CVirtualChannelDlg::OnTimer(int id) {
  if (id == kStartTimer) {
    KillTimer(kStartTimer);
    StartCommand();
    return;
  }
  if (id != kPollTimer) return;
  const HRESULT hr = channel_.Poll();
  if (FAILED(hr)) return EndWithFailure(hr);
  PumpMessages();
  if (Canceled()) {
    KillTimer(kPollTimer);
    EndDialog(IDCANCEL);
  }
}

void CVirtualChannelDlg::OnSoftwareMessage(IZovSoftwareMessage* message) {
  Bstr typeText;
  if (FAILED(message->get_Type(typeText.Put()))) return;
  const std::string type = typeText.Utf8();
  if (strcasecmp(type.c_str(), "RUNCOMMANDRESULT") == 0) {
    KillTimer(kPollTimer);
    Bstr name("ERRORMESSAGE"), error;
    if (SUCCEEDED(message->get_Parameter(name.Get(), error.Put()))) errorText_ = error.Utf8();
    EndDialog(errorText_.empty() ? IDOK : IDCANCEL);
  } else if (strcasecmp(type.c_str(), "GETMITCHELLDATARESULT") == 0) {
    EndDialog(IDCANCEL);
  }
}

std::string ProgramFolderForCommand(const std::string& commandLine) {
  std::string lower = commandLine;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("ondemand") != std::string::npos) {
    const size_t blank = commandLine.find(' ');
    return blank == std::string::npos ? std::string() : PathFolder(std::string_view(commandLine).substr(0, blank));
  }
  return PathFolder(ProgramPart(commandLine));
}

HRESULT RunCommandOverVirtualChannel(const std::string& commandLine, const std::string& messageText) {
  CVirtualChannelDlg dialog(commandLine, "Running Command", messageText);
  if (dialog.DoModal() == IDOK) return S_OK;
  if (FAILED(dialog.Result())) return dialog.Result();
  if (!dialog.ErrorText().empty()) throw CodedError(kErrExecute, dialog.ErrorText());
  return S_OK;
}

}  // namespace zov
