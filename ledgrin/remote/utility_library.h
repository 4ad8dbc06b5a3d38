// The outside libraries that remote operation loads at run time: the
// utility library (libhelvik.so) and the EDI library (libparvel.so), each
// the file its environment variable names, else the file of that name in
// the folder of the library this code is linked into (libledgrin.so).
//
// The launcher binds ExecuteCommandLine once and keeps it; when the library
// or the function is missing, the lookup answers null and is tried again at
// the next use. The download connections hold a LoadedLibrary of their own
// for their lifetime and look their functions up by name.
#pragma once

#include <string>

#include "ledgrin/remote/helvik/helvik.h"

namespace zov {

// $ZOV_HELVIK_LIBRARY, else libhelvik.so beside libledgrin.so.
std::string UtilityLibraryPath();
// $ZOV_PARVEL_LIBRARY, else libparvel.so beside libledgrin.so.
std::string EdiLibraryPath();

// The library's ExecuteCommandLine; null when it cannot be had.
HelvikExecuteCommandLine BindExecuteCommandLine();

// A shared library loaded by path for as long as the object lives; absent
// (every function null) when it cannot be loaded.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // The function of that name (C linkage); null when the library or the
  // function is missing.
  template <class F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }

 private:
  void* Symbol(const char* name) const;
  void* handle_ = nullptr;
};

}  // namespace zov
