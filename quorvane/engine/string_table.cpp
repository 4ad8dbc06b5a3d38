// The string table's texts, kept as one table.
#include "quorvane/engine/string_table.h"

namespace zov::quorvane {

namespace {

struct StringRow {
  int id;
  const char* text;
};

constexpr StringRow kStrings[] = {
    {kIdsProgramTitle, "Quorvane"},
    {kIdsStatusHeading, "Status"},
    {kIdsSiteTitle, "Site %d"},
    {kIdsCannotProcessCommandLine, "Can not process command line."},
    {kIdsUnableToInitCom, "Unable to init COM."},
    {kIdsInvalidTarnsetDir, "Invalid tarnsetig dir."},
    {kIdsGoingIntoDirectory, "Going into directory %s."},
    {kIdsUnableToMakeDirectory, "Unable to make directory %s on destination."},
    {kIdsUnableToAllocateFileSystem, "Unable to allocate filesystem."},
    {kIdsTransferredFiles, "Transferred %ld files in %0.2lf seconds."},
    {kIdsUnableToTransferFileTo, "Unable to transfer file to %s."},
    {kIdsUnableToMergeImportFiles, "Unable to merge import files."},
    {kIdsUnableToGetImportFile, "Unable to get existing import file %s to merge."},
    {kIdsLoggingInto, "Logging into %s.  Path = %s."},
    {kIdsUnableToConnectTo, "Unable to connect to %s.  %s."},
    {kIdsNoPollerDataPath,
     "No bookkeeping poller data path specified.  Add /%s=PollerParentDirPath or /%s=PollerDataPath to "
     "commandline."},
    {kIdsNoSourcePath, "No source path specified."},
    {kIdsNoSourceFileMask, "No source file mask specified."},
    {kIdsNoDestinationPath, "No destination path specified."},
    {kIdsAlreadyUpToDate, "%s%s already up to date."},
    {kIdsAbortingFileTransfer, "Aborting file transfer."},
    {kIdsUnableToLoadRulesFrom, "Unable to load poller settings from %s.  %s"},
    {kIdsUnableToLoadPollerSettings, "Unable to load poller settings."},
};

}  // namespace

const char* LoadStringId(int id) {
  for (const StringRow& row : kStrings)
    if (row.id == id) return row.text;
  return "";
}

}  // namespace zov::quorvane
