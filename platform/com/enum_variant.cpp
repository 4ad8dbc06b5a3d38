// The enumerator a collection hands out from _NewEnum: a snapshot of the
// items taken when it is made, shared by its clones, each clone with a
// position of its own. Not a server's live object: it lives in the runtime,
// and the items it holds keep their own servers loaded.
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "platform/com/ptr.h"

namespace {

using Items = std::vector<zov::Variant>;

class VariantEnumerator final : public IEnumVARIANT {
 public:
  VariantEnumerator(std::shared_ptr<const Items> items, size_t position)
      : items_(std::move(items)), position_(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumVARIANT)) {
      *ppv = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override {
    if (pCeltFetched) *pCeltFetched = 0;
    if (celt == 0) return S_OK;
    if (!rgVar || (!pCeltFetched && celt != 1)) return E_POINTER;
    ULONG fetched = 0;
    while (fetched < celt && position_ < items_->size()) {
      VariantInit(&rgVar[fetched]);
      const HRESULT hr = VariantCopy(&rgVar[fetched], (*items_)[position_].Get());
      if (FAILED(hr)) {
        // Nothing is handed out of a failed call.
        for (ULONG i = 0; i < fetched; ++i) VariantClear(&rgVar[i]);
        position_ -= fetched;
        return hr;
      }
      ++fetched;
      ++position_;
    }
    if (pCeltFetched) *pCeltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
    const size_t left = items_->size() - position_;
    if (celt > left) {
      position_ = items_->size();
      return S_FALSE;
    }
    position_ += celt;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = new (std::nothrow) VariantEnumerator(items_, position_);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~VariantEnumerator() = default;

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<const Items> items_;
  size_t position_;
};

}  // namespace

namespace zov {

HRESULT CreateVariantEnumerator(const VARIANT* items, ULONG count, IEnumVARIANT** out) {
  if (!out || (!items && count > 0)) return E_POINTER;
  *out = nullptr;
  auto copies = std::make_shared<Items>();
  copies->reserve(count);
  for (ULONG i = 0; i < count; ++i) {
    Variant copy;
    const HRESULT hr = VariantCopy(copy.Get(), &items[i]);
    if (FAILED(hr)) return hr;
    copies->push_back(std::move(copy));
  }
  *out = new (std::nothrow) VariantEnumerator(std::move(copies), 0);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace zov
