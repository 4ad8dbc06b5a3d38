// "Wirrow.Ras" (also "Ledgrin.Ras"): dial-up entries, connections, dial and
// hang-up through the provider that the environment chooses.
#pragma once

#include "platform/comserver/com_frame.h"
#include "wirrow/dialup/ras_session.h"
#include "wirrow_idl.h"

namespace zov {

class CRas final : public GenericDispatchObject<IZovRas> {
 public:
  explicit CRas(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE get_Installed(VARIANT_BOOL* Installed) override;
  HRESULT STDMETHODCALLTYPE GetFirstEntry(BSTR* Entry, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE GetNextEntry(BSTR* Entry, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE GetFirstConnection(BSTR* Connection, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE GetNextConnection(BSTR* Connection, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE Dial(BSTR Entry, BSTR PhoneNumber, BSTR CallbackNumber, BSTR UserName, BSTR Password,
                                 BSTR Domain, LONG* Result) override;
  HRESULT STDMETHODCALLTYPE HangUp(LONG* Result) override;
  HRESULT STDMETHODCALLTYPE ConnectionNotification(LONG EventHandle, VARIANT_BOOL OnConnect,
                                                   VARIANT_BOOL OnDisconnect) override;
  HRESULT STDMETHODCALLTYPE get_Connected(VARIANT_BOOL* Connected) override;
  HRESULT STDMETHODCALLTYPE get_Connecting(VARIANT_BOOL* Connecting) override;
  HRESULT STDMETHODCALLTYPE get_Disconnected(VARIANT_BOOL* Disconnected) override;
  HRESULT STDMETHODCALLTYPE GetResultString(LONG Result, BSTR* Error) override;

 private:
  using ListStep = const char* (RasSession::*)(std::string*, long*);
  using StateQuery = const char* (RasSession::*)(bool*);
  HRESULT List(ListStep step, BSTR* name, LONG* result);
  HRESULT State(StateQuery query, VARIANT_BOOL* value);
  HRESULT Fail(const char* text);

  RasSession session_;
};

HRESULT CreateRas(IUnknown* outer, CUnknown** object);

}  // namespace zov
