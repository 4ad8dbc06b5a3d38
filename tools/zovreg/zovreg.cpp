// zovreg: loads each server library named on the command line and calls its
// DllRegisterServer (or, with -u, DllUnregisterServer), which writes (or
// removes) the server's classes in the registry named by ZOV_REGISTRY.
// Every failure is reported on stderr; the exit status is 1 when any library
// failed and 2 for a bad command line.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/ptr.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

typedef HRESULT (*ServerEntry)();

void PrintUsage(FILE* out) {
  std::fputs(
      "usage: zovreg [-u] [-q] LIBRARY...\n"
      "  Registers each server library by calling its DllRegisterServer.\n"
      "  -u  unregister instead (DllUnregisterServer)\n"
      "  -q  print nothing on success\n"
      "  The registry is the file named by ZOV_REGISTRY (else the user's default).\n",
      out);
}

// The description of the thread's error info, if the server left one.
std::string TakeErrorDescription() {
  zov::ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return {};
  zov::Bstr description;
  if (FAILED(info->GetDescription(description.Put()))) return {};
  return description.Utf8();
}

// Loads one library and calls entry in it; prints what went wrong and
// returns false on failure.
bool RunEntry(const std::string& argument, const char* entry, bool quiet) {
  // dlopen searches the library path for a bare name; the user meant the file.
  std::error_code ec;
  std::string path = std::filesystem::absolute(argument, ec).lexically_normal().string();
  if (ec) path = argument;
  // The library stays loaded until exit: objects it registered may still run
  // code from it in their destructors.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    std::fprintf(stderr, "zovreg: cannot load %s: %s\n", path.c_str(), why ? why : "unknown error");
    return false;
  }
  dlerror();
  auto function = reinterpret_cast<ServerEntry>(dlsym(library, entry));
  if (!function) {
    const char* why = dlerror();
    std::fprintf(stderr, "zovreg: %s has no %s: %s\n", path.c_str(), entry, why ? why : "null symbol");
    return false;
  }
  SetErrorInfo(0, nullptr);
  HRESULT hr = function();
  if (FAILED(hr)) {
    std::string description = TakeErrorDescription();
    std::fprintf(stderr, "zovreg: %s in %s failed: 0x%08X%s%s\n", entry, path.c_str(), static_cast<unsigned>(hr),
                 description.empty() ? "" : ": ", description.c_str());
    return false;
  }
  if (!quiet) std::printf("zovreg: %s in %s succeeded\n", entry, path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool quiet = false;
  std::vector<std::string> libraries;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (!options_done && argument == "--") {
      options_done = true;
    } else if (!options_done && (argument == "-h" || argument == "--help")) {
      PrintUsage(stdout);
      return 0;
    } else if (!options_done && argument == "-u") {
      unregister = true;
    } else if (!options_done && argument == "-q") {
      quiet = true;
    } else if (!options_done && argument.size() > 1 && argument[0] == '-') {
      std::fprintf(stderr, "zovreg: unknown option %s\n", argument.c_str());
      PrintUsage(stderr);
      return kExitUsage;
    } else {
      libraries.push_back(argument);
    }
  }
  if (libraries.empty()) {
    PrintUsage(stderr);
    return kExitUsage;
  }

  CoInitialize(nullptr);
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  bool all_succeeded = true;
  for (const std::string& library : libraries) all_succeeded &= RunEntry(library, entry, quiet);
  CoUninitialize();
  return all_succeeded ? 0 : kExitFailed;
}
