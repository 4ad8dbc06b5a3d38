// Self-registration of a server's class table under HKEY_CLASSES_ROOT and its
// removal, row by row in table order, then the type library.
#include <cstring>
#include <string>

#include "platform/comserver/com_frame.h"
#include "platform/com/ptr.h"

namespace zov {

namespace {

// Creates (or opens) root\path and sets one REG_SZ value; false on any failure.
bool WriteKeyValue(const std::string& path, const char* valueName, const char* value) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::strlen(value) + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

HRESULT RegisterTableRow(const CoclassTableEntry& row, const std::string& modulePath) {
  const std::string clsid = GuidToString(*row.classId);
  const std::string clsidKey = "CLSID\\" + clsid;
  const std::string libid = GuidToString(*row.typeLibId);
  bool ok = true;
  // Every write is attempted, so a failing key does not hide the others.
  ok &= WriteKeyValue(clsidKey, nullptr, row.friendlyName);
  ok &= WriteKeyValue(clsidKey + "\\InprocServer32", nullptr, modulePath.c_str());
  if (row.threadingModel) ok &= WriteKeyValue(clsidKey + "\\InprocServer32", "ThreadingModel", row.threadingModel);
  ok &= WriteKeyValue(clsidKey + "\\ProgID", nullptr, row.progId);
  ok &= WriteKeyValue(clsidKey + "\\VersionIndependentProgID", nullptr, row.secondProgId);
  ok &= WriteKeyValue(clsidKey + "\\TypeLib", nullptr, libid.c_str());
  ok &= WriteKeyValue(row.secondProgId, nullptr, row.friendlyName);
  ok &= WriteKeyValue(std::string(row.secondProgId) + "\\CLSID", nullptr, clsid.c_str());
  ok &= WriteKeyValue(std::string(row.secondProgId) + "\\CurVer", nullptr, row.progId);
  ok &= WriteKeyValue(row.progId, nullptr, row.friendlyName);
  ok &= WriteKeyValue(std::string(row.progId) + "\\CLSID", nullptr, clsid.c_str());
  return ok ? S_OK : SELFREG_E_CLASS;
}

LONG DeleteKeyTree(HKEY parent, const std::string& subkey) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyEx(parent, subkey.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (rc != ERROR_SUCCESS) return rc;
  for (;;) {
    char name[512];
    DWORD size = sizeof name;
    if (RegEnumKeyEx(key, 0, name, &size) != ERROR_SUCCESS) break;
    rc = DeleteKeyTree(key, name);
    if (rc != ERROR_SUCCESS) {
      RegCloseKey(key);
      return rc;
    }
  }
  RegCloseKey(key);
  return RegDeleteKey(parent, subkey.c_str());
}

void UnregisterTableRow(const CoclassTableEntry& row) {
  const std::string clsidKey = "CLSID\\" + GuidToString(*row.classId);
  // A class that also has a local server keeps everything but the in-process entry.
  if (KeyExists(clsidKey + "\\LocalServer32")) {
    DeleteKeyTree(HKEY_CLASSES_ROOT, clsidKey + "\\InprocServer32");
    return;
  }
  DeleteKeyTree(HKEY_CLASSES_ROOT, clsidKey);
  DeleteKeyTree(HKEY_CLASSES_ROOT, row.secondProgId);
  DeleteKeyTree(HKEY_CLASSES_ROOT, row.progId);
}

HRESULT ServerRegister(const ServerModule& module) {
  const std::string modulePath = module.ModulePath();
  HRESULT result = S_OK;
  for (ULONG i = 0; i < *module.rowCount; ++i) {
    HRESULT hr = RegisterTableRow(module.rows[i], modulePath);
    if (FAILED(hr)) result = hr;
  }
  Bstr path(module.TypeLibPath());
  ComPtr<ITypeLib> lib;
  HRESULT hr = LoadTypeLibEx(path.Get(), REGKIND_REGISTER, lib.Put());
  if (FAILED(hr)) return hr;
  return result;
}

HRESULT ServerUnregister(const ServerModule& module) {
  for (ULONG i = 0; i < *module.rowCount; ++i) {
    UnregisterTableRow(module.rows[i]);
    // The rows share one type library; only the first call finds it.
    UnRegisterTypeLib(*module.libId, module.libMajor, module.libMinor, 0, SYS_WIN32);
  }
  if (*module.rowCount == 0) UnRegisterTypeLib(*module.libId, module.libMajor, module.libMinor, 0, SYS_WIN32);
  return S_OK;
}

}  // namespace zov
