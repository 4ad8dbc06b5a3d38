// The dispatch driver: late-bound calls on an IDispatch by name or DISPID for
// our own code (zovscript, Quorvane's wrappers, the station's CreateObject).
// Failures are thrown as ComError carrying the HRESULT, source and description
// (from EXCEPINFO when the callee raised DISP_E_EXCEPTION, then the HRESULT is
// the callee's own scode).
//
//   zov::DispatchDriver d;
//   d.CreateDispatch("Wirrow.DriveOverrider");
//   d.Call("Add", {Variant::FromString("c:\\"), Variant::FromString("/srv/")});
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"

namespace zov {

class ComError : public std::runtime_error {
 public:
  ComError(HRESULT hr, std::string source, std::string description);
  HRESULT hr() const { return hr_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }

 private:
  HRESULT hr_;
  std::string source_;
  std::string description_;
};

// Throws ComError for a failed HRESULT, taking source and description from the
// thread's error info when there is one (else a text naming the HRESULT).
void ThrowIfFailed(HRESULT hr, std::string_view context = {});

class DispatchDriver {
 public:
  DispatchDriver() = default;
  explicit DispatchDriver(IDispatch* disp) : disp_(disp) {}
  explicit DispatchDriver(ComPtr<IDispatch> disp) : disp_(std::move(disp)) {}

  // CLSIDFromProgID + CoCreateInstance(IID_IDispatch). Throws ComError.
  void CreateDispatch(std::string_view progid);
  void CreateDispatch(REFCLSID clsid);
  void Attach(ComPtr<IDispatch> disp) { disp_ = std::move(disp); }
  IDispatch* Get() const { return disp_.Get(); }
  explicit operator bool() const { return bool(disp_); }

  // Name look-up (ignoring case); ComError with DISP_E_UNKNOWNNAME.
  DISPID GetIDOfName(std::string_view name) const;

  // The general call. args are in natural (left to right) order and may be
  // VT_BYREF for [out] parameters; flags are DISPATCH_METHOD, _PROPERTYGET,
  // _PROPERTYPUT or _PROPERTYPUTREF (for puts the last argument is the value).
  Variant Invoke(DISPID id, WORD flags, VARIANT* args, size_t count) const;

  Variant Get(std::string_view name, std::initializer_list<Variant> index = {}) const;
  void Put(std::string_view name, const Variant& value) const;
  void PutRef(std::string_view name, const Variant& value) const;
  Variant Call(std::string_view name, std::initializer_list<Variant> args = {}) const;
  Variant Call(DISPID id, std::vector<Variant> args) const;

 private:
  ComPtr<IDispatch> disp_;
};

}  // namespace zov
