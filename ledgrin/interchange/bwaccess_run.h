// The BWAccess utility's contract, without COM: the command file, one run of
// the utility, and the payroll-checks file it writes.
//
// A run. The utility is started directly (no shell) in its own folder with
// the arguments
//     <report descriptor> <command file> <error file> [/VERBOSE] [/PAUSE]
// where the report descriptor is the number, in the utility, of the write
// end of a pipe made for this run: the one descriptor it inherits besides
// its standard streams (standard input is /dev/null). The utility reports by
// writing its result code there as decimal text ended by a line end (or by
// closing the descriptor): 0 for success, anything else for failure. The run
// ends when a result is read; a utility that reports and goes on running is
// not waited for (its status is taken when it ends). When every copy of the
// write end is closed without a result, the run fails with the utility's
// exit status as its result code, so a crashed utility never blocks the
// caller. Each run has its own pipe: two runs never see each other's result.
//
//   bwaccess::RunSettings settings{...};
//   bwaccess::RunUtility(settings, ExportLine(path, begin, end));  // throws CodedError
//
// Failures are thrown as CodedError with the program's code and text (8227
// for what goes wrong in a run or a checks file, 8229 for a runner without
// a utility), for the member's error boundary to report.
//
// Temporary files are made by mkstemp (0600) in $TMPDIR, else /tmp; a name
// longer than 40 characters is made again in ShortTempDir when one is set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/fs/temp_file.h"

namespace zov::bwaccess {

// What a run needs of the runner's properties.
struct RunSettings {
  std::string utility;       // the utility's path
  std::string programDir;    // "/PROGRAM," line when not empty
  std::string company;       // "/COMPANY," line when not empty
  std::string shortTempDir;  // where temporary files go when their names are long
  bool verbose = false;
  bool pause = false;
};

// A range date as the command file writes it ("%02d/%02d/%02d", month, day,
// year modulo 100); "" for Empty, Null or a value that is no valid date.
std::string RangeDate(const VARIANT& value);

// "/EXPORT,PRT,<file>,QA,OVERWRITE,[R15,<begin>,<end>,]1,15,16", the range
// present when either date is neither Empty nor Null.
std::string ExportLine(const std::string& checksFile, const VARIANT& begin, const VARIANT& end);

// The command file's lines, each ended by CR LF.
std::string CommandFileText(const RunSettings& settings, const std::string& exportLine);

// A temporary file with the prefix ("CMD", "ERR", "PCX"), made empty and
// removed when its owner goes unless kept; throws CodedError (8227) when it
// cannot be made.
std::unique_ptr<fs::TempFile> MakeTempFile(const char* prefix, const std::string& shortTempDir);

// Writes the command file, runs the utility and waits for its result; the
// command and error files are removed afterwards, whatever happened. Throws
// CodedError: 8229 without a utility, 8227 for a run that cannot start or
// reports no success (the utility's error file appended to the text).
void RunUtility(const RunSettings& settings, const std::string& exportLine);

// One line of a payroll-checks file.
struct CheckLine {
  long number = 0;
  DATE date = 0;
  double net = 0;
};

// The checks of the file whose Net is not 0, in file order. A missing file
// gives none. Throws CodedError (8227) naming the line for a Net that is no
// finite number or a Net without a valid date: the file is refused whole.
std::vector<CheckLine> ReadChecksFile(const std::string& path);

}  // namespace zov::bwaccess
