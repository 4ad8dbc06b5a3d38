// The first-time setup (CQuorvaneApp::SetupShortcuts and its helpers) and
// the remote-desktop add-in's registration.
#include "quorvane/engine/first_time_setup.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/com/com.h"
#include "platform/text/windows1252.h"
#include "quorvane/engine/desktop_entries.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/poller_kinds.h"
#include "quorvane/engine/poller_setup.h"
#include "quorvane/engine/quorvane_app.h"
#include "quorvane/engine/settings_file.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/file_info.h"
#include "quorvane/filesystem/local_file_system.h"

namespace zov::quorvane {

namespace {

constexpr char kSharedSettingsFile[] = "Quorvane.dat";

// A menu entry that could not be written is reported: the setup did not
// complete.
void ReportEntry(bool written, const std::string& error) {
  if (!written) WriteMessage(ErrorSink(), "Unable to write menu entry %s.", error.c_str());
}

void Link(const std::string& linkPath, const std::string& target, const std::string& icon,
          const std::vector<std::string>& arguments) {
  std::string error;
  ReportEntry(CreateShellLink(linkPath, target, icon, 0, arguments, &error), error);
}

// A batch file's entry: the script run by the shell, with its own icon.
void BatchLink(const std::string& linkPath, const std::string& script, const std::string& site3) {
  Link(linkPath, kBatchShell, script, {script, site3});
}

// "Quorvane.dat" for all sites, made once (0600: it holds a password). The
// last line has no line end.
void WriteSharedSettingsFile(const std::string& path, const InstallationSettings& installation) {
  const std::string text = "PollerSource=TRUE\r\nDestinationFTPServer=" + installation.defaultServers +
                           "\r\nDestinationUserName=" + installation.setupDefaultUserName +
                           "\r\nDestinationPassword=" +
                           CryptSetup(installation.cipherPassPhrase).Encrypt(installation.setupDefaultPassword);
  std::string bytes;
  Utf8ToWindows1252Lossy(text, bytes);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno != EEXIST) WriteMessage(ErrorSink(), "Unable to open settings file %s.", path.c_str());
    return;
  }
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (close(fd) != 0 || !written) WriteMessage(ErrorSink(), "Unable to save settings to %s.", path.c_str());
}

// A site's own settings file, made once: PollerPath and Site.
void WriteSiteSettingsFile(const std::string& path, const std::string& pollerFolder, short site) {
  if (FileExists(path)) return;
  Settings::FileBuilder file(path);
  if (!file.Open()) {
    WriteMessage(ErrorSink(), "Unable to open settings file %s.", path.c_str());
    return;
  }
  file.Value("PollerPath", pollerFolder);
  file.Value("Site", FormatText("%d", site));
  if (!file.Close()) WriteMessage(ErrorSink(), "Unable to save settings to %s.", path.c_str());
}

}  // namespace

bool AcceptSetupDialog(const SetupDialogValues& values) {
  if (!values.pollerFolder.empty()) return true;
  WriteMessage(ErrorSink(), "You must specify a poller folder.");
  return false;
}

void CQuorvaneApp::RegisterRemoteDesktopAddIn() {
  const auto setName = [](HKEY key) {
    RegSetValueEx(key, "NAME", 0, REG_SZ, reinterpret_cast<const BYTE*>(kLedgrinAddInLibrary),
                  static_cast<DWORD>(std::strlen(kLedgrinAddInLibrary) + 1));
  };
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kRemoteDesktopAddInKey, 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS) {
    char value[1025] = {};
    DWORD size = sizeof value - 1, type = REG_NONE;
    const LONG read = RegQueryValueEx(key, "NAME", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    if (read != ERROR_SUCCESS || type != REG_SZ || std::strcmp(value, kLedgrinAddInLibrary) != 0) setName(key);
  } else if (RegCreateKeyEx(HKEY_CURRENT_USER, kRemoteDesktopAddInKey, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                            &key, nullptr) == ERROR_SUCCESS) {
    setName(key);
  } else {
    key = nullptr;
  }
  if (key) RegCloseKey(key);
}

void CQuorvaneApp::SetupShortcuts() {
  SetupDialogValues values;
  const SetupDialogResult result = frontEnd_ ? frontEnd_->RunSetupDialog(&values) : SetupDialogResult::kNoDisplay;
  if (result == SetupDialogResult::kCancel) return;
  if (result == SetupDialogResult::kNoDisplay) {
    // Without a display the setup cannot ask: the start fails as one that
    // needs a window does.
    if (frontEnd_) frontEnd_->ShowMessageBox(LoadStringId(kIdsCannotProcessCommandLine));
    if (mainInfo_) mainInfo_->exitCode = 1;
    return;
  }
  SetupShortcuts(values);
}

void CQuorvaneApp::SetupShortcuts(const SetupDialogValues& values) {
  std::string programs;
  if (!GetStartMenuProgramsFolder(&programs)) {
    WriteMessage(ErrorSink(), "Unable to get Start Menu, Programs folder.");
    return;
  }
  const std::string startMenu = programs + kStartMenuFolder;
  // The entries' folder is made here: without it no entry could be written.
  if (!MakeFolders(startMenu))
    WriteMessage(ErrorSink(), "Unable to make folder %s.  %s", startMenu.c_str(), GetSystemErrorText(errno).c_str());

  // The folder is used as typed: this machine's names keep their case.
  const std::string pollerFolder = EnsureTrailingChar(values.pollerFolder, '/');
  if (pollerFolder.empty()) {
    WriteMessage(ErrorSink(), "No poller path specified.  Unable to copy BAT file shortcuts.");
    return;
  }
  PollerInterfaceGuesser guesser;
  const int kind = guesser.Guess(PollerKindList(), pollerFolder);
  if (kind == 0) {
    WriteMessage(ErrorSink(), "Unable to determine poller type from poller folder.");
  } else if (values.choice == 1) {
    bool sharedFileChecked = false;
    for (const short site : EnumerateTarnsetSites(pollerFolder)) {
      PollerSetup setup("UNKNOWN", site, pollerFolder);
      if (!setup.LoadPollerConfig()) continue;
      AddPollerKindShortcuts(kind, pollerFolder, programFolder_, startMenu, site, true);
      if (!sharedFileChecked) {
        WriteSharedSettingsFile(PathIgnoringCase(programFolder_, kSharedSettingsFile), installation_);
        sharedFileChecked = true;
      }
    }
  } else {
    const short site = static_cast<short>(values.site);
    AddPollerKindShortcuts(kind, pollerFolder, programFolder_, startMenu, site, false);
    WriteSiteSettingsFile(GetSiteSettingsFileName(site), pollerFolder, site);
  }
  Link(startMenu + "Synch Log.lnk", kLogViewer, kLogIcon, {programFolder_ + "SYNCH.LOG"});

  std::string error;
  if (!WriteMenuFolder(startMenu, kStartMenuName, &error))
    WriteMessage(ErrorSink(), "Unable to write the %s menu.  %s", kStartMenuName, error.c_str());
}

void CQuorvaneApp::AddPollerKindShortcuts(int kind, const std::string& pollerFolder, const std::string& programFolder,
                                          const std::string& startMenuFolder, short site, bool allSites) {
  // The web pages, once; an installation without an address has none.
  const struct {
    const char* file;
    const std::string& url;
  } pages[] = {{"What's my IP.url", installation_.whatsMyIpPage}, {"VORN Velmar.url", installation_.hostedServicePage}};
  for (const auto& page : pages) {
    const std::string path = startMenuFolder + page.file;
    if (page.url.empty() || FileExists(DesktopEntryPath(path))) continue;
    std::string error;
    ReportEntry(WriteInternetShortcut(path, page.url, &error), error);
  }

  const std::string siteText = FormatText("%d", site);
  const std::string site3 = FormatText("%03d", site);
  const std::string suffix = allSites ? " " + site3 : std::string();

  ShortcutRecipe recipe;
  const bool hasRecipe = FindShortcutRecipe(kind, &recipe);
  const bool getnSend = hasRecipe && recipe.family == ShortcutRecipe::BatchFamily::kGetnSend;
  if (hasRecipe) {
    if (!allSites) {
      const char* send = getnSend ? "GETnSEND.BAT" : "SENDPLU.BAT";
      CopyNamedFile(programFolder, recipe.templatePrefix + send, programFolder, send);
      CopyNamedFile(programFolder, recipe.templatePrefix + "GETSALES.BAT", programFolder, "GETSALES.BAT");
    }
    PollerKind row;
    PollerKindList().FindById(kind, &row);
    const std::string program = PathIgnoringCase(pollerFolder, row.programFile);
    const std::string icon = recipe.icon == ShortcutRecipe::Icon::kProgramFile
                                 ? program
                                 : PathIgnoringCase(pollerFolder, row.baseName + ".ico");
    const std::vector<std::string> arguments = recipe.arguments == ShortcutRecipe::Arguments::kSiteNumber
                                                   ? std::vector<std::string>{siteText}
                                                   : std::vector<std::string>{site3, "NODIAL"};
    Link(startMenuFolder + recipe.label + suffix + ".lnk", program, icon, arguments);
    if (!recipe.logFile.empty())
      Link(startMenuFolder + recipe.label + suffix + " Log.lnk", kLogViewer, kLogIcon,
           {pollerFolder + site3 + "/" + recipe.logFile});
  }

  if (getnSend) {
    BatchLink(startMenuFolder + "Get Sales & Send Items" + suffix + ".lnk",
              PathIgnoringCase(programFolder, "GETnSEND.BAT"), site3);
  } else {
    BatchLink(startMenuFolder + "Synch & Send Items" + suffix + ".lnk", PathIgnoringCase(programFolder, "SENDPLU.BAT"),
              site3);
    BatchLink(startMenuFolder + "Get Sales & Synch" + suffix + ".lnk", PathIgnoringCase(programFolder, "GETSALES.BAT"),
              site3);
  }

  // The unattended synchronisation: all sites load the shared defaults and
  // name the poller folder and the site; one site loads its own file. Each
  // path is one argument, blanks and all.
  const std::vector<std::string> arguments =
      allSites ? std::vector<std::string>{"/AUTO", "/SETUP=" + programFolder + kSharedSettingsFile, pollerFolder,
                                          siteText}
               : std::vector<std::string>{"/AUTO", "/SITESETUP=" + siteText};
  Link(startMenuFolder + "Synch" + suffix + ".lnk", programFile_, programFile_, arguments);
}

bool CQuorvaneApp::CopyNamedFile(const std::string& folder1, const std::string& name1, const std::string& folder2,
                                 const std::string& name2) {
  const std::string source = PathIgnoringCase(folder1, name1);
  const std::string destination = PathIgnoringCase(folder2, name2);
  if (!LocalWinFileSystem().CopyFile(source, destination))
    WriteMessage(ErrorSink(), "Unable to copy %s to %s.", source.c_str(), destination.c_str());
  return true;
}

}  // namespace zov::quorvane
