// Activation: the per-thread CoInitialize count, the table of loaded server
// libraries, CoGetClassObject/CoCreateInstance from the registry's
// CLSID\{...}\InprocServer32, the ProgID look-ups and the task allocator.
//
// Server libraries are loaded once per path and never unloaded: objects they
// made may be alive anywhere in the process, and at exit servers release each
// other's objects, which needs their code mapped to the end.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/ptr.h"

namespace {

// ---- Error info ------------------------------------------------------------------

// Installs thread error info describing an activation failure. Best effort:
// when error info cannot be made the HRESULT still tells the caller enough.
void SetActivationError(const char* source, const std::string& description) {
  zov::ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Put())) || !create) return;
  std::u16string source16 = zov::Utf8ToUtf16(source);
  std::u16string description16 = zov::Utf8ToUtf16(description);
  create->SetSource(source16.data());
  create->SetDescription(description16.data());
  zov::ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(IID_IErrorInfo, &info))) SetErrorInfo(0, info.Get());
}

// ---- Registry reads ----------------------------------------------------------------

// The default REG_SZ value of HKCR\path: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND
// when the key or value is absent (or not text), else the registry's error.
LONG ReadClassesString(const std::string& path, std::string* out) {
  HKEY raw = nullptr;
  LONG error = RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &raw);
  if (error == ERROR_INVALID_PARAMETER) return ERROR_FILE_NOT_FOUND;  // a name no key can have
  if (error != ERROR_SUCCESS) return error;
  std::unique_ptr<ZovRegKey, LONG (*)(HKEY)> key(raw, RegCloseKey);
  std::vector<BYTE> buffer(256);
  for (;;) {
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(buffer.size());
    error = RegQueryValueEx(key.get(), nullptr, nullptr, &type, buffer.data(), &size);
    if (error == ERROR_MORE_DATA) {
      buffer.resize(size);
      continue;
    }
    if (error != ERROR_SUCCESS) return error;
    if (type != REG_SZ) return ERROR_FILE_NOT_FOUND;
    const char* text = reinterpret_cast<const char*>(buffer.data());
    out->assign(text, strnlen(text, size));
    return ERROR_SUCCESS;
  }
}

// The HRESULT for a registry failure other than "absent", with error info
// naming the registry file; memory that ran out is E_OUTOFMEMORY, which
// needs no more words.
HRESULT RegistryReadFailure(const char* source, LONG error) {
  if (error == ERROR_NOT_ENOUGH_MEMORY) return E_OUTOFMEMORY;
  SetActivationError(source,
                     "Cannot read the registry " + zov::RegistryPath() + " (error " + std::to_string(error) + ")");
  return REGDB_E_READREGDB;
}

// ---- Loaded servers -------------------------------------------------------------------

typedef HRESULT (*GetClassObjectFunction)(REFCLSID, REFIID, void**);

// Server libraries by path, loaded once and never unloaded (see above).
struct ServerTable {
  std::mutex mutex;
  std::unordered_map<std::string, GetClassObjectFunction> entries;
};

ServerTable& Servers() {
  // Never destroyed, like the libraries it lists.
  alignas(ServerTable) static unsigned char storage[sizeof(ServerTable)];
  static ServerTable* table = ::new (storage) ServerTable;
  return *table;
}

// DllGetClassObject of the library at path, loading it on first use. On
// failure returns null with the HRESULT and the loader's text.
GetClassObjectFunction LoadServer(const std::string& path, HRESULT* hr, std::string* why) {
  ServerTable& table = Servers();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (auto it = table.entries.find(path); it != table.entries.end()) return it->second;
  // The handle is deliberately never closed.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    *why = error ? error : "cannot load " + path;
    *hr = CO_E_DLLNOTFOUND;
    return nullptr;
  }
  dlerror();
  auto function = reinterpret_cast<GetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  if (!function) {
    const char* error = dlerror();
    *why = error ? error : path + ": DllGetClassObject is null";
    *hr = CO_E_ERRORINDLL;
    return nullptr;
  }
  table.entries.emplace(path, function);
  return function;
}

// Runs the body of an activation function: memory that runs out in it (a
// text, a registry handle, the table of servers, a server's own object)
// gives E_OUTOFMEMORY, and no exception reaches the caller.
template <class Body>
HRESULT AtBoundary(Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// ---- Per-thread initialisation ------------------------------------------------------------

struct ThreadInit {
  unsigned count = 0;
  DWORD mode = 0;
};
thread_local ThreadInit t_init;

}  // namespace

extern "C" HRESULT CoInitialize(void* pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

extern "C" HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit) {
  // Only the threading model matters for the count; the other flags are hints.
  DWORD mode = dwCoInit & COINIT_APARTMENTTHREADED;
  if (t_init.count > 0 && t_init.mode != mode) return RPC_E_CHANGED_MODE;
  t_init.mode = mode;
  return t_init.count++ == 0 ? S_OK : S_FALSE;
}

extern "C" void CoUninitialize() {
  if (t_init.count > 0) --t_init.count;
}

// Calls made without CoInitialize work all the same: the runtime keeps no
// per-apartment state, and refusing would only break careless callers.
extern "C" HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid,
                                    void** ppv) {
  static constexpr const char* kSource = "CoGetClassObject";
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return AtBoundary([&]() -> HRESULT {
    const std::string clsid = zov::GuidToString(rclsid);
    std::string path;
    LONG error = ReadClassesString("CLSID\\" + clsid + "\\InprocServer32", &path);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return RegistryReadFailure(kSource, error);
    if (path.empty()) {
      SetActivationError(kSource, "Class not registered: " + clsid);
      return REGDB_E_CLASSNOTREG;
    }
    HRESULT hr = S_OK;
    std::string why;
    GetClassObjectFunction get_class_object = LoadServer(path, &hr, &why);
    if (!get_class_object) {
      if (hr == CO_E_DLLNOTFOUND)
        SetActivationError(kSource, "Cannot load the server of " + clsid + ": " + why);
      else
        SetActivationError(kSource, "The server of " + clsid + " has no DllGetClassObject: " + why);
      return hr;
    }
    return get_class_object(rclsid, riid, ppv);
  });
}

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                    void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return AtBoundary([&]() -> HRESULT {
    zov::ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.PutVoid());
    if (FAILED(hr)) return hr;
    if (!factory) return E_UNEXPECTED;
    return factory->CreateInstance(pUnkOuter, riid, ppv);
  });
}

extern "C" HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  static constexpr const char* kSource = "CLSIDFromProgID";
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  return AtBoundary([&]() -> HRESULT {
    const std::string progid = zov::Utf16ToUtf8(lpszProgID);
    auto invalid = [&] {
      SetActivationError(kSource, "Invalid class string: " + progid);
      return CO_E_CLASSSTRING;
    };
    if (lpszProgID[0] == u'{') return SUCCEEDED(CLSIDFromString(lpszProgID, lpclsid)) ? S_OK : invalid();
    // A ProgID is one key name; a path would read some other key.
    if (progid.empty() || progid.find('\\') != std::string::npos) return invalid();

    // ProgID\CLSID, else ProgID\CurVer names the versioned ProgID, whose CLSID
    // is taken (one step only: a CurVer chain is not a registration).
    std::string text;
    LONG error = ReadClassesString(progid + "\\CLSID", &text);
    if (error == ERROR_FILE_NOT_FOUND) {
      std::string current;
      error = ReadClassesString(progid + "\\CurVer", &current);
      if (error == ERROR_SUCCESS) {
        if (current.empty() || current.find('\\') != std::string::npos) return invalid();
        error = ReadClassesString(current + "\\CLSID", &text);
      }
    }
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return RegistryReadFailure(kSource, error);
    if (error == ERROR_FILE_NOT_FOUND || !zov::GuidFromString(text, lpclsid)) return invalid();
    return S_OK;
  });
}

extern "C" HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  static constexpr const char* kSource = "ProgIDFromCLSID";
  if (!lplpszProgID) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  return AtBoundary([&]() -> HRESULT {
    std::string progid;
    LONG error = ReadClassesString("CLSID\\" + zov::GuidToString(clsid) + "\\ProgID", &progid);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return RegistryReadFailure(kSource, error);
    if (error == ERROR_FILE_NOT_FOUND || progid.empty()) {
      SetActivationError(kSource, "Class not registered: " + zov::GuidToString(clsid));
      return REGDB_E_CLASSNOTREG;
    }
    std::u16string wide = zov::Utf8ToUtf16(progid);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
    *lplpszProgID = out;
    return S_OK;
  });
}

// The task allocator is the C heap: memory from it may be freed by any module.
extern "C" void* CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }

extern "C" void CoTaskMemFree(void* pv) { std::free(pv); }
