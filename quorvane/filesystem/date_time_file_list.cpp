// The remote date-time lists of FTPFileSystem: fetched, read, recorded,
// pruned, written and flushed.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/com/com.h"
#include "platform/com/ptr.h"
#include "quorvane/filesystem/ftp_file_system.h"
#include "quorvane/filesystem/report.h"
#include "platform/fs/temp_file.h"

namespace zov::quorvane {

namespace {

constexpr double kHalfSecond = 5.787037037037037e-6;  // of a day
constexpr size_t kLongestLine = 1022;
constexpr char kUtcHeader[] = "TimeType=UTC";

std::string TrimWhite(const std::string& text) {
  const char* white = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(white);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(white) - first + 1);
}

// "month/day/year hour:minute:second" as the platform's date parser (United
// States English) reads it.
bool ParseListDate(const std::string& text, double* date) {
  Variant source = Variant::FromString(text);
  Variant converted;
  if (FAILED(VariantChangeType(converted.Put(), source.Get(), 0, VT_DATE))) return false;
  *date = converted.Get()->date;
  return true;
}

}  // namespace

DirFileList& FTPFileSystem::GetDateTimeFileList(const std::string& directory) {
  if (const auto it = listsByDirectory_.find(directory); it != listsByDirectory_.end()) return *it->second;
  auto list = std::make_unique<DirFileList>();
  list->directory = directory;
  fs::TempFile copy("FS");
  if (copy.ok() && GetFile(directory + kDateTimeFileListName, copy.path()))
    ReadDateTimeFileList(copy.path(), directory, *list);
  DirFileList* kept = list.get();
  dateTimeLists_.push_back(std::move(list));
  listsByDirectory_[directory] = kept;
  return *kept;
}

bool FTPFileSystem::ReadDateTimeFileList(const std::string& file, const std::string& directory, DirFileList& list) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool first = true, utc = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      first = false;
      utc = TrimWhite(line) == kUtcHeader;
      if (!utc) list.localTime = true;
    }
    // No name fits a longer line: it is not one of ours.
    if (line.size() > kLongestLine) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    FileInfo entry;
    if (!ParseListDate(line.substr(0, tab), &entry.dateTime.value)) continue;
    if (!utc) entry.dateTime = LocalToUtc(entry.dateTime);
    entry.directory = directory;
    entry.name = line.substr(tab + 1);
    list.SetAt(entry);
  }
  return true;
}

bool FTPFileSystem::WriteDateTimeFileList(const std::string& file, DirFileList& list) {
  const int fd = fs::OpenToReplace(file, 0666);
  std::FILE* out = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!out) {
    if (fd >= 0) close(fd);
    return false;
  }
  bool ok = true;
  if (list.modified) {
    ok = std::fprintf(out, "%s\n", kUtcHeader) > 0;
    for (const auto& [name, entry] : list) {
      // A name that a line cannot hold is left out.
      if (name.empty() || name.find_first_of("\r\n") != std::string::npos) continue;
      const DateFields f = FieldsOf(entry.dateTime);
      ok = std::fprintf(out, "%02d/%02d/%04d %02d:%02d:%02d\t%s\n", f.month, f.day, f.year, f.hour, f.minute,
                        f.second, name.c_str()) > 0 &&
           ok;
    }
    list.modified = false;
  }
  return std::fclose(out) == 0 && ok;
}

void FTPFileSystem::SetFileDateTimeIn(const std::string& directory, const std::string& name,
                                      const DateTime& dateTime) {
  if (!dateTimeListsEnabled_) return;
  DirFileList& list = GetDateTimeFileList(directory);
  FileInfo* entry = list.Lookup(name);
  if (!entry) {
    FileInfo fresh;
    fresh.directory = directory;
    fresh.name = name;
    entry = &list.emplace(name, fresh).first->second;
  }
  entry->dateTime = dateTime;
  list.modified = true;
  if (flushInterval_ > 0) {
    const DateTime now = GetCurrentDateTime();
    double days = now.value - lastFlush_.value;
    days += days >= 0 ? kHalfSecond : -kHalfSecond;
    const long long elapsed = static_cast<long long>(days * 86400.0);
    if (flushInterval_ < elapsed) {
      FlushDateTimeFileLists();
      lastFlush_ = GetCurrentDateTime();
    }
  }
}

void FTPFileSystem::FlushDateTimeFileLists() {
  if (!ftp_ || !dateTimeListsEnabled_ || dateTimeLists_.empty()) return;
  Report(ReportSink::kStatus, "Updating remote file date/times...");
  for (const auto& list : dateTimeLists_) {
    if (!list->modified) continue;
    // A failed upload is not reported: the list goes again after its next
    // change. Each list is written to a fresh file: rewriting one file
    // would have the file system write it out at every close.
    fs::TempFile copy("FS");
    if (copy.ok() && WriteDateTimeFileList(copy.path(), *list))
      PutFile(copy.path(), list->directory + kDateTimeFileListName);
    list->modified = false;
  }
  Report(ReportSink::kStatus, "%s", "");
}

int32_t FTPFileSystem::PruneDateTimeFileList(const DirFileList& listing, const std::string& mask) {
  DirFileList& list = GetDateTimeFileList(listing.directory);
  std::vector<std::string> gone;
  for (const auto& [name, entry] : list)
    if (!listing.Lookup(name) && (mask == "*" || MatchWildcard(name, mask))) gone.push_back(name);
  for (const std::string& name : gone) list.erase(name);
  if (!gone.empty()) list.modified = true;
  return static_cast<int32_t>(gone.size());
}

}  // namespace zov::quorvane
