// Test objects for the type-library and dispatch-driver tests: plain C++
// implementations of the test server's IZovTestItem and IZovTestDerived whose
// IDispatch side is the generated type information, as a server object's is.
// Header only; not part of the runtime.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "platform/com/ptr.h"
#include "platform/com/typedesc.h"
#include "testserver_idl.h"

namespace zov::testing {

// Reports a failure through error info, as server methods do.
inline HRESULT RaiseError(HRESULT hr, const char16_t* source, const char16_t* description) {
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.Put()))) {
    std::u16string s(source), d(description);
    create->SetSource(s.data());
    create->SetDescription(d.data());
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(IID_IErrorInfo, &info))) SetErrorInfo(0, info.Get());
  }
  return hr;
}

// IUnknown and IDispatch for one dual interface I, driven by its type info.
template <class I>
class DispatchBase : public I {
 public:
  explicit DispatchBase(const IID& iid) : iid_(iid) { TypeInfoFromDesc(ZovTestLib_Desc(), iid, info_.Put()); }
  virtual ~DispatchBase() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, iid_) ||
        Implements(riid)) {
      *ppv = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** ti) override {
    if (index != 0) return DISP_E_BADINDEX;
    *ti = info_.Get();
    info_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return info_->GetIDsOfNames(names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    return info_->Invoke(static_cast<I*>(this), id, flags, params, result, excep, argErr);
  }

  ULONG refs() const { return refs_; }
  ITypeInfo* info() const { return info_.Get(); }

 protected:
  virtual bool Implements(REFIID) const { return false; }

 private:
  std::atomic<ULONG> refs_{0};
  IID iid_;
  ComPtr<ITypeInfo> info_;
};

template <class T>
ComPtr<T> MakeObject() {
  return ComPtr<T>(new T());
}

class TestItem final : public DispatchBase<IZovTestItem> {
 public:
  TestItem() : DispatchBase(IID_IZovTestItem) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override { return Out(v, name_.Copy()); }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR v) override {
    name_ = Bstr(BstrView(v));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Count(LONG* v) override { return Out(v, count_); }
  HRESULT STDMETHODCALLTYPE put_Count(LONG v) override {
    count_ = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Amount(DOUBLE* v) override { return Out(v, amount_); }
  HRESULT STDMETHODCALLTYPE put_Amount(DOUBLE v) override {
    amount_ = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Flag(VARIANT_BOOL* v) override { return Out(v, flag_); }
  HRESULT STDMETHODCALLTYPE put_Flag(VARIANT_BOOL v) override {
    flag_ = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_When(DATE* v) override { return Out(v, when_); }
  HRESULT STDMETHODCALLTYPE put_When(DATE v) override {
    when_ = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Data(VARIANT* v) override {
    VariantInit(v);
    return VariantCopy(v, data_.Get());
  }
  HRESULT STDMETHODCALLTYPE put_Data(VARIANT v) override {
    data_ = Variant(v);
    return S_OK;
  }
  // A missing index fails without error info.
  HRESULT STDMETHODCALLTYPE get_Item(LONG index, BSTR* v) override {
    auto it = items_.find(index);
    if (it == items_.end()) return DISP_E_BADINDEX;
    return Out(v, it->second.Copy());
  }
  HRESULT STDMETHODCALLTYPE put_Item(LONG index, BSTR v) override {
    items_[index] = Bstr(BstrView(v));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Child(IDispatch** v) override {
    *v = child_.Get();
    if (*v) (*v)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE putref_Child(IDispatch* v) override {
    child_ = ComPtr<IDispatch>(v);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override { return Out(sum, a + b); }
  HRESULT STDMETHODCALLTYPE Split(BSTR text, BSTR* left, BSTR* right) override {
    std::u16string_view t = BstrView(text);
    size_t comma = t.find(u',');
    std::u16string_view l = t.substr(0, comma);
    std::u16string_view r = comma == std::u16string_view::npos ? std::u16string_view() : t.substr(comma + 1);
    *left = SysAllocStringLen(l.data(), static_cast<UINT>(l.size()));
    *right = SysAllocStringLen(r.data(), static_cast<UINT>(r.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Fail(LONG code, BSTR message) override {
    return RaiseError(static_cast<HRESULT>(code), u"ZovTest.Item", message ? message : u"");
  }
  HRESULT STDMETHODCALLTYPE Join(BSTR a, VARIANT b, BSTR sep, BSTR* value) override {
    std::u16string out(BstrView(a));
    if (!(b.vt == VT_ERROR && b.scode == DISP_E_PARAMNOTFOUND)) {
      Variant text;
      HRESULT hr = VariantChangeType(text.Get(), &b, 0, VT_BSTR);
      if (FAILED(hr)) return hr;
      out += BstrView(sep);
      out += BstrView(text.Get()->bstrVal);
    }
    *value = SysAllocStringLen(out.data(), static_cast<UINT>(out.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Shorten(SHORT v, SHORT* result) override { return Out(result, static_cast<SHORT>(v / 2)); }
  HRESULT STDMETHODCALLTYPE Price(CY v, CY* result) override {
    result->int64 = v.int64 * 2;
    return S_OK;
  }

 private:
  template <class T>
  static HRESULT Out(T* where, T value) {
    *where = value;
    return S_OK;
  }

  Bstr name_;
  LONG count_ = 0;
  DOUBLE amount_ = 0;
  VARIANT_BOOL flag_ = VARIANT_FALSE;
  DATE when_ = 0;
  Variant data_;
  std::map<LONG, Bstr> items_;
  ComPtr<IDispatch> child_;
};

class TestDerived final : public DispatchBase<IZovTestDerived> {
 public:
  TestDerived() : DispatchBase(IID_IZovTestDerived) {}

  HRESULT STDMETHODCALLTYPE get_Version(LONG* v) override {
    *v = version_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Version(LONG v) override {
    version_ = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    touches_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Label(BSTR* v) override {
    *v = BstrFromUtf8("derived " + std::to_string(version_));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Touch(LONG* count) override {
    *count = ++touches_;
    return S_OK;
  }
  // The version and the touch count.
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** v) override {
    Variant items[2] = {Variant::FromLong(version_), Variant::FromLong(touches_)};
    VARIANT raw[2] = {*items[0].Get(), *items[1].Get()};
    IEnumVARIANT* e = nullptr;
    HRESULT hr = CreateVariantEnumerator(raw, 2, &e);
    *v = e;
    return hr;
  }

 protected:
  bool Implements(REFIID riid) const override { return IsEqualIID(riid, IID_IZovTestBase); }

 private:
  LONG version_ = 1;
  LONG touches_ = 0;
};

}  // namespace zov::testing
