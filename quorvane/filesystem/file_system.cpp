// The base of the file systems: the separator and the kept-case root.
#include "quorvane/filesystem/file_system.h"

namespace zov::quorvane {

FileSystem::~FileSystem() = default;

void FileSystem::AddTrailingSeparator(std::string& path) const {
  if (!path.empty() && path.back() != GetSeparator()) path += GetSeparator();
}

std::string FileSystem::UpperCaseBelowRoot(const std::string& path) const {
  if (!keptCaseRoot_.empty() && path.compare(0, keptCaseRoot_.size(), keptCaseRoot_) == 0)
    return keptCaseRoot_ + AsciiUpper(std::string_view(path).substr(keptCaseRoot_.size()));
  return AsciiUpper(path);
}

}  // namespace zov::quorvane
