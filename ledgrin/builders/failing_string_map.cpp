// A stand-in string-map server for the tests of the map reader and the
// builders, registered in place of ZovStringMapper: its objects refuse to Add
// the source "bad" and to Lookup it (with error info), so that a failing Add
// can be seen from Build and a failing Lookup from a builder's Done; any
// other Lookup finds no pair. Nothing else of the interface is used.
#include "platform/comserver/com_error.h"
#include "platform/comserver/com_frame.h"
#include "zovstringmap_idl.h"

namespace zov {
namespace {

class CFailingMap final : public CUnknown, public IZovStringBuilder {
 public:
  explicit CFailingMap(IUnknown* outer) : CUnknown(outer) {}

  HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IZovStringBuilder)))
      return FinishQI(static_cast<IZovStringBuilder*>(this), ppv);
    return CUnknown::NondelegatingQueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return GetOuterUnknown()->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOuterUnknown()->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return GetOuterUnknown()->Release(); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE Add(BSTR Source, BSTR) override {
    if (Utf8FromBstr(Source) == "bad") return SetComErrorInfoText(u"Failing.Map", "no room", 0x1234);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Lookup(BSTR Source, BSTR* Destination) override {
    if (!Destination) return E_POINTER;
    *Destination = nullptr;
    if (Utf8FromBstr(Source) == "bad") return SetComErrorInfoText(u"Failing.Map", "no such map", 0x1235);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE LookupAll(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clear() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetAll(VARIANT*, VARIANT*) override { return E_NOTIMPL; }
};

const CoclassTableEntry kRows[] = {
    {&CLSID_ZovStringMapper, CreateObject<CFailingMap>, "Failing String Map", "Failing.Map", "Failing.Map.1",
     &LIBID_ZovStringMapLib, nullptr, nullptr, "Apartment"},
};
const ULONG kRowCount = 1;
const ServerModule kModule = {kRows, &kRowCount, &LIBID_ZovStringMapLib, 1, 0, "libfailing_string_map.so"};

}  // namespace
}  // namespace zov

// Only the class object is needed: the test writes the registry key itself.
ZOV_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  return ::zov::ServerGetClassObject(::zov::kModule, rclsid, riid, ppv);
}
