// Rule matching, listings, file existence, names found without regard to
// case, the small file functions and the dates.
#include "quorvane/filesystem/file_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "platform/com/com.h"

namespace zov::quorvane {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal ignoring ASCII case, "\" and "/" taken as one character.
bool SamePathCharacter(char a, char b) {
  if (a == '\\') a = '/';
  if (b == '\\') b = '/';
  return UpperAscii(a) == UpperAscii(b);
}

bool EndsWithPath(std::string_view text, std::string_view tail) {
  if (tail.size() > text.size()) return false;
  const std::string_view end = text.substr(text.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i)
    if (!SamePathCharacter(end[i], tail[i])) return false;
  return true;
}

std::mutex& TimeSourceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<std::time_t()>& TimeSource() {
  static std::function<std::time_t()> source;
  return source;
}

std::time_t Now() {
  std::lock_guard<std::mutex> guard(TimeSourceMutex());
  return TimeSource() ? TimeSource()() : std::time(nullptr);
}

DateTime FromTm(const std::tm& t) {
  return OleDateFromFields(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

}  // namespace

bool FileInfoList::Matches(const FileInfo& entry) const {
  for (const FileInfo& rule : *this) {
    const bool nameFits = FindWildcard(rule.name) < 0 ? EqualsIgnoringCase(rule.name, entry.name)
                                                      : MatchWildcard(entry.name, rule.name);
    if (!nameFits) continue;
    return rule.directory.empty() || EndsWithPath(entry.directory, rule.directory);
  }
  return false;
}

const FileInfo* DirFileList::Lookup(const std::string& name) const {
  const auto it = find(name);
  return it == end() ? nullptr : &it->second;
}

FileInfo* DirFileList::Lookup(const std::string& name) {
  const auto it = find(name);
  return it == end() ? nullptr : &it->second;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

std::string PathIgnoringCase(const std::string& folder, std::string_view name) {
  std::string exact = folder + std::string(name);
  if (FileExists(exact)) return exact;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return exact;
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    if (EqualsIgnoringCase(entry->d_name, name)) {
      found = folder + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found.empty() ? exact : found;
}

bool CopyStream(std::FILE* in, std::FILE* out) {
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    if (std::fwrite(buffer, 1, n, out) != n) return false;
  return !std::ferror(in);
}

bool AppendFile(const std::string& destination, const std::string& source) {
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (!in) return false;
  std::FILE* out = std::fopen(destination.c_str(), "ab");
  if (!out) {
    std::fclose(in);
    return false;
  }
  // Other writers wait while the bytes go on.
  const bool locked = flock(fileno(out), LOCK_EX) == 0;
  bool ok = locked && CopyStream(in, out);
  ok = std::fflush(out) == 0 && ok;
  std::fclose(out);
  std::fclose(in);
  return ok;
}

uint32_t GetFileSizeByName(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint32_t>(st.st_size);  // the low 32 bits, as a 32-bit size reads
}

bool MatchWildcard(std::string_view text, std::string_view pattern) {
  // Iterative, with one back-tracking point: the last "*" seen.
  size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int32_t FindWildcard(std::string_view text) {
  const size_t at = text.find_first_of("*?");
  return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

bool HasLowerCase(std::string_view text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// ---- Dates --------------------------------------------------------------------------

void SetTimeSource(std::function<std::time_t()> source) {
  std::lock_guard<std::mutex> guard(TimeSourceMutex());
  TimeSource() = std::move(source);
}

DateTime GetCurrentDateTime() {
  const std::time_t now = Now();
  std::tm local{};
  if (!localtime_r(&now, &local)) return {0.0, DateTimeStatus::kInvalid};
  return FromTm(local);
}

DateTime GetCurrentUtcDateTime() { return {OleDateFromUnix(Now()), DateTimeStatus::kValid}; }

DateTime OleDateFromFields(int year, int month, int day, int hour, int minute, int second) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || minute < 0 ||
      second < 0)
    return {0.0, DateTimeStatus::kInvalid};
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  double value = 0.0;
  if (!SystemTimeToVariantTime(&st, &value)) return {0.0, DateTimeStatus::kInvalid};
  return {value, DateTimeStatus::kValid};
}

bool SplitOleDate(double date, std::tm* fields) {
  SYSTEMTIME st{};
  if (!VariantTimeToSystemTime(date, &st)) return false;
  *fields = std::tm{};
  fields->tm_year = st.wYear - 1900;
  fields->tm_mon = st.wMonth - 1;
  fields->tm_mday = st.wDay;
  fields->tm_hour = st.wHour;
  fields->tm_min = st.wMinute;
  fields->tm_sec = st.wSecond;
  fields->tm_wday = st.wDayOfWeek;
  return true;
}

DateFields FieldsOf(const DateTime& date) {
  DateFields f;
  std::tm fields;
  if (date.status != DateTimeStatus::kValid || !SplitOleDate(date.value, &fields)) return f;
  f.month = fields.tm_mon + 1;
  f.day = fields.tm_mday;
  f.year = fields.tm_year + 1900;
  f.hour = fields.tm_hour;
  f.minute = fields.tm_min;
  f.second = fields.tm_sec;
  return f;
}

double OleDateFromUnix(std::time_t seconds) {
  std::tm utc{};
  if (!gmtime_r(&seconds, &utc)) return 0.0;
  return FromTm(utc).value;
}

bool UnixFromOleDate(double date, std::time_t* seconds) {
  std::tm fields;
  if (!SplitOleDate(date, &fields)) return false;
  *seconds = timegm(&fields);
  return true;
}

DateTime LocalToUtc(const DateTime& local) {
  std::tm fields;
  if (local.status != DateTimeStatus::kValid || !SplitOleDate(local.value, &fields))
    return {0.0, DateTimeStatus::kInvalid};
  fields.tm_isdst = -1;  // the zone's rule for that moment decides
  const std::time_t seconds = mktime(&fields);
  if (seconds == static_cast<std::time_t>(-1) && fields.tm_year != 69) return {0.0, DateTimeStatus::kInvalid};
  return {OleDateFromUnix(seconds), DateTimeStatus::kValid};
}

DateTime UtcToLocal(const DateTime& utc) {
  std::time_t seconds;
  std::tm local{};
  if (utc.status != DateTimeStatus::kValid || !UnixFromOleDate(utc.value, &seconds) || !localtime_r(&seconds, &local))
    return {0.0, DateTimeStatus::kInvalid};
  return FromTm(local);
}

}  // namespace zov::quorvane
