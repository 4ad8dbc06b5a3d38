// "Wirrow.Telnet": a Telnet connection that sends command lines and answers
// the server's option negotiation. It does not log on by itself (a client
// sends the user name and password as lines) and hands back nothing the
// server writes.
#pragma once

#include <memory>
#include <string>

#include "platform/comserver/com_frame.h"
#include "wirrow/telnet/telnet_connection.h"
#include "wirrow_idl.h"

namespace zov {

class CTelnet final : public GenericDispatchObject<IZovTelnet> {
 public:
  explicit CTelnet(IUnknown* outer);
  ~CTelnet() override;

  HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Port(SHORT newVal) override;
  HRESULT STDMETHODCALLTYPE get_Port(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_UserName(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_UserName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Password(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Password(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_LastErrorMessage(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE Connect(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE SendCommand(BSTR Command, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;

 private:
  std::unique_ptr<telnet::TelnetConnection> connection_;
  std::string server_;
  std::string userName_;  // kept for the client; never sent or shown by the object
  std::string password_;  // likewise
  SHORT port_ = 0;        // no port until a client sets one
};

HRESULT CreateTelnet(IUnknown* outer, CUnknown** object);

// How long Connect waits for the connection: ZOV_NET_TIMEOUT when set, else
// 30 seconds.
int TelnetConnectTimeoutMs();

}  // namespace zov
