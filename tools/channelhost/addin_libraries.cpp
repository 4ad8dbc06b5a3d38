// The add-in keys and the libraries they name.
#include "tools/channelhost/addin_libraries.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "platform/com/com.h"

namespace zov::channelhost {

namespace {

// The subkeys of a key, in the registry's order.
std::vector<std::string> Subkeys(HKEY root, const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD size = sizeof name;
    const LONG r = RegEnumKeyEx(key, i, name, &size);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r == ERROR_SUCCESS) names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

// The folders of the registered in-process servers.
std::vector<std::string> ServerFolders() {
  std::vector<std::string> folders;
  std::set<std::string> seen;
  for (const std::string& clsid : Subkeys(HKEY_CLASSES_ROOT, "CLSID")) {
    std::string path;
    if (!RegGetString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", &path)) continue;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && seen.insert(folder).second) folders.push_back(folder);
  }
  return folders;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// "LEDGRIN.DLL" stands for "libledgrin.so"; "" for a name without ".dll".
std::string LinuxLibraryName(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower.size() <= 4 || lower.compare(lower.size() - 4, 4, ".dll") != 0) return {};
  return "lib" + lower.substr(0, lower.size() - 4) + ".so";
}

// A file of the folder whose name equals `name` ignoring case.
std::string FileIgnoringCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (strcasecmp(file.c_str(), name.c_str()) == 0 && entry.is_regular_file(ec)) return entry.path().string();
  }
  return {};
}

}  // namespace

std::vector<std::string> RegisteredAddInNames() {
  std::vector<std::string> names;
  for (const std::string& addIn : Subkeys(HKEY_CURRENT_USER, kAddInsKey)) {
    std::string name;
    if (RegGetString(HKEY_CURRENT_USER, std::string(kAddInsKey) + "\\" + addIn, "NAME", &name) && !name.empty())
      names.push_back(name);
  }
  return names;
}

std::string FindAddInLibrary(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), R_OK) == 0 ? name : std::string();
  const std::vector<std::string> folders = ServerFolders();
  for (const std::string& folder : folders)
    if (access((folder + "/" + name).c_str(), R_OK) == 0) return folder + "/" + name;
  const std::string linuxName = LinuxLibraryName(name);
  for (const std::string& candidate : {name, linuxName}) {
    if (candidate.empty()) continue;
    for (const std::string& folder : folders)
      if (std::string found = FileIgnoringCase(folder, candidate); !found.empty()) return found;
  }
  return {};
}

}  // namespace zov::channelhost
