// The COM server frame shared by Ledgrin, Wirrow and the test server: the
// class table row, the reference-counted base with aggregation and the
// module's live-object count, the class factory, the generic dual-interface
// object, type-information loading, and the four exports' bodies.
//
// Each server library links this frame statically and keeps its symbols
// hidden, so every server has its own counters and table.
#pragma once

#include <atomic>
#include <new>
#include <string>

#include "platform/com/com.h"

struct ZovTypeLibDesc;

namespace zov {

class CUnknown;

// Allocates and constructs a class with the given outer unknown; the new
// object has one (nondelegating) reference.
typedef HRESULT (*CreateInstanceFunction)(IUnknown* outer, CUnknown** object);

// One row of a server's class table.
struct CoclassTableEntry {
  const CLSID* classId;
  CreateInstanceFunction creator;
  const char* friendlyName;
  const char* progId;         // "Ledgrin.Station"
  const char* secondProgId;   // the ProgID followed by ".1"
  const GUID* typeLibId;
  const void* reserved1;
  const void* reserved2;
  const char* threadingModel;  // "Apartment", or null to write none
};

// What the frame needs to know of the library that links it.
struct ServerModule {
  const CoclassTableEntry* rows;
  const ULONG* rowCount;
  const GUID* libId;
  WORD libMajor;
  WORD libMinor;
  // File beside the module that holds the type library (the module itself).
  const char* typeLibFileName;
  // When set, the objects' type information is made from this description
  // directly, without the registry (for servers whose objects are made by
  // the thousand, such as the DOM's node wrappers).
  const ZovTypeLibDesc* (*describe)() = nullptr;

  // Full path of the library this frame is linked into.
  std::string ModulePath() const;
  // Drive and folder of ModulePath() followed by typeLibFileName.
  std::string TypeLibPath() const;
};

// The module's process-wide counters.
LONG LiveObjectCount();
LONG ServerLockCount();

// Base of every class: reference count, outer unknown, live-object count.
// The nondelegating IUnknown is a small inner part so that an aggregating
// outer object can hold it while the class's own interfaces delegate.
class CUnknown {
 public:
  explicit CUnknown(IUnknown* outer);
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;
  virtual ~CUnknown();

  virtual HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv);
  virtual ULONG NondelegatingAddRef();
  virtual ULONG NondelegatingRelease();
  // Second-phase initialisation, run once by the factory before the first
  // interface is handed out.
  virtual HRESULT Init() { return S_OK; }
  // Called when the count reaches 0, before deletion; sets the count back
  // to 1 so that calls made by the dying object cannot delete it twice.
  virtual void FinalRelease();
  // Asked first when the count reaches 0: true when the object has handed
  // itself to an owner that keeps it for reuse instead of being deleted (a
  // later AddRef from 0 brings it back; the owner deletes it otherwise). It
  // still counts as a live object.
  virtual bool KeepOnLastRelease() { return false; }

  // The nondelegating unknown (what an aggregator holds).
  IUnknown* GetNondelegatingUnknown() { return &inner_; }
  // Where the interfaces' IUnknown calls go.
  IUnknown* GetOuterUnknown() const { return outer_; }

 protected:
  // Hands out `p` with a reference added through the outer unknown.
  static HRESULT FinishQI(IUnknown* p, void** ppv);

 private:
  struct Inner : IUnknown {
    CUnknown* owner;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      return owner->NondelegatingQueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner->NondelegatingAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner->NondelegatingRelease(); }
  };

  std::atomic<LONG> ref_{1};
  Inner inner_;
  IUnknown* outer_;
};

// Makes a class's object for a factory row: `new T(outer)`.
template <class T>
HRESULT CreateObject(IUnknown* outer, CUnknown** object) {
  if (!object) return E_POINTER;
  *object = new (std::nothrow) T(outer);
  return *object ? S_OK : E_OUTOFMEMORY;
}

// The class object of one table row. Not a live object: a factory alone does
// not keep the module loaded.
class CFactory final : public IClassFactory {
 public:
  explicit CFactory(const CoclassTableEntry* row) : row_(row) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  ~CFactory() = default;
  std::atomic<LONG> ref_{1};
  const CoclassTableEntry* row_;
};

// Loads the ITypeInfo of an interface: from the registered type library, else
// from the type-library file beside the module (registering it).
HRESULT LoadTypeInfo(const ServerModule& module, REFIID iid, ITypeInfo** out);

// The type information of one of the module's interfaces, loaded once per
// process (through LoadTypeInfo, or from module.describe when set) and kept
// for the life of the process, so objects share it and never reach the
// registry after the first. *out is borrowed: no reference is added. Failures
// are not kept: the next call tries again.
HRESULT SharedTypeInfo(const ServerModule& module, REFIID iid, ITypeInfo** out);

// Bodies of the four exports.
HRESULT ServerGetClassObject(const ServerModule& module, REFCLSID rclsid, REFIID riid, void** ppv);
HRESULT ServerCanUnloadNow();
HRESULT ServerRegister(const ServerModule& module);
HRESULT ServerUnregister(const ServerModule& module);

// Registration of one row (SELFREG_E_CLASS when any key or value failed) and
// its removal.
HRESULT RegisterTableRow(const CoclassTableEntry& row, const std::string& modulePath);
void UnregisterTableRow(const CoclassTableEntry& row);

// Deletes a key with all its subkeys, walking the subkeys at index 0.
LONG DeleteKeyTree(HKEY parent, const std::string& subkey);

// A class whose dual interface is I: CUnknown + ISupportErrorInfo + I, with
// IDispatch answered from the interface's type information, shared by every
// object of the process (SharedTypeInfo).
template <class I>
class GenericDispatchObject : public CUnknown, public ISupportErrorInfo, public I {
 public:
  GenericDispatchObject(IUnknown* outer, const ServerModule& module, const char16_t* progId, const IID& iid)
      : CUnknown(outer), module_(module), progId_(progId), iid_(iid) {}

  // IUnknown of every interface part: delegate to the outer unknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return GetOuterUnknown()->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOuterUnknown()->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return GetOuterUnknown()->Release(); }

  HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsOwnInterface(riid) || IsEqualIID(riid, IID_IDispatch)) return FinishQI(static_cast<I*>(this), ppv);
    if (IsEqualIID(riid, IID_ISupportErrorInfo)) return FinishQI(static_cast<ISupportErrorInfo*>(this), ppv);
    return CUnknown::NondelegatingQueryInterface(riid, ppv);
  }

  // A class made by its factory fails to be created when its type
  // information cannot be had.
  HRESULT Init() override {
    ITypeInfo* info = nullptr;
    return TypeInfo(&info);
  }

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return IsOwnInterface(riid) ? S_OK : S_FALSE;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** ppTInfo) override {
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* info = nullptr;
    HRESULT hr = TypeInfo(&info);
    if (FAILED(hr)) return hr;
    info->AddRef();
    *ppTInfo = info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = TypeInfo(&info);
    if (FAILED(hr)) return hr;
    return info->GetIDsOfNames(names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excep, UINT* argErr) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = TypeInfo(&info);
    if (FAILED(hr)) return hr;
    SetErrorInfo(0, nullptr);
    return info->Invoke(static_cast<I*>(this), id, flags, params, result, excep, argErr);
  }

  const char16_t* ProgId() const { return progId_; }
  const ServerModule& Module() const { return module_; }

 protected:
  // The class's own interfaces: its dual interface, and in derived classes
  // its base interface or other interfaces it answers.
  virtual bool IsOwnInterface(REFIID riid) const { return IsEqualIID(riid, iid_); }

 private:
  // The shared type information, looked up once per object.
  HRESULT TypeInfo(ITypeInfo** out) {
    *out = typeInfo_.load(std::memory_order_acquire);
    if (*out) return S_OK;
    HRESULT hr = SharedTypeInfo(module_, iid_, out);
    if (SUCCEEDED(hr)) typeInfo_.store(*out, std::memory_order_release);
    return hr;
  }

  const ServerModule& module_;
  const char16_t* progId_;
  const IID& iid_;
  std::atomic<ITypeInfo*> typeInfo_{nullptr};  // borrowed from the process's cache
};

}  // namespace zov

// Marks the few functions a server library shows to the outside.
#define ZOV_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the four exports of a server library over its ServerModule.
#define ZOV_SERVER_EXPORTS(module)                                                      \
  ZOV_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {      \
    return ::zov::ServerGetClassObject(module, rclsid, riid, ppv);                       \
  }                                                                                      \
  ZOV_EXPORT HRESULT DllCanUnloadNow() { return ::zov::ServerCanUnloadNow(); }           \
  ZOV_EXPORT HRESULT DllRegisterServer() { return ::zov::ServerRegister(module); }       \
  ZOV_EXPORT HRESULT DllUnregisterServer() { return ::zov::ServerUnregister(module); }
