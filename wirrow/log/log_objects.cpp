// The log and status automation objects.
#include "wirrow/log/log_objects.h"

#include <cstdio>

#include "platform/comserver/com_error.h"
#include "wirrow/module.h"

namespace zov {

namespace {
HRESULT OutText(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = BstrFromUtf8(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}
}  // namespace

CLogMessage::CLogMessage(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.LogMessage", IID_IZovLogMessage) {}

bool CLogMessage::IsOwnInterface(REFIID riid) const {
  return IsEqualIID(riid, IID_IZovLogMessage) || IsEqualIID(riid, IID_IZovOutputMessage);
}

HRESULT CLogMessage::InterfaceSupportsErrorInfo(REFIID riid) {
  return IsEqualIID(riid, IID_IZovLogMessage) ? S_OK : S_FALSE;
}

HRESULT CLogMessage::get_NumMessages(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(numMessages_);
  return S_OK;
}

HRESULT CLogMessage::ResetNumMessages() {
  numMessages_ = 0;
  return S_OK;
}

HRESULT CLogMessage::Output(BSTR Message) {
  log_.Output(Utf8FromBstr(Message));
  ++numMessages_;
  return S_OK;
}

HRESULT CLogMessage::get_Site(BSTR* pVal) { return OutText(log_.Site(), pVal); }

HRESULT CLogMessage::put_Site(BSTR newVal) {
  log_.SetSite(Utf8FromBstr(newVal));
  return S_OK;
}

HRESULT CLogMessage::get_MaxSize(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(log_.MaxSize());
  return S_OK;
}

HRESULT CLogMessage::put_MaxSize(LONG newVal) {
  log_.SetMaxSize(newVal);
  return S_OK;
}

HRESULT CLogMessage::get_ShrinkPercentage(DOUBLE* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = log_.ShrinkPercentage();
  return S_OK;
}

HRESULT CLogMessage::put_ShrinkPercentage(DOUBLE newVal) {
  log_.SetShrinkPercentage(newVal);
  return S_OK;
}

HRESULT CLogMessage::get_LogFile(BSTR* pVal) { return OutText(log_.File(), pVal); }

HRESULT CLogMessage::put_LogFile(BSTR newVal) {
  const std::string path = Utf8FromBstr(newVal);
  if (!log_.SetFile(path))
    return SetComErrorInfoFormat(ProgId(), kErrGeneral, "Unable to set log file to %s.", path.c_str());
  return S_OK;
}

HRESULT CLogMessage::get_Header(BSTR* pVal) { return OutText(log_.Header(), pVal); }

HRESULT CLogMessage::put_Header(BSTR newVal) {
  log_.SetHeader(Utf8FromBstr(newVal));
  return S_OK;
}

HRESULT CLogMessage::get_HeaderSeparator(BSTR* pVal) { return OutText(log_.HeaderSeparator(), pVal); }

HRESULT CLogMessage::put_HeaderSeparator(BSTR newVal) {
  log_.SetHeaderSeparator(Utf8FromBstr(newVal));
  return S_OK;
}

HRESULT CLogMessage::ClearLog() {
  log_.ClearLog();
  return S_OK;
}

HRESULT CLogMessage::IsEmpty(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = log_.IsEmpty() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CLogMessage::GetHeaderSize(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(log_.GetHeaderSize());
  return S_OK;
}

CStdOutStatus::CStdOutStatus(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.StdOutStatus", IID_IZovStatus) {}

HRESULT CStdOutStatus::Status(BSTR StatusMsg) {
  const std::string line = Utf8FromBstr(StatusMsg) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return S_OK;
}

HRESULT CStdOutStatus::Cancel(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = cancel_;
  return S_OK;
}

HRESULT CStdOutStatus::SetCancel(VARIANT_BOOL Result) {
  cancel_ = Result;
  return S_OK;
}

HRESULT CStdOutStatus::CallCanceled(VARIANT_BOOL* Result) { return Cancel(Result); }

HRESULT CreateLogMessage(IUnknown* outer, CUnknown** object) { return CreateObject<CLogMessage>(outer, object); }
HRESULT CreateStdOutStatus(IUnknown* outer, CUnknown** object) { return CreateObject<CStdOutStatus>(outer, object); }

}  // namespace zov
