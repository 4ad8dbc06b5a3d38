// One directory made to follow another, in one direction, between any two
// file systems: the entries that fit a mask are sent when the rules and
// the dates say so, subdirectories on request; old files are purged on both
// sides; lower-case twins of upper-cased names are repaired; a file whose
// recorded local time moved by exactly one hour is not sent again.
//
//   DirectorySynchronization call;
//   call.source = &poller;      call.sourceDirectory = "/srv/poller/DATA/";
//   call.destination = &server; call.destinationDirectory = "SITES/101/";
//   call.excluded = &excluded;  ...
//   int32_t sent = SynchronizeDirectory(call);
//
// Each directory is listed once per side; every decision is a look-up in
// those listings. A failed transfer ends its directory's pass ("Aborting
// file transfer."), not the caller's. A cancel request stops at the next
// entry. "." and ".." are never entries, and a local folder already on the
// path being walked (a link loop) is not entered again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/engine/transfer_progress.h"
#include "quorvane/filesystem/file_system.h"

namespace zov::quorvane {

// The arguments of one pass.
struct DirectorySynchronization {
  TransferProgress* dialog = nullptr;  // read for cancel between entries; may be null
  FileSystem* source = nullptr;
  std::string sourceDirectory;  // ends with the source's separator
  FileSystem* destination = nullptr;
  std::string destinationDirectory;  // ends with the destination's separator
  std::string mask = "*";
  const FileInfoList* excluded = nullptr;        // never transferred
  const FileInfoList* neverOverwrite = nullptr;  // never over an existing file
  const FileInfoList* purge = nullptr;           // deleted when older than the keep days
  int32_t sourceKeepDays = -1;                   // negative: never
  int32_t destinationKeepDays = -1;
  bool onlyChanged = true;  // skip files whose size and time equal the destination's
  bool recurse = true;
  bool includeHidden = false;  // names that start with "."
  bool overwriteExisting = true;
  bool deleteAfterTransfer = false;
  bool keepNameCase = false;  // do not upper-case destination names
  int32_t retries = 2;        // per file, at this level
  // When set, receives the source path of every file transferred.
  std::vector<std::string>* transferred = nullptr;
};

// The number of files transferred, subdirectories included.
int32_t SynchronizeDirectory(const DirectorySynchronization& call);
// The same without the never-overwrite and purge lists and keep days.
int32_t SynchronizeDirectoryNoPurge(DirectorySynchronization call);

// Whether one source entry goes over, given the destination's listing.
bool ShouldTransferFile(const FileInfo& entry, const DirectorySynchronization& call,
                        const DirFileList& destinationListing);
// Whether the entry falls under the purge list and is older than the keep
// days at `now` (local time). An entry without a valid date is never due.
bool IsPurgeDue(const FileInfo& entry, const FileInfoList* purge, int32_t keepDays, const DateTime& now);
// Deletes the entry when it is due ("Purged %s." / "Unable to purge %s.").
void PurgeIfDue(FileSystem& fileSystem, const FileInfo& entry, const FileInfoList* purge, int32_t keepDays,
                const DateTime& now);
// Whether two dates are the same: both valid and less than half a second
// apart, or both null.
bool SameDateTime(const DateTime& a, const DateTime& b);
// Whether the source date is exactly one hour off the destination's, to the
// second.
bool DifferByOneHour(const DateTime& source, const DateTime& destination);

}  // namespace zov::quorvane
