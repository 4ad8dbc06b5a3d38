// "Wirrow.LogMessage" (one log-file writer and a count of its messages behind
// IZovLogMessage, which extends IZovOutputMessage) and "Wirrow.StdOutStatus" (status texts to standard
// output and a cancel flag).
#pragma once

#include "platform/comserver/com_frame.h"
#include "platform/log/log_file.h"
#include "wirrow_idl.h"

namespace zov {

class CLogMessage final : public GenericDispatchObject<IZovLogMessage> {
 public:
  explicit CLogMessage(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;

  HRESULT STDMETHODCALLTYPE get_NumMessages(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE ResetNumMessages() override;
  HRESULT STDMETHODCALLTYPE Output(BSTR Message) override;
  HRESULT STDMETHODCALLTYPE get_Site(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Site(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_MaxSize(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_MaxSize(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_ShrinkPercentage(DOUBLE* pVal) override;
  HRESULT STDMETHODCALLTYPE put_ShrinkPercentage(DOUBLE newVal) override;
  HRESULT STDMETHODCALLTYPE get_LogFile(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_LogFile(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Header(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Header(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_HeaderSeparator(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_HeaderSeparator(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE ClearLog() override;
  HRESULT STDMETHODCALLTYPE IsEmpty(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE GetHeaderSize(LONG* pVal) override;

 protected:
  bool IsOwnInterface(REFIID riid) const override;

 private:
  LogFile log_;
  long numMessages_ = 0;  // Output calls since creation or ResetNumMessages
};

class CStdOutStatus final : public GenericDispatchObject<IZovStatus> {
 public:
  explicit CStdOutStatus(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Status(BSTR StatusMsg) override;
  HRESULT STDMETHODCALLTYPE Cancel(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE SetCancel(VARIANT_BOOL Result) override;
  HRESULT STDMETHODCALLTYPE CallCanceled(VARIANT_BOOL* Result) override;

 private:
  VARIANT_BOOL cancel_ = 0;
};

HRESULT CreateLogMessage(IUnknown* outer, CUnknown** object);
HRESULT CreateStdOutStatus(IUnknown* outer, CUnknown** object);

}  // namespace zov
