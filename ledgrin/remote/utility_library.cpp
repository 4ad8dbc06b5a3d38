// Finding, loading and binding the outside libraries.
#include "ledgrin/remote/utility_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <mutex>

namespace zov {

namespace {

std::mutex g_bindLock;
HelvikExecuteCommandLine g_execute = nullptr;

// The variable's value when set, else the file beside this library.
std::string LibraryPath(const char* variable, const char* fileName) {
  if (const char* path = getenv(variable); path && *path) return path;
  Dl_info info{};
  std::string folder;
  if (dladdr(reinterpret_cast<const void*>(&LibraryPath), &info) != 0 && info.dli_fname) {
    char resolved[PATH_MAX];
    const std::string self = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    const size_t slash = self.find_last_of('/');
    if (slash != std::string::npos) folder = self.substr(0, slash + 1);
  }
  return folder + fileName;
}

}  // namespace

std::string UtilityLibraryPath() { return LibraryPath("ZOV_HELVIK_LIBRARY", "libhelvik.so"); }

std::string EdiLibraryPath() { return LibraryPath("ZOV_PARVEL_LIBRARY", "libparvel.so"); }

HelvikExecuteCommandLine BindExecuteCommandLine() {
  std::lock_guard<std::mutex> guard(g_bindLock);
  if (g_execute) return g_execute;
  // Loaded once and never unloaded: a started program may outlive any
  // caller, and the library's reaper with it.
  void* library = dlopen(UtilityLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  g_execute = reinterpret_cast<HelvikExecuteCommandLine>(dlsym(library, "ExecuteCommandLine"));
  return g_execute;
}

LoadedLibrary::LoadedLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

LoadedLibrary::~LoadedLibrary() {
  if (handle_) dlclose(handle_);
}

void* LoadedLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace zov
