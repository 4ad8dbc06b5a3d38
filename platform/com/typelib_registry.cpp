// Type libraries as files and registry entries. A type library file is a
// server's shared library exporting ZovGetTypeLibDesc; loading one opens it
// for good (descriptions are static data of the library). Registration writes
// TypeLib\{LIBID}\MAJOR.MINOR (version in hex, as the registry has always
// kept it) and the Interface\{IID} keys of the automation interfaces.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/typelib_internal.h"

namespace {

// Sets the thread's error info and gives back hr.
HRESULT Fail(HRESULT hr, const char* source, const std::string& description) {
  zov::ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.Put()))) {
    std::u16string s = zov::Utf8ToUtf16(source);
    std::u16string d = zov::Utf8ToUtf16(description);
    create->SetSource(s.data());
    create->SetDescription(d.data());
    zov::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(IID_IErrorInfo, &info))) SetErrorInfo(0, info.Get());
  }
  return hr;
}

std::string VersionKey(unsigned major, unsigned minor) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x.%x", major, minor);
  return buf;
}

std::string LibKey(REFGUID libid) { return "TypeLib\\" + zov::GuidToString(libid); }

bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::vector<std::string> SubkeyNames(const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyEx(key, i, name, &length) != ERROR_SUCCESS) break;
    names.emplace_back(name);
  }
  RegCloseKey(key);
  return names;
}

// "MAJOR.MINOR" in hex.
bool ParseVersion(const std::string& text, unsigned* major, unsigned* minor) {
  char tail = 0;
  return std::sscanf(text.c_str(), "%x.%x%c", major, minor, &tail) == 2;
}

bool SameGuid(const std::string& text, REFGUID guid) {
  GUID parsed;
  return zov::GuidFromString(text, &parsed) && IsEqualGUID(parsed, guid);
}

// The interfaces whose Interface\{IID} keys belong to the library: the
// automation ones (dual or oleautomation).
std::vector<const ZovInterfaceDesc*> AutomationInterfaces(const ZovTypeLibDesc* desc) {
  std::vector<const ZovInterfaceDesc*> out;
  for (UINT i = 0; i < desc->interfaceCount; ++i)
    if (desc->interfaces[i].flags & (ZOV_IFACE_DUAL | ZOV_IFACE_OLEAUTOMATION)) out.push_back(&desc->interfaces[i]);
  return out;
}

}  // namespace

extern "C" HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
  return LoadTypeLibEx(szFile, REGKIND_NONE, pptlib);
}

extern "C" HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib) {
  if (!pptlib) return E_POINTER;
  *pptlib = nullptr;
  if (!szFile || !*szFile) return E_INVALIDARG;
  std::string path = zov::Utf16ToUtf8(szFile);
  // Never closed: the description and the type information point into it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Fail(TYPE_E_CANTLOADLIBRARY, "LoadTypeLib",
                "Cannot load type library " + path + ": " + (why ? why : "unknown error"));
  }
  using DescFunction = const ZovTypeLibDesc* (*)();
  auto getDesc = reinterpret_cast<DescFunction>(dlsym(handle, "ZovGetTypeLibDesc"));
  if (!getDesc)
    return Fail(TYPE_E_CANTLOADLIBRARY, "LoadTypeLib",
                "Cannot load type library " + path + ": it does not export ZovGetTypeLibDesc");
  const ZovTypeLibDesc* desc = getDesc();
  if (!desc)
    return Fail(TYPE_E_CANTLOADLIBRARY, "LoadTypeLib",
                "Cannot load type library " + path + ": ZovGetTypeLibDesc gave no description");
  zov::ComPtr<ITypeLib> lib;
  HRESULT hr = zov::TypeLibFromDesc(desc, lib.Put());
  if (FAILED(hr)) return hr;
  // REGKIND_DEFAULT leaves the registry alone, as REGKIND_NONE does.
  if (regkind == REGKIND_REGISTER) {
    hr = RegisterTypeLib(lib.Get(), szFile, nullptr);
    if (FAILED(hr)) return hr;
  }
  *pptlib = lib.Detach();
  return S_OK;
}

extern "C" HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
  if (!ptlib || !szFullPath) return E_INVALIDARG;
  zov::ComPtr<zov::typelib::TypeLibObject> own;
  if (FAILED(ptlib->QueryInterface(zov::typelib::IID_ZovTypeLibObject, own.PutVoid())) || !own)
    return Fail(E_INVALIDARG, "RegisterTypeLib", "The type library was not made by this runtime");
  const ZovTypeLibDesc* desc = own->desc();

  std::string path = zov::Utf16ToUtf8(szFullPath);
  std::string helpDir;
  if (szHelpDir) {
    helpDir = zov::Utf16ToUtf8(szHelpDir);
  } else {
    size_t slash = path.find_last_of('/');
    helpDir = slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  std::string libidText = zov::GuidToString(*desc->libid);
  std::string version = VersionKey(desc->majorVersion, desc->minorVersion);
  std::string key = LibKey(*desc->libid) + "\\" + version;
  std::string title = desc->helpString && *desc->helpString ? desc->helpString : desc->name;

  LONG rc = zov::RegSetString(HKEY_CLASSES_ROOT, key, "", title);
  if (rc == ERROR_SUCCESS) rc = zov::RegSetString(HKEY_CLASSES_ROOT, key + "\\0\\win32", "", path);
  if (rc == ERROR_SUCCESS) rc = zov::RegSetString(HKEY_CLASSES_ROOT, key + "\\FLAGS", "", "0");
  if (rc == ERROR_SUCCESS) rc = zov::RegSetString(HKEY_CLASSES_ROOT, key + "\\HELPDIR", "", helpDir);
  // Clients that hold only an IID find the interface's library here.
  for (const ZovInterfaceDesc* i : AutomationInterfaces(desc)) {
    if (rc != ERROR_SUCCESS) break;
    std::string ikey = "Interface\\" + zov::GuidToString(*i->iid);
    rc = zov::RegSetString(HKEY_CLASSES_ROOT, ikey, "", i->name);
    if (rc == ERROR_SUCCESS) rc = zov::RegSetString(HKEY_CLASSES_ROOT, ikey + "\\TypeLib", "", libidText);
    if (rc == ERROR_SUCCESS) rc = zov::RegSetString(HKEY_CLASSES_ROOT, ikey + "\\TypeLib", "Version", version);
  }
  if (rc != ERROR_SUCCESS)
    return Fail(TYPE_E_REGISTRYACCESS, "RegisterTypeLib",
                "Cannot register type library " + libidText + " (registry error " + std::to_string(rc) + ")");
  return S_OK;
}

extern "C" HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
  std::string libKey = LibKey(libID);
  std::string version = VersionKey(wVerMajor, wVerMinor);
  std::string key = libKey + "\\" + version;
  if (!KeyExists(key))
    return Fail(TYPE_E_REGISTRYACCESS, "UnRegisterTypeLib",
                "Type library " + zov::GuidToString(libID) + " version " + version + " is not registered");
  // The interface keys that name this library and version; the library file
  // itself may be gone, so the registry is the record.
  std::vector<std::string> interfaces;
  for (const std::string& iid : SubkeyNames("Interface")) {
    std::string ikey = "Interface\\" + iid + "\\TypeLib";
    std::string owner, ownerVersion;
    if (!zov::RegGetString(HKEY_CLASSES_ROOT, ikey, "", &owner) || !SameGuid(owner, libID)) continue;
    zov::RegGetString(HKEY_CLASSES_ROOT, ikey, "Version", &ownerVersion);
    unsigned major = 0, minor = 0;
    if (ownerVersion.empty() || (ParseVersion(ownerVersion, &major, &minor) && major == wVerMajor && minor == wVerMinor))
      interfaces.push_back("Interface\\" + iid);
  }
  LONG rc = zov::RegDeleteTree(HKEY_CLASSES_ROOT, key);
  for (const std::string& ikey : interfaces)
    if (rc == ERROR_SUCCESS) rc = zov::RegDeleteTree(HKEY_CLASSES_ROOT, ikey);
  if (rc == ERROR_SUCCESS && SubkeyNames(libKey).empty()) rc = RegDeleteKey(HKEY_CLASSES_ROOT, libKey.c_str());
  if (rc != ERROR_SUCCESS)
    return Fail(TYPE_E_REGISTRYACCESS, "UnRegisterTypeLib",
                "Cannot unregister type library " + zov::GuidToString(libID) + " (registry error " +
                    std::to_string(rc) + ")");
  return S_OK;
}

extern "C" HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
  if (!pptlib) return E_POINTER;
  *pptlib = nullptr;
  std::string libKey = LibKey(rguid);
  // The requested version, else the highest minor version of the same major
  // version that is at least the one asked for.
  std::string version;
  if (KeyExists(libKey + "\\" + VersionKey(wVerMajor, wVerMinor))) {
    version = VersionKey(wVerMajor, wVerMinor);
  } else {
    unsigned best = 0;
    bool found = false;
    for (const std::string& name : SubkeyNames(libKey)) {
      unsigned major = 0, minor = 0;
      if (!ParseVersion(name, &major, &minor) || major != wVerMajor || minor < wVerMinor) continue;
      if (!found || minor > best) {
        best = minor;
        found = true;
        version = name;
      }
    }
  }
  std::string path;
  if (!version.empty()) {
    char lcidText[16];
    std::snprintf(lcidText, sizeof lcidText, "%x", static_cast<unsigned>(lcid));
    std::string base = libKey + "\\" + version + "\\";
    if (!zov::RegGetString(HKEY_CLASSES_ROOT, base + lcidText + "\\win32", "", &path))
      zov::RegGetString(HKEY_CLASSES_ROOT, base + "0\\win32", "", &path);
  }
  if (path.empty())
    return Fail(TYPE_E_LIBNOTREGISTERED, "LoadRegTypeLib",
                "Type library " + zov::GuidToString(rguid) + " version " + VersionKey(wVerMajor, wVerMinor) +
                    " is not registered");
  std::u16string file = zov::Utf8ToUtf16(path);
  return LoadTypeLib(file.c_str(), pptlib);
}
