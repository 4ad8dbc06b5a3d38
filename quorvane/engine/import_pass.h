// The import pass: the rule file's IMPORT files brought from the server
// into the poller folder, overwriting, appending to or leaving alone the
// poller's copy as the rule's EXISTING says, and the source-required files
// the server lacks given to it.
//
//   int32_t rules = ReceiveImportFiles(poller, server, &progress, transferRules,
//                                      "SITES/101/", "/srv/poller/DATA/", false);
//
// Three passes: the IMPORT rules from the server (the server's copy deleted
// once transferred), the SOURCEREQUIRED rules from the server (kept there),
// and the SOURCEREQUIRED rules from the poller folder to the server, never
// over a file there. An APPEND rule merges a newer server file into the
// poller's copy (appended, or replacing it for the pollers that read whole
// files) through temporary files of its own; the merged file is put before
// the old name goes, and kept and named when it cannot be put.
#pragma once

#include <cstdint>
#include <string>

#include "quorvane/engine/transfer_progress.h"
#include "quorvane/engine/transfer_rules.h"
#include "quorvane/filesystem/file_system.h"

namespace zov::quorvane {

// The number of rules that transferred something, over the three passes.
int32_t ReceiveImportFiles(FileSystem& pollerSide, FileSystem& serverSide, TransferProgress* dialog,
                           const TransferRules& rules, const std::string& serverRoot, const std::string& pollerRoot,
                           bool keepNameCase);

// One pass over a pair of rule lists (entry i of each describes one rule);
// the number of rules that transferred something.
int32_t TransferRuleFiles(FileSystem& fromSide, const std::string& fromRoot, FileSystem& toSide,
                          const std::string& toRoot, TransferProgress* dialog, int pollerKind,
                          const FileInfoList& fromRules, const FileInfoList& toRules, bool direct, bool deleteFrom,
                          bool keepNameCase);

// Merges a new import file into the copy of the existing one: replaces it
// for poller kinds 1, 3, 9 and 12, appends to it for the others.
bool MergeImportFile(int pollerKind, const std::string& existingCopy, const std::string& newFile);

}  // namespace zov::quorvane
