// The HTTP object: members of a few lines each on the engine.
#include "wirrow/transfer/http.h"

#include <new>

#include "wirrow/module.h"
#include "wirrow/transfer/object_helpers.h"

namespace zov {

using transfer::Bool;
using transfer::ReturnText;

CHTTP::CHTTP(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.HTTP", IID_IZovHTTP),
      engine_(new (std::nothrow) CHTTPclient()) {}

CHTTP::~CHTTP() = default;

HRESULT CHTTP::get_LastErrorMessage(BSTR* pVal) { return ReturnText(pVal, engine_ ? engine_->LastErrorMessage : ""); }

HRESULT CHTTP::ConnectToHTTPHost(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  if (!engine_) return E_POINTER;
  *pVal = Bool(engine_->OpenUrl());
  return S_OK;
}

HRESULT CHTTP::put_OutputFilename(BSTR newVal) {
  if (engine_) engine_->OutputFilename = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CHTTP::get_OutputFilename(BSTR* pVal) { return ReturnText(pVal, engine_ ? engine_->OutputFilename : ""); }

HRESULT CHTTP::DialDefaultNumber() {
  if (engine_) engine_->DialDefaultNumber();
  return S_OK;
}

HRESULT CHTTP::WriteHTTPDataToFile(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  if (!engine_) return E_POINTER;
  *pVal = Bool(engine_->ReadResponseToFile());
  return S_OK;
}

HRESULT CHTTP::WriteHTTPDataToString(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return ReturnText(pVal, engine_ ? engine_->ReadResponseToString() : std::string());
}

HRESULT CHTTP::put_URL(BSTR newVal) {
  if (engine_) engine_->URL = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CHTTP::get_URL(BSTR* pVal) { return ReturnText(pVal, engine_ ? engine_->URL : ""); }

HRESULT CHTTP::get_ConnectState(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(engine_ && engine_->ConnectState);
  return S_OK;
}

HRESULT CHTTP::HangUpInternetConnection() {
  if (engine_) engine_->HangUpInternetConnection();
  return S_OK;
}

HRESULT CreateHTTP(IUnknown* outer, CUnknown** object) { return CreateObject<CHTTP>(outer, object); }

}  // namespace zov
