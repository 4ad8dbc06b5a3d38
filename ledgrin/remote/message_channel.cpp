// The channel that carries software messages: a complete message becomes a
// "Wirrow.SoftwareMessage" for the handler, and the reply goes back.
#include <cstdio>

#include "ledgrin/remote/channel_addin.h"
#include "ledgrin/remote/message_box.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "remote_peers_idl.h"

namespace zov {

namespace {

constexpr char kErrorCaption[] = "Tessan64.VornSoftwareMessageChannel Error";

void ShowResult(const char* format, HRESULT hr) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(hr));
  ShowMessageBox(kErrorCaption, text);
}

}  // namespace

VornSoftwareMessageChannel::~VornSoftwareMessageChannel() { delete handler_; }

void VornSoftwareMessageChannel::OnMessageComplete() {
  std::string bytes;
  if (TakeMessage(&bytes)) ProcessReceivedMessage(bytes);
}

void VornSoftwareMessageChannel::ProcessReceivedMessage(const std::string& bytes) {
  // UTF-16LE text of length / 2 characters (an odd last byte is dropped),
  // which is a BSTR's own layout on this little-endian machine.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  Bstr xml = Bstr::Attach(SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size() & ~size_t{1})));

  HRESULT hr = CoInitialize(nullptr);
  if (hr == RPC_E_CHANGED_MODE) hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(hr)) {
    ShowResult("Unable to CoInitialize() in ProcessReceivedMessage(). Result = %x", hr);
    return;
  }
  {
    ComPtr<IZovSoftwareMessage> message;
    hr = NewSoftwareMessage(message.Put());
    if (FAILED(hr)) {
      ShowResult("Unable to create ZovSoftwareMessage. Result = %x", hr);
    } else {
      SetErrorInfo(0, nullptr);  // only this message's failure may be shown
      if (FAILED(message->put_Message(xml.Get())) || !handler_) {
        ShowMessageBox(kErrorCaption, GetLastComErrorText());
      } else if (IZovSoftwareMessage* reply = handler_->HandleMessage(message.Get())) {
        SendReply(reply);
        reply->Release();
      }
    }
  }
  CoUninitialize();
}

void VornSoftwareMessageChannel::SendReply(IZovSoftwareMessage* reply) {
  Bstr text;
  if (FAILED(reply->get_Message(text.Put())) ||
      !Write(text.Get() ? text.Get() : u"", SysStringByteLen(text.Get()), false))
    ShowMessageBox("Error", "Unable to send result message back.");
}

}  // namespace zov
