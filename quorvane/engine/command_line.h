// The command line: the holder of its words, the option words and the
// positional parameters.
//
//   quorvane --auto /SITESETUP=5
//   quorvane /AUTO "/SETUP=/srv/quorvane/Quorvane.dat" /srv/poller/ 1
//
// A word that begins with "/", "-" or "--" is a switch, held without that
// mark, unless it begins with "/" and another "/" follows before any "=":
// such a word is an absolute path, a parameter. Every other word is a
// parameter; the first parameter that begins with a digit is the site, the
// first one that does not is the poller folder.
//
// A password in an ftp:// address on the command line is blanked out of the
// process's own argument strings once they are copied
// (HideArgumentPasswords).
//
// Option words set bits of the option flags; switches of the key=value form
// (split at the first "=", both sides trimmed, keys compared ignoring case)
// name files, paths and sites for the application shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zov::quorvane {

enum OptionFlag : uint32_t {
  kOptionAuto = 0x1,
  kOptionActiveFtp = 0x2,
  kOptionTransferUnchanged = 0x4,
  kOptionDoNotTransferSub = 0x8,
  kOptionTransferHidden = 0x10,
  kOptionDeleteAfterTransfer = 0x20,
  kOptionDoNotGetImport = 0x40,
  kOptionDoNotGetSales = 0x80,
  kOptionIeFtp = 0x100,
  kOptionSftp = 0x200,
  kOptionDoNotChangeFilenameCase = 0x400,
};

// The running program's own file (at most 512 characters); "" when unknown.
std::string GetProgramFilePath();

// The holder of the command line's words.
class CMainInfo {
 public:
  // The parameter list starts with the program's own path.
  explicit CMainInfo(std::string programFolder);

  // Sorts the words (argv without the program) into switches and parameters.
  void ParseCommandLine(const std::vector<std::string>& words);
  // Appends one word to the switch list or to the parameter list.
  void ParseParam(const std::string& text, bool isSwitch, bool isLast);

  std::vector<std::string> parameters;
  std::vector<std::string> switches;
  std::string programFolder;  // ends with "/"
  int exitCode = 0;
};

// The option flags the switches set. AUTO counts only while the Shift key is
// not held (`shiftHeld` is asked when the word is read).
uint32_t ParseOptionWords(const CMainInfo& info, const std::function<bool()>& shiftHeld);

// The site: the first parameter (after the program's path) that begins with
// a decimal digit, read as atoi does and taken as a 16-bit value; 0 when
// there is none.
short GetSiteArgument(const CMainInfo& info);
// The same, 1 in place of a value that is not positive.
short GetSiteArgumentOrOne(const CMainInfo& info);
// The poller folder: the first parameter that does not begin with a digit,
// with a trailing "/"; "" when there is none.
std::string FindPollerFolderArgument(const CMainInfo& info);
// The same, or the program folder.
std::string FindPollerFolderOrProgramFolder(const CMainInfo& info);

// Overwrites with "*", in place, the password of every
// "scheme://user:password@" in the program's own argument strings (argv[1]
// on), so that other users no longer read it from the process's command
// line (ps, /proc/PID/cmdline) while the run lasts. Copy the words first.
void HideArgumentPasswords(int argc, char** argv);

// Whether one of the switches equals the word, ignoring case.
bool HasSwitch(const CMainInfo& info, std::string_view word);

}  // namespace zov::quorvane
