// Per-thread error info: the object made by CreateErrorInfo (one object that
// is both the writer, ICreateErrorInfo, and the reader, IErrorInfo) and the
// thread's slot behind SetErrorInfo / GetErrorInfo. The slot is thread_local
// because a failing call reports to the caller on its own thread; another
// thread never sees it.
#include <atomic>
#include <mutex>
#include <new>

#include "platform/com/ptr.h"

namespace {

class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
 public:
  // IUnknown (both bases share one identity: IErrorInfo's).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IErrorInfo)) {
      *ppv = static_cast<IErrorInfo*>(this);
    } else if (IsEqualIID(riid, IID_ICreateErrorInfo)) {
      *ppv = static_cast<ICreateErrorInfo*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // IErrorInfo: each text comes back as a new BSTR (null when never set).
  HRESULT STDMETHODCALLTYPE GetGUID(GUID* pGUID) override {
    if (!pGUID) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    *pGUID = guid_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR* out) override { return CopyOut(source_, out); }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* out) override { return CopyOut(description_, out); }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* out) override { return CopyOut(help_file_, out); }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* out) override {
    if (!out) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    *out = help_context_;
    return S_OK;
  }

  // ICreateErrorInfo.
  HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) override {
    std::lock_guard lock(mutex_);
    guid_ = rguid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR text) override { return Store(&source_, text); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR text) override { return Store(&description_, text); }
  HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR text) override { return Store(&help_file_, text); }
  HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD context) override {
    std::lock_guard lock(mutex_);
    help_context_ = context;
    return S_OK;
  }

 private:
  ~ErrorInfo() = default;

  HRESULT CopyOut(const zov::Bstr& text, BSTR* out) {
    if (!out) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    *out = text.Copy();
    return (*out || !text) ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT Store(zov::Bstr* field, LPOLESTR text) {
    zov::Bstr fresh(text);
    if (text && !fresh) return E_OUTOFMEMORY;
    std::lock_guard lock(mutex_);
    *field = std::move(fresh);
    return S_OK;
  }

  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;  // the object may be handed to another thread with its texts
  GUID guid_ = GUID_NULL;
  zov::Bstr source_;
  zov::Bstr description_;
  zov::Bstr help_file_;
  DWORD help_context_ = 0;
};

thread_local zov::ComPtr<IErrorInfo> t_error_info;

}  // namespace

extern "C" HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  *pperrinfo = new (std::nothrow) ErrorInfo();  // starts with the caller's reference
  return *pperrinfo ? S_OK : E_OUTOFMEMORY;
}

extern "C" HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  t_error_info = zov::ComPtr<IErrorInfo>(perrinfo);
  return S_OK;
}

extern "C" HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  if (dwReserved != 0) {
    *pperrinfo = nullptr;
    return E_INVALIDARG;
  }
  *pperrinfo = t_error_info.Detach();
  return *pperrinfo ? S_OK : S_FALSE;
}
