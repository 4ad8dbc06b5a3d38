// The trace builder's members.
#include "tools/tracebuilder/trace_builder.h"

#include <cctype>

#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "tools/tracebuilder/trace_replay.h"

namespace zov {

// {537BA7E2-E480-4CD2-B8C4-CD0320796263}: invoices by invoice date.
const IID kApInvoicesDateOrderIid = {0x537BA7E2, 0xE480, 0x4CD2, {0xB8, 0xC4, 0xCD, 0x03, 0x20, 0x79, 0x62, 0x63}};
// {1F521863-1F8B-46C6-9458-03D77BC59BC4}: sales by their date in.
const IID kArInvoicesDateOrderIid = {0x1F521863, 0x1F8B, 0x46C6, {0x94, 0x58, 0x03, 0xD7, 0x7B, 0xC5, 0x9B, 0xC4}};

namespace {

constexpr char16_t kSource[] = u"ZovTrace.Builder";

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

CZovTraceBuilder::CZovTraceBuilder(IUnknown* outer)
    : GenericDispatchObject(outer, g_traceModule, kSource, IID_IZovTraceBuilder) {}

HRESULT CZovTraceBuilder::NondelegatingQueryInterface(REFIID riid, void** ppv) {
  if (ppv && dateOrder_ && (IsEqualIID(riid, kApInvoicesDateOrderIid) || IsEqualIID(riid, kArInvoicesDateOrderIid)))
    return FinishQI(static_cast<IZovTraceBuilder*>(this), ppv);
  return GenericDispatchObject::NondelegatingQueryInterface(riid, ppv);
}

bool CZovTraceBuilder::FailsNow() {
  if (++calls_ != failAt_) return false;
  SetComErrorInfoFormat(kSource, 0, msg::kTraceBuilderFailedAt, static_cast<int>(calls_));
  return true;
}

HRESULT CZovTraceBuilder::Create(BSTR ObjectName, VARIANT_BOOL* Result) {
  if (!ObjectName || !Result) return E_POINTER;
  *Result = VARIANT_FALSE;
  if (FailsNow()) return E_FAIL;
  const std::string name = Utf8FromBstr(ObjectName);
  const bool refused = refused_.count(Upper(name)) != 0;
  writer_.Add({refused ? trace::TraceCall::Kind::kRefused : trace::TraceCall::Kind::kCreate, name, {}});
  *Result = refused ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

HRESULT CZovTraceBuilder::AddValue(BSTR Parameter, BSTR Value) {
  if (!Parameter || !Value) return E_POINTER;
  if (FailsNow()) return E_FAIL;
  writer_.Add({trace::TraceCall::Kind::kValue, Utf8FromBstr(Parameter), Utf8FromBstr(Value)});
  return S_OK;
}

HRESULT CZovTraceBuilder::Done() {
  if (FailsNow()) return E_FAIL;
  writer_.Add({trace::TraceCall::Kind::kDone, {}, {}});
  return S_OK;
}

HRESULT CZovTraceBuilder::get_Text(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bstr(writer_.Text()).Detach();
  return S_OK;
}

HRESULT CZovTraceBuilder::Clear() {
  writer_.Clear();
  calls_ = 0;
  return S_OK;
}

HRESULT CZovTraceBuilder::put_Refuse(BSTR Names) {
  refused_.clear();
  const std::string text = Utf8FromBstr(Names);
  for (size_t at = 0; at <= text.size();) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string name = Trimmed(text.substr(at, comma - at));
    if (!name.empty()) refused_.insert(Upper(name));
    at = comma + 1;
  }
  return S_OK;
}

HRESULT CZovTraceBuilder::put_FailAt(LONG Call) {
  failAt_ = Call;
  calls_ = 0;
  return S_OK;
}

HRESULT CZovTraceBuilder::put_DateOrder(VARIANT_BOOL newVal) {
  dateOrder_ = newVal != VARIANT_FALSE;
  return S_OK;
}

HRESULT CZovTraceBuilder::Replay(BSTR Path, IUnknown* Builder) {
  if (!Path || !Builder) return E_POINTER;
  ComPtr<IZovHierarchyDataBuilder> target;
  if (FAILED(Builder->QueryInterface(IID_IZovHierarchyDataBuilder, target.PutVoid())) || !target)
    return SetComErrorInfoText(kSource, "Unable to get IZovHierarchyDataBuilder interface.", kErrBuilder);
  std::string error;
  const HRESULT hr = trace::ReplayTraceFile(Utf8FromBstr(Path), target.Get(), &error);
  if (FAILED(hr)) SetComErrorInfoText(kSource, error, 0);
  return hr;
}

HRESULT CreateZovTraceBuilder(IUnknown* outer, CUnknown** object) {
  return CreateObject<CZovTraceBuilder>(outer, object);
}

}  // namespace zov
