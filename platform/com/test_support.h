// Test support shared by the test programs: a registry file of the test's
// own, and a temporary folder. Header only; not part of the runtime.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zov::testing {

// A fresh temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovtest-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Points ZOV_REGISTRY at a new, empty registry file for the scope.
class ScopedRegistry {
 public:
  ScopedRegistry() : file_(dir_.File("registry.db")) {
    const char* old = getenv("ZOV_REGISTRY");
    if (old) {
      had_ = true;
      old_ = old;
    }
    setenv("ZOV_REGISTRY", file_.c_str(), 1);
  }
  ~ScopedRegistry() {
    if (had_)
      setenv("ZOV_REGISTRY", old_.c_str(), 1);
    else
      unsetenv("ZOV_REGISTRY");
  }
  const std::string& file() const { return file_; }

 private:
  TempDir dir_;
  std::string file_;
  bool had_ = false;
  std::string old_;
};

}  // namespace zov::testing
