// ZovTraceBuilder ("ZovTrace.Builder"): a hierarchy builder that records
// each call it receives as a trace line (trace_format.h) and replays trace
// files into any builder. Besides the protocol it offers:
//
//   Text      the recorded trace
//   Clear     forgets the trace and restarts the call count
//   Refuse    element names, comma-separated, in any case, that Create
//             answers FALSE (recorded as R lines)
//   FailAt    the call, counting from 1 since the last Clear or FailAt,
//             that fails with E_FAIL and "Trace builder failed at call N."
//             (it records nothing); 0: none
//   DateOrder when on, QueryInterface answers the date-order requests of
//             the A/P and A/R invoice readers, which then send their
//             documents by date
//   Replay    sends a trace file's calls to a builder (trace_replay.h)
#pragma once

#include <set>
#include <string>

#include "platform/comserver/com_frame.h"
#include "tools/tracebuilder/trace_format.h"
#include "tracebuilder_idl.h"

namespace zov {

extern const ServerModule g_traceModule;

// The interface IDs by which the A/P and A/R invoice readers ask a builder
// for its documents in date order; they call nothing on the answer.
extern const IID kApInvoicesDateOrderIid;
extern const IID kArInvoicesDateOrderIid;

class CZovTraceBuilder final : public GenericDispatchObject<IZovTraceBuilder> {
 public:
  explicit CZovTraceBuilder(IUnknown* outer);

  HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT STDMETHODCALLTYPE Create(BSTR ObjectName, VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE AddValue(BSTR Parameter, BSTR Value) override;
  HRESULT STDMETHODCALLTYPE Done() override;
  HRESULT STDMETHODCALLTYPE get_Text(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE Clear() override;
  HRESULT STDMETHODCALLTYPE put_Refuse(BSTR Names) override;
  HRESULT STDMETHODCALLTYPE put_FailAt(LONG Call) override;
  HRESULT STDMETHODCALLTYPE put_DateOrder(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE Replay(BSTR Path, IUnknown* Builder) override;

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return GenericDispatchObject::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovHierarchyDataBuilder);
  }

 private:
  // Counts a call; true when it is the one to fail (error info set).
  bool FailsNow();

  trace::TraceWriter writer_;
  std::set<std::string> refused_;  // upper case
  LONG failAt_ = 0;
  LONG calls_ = 0;
  bool dateOrder_ = false;
};

HRESULT CreateZovTraceBuilder(IUnknown* outer, CUnknown** object);

}  // namespace zov
