// The dispatch driver: late-bound calls for our own code, failures turned
// into ComError with the callee's source and description. Arguments are
// handed to IDispatch::Invoke as shallow copies in reverse order, so VT_BYREF
// arguments still point at the caller's storage and receive [out] values.
#include "platform/com/dispatch_driver.h"

#include <cstdio>
#include <vector>

namespace zov {
namespace {

struct KnownResult {
  HRESULT hr;
  const char* text;
};

// Texts for the results a late-bound caller meets most.
const KnownResult kKnownResults[] = {
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_ACCESSDENIED, "Access is denied"},
    {E_OUTOFMEMORY, "Out of memory"},
    {E_INVALIDARG, "The parameter is incorrect"},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation"},
    {CLASS_E_CLASSNOTAVAILABLE, "Class not available"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {CO_E_CLASSSTRING, "Invalid class string"},
    {CO_E_DLLNOTFOUND, "The server library could not be found"},
    {CO_E_ERRORINDLL, "Error in the server library"},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface"},
    {DISP_E_MEMBERNOTFOUND, "Member not found"},
    {DISP_E_PARAMNOTFOUND, "Parameter not found"},
    {DISP_E_TYPEMISMATCH, "Type mismatch"},
    {DISP_E_UNKNOWNNAME, "Unknown name"},
    {DISP_E_NONAMEDARGS, "No named arguments"},
    {DISP_E_BADVARTYPE, "Bad variable type"},
    {DISP_E_EXCEPTION, "Exception occurred"},
    {DISP_E_OVERFLOW, "Overflow"},
    {DISP_E_BADINDEX, "Invalid index"},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters"},
    {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional"},
    {TYPE_E_ELEMENTNOTFOUND, "Element not found"},
    {TYPE_E_LIBNOTREGISTERED, "Library not registered"},
    {TYPE_E_CANTLOADLIBRARY, "Error loading type library"},
};

// "Type mismatch (0x80020005)"; unknown results as their number only.
std::string ResultText(HRESULT hr) {
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(hr));
  for (const KnownResult& k : kKnownResults)
    if (k.hr == hr) return std::string(k.text) + " (" + number + ")";
  return std::string("Error ") + number;
}

std::string WhatText(HRESULT hr, const std::string& source, const std::string& description) {
  std::string text = description.empty() ? ResultText(hr) : description;
  return source.empty() ? text : source + ": " + text;
}

[[noreturn]] void ThrowNoObject() { throw ComError(E_POINTER, "DispatchDriver", "No object is attached"); }

}  // namespace

ComError::ComError(HRESULT hr, std::string source, std::string description)
    : std::runtime_error(WhatText(hr, source, description)),
      hr_(hr),
      source_(std::move(source)),
      description_(std::move(description)) {}

void ThrowIfFailed(HRESULT hr, std::string_view context) {
  if (SUCCEEDED(hr)) return;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) {
    Bstr source, description;
    info->GetSource(source.Put());
    info->GetDescription(description.Put());
    if (description.Length()) throw ComError(hr, source.Utf8(), description.Utf8());
    throw ComError(hr, source.Length() ? source.Utf8() : std::string(context), ResultText(hr));
  }
  throw ComError(hr, std::string(context), ResultText(hr));
}

void DispatchDriver::CreateDispatch(std::string_view progid) {
  std::u16string text = Utf8ToUtf16(progid);
  CLSID clsid;
  std::string context = "CreateDispatch(" + std::string(progid) + ")";
  ThrowIfFailed(CLSIDFromProgID(text.c_str(), &clsid), context);
  ComPtr<IDispatch> disp;
  ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, disp.PutVoid()), context);
  disp_ = std::move(disp);
}

void DispatchDriver::CreateDispatch(REFCLSID clsid) {
  ComPtr<IDispatch> disp;
  ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, disp.PutVoid()),
                "CreateDispatch(" + GuidToString(clsid) + ")");
  disp_ = std::move(disp);
}

DISPID DispatchDriver::GetIDOfName(std::string_view name) const {
  if (!disp_) ThrowNoObject();
  std::u16string text = Utf8ToUtf16(name);
  LPOLESTR names[] = {text.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = disp_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) throw ComError(hr, "", ResultText(hr) + ": " + std::string(name));
  return id;
}

Variant DispatchDriver::Invoke(DISPID id, WORD flags, VARIANT* args, size_t count) const {
  if (!disp_) ThrowNoObject();
  // Shallow copies: the callee does not own its [in] arguments.
  std::vector<VARIANT> reversed(count);
  for (size_t i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(count), 0};
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  Variant result;
  EXCEPINFO excep = {};
  UINT argErr = 0;
  SetErrorInfo(0, nullptr);
  HRESULT hr = disp_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.Put(), &excep, &argErr);
  if (hr == DISP_E_EXCEPTION) {
    if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
    Bstr source = Bstr::Attach(excep.bstrSource);
    Bstr description = Bstr::Attach(excep.bstrDescription);
    Bstr helpFile = Bstr::Attach(excep.bstrHelpFile);
    HRESULT code = excep.scode ? excep.scode : DISP_E_EXCEPTION;
    throw ComError(code, source.Utf8(), description.Length() ? description.Utf8() : ResultText(code));
  }
  if (FAILED(hr)) {
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == DISP_E_PARAMNOTFOUND ||
        hr == DISP_E_PARAMNOTOPTIONAL) {
      // Name the argument in the caller's own order.
      size_t position = argErr < count ? count - argErr : 0;
      if (position) throw ComError(hr, "", ResultText(hr) + " in argument " + std::to_string(position));
    }
    ThrowIfFailed(hr);
  }
  return result;
}

Variant DispatchDriver::Get(std::string_view name, std::initializer_list<Variant> index) const {
  std::vector<VARIANT> args;
  for (const Variant& v : index) args.push_back(*v.Get());
  return Invoke(GetIDOfName(name), DISPATCH_PROPERTYGET, args.data(), args.size());
}

void DispatchDriver::Put(std::string_view name, const Variant& value) const {
  VARIANT arg = *value.Get();
  Invoke(GetIDOfName(name), DISPATCH_PROPERTYPUT, &arg, 1);
}

void DispatchDriver::PutRef(std::string_view name, const Variant& value) const {
  VARIANT arg = *value.Get();
  Invoke(GetIDOfName(name), DISPATCH_PROPERTYPUTREF, &arg, 1);
}

Variant DispatchDriver::Call(std::string_view name, std::initializer_list<Variant> args) const {
  std::vector<VARIANT> list;
  for (const Variant& v : args) list.push_back(*v.Get());
  return Invoke(GetIDOfName(name), DISPATCH_METHOD | DISPATCH_PROPERTYGET, list.data(), list.size());
}

Variant DispatchDriver::Call(DISPID id, std::vector<Variant> args) const {
  std::vector<VARIANT> list;
  for (const Variant& v : args) list.push_back(*v.Get());
  return Invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, list.data(), list.size());
}

}  // namespace zov
