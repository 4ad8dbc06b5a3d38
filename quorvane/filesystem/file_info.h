// The directory-entry record of the file-system library, which also carries
// one rule of the rule file, the rule list, one directory's listing, and the
// small file and text functions the rest of Quorvane shares.
//
//   zov::quorvane::FileInfo rule;
//   rule.name = "SALES.012";           // a name or a mask with "*" and "?"
//   rule.directory = "EXPORT/";        // may be empty
//   rule.mode = 0;                     // a rule's EXISTING mode
//   zov::quorvane::FileExists("/srv/poller/POLL01.EXE");
//
// Dates are OLE dates (days since 30 December 1899) with a status; listings
// give them in UTC, to the second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zov::quorvane {

enum class DateTimeStatus { kValid, kInvalid, kNull };

// An OLE date with its status.
struct DateTime {
  double value = 0.0;
  DateTimeStatus status = DateTimeStatus::kValid;
};

// One directory entry, or one rule. A listing fills every field; a rule uses
// the directory, the name and the mode (0 overwrite, 1 append, 2 never
// overwrite) and leaves the rest as constructed.
struct FileInfo {
  std::string directory;  // a listing's: the directory listed, with its separator
  std::string name;
  int32_t mode = 1;
  DateTime dateTime;
  int32_t size = 0;
  bool isDirectory = false;

  std::string GetPath() const { return directory; }
  std::string GetName() const { return name; }
};

// The rules of one kind, in file order.
class FileInfoList : public std::vector<FileInfo> {
 public:
  using std::vector<FileInfo>::vector;
  // Whether the entry falls under a rule. The first rule whose name fits the
  // entry's name (equal ignoring case, or a wildcard match) decides alone: it
  // matches when its directory is empty or the entry's directory ends with
  // it, ignoring case and taking "\" and "/" as the same character (rule
  // paths are written with "\" whatever the side's separator).
  bool Matches(const FileInfo& entry) const;
};

// One directory's entries by name (exact names: case matters), with the
// directory listed and two flags of the remote date-time lists.
class DirFileList : public std::unordered_map<std::string, FileInfo> {
 public:
  explicit DirFileList(size_t buckets = 1023) { rehash(buckets); }
  // The entry of that name, or null.
  const FileInfo* Lookup(const std::string& name) const;
  FileInfo* Lookup(const std::string& name);
  // Stores the entry under its name, replacing one of that name.
  void SetAt(const FileInfo& entry) { (*this)[entry.name] = entry; }
  // Empties the list; the flags stay.
  void RemoveAll() { clear(); }

  std::string directory;
  bool modified = false;   // changed since last written
  bool localTime = false;  // read from a date-time file written in local time
};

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

// Copies from the input's position to its end; false when a write fails.
bool CopyStream(std::FILE* in, std::FILE* out);

// Appends the source file's bytes to the destination file (made when
// missing), holding an exclusive lock on the destination meanwhile; false
// when either cannot be opened or a write fails.
bool AppendFile(const std::string& destination, const std::string& source);

// The low 32 bits of a file's size; 0 when it cannot be read.
uint32_t GetFileSizeByName(const std::string& path);

// "*" matches any run of characters (the empty run too), "?" exactly one;
// other characters match themselves ignoring ASCII case. The pattern must
// cover the whole text.
bool MatchWildcard(std::string_view text, std::string_view pattern);

// The index of the first "*" or "?", -1 when there is none.
int32_t FindWildcard(std::string_view text);

// Whether an ASCII lower-case letter occurs.
bool HasLowerCase(std::string_view text);

// ---- Dates ------------------------------------------------------------------------

// The current local time to the second; invalid when it cannot be converted.
DateTime GetCurrentDateTime();
// The current UTC time to the second.
DateTime GetCurrentUtcDateTime();
// Tests fix "now": a source of the current time (null restores the clock).
void SetTimeSource(std::function<std::time_t()> source);

// Seconds since 1970 (UTC) as an OLE date, and back (whole seconds).
double OleDateFromUnix(std::time_t seconds);
bool UnixFromOleDate(double date, std::time_t* seconds);
// An OLE date read as local time, turned into UTC (and the other way), with
// the system's time-zone rules for that moment; invalid when it fails.
DateTime LocalToUtc(const DateTime& local);
DateTime UtcToLocal(const DateTime& utc);
// The calendar fields of a date (false when it has none).
bool SplitOleDate(double date, std::tm* fields);
// Month, day, year, hour, minute and second of a date as files write them;
// -1 in each when the date is not valid.
struct DateFields {
  int month = -1, day = -1, year = -1, hour = -1, minute = -1, second = -1;
};
DateFields FieldsOf(const DateTime& date);
// A date from calendar fields; invalid for fields that name no date.
DateTime OleDateFromFields(int year, int month, int day, int hour, int minute, int second);

}  // namespace zov::quorvane
