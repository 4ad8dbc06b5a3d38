// The program's string table: the texts that messages and windows load by
// number. Messages written by number go through WriteMessageId.
#pragma once

namespace zov::quorvane {

inline constexpr int kIdsProgramTitle = 57344;   // "Quorvane"
inline constexpr int kIdsStatusHeading = 61206;  // "Status"
inline constexpr int kIdsSiteTitle = 61209;      // "Site %d"
inline constexpr int kIdsCannotProcessCommandLine = 61213;
inline constexpr int kIdsUnableToInitCom = 61214;
inline constexpr int kIdsInvalidTarnsetDir = 61216;
inline constexpr int kIdsGoingIntoDirectory = 61229;       // directory
inline constexpr int kIdsUnableToMakeDirectory = 61230;    // directory
inline constexpr int kIdsUnableToAllocateFileSystem = 61235;
inline constexpr int kIdsTransferredFiles = 61236;         // long count, double seconds
inline constexpr int kIdsUnableToTransferFileTo = 61237;   // path
inline constexpr int kIdsUnableToMergeImportFiles = 61238;
inline constexpr int kIdsUnableToGetImportFile = 61239;    // path
inline constexpr int kIdsLoggingInto = 61240;              // server, path
inline constexpr int kIdsUnableToConnectTo = 61241;        // user@server/path or path, reason
inline constexpr int kIdsNoPollerDataPath = 61242;         // two switch names
inline constexpr int kIdsNoSourcePath = 61243;
inline constexpr int kIdsNoSourceFileMask = 61244;
inline constexpr int kIdsNoDestinationPath = 61245;
inline constexpr int kIdsAlreadyUpToDate = 61246;          // directory, name
inline constexpr int kIdsAbortingFileTransfer = 61247;
inline constexpr int kIdsUnableToLoadRulesFrom = 61249;  // path, parser's reason
inline constexpr int kIdsUnableToLoadPollerSettings = 61250;

// The program's version, as the About box and ".SynchVersion" give it.
inline constexpr char kProgramVersion[] = "2.7.1.0";

// The text of a string number; "" for a number the table does not hold.
const char* LoadStringId(int id);

}  // namespace zov::quorvane
