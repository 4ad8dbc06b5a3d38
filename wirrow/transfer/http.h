// "Wirrow.HTTP": downloads one URL through the engine CHTTPclient (which it
// owns) into a file or a string, and dials or hangs up the default dial-up
// connection. Failures are a FALSE result (or an empty text) with the reason
// in LastErrorMessage; no member sets error info.
#pragma once

#include <memory>

#include "platform/comserver/com_frame.h"
#include "wirrow/transfer/http_client.h"
#include "wirrow_idl.h"

namespace zov {

class CHTTP final : public GenericDispatchObject<IZovHTTP> {
 public:
  explicit CHTTP(IUnknown* outer);
  ~CHTTP() override;

  HRESULT STDMETHODCALLTYPE get_LastErrorMessage(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE ConnectToHTTPHost(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE put_OutputFilename(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_OutputFilename(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE DialDefaultNumber() override;
  HRESULT STDMETHODCALLTYPE WriteHTTPDataToFile(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE WriteHTTPDataToString(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_URL(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_URL(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_ConnectState(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE HangUpInternetConnection() override;

 private:
  std::unique_ptr<CHTTPclient> engine_;  // null only when it could not be made
};

HRESULT CreateHTTP(IUnknown* outer, CUnknown** object);

}  // namespace zov
