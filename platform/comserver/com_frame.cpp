// The object frame: CUnknown's reference counting and live-object count, the
// class factory, the class-object export and type-information loading.
#include "platform/comserver/com_frame.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/typedesc.h"

namespace zov {

namespace {
// Both counters are per server library (the frame's symbols are hidden).
std::atomic<LONG> g_liveObjects{0};
std::atomic<LONG> g_serverLocks{0};
}  // namespace

LONG LiveObjectCount() { return g_liveObjects.load(); }
LONG ServerLockCount() { return g_serverLocks.load(); }

std::string ServerModule::ModulePath() const {
  Dl_info info{};
  if (dladdr(static_cast<const void*>(this), &info) == 0 || !info.dli_fname) return {};
  char resolved[4096];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

std::string ServerModule::TypeLibPath() const {
  std::string path = ModulePath();
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + typeLibFileName;
}

// ---- CUnknown -----------------------------------------------------------------

CUnknown::CUnknown(IUnknown* outer) {
  inner_.owner = this;
  outer_ = outer ? outer : &inner_;
  g_liveObjects.fetch_add(1);
}

CUnknown::~CUnknown() { g_liveObjects.fetch_sub(1); }

HRESULT CUnknown::NondelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown)) {
    *ppv = &inner_;
    NondelegatingAddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CUnknown::NondelegatingAddRef() { return static_cast<ULONG>(ref_.fetch_add(1) + 1); }

ULONG CUnknown::NondelegatingRelease() {
  LONG count = ref_.fetch_sub(1) - 1;
  if (count == 0) {
    if (KeepOnLastRelease()) return 0;
    FinalRelease();
    delete this;
  }
  return static_cast<ULONG>(count);
}

void CUnknown::FinalRelease() { ref_.store(1); }

HRESULT CUnknown::FinishQI(IUnknown* p, void** ppv) {
  *ppv = p;
  p->AddRef();
  return S_OK;
}

// ---- CFactory -----------------------------------------------------------------

HRESULT CFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CFactory::AddRef() { return static_cast<ULONG>(ref_.fetch_add(1) + 1); }

ULONG CFactory::Release() {
  LONG count = ref_.fetch_sub(1) - 1;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT CFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  CUnknown* object = nullptr;
  HRESULT hr = row_->creator(outer, &object);
  if (FAILED(hr)) return hr;
  if (!object) return E_OUTOFMEMORY;
  hr = object->Init();
  if (SUCCEEDED(hr)) hr = object->NondelegatingQueryInterface(riid, ppv);
  // Drop the creator's reference: a failed Init or query destroys the object.
  object->NondelegatingRelease();
  return hr;
}

HRESULT CFactory::LockServer(BOOL lock) {
  if (lock)
    g_serverLocks.fetch_add(1);
  else
    g_serverLocks.fetch_sub(1);
  return S_OK;
}

// ---- Exports ------------------------------------------------------------------

HRESULT ServerGetClassObject(const ServerModule& module, REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
  for (ULONG i = 0; i < *module.rowCount; ++i) {
    const CoclassTableEntry& row = module.rows[i];
    if (!IsEqualCLSID(*row.classId, rclsid)) continue;
    CFactory* factory = new (std::nothrow) CFactory(&row);
    if (!factory) return E_OUTOFMEMORY;
    *ppv = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerCanUnloadNow() {
  return (g_liveObjects.load() != 0 || g_serverLocks.load() > 0) ? S_FALSE : S_OK;
}

// ---- Type information -----------------------------------------------------------

HRESULT LoadTypeInfo(const ServerModule& module, REFIID iid, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<ITypeLib> lib;
  HRESULT hr = LoadRegTypeLib(*module.libId, module.libMajor, module.libMinor, 0, lib.Put());
  if (FAILED(hr)) {
    Bstr path(module.TypeLibPath());
    hr = LoadTypeLib(path.Get(), lib.Put());
    if (FAILED(hr)) return hr;
    hr = RegisterTypeLib(lib.Get(), path.Get(), nullptr);
    if (FAILED(hr)) return hr;
  }
  return lib->GetTypeInfoOfGuid(iid, out);
}

namespace {

// The process's type information, per module and interface. Held through a
// pointer that is never freed, so the objects stay reachable (and alive) to
// the end of the process, when servers release each other's objects.
struct TypeInfoCache {
  struct Entry {
    const ServerModule* module;
    IID iid;
    ITypeInfo* info;
  };
  std::mutex mutex;
  std::vector<Entry> entries;
  std::vector<std::pair<const ServerModule*, ITypeLib*>> libraries;  // described modules' libraries
};

TypeInfoCache& Cache() {
  static TypeInfoCache* cache = new TypeInfoCache;
  return *cache;
}

}  // namespace

HRESULT SharedTypeInfo(const ServerModule& module, REFIID iid, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  TypeInfoCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (const TypeInfoCache::Entry& e : cache.entries)
    if (e.module == &module && IsEqualIID(e.iid, iid)) {
      *out = e.info;
      return S_OK;
    }
  ITypeInfo* info = nullptr;
  HRESULT hr;
  if (module.describe) {
    ITypeLib* library = nullptr;
    for (const auto& [m, lib] : cache.libraries)
      if (m == &module) library = lib;
    if (!library) {
      hr = TypeLibFromDesc(module.describe(), &library);
      if (FAILED(hr)) return hr;
      cache.libraries.emplace_back(&module, library);
    }
    hr = library->GetTypeInfoOfGuid(iid, &info);
  } else {
    hr = LoadTypeInfo(module, iid, &info);
  }
  if (FAILED(hr)) return hr;
  cache.entries.push_back({&module, iid, info});
  *out = info;
  return S_OK;
}

}  // namespace zov
