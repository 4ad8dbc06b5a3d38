// The application shell without its windows: every setting of the current
// site, the command line, the start-up, the loading of a site, the
// unattended wait and the exit code. The windows (quorvane/ui) and the
// program without them (quorvane/app) give it a ShellFrontEnd.
//
//   CQuorvaneApp app(programFolder);
//   if (app.InitInstance(frontEnd, words)) RunTheWindows();
//   return app.ExitInstance();
//
// Start-up, in order: the command line is parsed and its option words read;
// the main window is made (a failure ends the start: unattended runs say
// nothing, interactive ones show "Can not process command line."); Ledgrin
// is made the remote-desktop client's add-in (first_time_setup.h); the
// screen-line pipe and the four sinks are made, both logs on "SYNCH.LOG" in
// the program folder; COM is initialised ("Unable to init COM.", exit code
// 2); the command line picks and loads the settings (or, with
// SETUPSHORTCUTS, runs the first-time setup and ends); a site that SITESETUP
// names without a settings file is reported ("Unable to open settings file
// %s.") and ends an unattended run there; in poller-source mode
// the site is loaded; the option words are applied; a missing key pair is
// made. An unattended run (AUTO) then waits its random time, runs the
// transfer and ends; otherwise the program stays open.
//
// Exit code: 2 when COM could not be initialised; 1 when anything was
// written to the error sink; 0 otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorvane/engine/command_line.h"
#include "quorvane/engine/installation.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/quorvane_setup.h"
#include "quorvane/engine/screen_pipe.h"
#include "quorvane/engine/setup_dialog.h"
#include "quorvane/engine/transfer_progress.h"

namespace zov::quorvane {

class CQuorvaneApp;

// What the start-up asks of the windows.
class ShellFrontEnd {
 public:
  virtual ~ShellFrontEnd() = default;
  // Whether the Shift key is held at the moment the AUTO word is read.
  virtual bool IsShiftHeld() = 0;
  // Makes the frame, the document and the view; false when it cannot.
  virtual bool CreateMainWindow(uint32_t optionFlags) = 0;
  // Shows the main window after the sinks exist.
  virtual void ShowMainWindow() {}
  // A message box with an OK button.
  virtual void ShowMessageBox(const std::string& text) = 0;
  // Pane 0 of the status bar.
  virtual void SetStatusText(const std::string& text) {}
  virtual void SetDocumentTitle(const std::string& title) {}
  // Enables or disables the toolbar and every menu item (the wait disables).
  virtual void EnableCommands(bool enable) {}
  // Handles the waiting window events; false when the program is quitting.
  virtual bool PumpMessages() { return true; }
  // Where screen and status lines are also written; none by default.
  virtual LineEcho Echo() { return nullptr; }
  // The screen-line pipe now exists; the window may attach its reader.
  virtual void AttachPipe(ScreenMessagePipe& pipe) {}
  // The screen-line pipe is about to go; the window stops reading it.
  virtual void DetachPipe(ScreenMessagePipe& pipe) {}
  // What shows a transfer and asks it to stop; one that shows nothing by
  // default.
  virtual std::unique_ptr<TransferProgress> CreateTransferProgress() { return std::make_unique<TransferProgress>(); }
  // Runs the first-time setup's dialog on the values; nobody to ask by
  // default.
  virtual SetupDialogResult RunSetupDialog(SetupDialogValues* values) { return SetupDialogResult::kNoDisplay; }
  // The transfer dialog: runs app.RunTransfer with the progress it shows
  // and returns whether it was cancelled. By default the run takes place
  // here with CreateTransferProgress's progress.
  virtual bool RunTransferDialog(CQuorvaneApp& app);
  // Asks the main window to close (a site that could not be reloaded).
  virtual void PostCloseRequest() {}
  // An unattended start that failed before any sink existed: one line on
  // standard error.
  virtual void ReportStartFailure(const std::string& text);
};

// What the Settings dialog shows and gives back.
struct SettingsDialogValues {
  short site = 0;
  std::string pollerName;  // a kind's display name, or "Auto Detect"
  std::string pollerFolder;
  std::string ftpServer;
  std::string destinationFolder;
  std::string userName;
  std::string password;
  bool sftp = true;  // the "SFTP" button checked
  bool passiveFtp = true;
  bool secureFtp = false;
  bool dialUp = false;
  std::string rasEntry, rasPhoneNumber, rasCallbackNumber, rasUserName, rasPassword, rasDomain;
  int destKeepDays = 100;
};

class CQuorvaneApp {
 public:
  explicit CQuorvaneApp(std::string programFolder, InstallationSettings installation = {});
  ~CQuorvaneApp();
  CQuorvaneApp(const CQuorvaneApp&) = delete;
  CQuorvaneApp& operator=(const CQuorvaneApp&) = delete;

  // The start-up; true keeps the program open for the user. `words` are the
  // command line's words without the program.
  bool InitInstance(ShellFrontEnd& frontEnd, const std::vector<std::string>& words);
  // Ends the run; returns the exit code.
  int ExitInstance();

  // The defaults of the settings (site 0, no kind, the default servers, ...);
  // PollerPath, FlushDateTimeFileListSeconds and the settings file stay.
  void ResetSettings();
  // UseIE off and UseSFTP on, then every option word's setting.
  void ApplyOptionFlags();
  // Settings file choice and the command line's values.
  void ProcessCommandLine(CMainInfo& info);
  void ApplyDestinationOptions(const CMainInfo& info);
  void ApplySourceOptions(const CMainInfo& info);
  void ApplyPollerArguments(const CMainInfo& info);
  // Loads the site's settings, poller configuration and rules; true when the
  // site could be loaded.
  bool LoadPollerSettings(short site);
  // An ftp:// address becomes user, password, server and working path (a
  // user without a password keeps the stored password); any other text is
  // the working path, without a server.
  void SetDestinationPath(const std::string& text);
  void SetSourcePath(const std::string& text);
  // The working path, or "ftp://[user:password@]server" and the path.
  std::string GetDestinationUrl() const;
  std::string GetSshKeyUserName() const;
  void UpdateTitle(short site);
  // The unattended wait: a random 0 to 119 seconds at a quarter hour, 0 to
  // 59 otherwise, ended early by SkipWait.
  void WaitForServerLoad();
  // Ends the wait (the list's double-click) while it runs.
  void SkipWait();
  bool IsWaiting() const { return waiting_; }
  // The Transfer Data command: the transfer run with the front end's
  // progress; "Transfer canceled by user." when it was stopped.
  void OnTransferData();
  // The work of a transfer: the settings checked, then the site
  // synchronisation (poller-source mode) or the mask copy. Exceptions end
  // it with "Exception %x: %s" or "Exception: %s".
  void RunTransfer(TransferProgress* dialog);

  // The first-time setup: the dialog through the front end, then the
  // setup with its values (first_time_setup.cpp). Without a display it
  // says "Can not process command line." and the exit code becomes 1.
  void SetupShortcuts();
  void SetupShortcuts(const SetupDialogValues& values);
  // One site's menu entries for the poller kind, and its batch copies.
  void AddPollerKindShortcuts(int kind, const std::string& pollerFolder, const std::string& programFolder,
                              const std::string& startMenuFolder, short site, bool allSites);
  // Copies folder1 + name1 onto folder2 + name2 ("Unable to copy %s to %s."
  // to the error sink when it fails); true.
  bool CopyNamedFile(const std::string& folder1, const std::string& name1, const std::string& folder2,
                     const std::string& name2);
  // Makes Ledgrin the user's remote-desktop add-in; silent.
  static void RegisterRemoteDesktopAddIn();
  // The program the synchronisation entries run (this one by default).
  void SetProgramFile(std::string path) { programFile_ = std::move(path); }

  // ---- The menu's commands: the windows show the dialogs, these do the rest.
  // Transfer Data is enabled unless the wait runs or, in poller-source mode,
  // no site is loaded.
  bool OnUpdateTransferData() const;
  // Every other command is enabled unless the wait runs.
  bool OnUpdateWhenNotWaiting() const { return !waiting_; }
  // Open: the file becomes the settings file and the site is loaded anew (a
  // file that does not exist loads nothing and keeps the defaults).
  void OpenSettingsFile(const std::string& path);
  // Save As: the settings saved to the file, which only then becomes the
  // settings file; false when the save failed.
  bool SaveSettingsAs(const std::string& path);
  // Site Number: a site other than the current one becomes the site, its
  // settings file chosen and loaded; when it cannot be loaded again the main
  // window is asked to close.
  void ChangeSite(short site);
  // Settings: the dialog's values from the application, and back on OK
  // (saved to the settings file, the site loaded anew, a missing key pair
  // made).
  SettingsDialogValues GetSettingsDialogValues() const;
  void ApplySettingsDialog(const SettingsDialogValues& values);

  bool LoadSettingsFile(const std::string& fileName);
  bool SaveSettingsFile(const std::string& fileName);
  // The site's settings file: "QUORVANE.nnn" in the program folder; for
  // site -1 the lowest site whose file exists, or site 1.
  std::string GetSiteSettingsFileName(int site) const;

  // The range of the wait at a local time: 120 seconds at minutes 0, 15, 30
  // and 45, else 60.
  static int ServerLoadWaitRange(std::time_t now);

  SiteSettings& settings() { return settings_; }
  const SiteSettings& settings() const { return settings_; }
  const InstallationSettings& installation() const { return installation_; }
  const std::string& programFolder() const { return programFolder_; }
  uint32_t optionFlags() const { return optionFlags_; }
  int detectedPollerKind() const { return detectedPollerKind_; }
  void setDetectedPollerKind(int kind) { detectedPollerKind_ = kind; }
  const std::string& settingsFilePath() const { return settingsFilePath_; }
  const std::string& destinationBasePath() const { return destinationBasePath_; }
  const std::string& sourcePath() const { return sourcePath_; }
  const std::string& sourceServer() const { return sourceServer_; }
  const std::string& sourceFileMask() const { return sourceFileMask_; }
  bool setupShortcuts() const { return setupShortcuts_; }
  bool siteFileMissing() const { return siteFileMissing_; }
  bool skipUploadPass() const { return skipUpload_; }
  bool skipImportPass() const { return skipImport_; }
  bool keepNameCase() const { return keepNameCase_; }

  // Tests fix the clock of the wait and its random numbers.
  void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }
  void SetRandom(std::function<int()> random) { random_ = std::move(random); }

 private:
  void CreateSinks(ShellFrontEnd& frontEnd);
  void DeleteSinks();

  std::string programFolder_;
  std::string programFile_;
  InstallationSettings installation_;
  SiteSettings settings_;
  std::string destinationBasePath_;
  std::string sourcePath_, sourceServer_, sourceUserName_, sourcePassword_, sourceFileMask_;
  std::string settingsFilePath_;
  int detectedPollerKind_ = 0;
  uint32_t optionFlags_ = 0;
  bool skipUpload_ = false, skipImport_ = false, keepNameCase_ = false;
  bool setupShortcuts_ = false;
  bool siteFileMissing_ = false;  // SITESETUP named a site without a settings file
  bool comInitialised_ = false;
  std::atomic<bool> waiting_{false};
  std::atomic<bool> skipWait_{false};

  ShellFrontEnd* frontEnd_ = nullptr;
  std::unique_ptr<CMainInfo> mainInfo_;
  std::unique_ptr<ScreenMessagePipe> pipe_;
  std::unique_ptr<ErrorMessage> errorSink_;
  std::unique_ptr<ScreenMessage> screenSink_;
  std::unique_ptr<LogScreenMessage> logScreenSink_;
  std::unique_ptr<StatusMessage> statusSink_;
  Sinks previousSinks_;

  std::function<std::time_t()> clock_;
  std::function<int()> random_;
};

}  // namespace zov::quorvane
