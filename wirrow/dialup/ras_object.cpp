// The dial-up automation object.
#include "wirrow/dialup/ras_object.h"

#include "platform/comserver/com_error.h"
#include "wirrow/module.h"

namespace zov {

CRas::CRas(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.Ras", IID_IZovRas),
      session_(MakeDialUpProviderFromEnvironment()) {}

HRESULT CRas::Fail(const char* text) { return SetComErrorInfoText(ProgId(), text, kErrGeneral); }

HRESULT CRas::get_Installed(VARIANT_BOOL* Installed) {
  if (!Installed) return E_POINTER;
  *Installed = session_.Installed() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CRas::List(ListStep step, BSTR* name, LONG* result) {
  if (!name || !result) return E_POINTER;
  std::string text;
  long code = 0;
  const char* error = (session_.*step)(&text, &code);
  *result = static_cast<LONG>(code);
  *name = BstrFromUtf8(text);
  return error ? Fail(error) : S_OK;
}

HRESULT CRas::GetFirstEntry(BSTR* Entry, LONG* Result) { return List(&RasSession::GetFirstEntry, Entry, Result); }
HRESULT CRas::GetNextEntry(BSTR* Entry, LONG* Result) { return List(&RasSession::GetNextEntry, Entry, Result); }
HRESULT CRas::GetFirstConnection(BSTR* Connection, LONG* Result) {
  return List(&RasSession::GetFirstConnection, Connection, Result);
}
HRESULT CRas::GetNextConnection(BSTR* Connection, LONG* Result) {
  return List(&RasSession::GetNextConnection, Connection, Result);
}

HRESULT CRas::Dial(BSTR Entry, BSTR PhoneNumber, BSTR CallbackNumber, BSTR UserName, BSTR Password, BSTR Domain,
                   LONG* Result) {
  if (!Result) return E_POINTER;
  DialParams params;
  params.entry = Utf8FromBstr(Entry);
  params.phoneNumber = Utf8FromBstr(PhoneNumber);
  params.callbackNumber = Utf8FromBstr(CallbackNumber);
  params.userName = Utf8FromBstr(UserName);
  params.password = Utf8FromBstr(Password);
  params.domain = Utf8FromBstr(Domain);
  long code = 0;
  const char* error = session_.Dial(std::move(params), &code);
  *Result = static_cast<LONG>(code);
  return error ? Fail(error) : S_OK;
}

HRESULT CRas::HangUp(LONG* Result) {
  if (!Result) return E_POINTER;
  long code = 0;
  const char* error = session_.HangUp(&code);
  *Result = static_cast<LONG>(code);
  return error ? Fail(error) : S_OK;
}

HRESULT CRas::ConnectionNotification(LONG EventHandle, VARIANT_BOOL OnConnect, VARIANT_BOOL OnDisconnect) {
  const char* error =
      session_.ConnectionNotification(EventHandle, OnConnect == VARIANT_TRUE, OnDisconnect == VARIANT_TRUE);
  return error ? Fail(error) : S_OK;
}

HRESULT CRas::State(StateQuery query, VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  bool state = false;
  const char* error = (session_.*query)(&state);
  if (error) return Fail(error);
  *value = state ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CRas::get_Connected(VARIANT_BOOL* Connected) { return State(&RasSession::Connected, Connected); }
HRESULT CRas::get_Connecting(VARIANT_BOOL* Connecting) { return State(&RasSession::Connecting, Connecting); }
HRESULT CRas::get_Disconnected(VARIANT_BOOL* Disconnected) { return State(&RasSession::Disconnected, Disconnected); }

HRESULT CRas::GetResultString(LONG Result, BSTR* Error) {
  if (!Error) return E_POINTER;
  std::string text;
  const char* error = session_.GetResultString(Result, &text);
  *Error = BstrFromUtf8(text);
  return error ? Fail(error) : S_OK;
}

HRESULT CreateRas(IUnknown* outer, CUnknown** object) { return CreateObject<CRas>(outer, object); }

}  // namespace zov
