// SynchronizeDirectory and its decisions.
#include "quorvane/engine/synchronize_directory.h"

#include <sys/types.h>

#include <algorithm>
#include <utility>

#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/filesystem/ftp_file_system.h"
#include "quorvane/filesystem/local_file_system.h"

namespace zov::quorvane {

namespace {

constexpr double kHalfSecond = 5.787037e-6;  // of a day

using FolderIdentity = std::pair<dev_t, ino_t>;

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool Canceled(const DirectorySynchronization& call) { return call.dialog && call.dialog->IsCanceled(); }

// The source entries in name order (the order carries no meaning; a fixed
// one makes runs and their logs repeatable).
std::vector<const FileInfo*> Sorted(const DirFileList& list) {
  std::vector<const FileInfo*> entries;
  entries.reserve(list.size());
  for (const auto& [key, entry] : list)
    if (!IsDotEntry(key)) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const FileInfo* a, const FileInfo* b) { return a->name < b->name; });
  return entries;
}

// A source entry whose time is an hour off the destination's recorded local
// time takes the destination's time, under the destination's name.
void CorrectOneHourShifts(DirFileList& source, const DirFileList& destination) {
  for (const auto& [name, entry] : destination) {
    auto it = source.find(entry.name);
    if (it == source.end()) it = source.find(AsciiLower(entry.name));
    if (it == source.end() || !DifferByOneHour(it->second.dateTime, entry.dateTime)) continue;
    FileInfo moved = it->second;
    source.erase(it);
    moved.dateTime = entry.dateTime;
    source[entry.name] = moved;
  }
}

int32_t SynchronizeAt(const DirectorySynchronization& call, std::vector<FolderIdentity>& walked);

// Sends one file; false ends the directory's pass.
bool SendFile(const DirectorySynchronization& call, const FileInfo& entry, const DirFileList& destinationListing) {
  FileSystem& destination = *call.destination;
  const bool upperCase = !call.keepNameCase;
  if (upperCase) {
    const std::string twin = FindLowerCaseVariant(destinationListing, entry.name);
    if (!twin.empty()) {
      const std::string path = call.destinationDirectory + twin;
      WriteMessage(LogScreenSink(), "Deleting lower case filename %s.", path.c_str());
      destination.DeleteFile(path);
    }
  }
  if (!FileSystem::TransferFile(*call.source, entry, destination, call.destinationDirectory, upperCase,
                                call.retries)) {
    WriteMessageId(ErrorSink(), kIdsAbortingFileTransfer);
    return false;
  }
  if (call.transferred) call.transferred->push_back(entry.directory + entry.name);
  if (call.deleteAfterTransfer) call.source->DeleteFile(entry.directory + entry.name);
  return true;
}

// Goes into one subdirectory; the number of files it sent.
int32_t SendDirectory(const DirectorySynchronization& call, const FileInfo& entry,
                      const DirFileList& destinationListing, std::vector<FolderIdentity>& walked) {
  FileSystem& destination = *call.destination;
  const bool upperCase = !call.keepNameCase;
  const std::string sourcePath = entry.directory + entry.name;
  WriteMessageId(StatusSink(), kIdsGoingIntoDirectory, sourcePath.c_str());
  const std::string name = upperCase ? AsciiUpper(entry.name) : entry.name;
  std::string destinationSub = call.destinationDirectory + name;
  destination.AddTrailingSeparator(destinationSub);

  DirectorySynchronization sub = call;
  sub.sourceDirectory = sourcePath;
  call.source->AddTrailingSeparator(sub.sourceDirectory);
  sub.destinationDirectory = destinationSub;
  sub.retries = 0;

  // A local folder already being walked (reached again through a link) is
  // not entered a second time.
  auto* local = dynamic_cast<LocalWinFileSystem*>(call.source);
  FolderIdentity identity{};
  const bool known = local && local->DirectoryIdentity(sub.sourceDirectory, &identity.first, &identity.second);
  if (known && std::find(walked.begin(), walked.end(), identity) != walked.end()) {
    WriteMessage(LogScreenSink(), "Not going into directory %s again: it is already being copied.",
                 sub.sourceDirectory.c_str());
    return 0;
  }

  if (upperCase && HasLowerCase(entry.name) && destinationListing.Lookup(entry.name)) {
    const std::string oldPath = call.destinationDirectory + entry.name;
    const std::string newPath = oldPath + "_old_lower_case";
    destination.RenameFile(oldPath, newPath);
    WriteMessage(ErrorSink(),
                 "Found a lower case version (%s) of the directory %s on the server.  Renaming old lower case "
                 "directory to %s so we don't have a conflict when looking at directories using Windows File "
                 "Sharing.",
                 oldPath.c_str(), destinationSub.c_str(), newPath.c_str());
  }
  if (!destinationListing.Lookup(name) && !destination.MakeDirectory(destinationSub)) {
    WriteMessageId(ErrorSink(), kIdsUnableToMakeDirectory, destinationSub.c_str());
    return 0;
  }

  if (known) walked.push_back(identity);
  const int32_t count = SynchronizeAt(sub, walked);
  if (known) walked.pop_back();
  return count;
}

int32_t SynchronizeAt(const DirectorySynchronization& call, std::vector<FolderIdentity>& walked) {
  FileSystem& source = *call.source;
  FileSystem& destination = *call.destination;
  DirFileList sourceListing, destinationListing;
  source.ListDirectory(sourceListing, call.sourceDirectory, call.mask, true);
  destination.ListDirectory(destinationListing, call.destinationDirectory, call.mask, true);
  const DateTime now = GetCurrentDateTime();

  for (const auto& [name, entry] : destinationListing) {
    if (Canceled(call)) break;
    if (!IsDotEntry(name)) PurgeIfDue(destination, entry, call.purge, call.destinationKeepDays, now);
  }

  if (auto* remote = dynamic_cast<FTPFileSystem*>(&destination)) {
    // Only the names the mask selected were listed; the others keep their
    // dates.
    try {
      remote->PruneDateTimeFileList(destinationListing, call.mask);
    } catch (const std::exception&) {
    }
  }

  if (destinationListing.localTime) CorrectOneHourShifts(sourceListing, destinationListing);

  int32_t count = 0;
  const std::vector<const FileInfo*> entries = Sorted(sourceListing);
  if (call.dialog) call.dialog->AddListed(static_cast<long>(entries.size()));
  for (const FileInfo* entry : entries) {
    if (Canceled(call)) break;
    if (ShouldTransferFile(*entry, call, destinationListing)) {
      if (!entry->isDirectory) {
        if (!SendFile(call, *entry, destinationListing)) break;
        ++count;
      } else if (call.recurse) {
        count += SendDirectory(call, *entry, destinationListing, walked);
      }
    }
    PurgeIfDue(source, *entry, call.purge, call.sourceKeepDays, now);
    if (call.dialog) {
      call.dialog->AddDone();
      call.dialog->PumpMessages();
    }
  }
  WriteMessage(StatusSink(), "%s", "");
  return count;
}

}  // namespace

bool SameDateTime(const DateTime& a, const DateTime& b) {
  if (a.status == DateTimeStatus::kValid && b.status == DateTimeStatus::kValid) {
    const double difference = a.value - b.value;
    return difference < kHalfSecond && difference > -kHalfSecond;
  }
  return a.status == DateTimeStatus::kNull && b.status == DateTimeStatus::kNull;
}

bool DifferByOneHour(const DateTime& source, const DateTime& destination) {
  double d = source.value - destination.value;
  d += d >= 0 ? kHalfSecond : -kHalfSecond;
  const long long days = static_cast<long long>(d);
  const long long hours = static_cast<long long>(24 * d);
  const long long minutes = static_cast<long long>(1440 * d);
  const long long seconds = static_cast<long long>(86400 * d);
  return days == 0 && minutes % 60 == 0 && seconds % 60 == 0 && (hours % 24 == 1 || hours % 24 == -1);
}

bool IsPurgeDue(const FileInfo& entry, const FileInfoList* purge, int32_t keepDays, const DateTime& now) {
  if (!purge || purge->empty() || keepDays < 0) return false;
  if (entry.dateTime.status != DateTimeStatus::kValid) return false;
  if (!purge->Matches(entry)) return false;
  const DateTime utcNow = LocalToUtc(now);
  if (utcNow.status != DateTimeStatus::kValid) return false;
  return entry.dateTime.value + keepDays < utcNow.value;
}

void PurgeIfDue(FileSystem& fileSystem, const FileInfo& entry, const FileInfoList* purge, int32_t keepDays,
                const DateTime& now) {
  if (!IsPurgeDue(entry, purge, keepDays, now)) return;
  const std::string path = entry.directory + entry.name;
  if (!fileSystem.DeleteFile(path)) {
    WriteMessage(ErrorSink(), "Unable to purge %s.", path.c_str());
    return;
  }
  WriteMessage(LogScreenSink(), "Purged %s.", path.c_str());
  if (auto* remote = dynamic_cast<FTPFileSystem*>(&fileSystem)) {
    DirFileList& list = remote->GetDateTimeFileList(entry.directory);
    list.erase(entry.name);
    list.modified = true;
  }
}

bool ShouldTransferFile(const FileInfo& entry, const DirectorySynchronization& call,
                        const DirFileList& destinationListing) {
  if (entry.name.empty() || IsDotEntry(entry.name)) return false;
  if (!call.includeHidden && entry.name[0] == '.') return false;
  if (call.excluded && call.excluded->Matches(entry)) return false;
  // A file the destination would purge is not sent.
  if (IsPurgeDue(entry, call.purge, call.destinationKeepDays, GetCurrentDateTime())) return false;
  FileInfo keyed = entry;
  if (!call.keepNameCase) keyed.name = AsciiUpper(entry.name);
  const bool never = call.neverOverwrite && (call.neverOverwrite->Matches(entry) || call.neverOverwrite->Matches(keyed));
  const FileInfo* existing = destinationListing.Lookup(keyed.name);
  if (!existing) {
    if (!never || call.keepNameCase) return true;
    existing = destinationListing.Lookup(entry.name);
    if (!existing) return true;
  }
  if (!call.overwriteExisting || never) return false;
  if (!call.onlyChanged) return true;
  if (entry.size != existing->size) return true;
  if (SameDateTime(entry.dateTime, existing->dateTime)) {
    WriteMessageId(StatusSink(), kIdsAlreadyUpToDate, entry.directory.c_str(), entry.name.c_str());
    return false;
  }
  return true;
}

int32_t SynchronizeDirectory(const DirectorySynchronization& call) {
  std::vector<FolderIdentity> walked;
  if (auto* local = dynamic_cast<LocalWinFileSystem*>(call.source)) {
    FolderIdentity identity{};
    if (local->DirectoryIdentity(call.sourceDirectory, &identity.first, &identity.second)) walked.push_back(identity);
  }
  return SynchronizeAt(call, walked);
}

int32_t SynchronizeDirectoryNoPurge(DirectorySynchronization call) {
  call.neverOverwrite = nullptr;
  call.purge = nullptr;
  call.sourceKeepDays = -1;
  call.destinationKeepDays = -1;
  return SynchronizeDirectory(call);
}

}  // namespace zov::quorvane
