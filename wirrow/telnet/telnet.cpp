// "Wirrow.Telnet" over the Telnet connection.
#include "wirrow/telnet/telnet.h"

#include "platform/com/ptr.h"
#include "wirrow/module.h"

namespace zov {
namespace {

// How long the exit command waits for the server to close the connection.
constexpr int kExitWaitMs = 5000;

HRESULT ReturnText(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = BstrFromUtf8(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

int TelnetConnectTimeoutMs() {
  const int configured = net::DefaultTimeoutMs();
  return configured >= 0 ? configured : 30000;
}

CTelnet::CTelnet(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.Telnet", IID_IZovTelnet),
      connection_(std::make_unique<telnet::TelnetConnection>()) {}

CTelnet::~CTelnet() {
  // The server is told the session ends, and has run what it was sent before
  // the socket closes.
  connection_->SendExitAndWait(kExitWaitMs);
  connection_->Close();
}

HRESULT CTelnet::put_Server(BSTR newVal) {
  server_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CTelnet::get_Server(BSTR* pVal) { return ReturnText(server_, pVal); }

HRESULT CTelnet::put_Port(SHORT newVal) {
  port_ = newVal;
  return S_OK;
}
HRESULT CTelnet::get_Port(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = port_;
  return S_OK;
}

HRESULT CTelnet::put_UserName(BSTR newVal) {
  userName_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CTelnet::get_UserName(BSTR* pVal) { return ReturnText(userName_, pVal); }

HRESULT CTelnet::put_Password(BSTR newVal) {
  password_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CTelnet::get_Password(BSTR* pVal) { return ReturnText(password_, pVal); }

HRESULT CTelnet::get_LastErrorMessage(BSTR* pVal) { return ReturnText(std::string(), pVal); }

HRESULT CTelnet::Connect(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  // The port's 16 bits are the port number.
  const auto port = static_cast<uint16_t>(port_);
  if (!connection_->Connect(server_, port, TelnetConnectTimeoutMs())) return E_POINTER;
  *pVal = VARIANT_TRUE;
  return S_OK;
}

HRESULT CTelnet::SendCommand(BSTR Command, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = connection_->SendLine(Utf8FromBstr(Command)) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CTelnet::Disconnect() {
  // The socket stays open; the server closes it once the shell has run
  // every command sent before the exit command.
  connection_->SendExitAndWait(kExitWaitMs);
  return S_OK;
}

HRESULT CreateTelnet(IUnknown* outer, CUnknown** object) { return CreateObject<CTelnet>(outer, object); }

}  // namespace zov
