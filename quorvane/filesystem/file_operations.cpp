// What the engine does on any two file systems: copy through a temporary
// file, transfer a listed entry with retries, make a directory path, find a
// lower-case twin of a name.
#include <chrono>

#include "quorvane/filesystem/file_system.h"
#include "quorvane/filesystem/report.h"
#include "platform/fs/temp_file.h"

namespace zov::quorvane {

bool FileSystem::CopyFileTo(FileSystem& source, const std::string& sourcePath, FileSystem& destination,
                            const std::string& destinationPath) {
  fs::TempFile copy("FS");
  if (!copy.ok()) {
    source.lastErrorText_ = "Unable to make a temporary file in " + fs::TempDirectory() + ".";
    return false;
  }
  if (!source.GetFile(sourcePath, copy.path())) return false;
  if (!destination.PutFile(copy.path(), destinationPath)) {
    source.lastErrorText_ = destination.GetLastErrorText();
    return false;
  }
  return true;
}

bool FileSystem::TransferFile(FileSystem& source, const FileInfo& entry, FileSystem& destination,
                              const std::string& destinationDirectory, bool upperCase, int32_t retries) {
  const std::string sourcePath = entry.directory + entry.name;
  std::string destinationPath = destinationDirectory + entry.name;
  Report(ReportSink::kStatus, "Transferring file %s to %s....", sourcePath.c_str(), destinationPath.c_str());
  bool done = false;
  for (int32_t attempt = 0; attempt <= retries && !done; ++attempt) {
    const auto start = std::chrono::steady_clock::now();
    if (upperCase) destinationPath = destination.UpperCaseBelowRoot(destinationPath);
    if (CopyFileTo(source, sourcePath, destination, destinationPath)) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      const double seconds = static_cast<double>(elapsed.count()) / 1000.0;
      const double rate = seconds == 0 ? 0.0 : entry.size / seconds / 1024.0;
      Report(ReportSink::kLogScreen, "%s Transferred %ld bytes in %0.2lf seconds. %0.2lf KB/sec.",
             sourcePath.c_str(), static_cast<long>(entry.size), seconds, rate);
      if (!source.IsLocal() || !destination.IsLocal()) {
        // The date goes into the folder the file went to.
        const std::string directory =
            upperCase ? destination.UpperCaseBelowRoot(destinationDirectory) : destinationDirectory;
        destination.SetFileDateTimeIn(directory, upperCase ? AsciiUpper(entry.name) : entry.name, entry.dateTime);
      }
      done = true;
      break;
    }
    const std::string why = source.GetLastErrorText();
    Report(ReportSink::kError, "Unable to transfer %s to %s. %s", sourcePath.c_str(), destinationPath.c_str(),
           why.c_str());
    if (attempt < retries) Report(ReportSink::kLogScreen, "Retry %d of %d...", attempt + 1, retries);
  }
  Report(ReportSink::kStatus, "%s", "");
  return done;
}

bool MakeDirectoryPath(FileSystem& fileSystem, const std::string& path) {
  if (fileSystem.MakeDirectory(path)) return true;
  const char separator = fileSystem.GetSeparator();
  if (path.size() < 2 || path.find(separator, 1) == std::string::npos) return false;
  bool result = false;
  for (size_t at = path.find(separator, 1); at != std::string::npos; at = path.find(separator, at + 1))
    result = fileSystem.MakeDirectory(path.substr(0, at + 1));
  if (path.back() != separator) result = fileSystem.MakeDirectory(path);
  return result;
}

std::string FindLowerCaseVariant(const DirFileList& list, const std::string& name) {
  for (const auto& [key, entry] : list)
    if (EqualsIgnoringCase(entry.name, name) && HasLowerCase(entry.name)) return entry.name;
  return {};
}

}  // namespace zov::quorvane
