// The import pass: three passes over the import rule lists.
#include "quorvane/engine/import_pass.h"

#include <vector>

#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/engine/synchronize_directory.h"
#include "quorvane/filesystem/local_file_system.h"
#include "platform/fs/temp_file.h"

namespace zov::quorvane {

namespace {

enum ExistingMode { kOverwrite = 0, kAppend = 1, kNeverOverwrite = 2 };

constexpr double kHalfSecond = 5.787037e-6;  // of a day

// The entry of the listing that the rule's name finds: the exact name, else
// one that differs only in case.
const FileInfo* FindExisting(const DirFileList& listing, const std::string& name) {
  if (const FileInfo* exact = listing.Lookup(name)) return exact;
  for (const auto& [key, entry] : listing)
    if (EqualsIgnoringCase(key, name)) return &entry;
  return nullptr;
}

// Whether the server's file is newer than the poller's copy, so that a kept
// server file is merged once, not at every run.
bool ServerCopyIsNewer(FileSystem& fromSide, const std::string& fromPath, const std::string& name,
                       const FileInfo& pollerCopy) {
  DirFileList serverListing(5);
  fromSide.ListDirectory(serverListing, fromPath, name, true);
  const FileInfo* serverCopy = FindExisting(serverListing, name);
  if (!serverCopy) return true;  // the merge reports what it cannot find
  if (serverCopy->dateTime.status != DateTimeStatus::kValid || pollerCopy.dateTime.status != DateTimeStatus::kValid)
    return true;
  return serverCopy->dateTime.value > pollerCopy.dateTime.value + kHalfSecond;
}

// The APPEND rule over an existing poller file; true when the merged file
// was put.
bool MergeRule(const DirectorySynchronization& call, const FileInfo& fromRule, const FileInfo& existing,
               bool deleteFrom, int pollerKind, std::vector<std::string>* transferred) {
  FileSystem& toSide = *call.destination;
  const std::string existingPath = call.destinationDirectory + existing.name;
  if (!deleteFrom && !ServerCopyIsNewer(*call.source, call.sourceDirectory, fromRule.name, existing)) return false;
  fs::TempFile copy("IM");
  if (!copy.ok() || !toSide.GetFile(existingPath, copy.path())) {
    WriteMessageId(ErrorSink(), kIdsUnableToGetImportFile, existingPath.c_str());
    return false;
  }
  // The server's files come into a private folder of their own.
  fs::TempFolder fetched("IM");
  LocalWinFileSystem temporary;
  temporary.SetKeptCaseRoot(fetched.path());
  DirectorySynchronization fetch = call;
  fetch.destination = &temporary;
  fetch.destinationDirectory = fetched.path();
  fetch.overwriteExisting = true;
  fetch.transferred = transferred;
  if (!fetched.ok() || SynchronizeDirectoryNoPurge(fetch) <= 0) return false;
  if (!MergeImportFile(pollerKind, copy.path(), ResolvePathIgnoringCase(fetched.path() + fromRule.name))) {
    WriteMessageId(ErrorSink(), kIdsUnableToMergeImportFiles);
    return false;
  }
  std::string target = existingPath;
  if (!call.keepNameCase && HasLowerCase(existing.name))
    target = call.destinationDirectory + AsciiUpper(existing.name);
  // The merged file goes first; the old name goes only once it is there.
  if (!toSide.PutFile(copy.path(), target)) {
    WriteMessageId(ErrorSink(), kIdsUnableToTransferFileTo, target.c_str());
    const std::string kept = copy.Keep();
    WriteMessage(ErrorSink(), "The merged import file is kept as %s.", kept.c_str());
    return false;
  }
  if (target != existingPath) toSide.DeleteFile(existingPath);
  return true;
}

}  // namespace

bool MergeImportFile(int pollerKind, const std::string& existingCopy, const std::string& newFile) {
  if (pollerKind == 1 || pollerKind == 3 || pollerKind == 9 || pollerKind == 12) {
    LocalWinFileSystem local;
    return local.CopyFile(newFile, existingCopy);
  }
  return AppendFile(existingCopy, newFile);
}

int32_t TransferRuleFiles(FileSystem& fromSide, const std::string& fromRoot, FileSystem& toSide,
                          const std::string& toRoot, TransferProgress* dialog, int pollerKind,
                          const FileInfoList& fromRules, const FileInfoList& toRules, bool direct, bool deleteFrom,
                          bool keepNameCase) {
  int32_t count = 0;
  for (size_t i = 0; i < toRules.size(); ++i) {
    if (dialog && dialog->IsCanceled()) break;
    const FileInfo& toRule = toRules[i];
    if (toRule.name.empty() || i >= fromRules.size()) continue;
    const FileInfo& fromRule = fromRules[i];
    std::vector<std::string> transferred;
    DirectorySynchronization call;
    call.dialog = dialog;
    call.source = &fromSide;
    call.sourceDirectory = fromRoot + fromRule.directory;
    call.destination = &toSide;
    call.destinationDirectory = toRoot + toRule.directory;
    call.mask = fromRule.name;
    call.onlyChanged = false;
    call.recurse = false;
    call.includeHidden = false;
    call.overwriteExisting = false;
    call.deleteAfterTransfer = false;
    call.keepNameCase = keepNameCase;
    call.retries = 2;
    call.transferred = &transferred;

    bool succeeded = false;
    if (direct) {
      succeeded = SynchronizeDirectoryNoPurge(call) > 0;
    } else if (fromRule.mode == kOverwrite) {
      call.overwriteExisting = true;
      succeeded = SynchronizeDirectoryNoPurge(call) > 0;
    } else if (fromRule.mode == kAppend) {
      DirFileList existing(5);
      toSide.ListDirectory(existing, call.destinationDirectory, toRule.name, true);
      const FileInfo* found = FindExisting(existing, toRule.name);
      if (existing.empty()) {
        call.overwriteExisting = true;
        succeeded = SynchronizeDirectoryNoPurge(call) > 0;
      } else {
        FileInfo named;
        named.name = toRule.name;
        succeeded = MergeRule(call, fromRule, found ? *found : named, deleteFrom, pollerKind, &transferred);
      }
    } else if (fromRule.mode == kNeverOverwrite) {
      DirFileList existing(5);
      if (!toSide.ListDirectory(existing, call.destinationDirectory, toRule.name, true)) {
        succeeded = SynchronizeDirectoryNoPurge(call) > 0;
      } else {
        DirFileList offered(5);
        if (fromSide.ListDirectory(offered, call.sourceDirectory, fromRule.name, true))
          WriteMessage(ErrorSink(),
                       "File %s found at destination path %s and EXISTING tag is NEVEROVERWRITE.  File not "
                       "transferred.",
                       toRule.name.c_str(), call.destinationDirectory.c_str());
      }
    }
    if (succeeded) {
      ++count;
      // Each file that came over goes, by its own name (a rule's name may
      // be a pattern).
      if (deleteFrom)
        for (const std::string& path : transferred) fromSide.DeleteFile(path);
    }
    if (dialog) dialog->PumpMessages();
  }
  return count;
}

int32_t ReceiveImportFiles(FileSystem& pollerSide, FileSystem& serverSide, TransferProgress* dialog,
                           const TransferRules& rules, const std::string& serverRoot, const std::string& pollerRoot,
                           bool keepNameCase) {
  const int kind = rules.GetPollerKind();
  FileInfoList fromRules, toRules;
  int32_t count = 0;
  rules.GetImportRules(serverSide.GetSeparator(), &fromRules);
  rules.GetImportRules(pollerSide.GetSeparator(), &toRules);
  count += TransferRuleFiles(serverSide, serverRoot, pollerSide, pollerRoot, dialog, kind, fromRules, toRules, false,
                             true, keepNameCase);
  rules.GetImportSourceRequiredRules(serverSide.GetSeparator(), &fromRules);
  rules.GetImportSourceRequiredRules(pollerSide.GetSeparator(), &toRules);
  count += TransferRuleFiles(serverSide, serverRoot, pollerSide, pollerRoot, dialog, kind, fromRules, toRules, false,
                             false, keepNameCase);
  rules.GetImportSourceRequiredRules(pollerSide.GetSeparator(), &fromRules);
  rules.GetImportSourceRequiredRules(serverSide.GetSeparator(), &toRules);
  count += TransferRuleFiles(pollerSide, pollerRoot, serverSide, serverRoot, dialog, kind, fromRules, toRules, true,
                             false, keepNameCase);
  return count;
}

}  // namespace zov::quorvane
