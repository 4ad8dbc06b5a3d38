// The command-line holder and the option words.
#include "quorvane/engine/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/file_info.h"

namespace zov::quorvane {

namespace {

struct OptionWord {
  const char* word;
  uint32_t bit;
};

constexpr OptionWord kOptionWords[] = {
    {"AUTO", kOptionAuto},
    {"ACTIVEFTP", kOptionActiveFtp},
    {"TRANSFER_UNCHANGED", kOptionTransferUnchanged},
    {"DO_NOT_TRANSFER_SUB", kOptionDoNotTransferSub},
    {"TRANSFER_HIDDEN", kOptionTransferHidden},
    {"DELETE_AFTER_TRANSFER", kOptionDeleteAfterTransfer},
    {"DO_NOT_GET_IMPORT", kOptionDoNotGetImport},
    {"DO_NOT_GET_SALES", kOptionDoNotGetSales},
    {"IEFTP", kOptionIeFtp},
    {"SFTP", kOptionSftp},
    {"DO_NOT_CHANGE_FILENAME_CASE", kOptionDoNotChangeFilenameCase},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string GetProgramFilePath() {
  char path[513];
  const ssize_t n = readlink("/proc/self/exe", path, 512);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

CMainInfo::CMainInfo(std::string folder) : programFolder(std::move(folder)) {
  parameters.push_back(GetProgramFilePath());
}

void CMainInfo::ParseCommandLine(const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool isLast = i + 1 == words.size();
    if (word.rfind("--", 0) == 0) {
      ParseParam(word.substr(2), true, isLast);
    } else if (word.rfind("-", 0) == 0) {
      ParseParam(word.substr(1), true, isLast);
    } else if (word.rfind("/", 0) == 0 && word.substr(1, word.find('=') - 1).find('/') == std::string::npos) {
      ParseParam(word.substr(1), true, isLast);
    } else {
      ParseParam(word, false, isLast);
    }
  }
}

void CMainInfo::ParseParam(const std::string& text, bool isSwitch, bool /*isLast*/) {
  (isSwitch ? switches : parameters).push_back(text);
}

uint32_t ParseOptionWords(const CMainInfo& info, const std::function<bool()>& shiftHeld) {
  uint32_t flags = 0;
  for (const std::string& word : info.switches) {
    for (const OptionWord& option : kOptionWords) {
      if (!EqualsIgnoringCase(word, option.word)) continue;
      if (option.bit != kOptionAuto || !shiftHeld || !shiftHeld()) flags |= option.bit;
    }
  }
  return flags;
}

short GetSiteArgument(const CMainInfo& info) {
  for (size_t i = 1; i < info.parameters.size(); ++i)
    if (!info.parameters[i].empty() && IsDigit(info.parameters[i][0]))
      return static_cast<short>(AsciiToInt(info.parameters[i]));
  return 0;
}

short GetSiteArgumentOrOne(const CMainInfo& info) {
  const short site = GetSiteArgument(info);
  return site > 0 ? site : 1;
}

std::string FindPollerFolderArgument(const CMainInfo& info) {
  for (size_t i = 1; i < info.parameters.size(); ++i) {
    const std::string& word = info.parameters[i];
    if (!word.empty() && !IsDigit(word[0])) return word.back() == '/' ? word : word + "/";
  }
  return {};
}

std::string FindPollerFolderOrProgramFolder(const CMainInfo& info) {
  std::string folder = FindPollerFolderArgument(info);
  return folder.empty() ? info.programFolder : folder;
}

void HideArgumentPasswords(int argc, char** argv) {
  for (int i = 1; i < argc && argv[i]; ++i) {
    char* word = argv[i];
    const std::string_view text(word, std::strlen(word));
    // As SplitFtpUrl reads an address: the login runs to the first "@", the
    // password from its first ":".
    for (size_t scheme = text.find("://"); scheme != std::string_view::npos;) {
      const size_t start = scheme + 3;
      const size_t at = text.find('@', start);
      if (at == std::string_view::npos) break;
      const size_t colon = text.find(':', start);
      if (colon < at) std::fill(word + colon + 1, word + at, '*');
      scheme = text.find("://", at);
    }
  }
}

bool HasSwitch(const CMainInfo& info, std::string_view word) {
  for (const std::string& s : info.switches)
    if (EqualsIgnoringCase(s, word)) return true;
  return false;
}

}  // namespace zov::quorvane
