// The directory-entry record of the file-system library, which also carries
// one rule of the rule file, the rule list, and the small file functions the
// rest of Quorvane shares.
//
//   zov::quorvane::FileInfo rule;
//   rule.name = "SALES.012";           // a name or a mask with "*" and "?"
//   rule.directory = "EXPORT/";        // may be empty
//   rule.mode = 0;                     // a rule's EXISTING mode
//   zov::quorvane::FileExists("/srv/poller/POLL01.EXE");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zov::quorvane {

enum class DateTimeStatus { kValid, kInvalid, kNull };

// One directory entry, or one rule. A listing fills every field; a rule uses
// the directory, the name and the mode (0 overwrite, 1 append, 2 never
// overwrite) and leaves the rest as constructed.
struct FileInfo {
  std::string directory;
  std::string name;
  int32_t mode = 1;
  double dateTime = 0.0;  // an OLE date: days since 30 December 1899
  DateTimeStatus dateTimeStatus = DateTimeStatus::kValid;
  int32_t size = 0;
  bool isDirectory = false;

  std::string GetPath() const { return directory; }
  std::string GetName() const { return name; }
};

// The rules of one kind, in file order.
using FileInfoList = std::vector<FileInfo>;

// True when something (a file or a folder) is at the path.
bool FileExists(const std::string& path);

// The path of `name` in `folder` (which ends with "/") as it is on disk: the
// exact name when it exists, else the first entry whose name equals it
// ignoring ASCII case, else the exact name. Names that outside programs
// write in any case (a poller's files) are found this way.
std::string PathIgnoringCase(const std::string& folder, std::string_view name);

// The ASCII upper-case form of a text.
std::string AsciiUpper(std::string_view text);

// Whether two texts are equal ignoring ASCII case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zov::quorvane
