// A minimal in-process server for the activation and zovreg tests: a class
// factory and an object for CLSID_ZovFakeServer, and self-registration of
// that class under the path the library was loaded from.
#include <dlfcn.h>

#include <atomic>
#include <string>

#include "platform/com/testdata/fake_server.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<long> g_live_objects{0};

// Reference counting shared by the two classes below.
template <class Interface>
class Counted : public Interface {
 public:
  Counted() { ++g_live_objects; }
  virtual ~Counted() { --g_live_objects; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  HRESULT Answer(REFIID riid, const IID& own, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == own) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class FakeObject final : public Counted<IZovFakeValue> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, IID_IZovFakeValue, ppv);
  }
  HRESULT STDMETHODCALLTYPE GetValue(LONG* value) override {
    if (!value) return E_POINTER;
    *value = kFakeValue;
    return S_OK;
  }
};

class FakeFactory final : public Counted<IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, IID_IClassFactory, ppv);
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new FakeObject;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

std::string ClassKey() { return "CLSID\\" + zov::GuidToString(CLSID_ZovFakeServer); }

}  // namespace

FAKE_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(rclsid == CLSID_ZovFakeServer)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new FakeFactory;
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

FAKE_EXPORT HRESULT DllCanUnloadNow() { return g_live_objects == 0 ? S_OK : S_FALSE; }

FAKE_EXPORT HRESULT DllRegisterServer() {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &self) || !self.dli_fname) return SELFREG_E_CLASS;
  const std::string clsid = zov::GuidToString(CLSID_ZovFakeServer);
  const std::string independent = kFakeIndependentProgId;
  const std::string versioned = kFakeProgId;
  const struct {
    std::string path;
    std::string value;
  } entries[] = {
      {ClassKey() + "\\InprocServer32", self.dli_fname},
      {ClassKey() + "\\ProgID", versioned},
      {ClassKey() + "\\VersionIndependentProgID", independent},
      {versioned + "\\CLSID", clsid},
      {independent + "\\CLSID", clsid},
      {independent + "\\CurVer", versioned},
  };
  for (const auto& entry : entries)
    if (zov::RegSetString(HKEY_CLASSES_ROOT, entry.path, "", entry.value) != ERROR_SUCCESS) return SELFREG_E_CLASS;
  return S_OK;
}

FAKE_EXPORT HRESULT DllUnregisterServer() {
  for (const std::string& key : {ClassKey(), std::string(kFakeProgId), std::string(kFakeIndependentProgId)}) {
    LONG error = zov::RegDeleteTree(HKEY_CLASSES_ROOT, key);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
  }
  return S_OK;
}
