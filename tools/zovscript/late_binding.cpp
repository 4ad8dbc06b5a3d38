// Late-bound calls made by scripts, on IDispatch directly: the host needs
// by-reference arguments and the callee's EXCEPINFO as they are, so it drives
// Invoke itself rather than through a higher-level wrapper.
#include "tools/zovscript/late_binding.h"

#include <algorithm>

namespace zovscript {
namespace {

// Frees the strings an EXCEPINFO may carry on every path out.
struct ExcepInfoOwner {
  EXCEPINFO info{};
  ~ExcepInfoOwner() {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
};

ScriptError ErrorFromExcepInfo(EXCEPINFO& ei) {
  if (ei.pfnDeferredFillIn) ei.pfnDeferredFillIn(&ei);
  HRESULT hr = ei.scode;
  if (hr == 0) hr = ei.wCode ? Control(ei.wCode) : DISP_E_EXCEPTION;
  std::string source = zov::Utf8FromBstr(ei.bstrSource);
  std::string description = zov::Utf8FromBstr(ei.bstrDescription);
  if (source.empty()) source = kSource;
  if (description.empty()) description = StandardText(hr);
  return ScriptError(hr, std::move(source), std::move(description));
}

}  // namespace

HRESULT CreateByProgId(const std::string& progid, IDispatch** out) {
  *out = nullptr;
  CLSID clsid;
  std::u16string wide = zov::Utf8ToUtf16(progid);
  HRESULT hr = CLSIDFromProgID(wide.c_str(), &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(out));
}

zov::ComPtr<IDispatch> RequireObject(const VARIANT& v) {
  zov::ComPtr<IDispatch> disp;
  if (v.vt == VT_DISPATCH && v.pdispVal) return zov::ComPtr<IDispatch>(v.pdispVal);
  if (v.vt == VT_UNKNOWN && v.punkVal && SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, disp.PutVoid())))
    return disp;
  throw ScriptError(kErrObjectRequired);
}

ScriptError ErrorFromHresult(HRESULT hr) {
  zov::ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) {
    zov::Bstr source, description;
    info->GetSource(source.Put());
    info->GetDescription(description.Put());
    std::string s = source.Utf8(), d = description.Utf8();
    if (!d.empty()) return ScriptError(hr, s.empty() ? kSource : s, d);
  }
  return ScriptError(hr);
}

DISPID LookUpMember(IDispatch* disp, std::string_view name) {
  std::u16string wide = zov::Utf8ToUtf16(name);
  LPOLESTR names[1] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  SetErrorInfo(0, nullptr);
  HRESULT hr = disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) throw ErrorFromHresult(hr);
  return id;
}

zov::Variant InvokeMember(IDispatch* disp, DISPID id, WORD flags, const std::vector<VARIANT>& args) {
  // Invoke takes the arguments last to first.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  zov::Variant result;
  ExcepInfoOwner ei;
  UINT arg_error = 0;
  SetErrorInfo(0, nullptr);
  HRESULT hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.Get(), &ei.info, &arg_error);
  if (hr == DISP_E_EXCEPTION) throw ErrorFromExcepInfo(ei.info);
  if (FAILED(hr)) throw ErrorFromHresult(hr);
  if (result.Type() & VT_BYREF) {
    zov::Variant direct;
    VariantCopyInd(direct.Get(), result.Get());
    return direct;
  }
  return result;
}

zov::Variant Scalar(zov::Variant v) {
  // A default value may itself be an object with a default value; a short
  // chain is followed, a longer one is taken as a loop.
  for (int depth = 0; depth < 8 && IsObject(*v.Get()); ++depth) {
    zov::ComPtr<IDispatch> disp = RequireObject(*v.Get());
    v = InvokeMember(disp.Get(), DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {});
  }
  if (IsObject(*v.Get())) throw ScriptError(DISP_E_TYPEMISMATCH);
  return v;
}

zov::ComPtr<IDispatch> CreateObject(const std::string& progid, const ObjectFactory& factory) {
  zov::ComPtr<IDispatch> disp;
  SetErrorInfo(0, nullptr);
  HRESULT hr = factory ? factory(progid, disp.Put()) : CreateByProgId(progid, disp.Put());
  if (FAILED(hr)) {
    ScriptError e = ErrorFromHresult(hr);
    if (hr != CO_E_CLASSSTRING || factory) throw e;
    throw ScriptError(hr, e.source(), e.description() + " (registry " + zov::RegistryPath() + ")");
  }
  if (!disp) throw ScriptError(kErrCannotCreateObject);
  return disp;
}

namespace {

// The name of a type (its DISPID_UNKNOWN documentation); empty when none.
std::string TypeInfoName(ITypeInfo* info) {
  zov::Bstr name, doc, help_file;
  DWORD help_context = 0;
  if (!info || FAILED(info->GetDocumentation(DISPID_UNKNOWN, name.Put(), doc.Put(), &help_context, help_file.Put())))
    return {};
  return name.Utf8();
}

}  // namespace

std::string ObjectTypeName(IUnknown* object) {
  zov::ComPtr<IProvideClassInfo> provider;
  if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo, provider.PutVoid())) && provider) {
    zov::ComPtr<ITypeInfo> info;
    if (SUCCEEDED(provider->GetClassInfo(info.Put()))) {
      std::string name = TypeInfoName(info.Get());
      if (!name.empty()) return name;
    }
  }
  zov::ComPtr<IDispatch> disp;
  if (FAILED(object->QueryInterface(IID_IDispatch, disp.PutVoid())) || !disp) return "Unknown";
  zov::ComPtr<ITypeInfo> info;
  if (FAILED(disp->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Put()))) return "Object";
  std::string name = TypeInfoName(info.Get());
  return name.empty() ? "Object" : name;
}

zov::ComPtr<IEnumVARIANT> Enumerator(const VARIANT& object) {
  zov::ComPtr<IDispatch> disp = RequireObject(object);
  zov::Variant result;
  try {
    result = InvokeMember(disp.Get(), DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {});
  } catch (const ScriptError& e) {
    if (e.hr() == DISP_E_MEMBERNOTFOUND || e.hr() == DISP_E_UNKNOWNNAME) throw ScriptError(kErrNotCollection);
    throw;
  }
  zov::ComPtr<IEnumVARIANT> items;
  if (!IsObject(*result.Get()) || !result.Get()->punkVal ||
      FAILED(result.Get()->punkVal->QueryInterface(IID_IEnumVARIANT, items.PutVoid())) || !items)
    throw ScriptError(kErrNotCollection);
  return items;
}

bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return a == b;
  zov::ComPtr<IUnknown> ia, ib;
  if (FAILED(a->QueryInterface(IID_IUnknown, ia.PutVoid())) || FAILED(b->QueryInterface(IID_IUnknown, ib.PutVoid())))
    return a == b;
  return ia.Get() == ib.Get();
}

}  // namespace zovscript
