// RAII owners of COM resources: ComPtr<T> (one reference to an interface),
// Bstr (one BSTR) and Variant (one VARIANT). Each can hand its address to an
// out parameter (`Put()`), which releases what it held first.
//
//   zov::ComPtr<IDispatch> disp;
//   HRESULT hr = unk->QueryInterface(IID_IDispatch, disp.PutVoid());
//   zov::Bstr name(u"Station");
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/com.h"

namespace zov {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to p.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(const ComPtr& o) {
    if (this != &o) ComPtr(o).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }

  // Adopts p without adding a reference.
  static ComPtr Attach(T* p) {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void Swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // QueryInterface into another smart pointer.
  template <class U>
  HRESULT As(const IID& iid, ComPtr<U>* out) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(iid, out->PutVoid());
  }

 private:
  T* p_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const char16_t* s) : b_(s ? SysAllocString(s) : nullptr) {}
  explicit Bstr(std::u16string_view s) : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  // From UTF-8.
  explicit Bstr(std::string_view utf8) : b_(BstrFromUtf8(utf8)) {}
  explicit Bstr(const char* utf8) : b_(BstrFromUtf8(utf8 ? utf8 : "")) {}
  Bstr(const Bstr& o) : b_(o.b_ ? SysAllocStringByteLen(reinterpret_cast<const char*>(o.b_), SysStringByteLen(o.b_)) : nullptr) {}
  Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr& operator=(Bstr o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }

  static Bstr Attach(BSTR b) {
    Bstr r;
    r.b_ = b;
    return r;
  }
  BSTR Detach() { return std::exchange(b_, nullptr); }
  BSTR Get() const { return b_; }
  BSTR* Put() {
    SysFreeString(std::exchange(b_, nullptr));
    return &b_;
  }
  // A new copy for an out parameter.
  BSTR Copy() const { return Bstr(*this).Detach(); }
  UINT Length() const { return SysStringLen(b_); }
  std::u16string_view View() const { return BstrView(b_); }
  std::string Utf8() const { return Utf8FromBstr(b_); }
  explicit operator bool() const { return b_ != nullptr; }

 private:
  BSTR b_ = nullptr;
};

class Variant {
 public:
  // Construction and destruction stay inline and call the runtime only for a
  // value that owns something, since scripts make and drop many numbers.
  Variant() { std::memset(static_cast<void*>(&v_), 0, sizeof v_); }  // as VariantInit
  Variant(const Variant& o) {
    VariantInit(&v_);
    VariantCopy(&v_, &o.v_);
  }
  Variant(Variant&& o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
  explicit Variant(const VARIANT& v) {
    VariantInit(&v_);
    VariantCopy(&v_, &v);
  }
  ~Variant() {
    if (OwnsResource(v_.vt)) VariantClear(&v_);
  }
  Variant& operator=(Variant o) noexcept {
    std::swap(v_, o.v_);
    return *this;
  }

  static Variant Null() {
    Variant r;
    r.v_.vt = VT_NULL;
    return r;
  }
  static Variant FromLong(LONG value) {
    Variant r;
    r.v_.vt = VT_I4;
    r.v_.lVal = value;
    return r;
  }
  static Variant FromShort(SHORT value) {
    Variant r;
    r.v_.vt = VT_I2;
    r.v_.iVal = value;
    return r;
  }
  static Variant FromDouble(double value) {
    Variant r;
    r.v_.vt = VT_R8;
    r.v_.dblVal = value;
    return r;
  }
  static Variant FromDate(DATE value) {
    Variant r;
    r.v_.vt = VT_DATE;
    r.v_.date = value;
    return r;
  }
  static Variant FromBool(bool value) {
    Variant r;
    r.v_.vt = VT_BOOL;
    r.v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
  }
  static Variant FromString(std::string_view utf8) {
    Variant r;
    r.v_.vt = VT_BSTR;
    r.v_.bstrVal = BstrFromUtf8(utf8);
    return r;
  }
  static Variant FromString(std::u16string_view text) {
    Variant r;
    r.v_.vt = VT_BSTR;
    r.v_.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return r;
  }
  // Takes a new reference to the interface.
  static Variant FromDispatch(IDispatch* disp) {
    Variant r;
    r.v_.vt = VT_DISPATCH;
    r.v_.pdispVal = disp;
    if (disp) disp->AddRef();
    return r;
  }
  static Variant FromUnknown(IUnknown* unk) {
    Variant r;
    r.v_.vt = VT_UNKNOWN;
    r.v_.punkVal = unk;
    if (unk) unk->AddRef();
    return r;
  }

  VARIANT* Get() { return &v_; }
  const VARIANT* Get() const { return &v_; }
  VARIANT* operator&() = delete;
  VARIANT* Put() {
    VariantClear(&v_);
    return &v_;
  }
  VARTYPE Type() const { return v_.vt; }
  VARIANT Detach() {
    VARIANT r = v_;
    VariantInit(&v_);
    return r;
  }
  // Converts in place; the value is unchanged on failure.
  HRESULT ChangeType(VARTYPE vt) { return VariantChangeType(&v_, &v_, 0, vt); }

 private:
  // Whether VariantClear would free anything: a string, an interface or an
  // array held by value (a VT_BYREF value owns nothing).
  static bool OwnsResource(VARTYPE vt) {
    if (vt & VT_BYREF) return false;
    return (vt & VT_ARRAY) || vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN;
  }

  VARIANT v_;
};

}  // namespace zov
