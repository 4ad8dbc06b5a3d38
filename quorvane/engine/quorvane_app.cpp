// CQuorvaneApp: start-up, command line, site loading, the wait and the exit.
#include "quorvane/engine/quorvane_app.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/com/com.h"
#include "platform/fs/split_ftp_url.h"
#include "quorvane/engine/poller_kinds.h"
#include "quorvane/engine/poller_setup.h"
#include "quorvane/engine/ssh_key_files.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/engine/transfer_rules.h"
#include "quorvane/filesystem/file_info.h"

namespace zov::quorvane {

namespace {

constexpr long kLogMaxSize = 0x40000;
constexpr double kLogShrink = 0.5;

bool IsFtpAddress(const std::string& text) {
  return text.size() >= 6 && EqualsIgnoringCase(std::string_view(text).substr(0, 6), "ftp://");
}

// The key=value switches of the command line, in order.
template <class Visit>
void ForEachKeyValue(const CMainInfo& info, Visit visit) {
  std::string key, value;
  for (const std::string& word : info.switches)
    if (SplitKeyValue(word, &key, &value)) visit(key, value);
}

}  // namespace

CQuorvaneApp::CQuorvaneApp(std::string programFolder, InstallationSettings installation)
    : programFolder_(std::move(programFolder)),
      programFile_(GetProgramFilePath()),
      installation_(std::move(installation)),
      clock_([] { return std::time(nullptr); }),
      random_([] { return std::rand(); }) {
  ResetSettings();
}

CQuorvaneApp::~CQuorvaneApp() { DeleteSinks(); }

void CQuorvaneApp::ResetSettings() {
  const std::string pollerPath = settings_.pollerPath;
  const int flushSeconds = settings_.flushDateTimeFileListSeconds;
  settings_ = SiteSettings();
  settings_.pollerPath = pollerPath;
  settings_.flushDateTimeFileListSeconds = flushSeconds;
  settings_.destinationFtpServer = installation_.defaultServers;
  detectedPollerKind_ = 0;
  setupShortcuts_ = false;
  skipUpload_ = skipImport_ = keepNameCase_ = false;
  destinationBasePath_.clear();
  sourcePath_.clear();
  sourceServer_.clear();
  sourceUserName_.clear();
  sourcePassword_.clear();
  sourceFileMask_.clear();
}

void CQuorvaneApp::ApplyOptionFlags() {
  settings_.useIe = false;
  settings_.useSftp = true;
  if (optionFlags_ & kOptionActiveFtp) settings_.passiveFtp = false;
  if (optionFlags_ & kOptionTransferUnchanged) settings_.transferUnchanged = true;
  if (optionFlags_ & kOptionDoNotTransferSub) settings_.doNotTransferSub = true;
  if (optionFlags_ & kOptionTransferHidden) settings_.transferHidden = true;
  if (optionFlags_ & kOptionDeleteAfterTransfer) settings_.deleteAfterTransfer = true;
  if (optionFlags_ & kOptionDoNotGetImport) skipImport_ = true;
  if (optionFlags_ & kOptionDoNotGetSales) skipUpload_ = true;
  if (optionFlags_ & kOptionDoNotChangeFilenameCase) keepNameCase_ = true;
}

// ---- Start and end -------------------------------------------------------------

bool CQuorvaneApp::InitInstance(ShellFrontEnd& frontEnd, const std::vector<std::string>& words) {
  frontEnd_ = &frontEnd;
  mainInfo_ = std::make_unique<CMainInfo>(programFolder_);
  mainInfo_->ParseCommandLine(words);
  optionFlags_ = ParseOptionWords(*mainInfo_, [&] { return frontEnd.IsShiftHeld(); });
  const bool unattended = optionFlags_ & kOptionAuto;

  if (!frontEnd.CreateMainWindow(optionFlags_)) {
    // No sink exists yet. A run that could not start must not end as if it
    // had succeeded, least of all an unattended one nobody watches.
    const std::string text = LoadStringId(kIdsCannotProcessCommandLine);
    if (unattended)
      frontEnd.ReportStartFailure(text);
    else
      frontEnd.ShowMessageBox(text);
    mainInfo_->exitCode = 1;
    return false;
  }
  RegisterRemoteDesktopAddIn();
  CreateSinks(frontEnd);
  frontEnd.ShowMainWindow();
  // Everything the program keeps lives in its folder, made before the start.
  if (!FileExists(programFolder_))
    WriteMessage(ErrorSink(), "Unable to create the program folder %s.", programFolder_.c_str());

  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    WriteMessageId(ErrorSink(), kIdsUnableToInitCom);
    mainInfo_->exitCode = 2;
    return false;
  }
  comInitialised_ = true;

  ProcessCommandLine(*mainInfo_);
  if (setupShortcuts_) return false;
  // Nobody would see that another site ran in the named one's place.
  if (siteFileMissing_ && unattended) return false;
  if (settings_.pollerSource)
    LoadPollerSettings(settings_.site);
  else
    UpdateTitle(0);
  ApplyOptionFlags();
  SshKeyFiles(programFolder_, GetSshKeyUserName(), settings_.site, installation_.cipherPassPhrase).GenerateIfMissing();

  if (unattended) {
    std::srand(static_cast<unsigned>(clock_()));
    WaitForServerLoad();
    OnTransferData();
    return false;
  }
  return true;
}

int CQuorvaneApp::ExitInstance() {
  int result = mainInfo_ ? mainInfo_->exitCode : 0;
  mainInfo_.reset();
  if (comInitialised_) CoUninitialize();
  comInitialised_ = false;
  if (errorSink_ && errorSink_->GetMessageCount() > 0 && result == 0) result = 1;
  DeleteSinks();
  return result;
}

void CQuorvaneApp::CreateSinks(ShellFrontEnd& frontEnd) {
  const bool unattended = optionFlags_ & kOptionAuto;
  const LineEcho echo = frontEnd.Echo();
  pipe_ = std::make_unique<ScreenMessagePipe>();
  pipe_->SetEcho(echo);
  frontEnd.AttachPipe(*pipe_);
  errorSink_ = std::make_unique<ErrorMessage>(kLogMaxSize, kLogShrink, pipe_.get(), !unattended,
                                              [&frontEnd](const std::string& text) { frontEnd.ShowMessageBox(text); });
  screenSink_ = std::make_unique<ScreenMessage>(pipe_.get());
  logScreenSink_ = std::make_unique<LogScreenMessage>(kLogMaxSize, kLogShrink, pipe_.get());
  statusSink_ =
      std::make_unique<StatusMessage>([&frontEnd](const std::string& text) { frontEnd.SetStatusText(text); }, echo);
  const std::string log = programFolder_ + "SYNCH.LOG";
  errorSink_->SetFile(log);
  logScreenSink_->SetFile(log);
  previousSinks_ = SetSinks({errorSink_.get(), logScreenSink_.get(), screenSink_.get(), statusSink_.get()});
}

void CQuorvaneApp::DeleteSinks() {
  if (!errorSink_) return;
  SetSinks(previousSinks_);
  if (frontEnd_ && pipe_) frontEnd_->DetachPipe(*pipe_);
  errorSink_.reset();
  screenSink_.reset();
  logScreenSink_.reset();
  statusSink_.reset();
  if (pipe_) pipe_->Close();
  pipe_.reset();
}

// ---- The command line ---------------------------------------------------------

void CQuorvaneApp::ProcessCommandLine(CMainInfo& info) {
  if (HasSwitch(info, "SETUPSHORTCUTS")) {
    setupShortcuts_ = true;
    SetupShortcuts();
    return;
  }
  bool siteNamed = false;
  ForEachKeyValue(info, [&](const std::string& key, const std::string& value) {
    if (EqualsIgnoringCase(key, "SETUP")) {
      settingsFilePath_ = value;
      siteNamed = false;
    } else if (EqualsIgnoringCase(key, "SITESETUP")) {
      settingsFilePath_ = GetSiteSettingsFileName(AsciiToInt(value));
      siteNamed = true;
    } else {
      return;
    }
    UpdateTitle(settings_.site);
  });
  bool supplied = false;
  if (!settingsFilePath_.empty()) {
    // A site asked for by number has a file; without it the run would be
    // some other site's.
    siteFileMissing_ = siteNamed && !FileExists(settingsFilePath_);
    if (siteFileMissing_) WriteMessage(ErrorSink(), "Unable to open settings file %s.", settingsFilePath_.c_str());
    LoadSettingsFile(settingsFilePath_);
    supplied = true;
  }
  ForEachKeyValue(info, [&](const std::string& key, const std::string&) {
    for (const char* name : {"DESTBASEPATH", "DESTPATH", "SOURCEPATH", "SOURCEFILEMASK"})
      if (EqualsIgnoringCase(key, name)) supplied = true;
  });
  if (!supplied) {
    const short site = GetSiteArgument(info);
    settingsFilePath_ = GetSiteSettingsFileName(site > 0 ? site : -1);
    UpdateTitle(settings_.site);
    LoadSettingsFile(settingsFilePath_);
  }
  ApplyDestinationOptions(info);
  ApplySourceOptions(info);
  ApplyPollerArguments(info);
  if (settings_.pollerSource) {
    if (const short site = GetSiteArgument(info))
      settings_.site = site;
    else if (settings_.site <= 0)
      settings_.site = 1;
  }
}

void CQuorvaneApp::ApplyDestinationOptions(const CMainInfo& info) {
  ForEachKeyValue(info, [&](const std::string& key, const std::string& value) {
    if (EqualsIgnoringCase(key, "DESTBASEPATH")) destinationBasePath_ = value;
    if (EqualsIgnoringCase(key, "DESTPATH")) SetDestinationPath(value);
  });
}

void CQuorvaneApp::ApplySourceOptions(const CMainInfo& info) {
  ForEachKeyValue(info, [&](const std::string& key, const std::string& value) {
    if (EqualsIgnoringCase(key, "SOURCEPATH")) {
      SetSourcePath(value);
      settings_.pollerSource = false;
    } else if (EqualsIgnoringCase(key, "SOURCEFILEMASK")) {
      sourceFileMask_ = value;
      settings_.pollerSource = false;
    }
  });
}

void CQuorvaneApp::ApplyPollerArguments(const CMainInfo& info) {
  if (!settings_.pollerSource) return;
  if (!FindPollerFolderArgument(info).empty() || settings_.pollerPath.empty())
    settings_.pollerPath = FindPollerFolderOrProgramFolder(info);
  if (FindNamedPollerKind(&info) != 0 || detectedPollerKind_ == 0)
    detectedPollerKind_ = FindPollerKindForSiteQuiet(&info, settings_.site, settings_.pollerPath);
}

// ---- Paths ---------------------------------------------------------------------

void CQuorvaneApp::SetDestinationPath(const std::string& text) {
  if (!IsFtpAddress(text)) {
    settings_.workingDestinationPath = text;
    settings_.destinationFtpServer.clear();
    return;
  }
  const fs::FtpUrlParts parts = fs::SplitFtpUrl(text, '/');
  // An address written without its password (as the settings file keeps
  // it) leaves the stored password in place.
  if (!parts.password.empty() || parts.user.empty()) settings_.destinationPassword = parts.password;
  settings_.destinationUserName = parts.user;
  settings_.destinationFtpServer = parts.host;
  settings_.workingDestinationPath = parts.path;
}

void CQuorvaneApp::SetSourcePath(const std::string& text) {
  if (!IsFtpAddress(text)) {
    sourcePath_ = text;
    sourceServer_.clear();
    return;
  }
  const fs::FtpUrlParts parts = fs::SplitFtpUrl(text, '/');
  if (!parts.password.empty() || parts.user.empty()) sourcePassword_ = parts.password;
  sourceUserName_ = parts.user;
  sourceServer_ = parts.host;
  sourcePath_ = parts.path;
}

std::string CQuorvaneApp::GetDestinationUrl() const {
  const SiteSettings& s = settings_;
  if (s.destinationFtpServer.empty()) return s.workingDestinationPath;
  std::string url = "ftp://";
  if (!s.destinationUserName.empty() || !s.destinationPassword.empty())
    url += s.destinationUserName + ":" + s.destinationPassword + "@";
  return url + s.destinationFtpServer + s.workingDestinationPath;
}

std::string CQuorvaneApp::GetSshKeyUserName() const {
  return sourceUserName_.empty() ? settings_.destinationUserName : sourceUserName_;
}

void CQuorvaneApp::UpdateTitle(short site) {
  std::string title = site ? FormatText(LoadStringId(kIdsSiteTitle), site) : std::string();
  if (!settingsFilePath_.empty()) title += " - [" + settingsFilePath_ + "]";
  if (frontEnd_) frontEnd_->SetDocumentTitle(title);
}

// ---- Loading a site -------------------------------------------------------------

bool CQuorvaneApp::LoadPollerSettings(short site) {
  settings_.site = 0;
  if (!settingsFilePath_.empty()) {
    ResetSettings();
    LoadSettingsFile(settingsFilePath_);
    if (mainInfo_) {
      ApplyDestinationOptions(*mainInfo_);
      ApplySourceOptions(*mainInfo_);
      ApplyPollerArguments(*mainInfo_);
    }
  }
  std::string detectionError;
  if (detectedPollerKind_ == 0)
    detectedPollerKind_ = FindPollerKindForSite(nullptr, site, settings_.pollerPath, &detectionError);
  PollerSetup setup("UNKNOWN", site, settings_.pollerPath);
  if (!setup.LoadPollerConfig()) {
    WriteMessageId(ErrorSink(), kIdsInvalidTarnsetDir);
  } else {
    if (settings_.workingDestinationPath.empty() && destinationBasePath_.empty())
      destinationBasePath_ = GetDestinationUrl();
    if (!destinationBasePath_.empty()) {
      TransferRules rules;
      rules.SetProgramFolder(programFolder_);
      rules.SetSite(site);
      rules.SetPollerKind(detectedPollerKind_);
      if (rules.Load())
        SetDestinationPath(ComposeDestinationPath(rules, destinationBasePath_));
      else
        WriteMessage(ErrorSink(), "Unable to load poller settings. %s", detectionError.c_str());
    }
    settings_.site = site;
    sourcePath_ = setup.GetDataPath();
    UpdateTitle(site);
    if (errorSink_) errorSink_->SetSite(site);
    if (logScreenSink_) logScreenSink_->SetSite(site);
  }
  ApplyOptionFlags();
  return settings_.site != 0;
}

// ---- Settings files -----------------------------------------------------------

bool CQuorvaneApp::LoadSettingsFile(const std::string& fileName) {
  if (!FileExists(fileName)) return true;
  Settings::FileReader reader(fileName);
  QuorvaneSetupBuilder builder(settings_, installation_, [this](int kind) { setDetectedPollerKind(kind); });
  if (!reader.Open()) {
    WriteMessage(ErrorSink(), "Unable to open settings file %s.", fileName.c_str());
    return false;
  }
  if (!reader.Read(builder)) {
    WriteMessage(ErrorSink(), "Unable to load settings from %s.", fileName.c_str());
    return false;
  }
  return true;
}

bool CQuorvaneApp::SaveSettingsFile(const std::string& fileName) {
  QuorvaneSetupReader reader(settings_, installation_);
  Settings::FileBuilder builder(fileName);
  if (!builder.Open()) {
    WriteMessage(ErrorSink(), "Unable to open settings file %s.", fileName.c_str());
    return false;
  }
  // A write that fails (a full disk) is reported as a failed save.
  if (!reader.Read(builder) || !builder.Close()) {
    WriteMessage(ErrorSink(), "Unable to save settings to %s.", fileName.c_str());
    return false;
  }
  return true;
}

std::string CQuorvaneApp::GetSiteSettingsFileName(int site) const {
  if (site == -1) {
    int lowest = INT_MAX;
    if (DIR* dir = opendir(programFolder_.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != 12 || !EqualsIgnoringCase(name.substr(0, 9), "QUORVANE.")) continue;
        const int number = AsciiToInt(name.substr(9));
        if (number > 0 && number < lowest) lowest = number;
      }
      closedir(dir);
    }
    // Without any site file the name is site 1's, so that settings saved
    // there are found by the next start.
    site = lowest == INT_MAX ? 1 : lowest;
  }
  return PathIgnoringCase(programFolder_, FormatText("QUORVANE.%03d", site));
}

// ---- The unattended wait and the transfer --------------------------------------

int CQuorvaneApp::ServerLoadWaitRange(std::time_t now) {
  struct tm local;
  if (!localtime_r(&now, &local)) return 60;
  return local.tm_min % 15 == 0 ? 120 : 60;
}

void CQuorvaneApp::WaitForServerLoad() {
  waiting_ = true;
  skipWait_ = false;
  if (frontEnd_) frontEnd_->EnableCommands(false);
  const int seconds = random_() % ServerLoadWaitRange(clock_());
  WriteMessage(LogScreenSink(),
               "Checking server load, waiting %d seconds before synching... (double-click here to skip wait time)",
               seconds);
  const auto start = std::chrono::steady_clock::now();
  while (!skipWait_ && std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
    if (frontEnd_) frontEnd_->PumpMessages();
    if (skipWait_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (frontEnd_) frontEnd_->EnableCommands(true);
  waiting_ = false;
}

void CQuorvaneApp::SkipWait() {
  if (waiting_) skipWait_ = true;
}

void CQuorvaneApp::OnTransferData() {
  bool canceled = false;
  if (frontEnd_) {
    canceled = frontEnd_->RunTransferDialog(*this);
  } else {
    TransferProgress progress;
    RunTransfer(&progress);
    canceled = progress.IsCanceled();
  }
  if (canceled) WriteMessage(ErrorSink(), "Transfer canceled by user.");
}

bool ShellFrontEnd::RunTransferDialog(CQuorvaneApp& app) {
  std::unique_ptr<TransferProgress> progress = CreateTransferProgress();
  app.RunTransfer(progress.get());
  return progress->IsCanceled();
}

void ShellFrontEnd::ReportStartFailure(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace zov::quorvane
