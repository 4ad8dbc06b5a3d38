// A hierarchy builder for the readers' benchmarks: it accepts every element
// and counts the elements, values and value characters it receives.
#pragma once

#include "builders_idl.h"
#include "platform/com/com.h"

namespace zov::bench {

class CountingBuilder final : public IZovHierarchyDataBuilder {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
        !IsEqualIID(riid, IID_IZovHierarchyDataBuilder))
      return E_NOINTERFACE;
    *ppv = static_cast<IZovHierarchyDataBuilder*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Create(BSTR, VARIANT_BOOL* Result) override {
    ++elements;
    *Result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddValue(BSTR, BSTR Value) override {
    ++values;
    bytes += SysStringLen(Value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Done() override { return S_OK; }

  long elements = 0, values = 0, bytes = 0;

 private:
  ULONG refs_ = 1;
};

}  // namespace zov::bench
