// CQuorvaneApp: what the menu's commands do once their dialogs have closed,
// and the enable rules of the menu and the toolbar. The windows show the
// dialogs; nothing here needs one.
#include "quorvane/engine/app_commands.h"

#include "platform/com/dispatch_driver.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/poller_kinds.h"
#include "quorvane/engine/quorvane_app.h"
#include "quorvane/engine/ssh_key_files.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/wirrow_objects.h"

namespace zov::quorvane {

bool CQuorvaneApp::OnUpdateTransferData() const {
  return !waiting_ && !(settings_.pollerSource && settings_.site == 0);
}

void CQuorvaneApp::OpenSettingsFile(const std::string& path) {
  settingsFilePath_ = path;
  UpdateTitle(settings_.site);
  LoadPollerSettings(settings_.site);
}

bool CQuorvaneApp::SaveSettingsAs(const std::string& path) {
  if (!SaveSettingsFile(path)) return false;
  settingsFilePath_ = path;
  UpdateTitle(settings_.site);
  return true;
}

void CQuorvaneApp::ChangeSite(short site) {
  if (site == settings_.site) return;
  settingsFilePath_ = GetSiteSettingsFileName(site);
  UpdateTitle(settings_.site);
  // The first load reads the new site's file, whose values (its PollerPath
  // among them) the second load then starts from.
  if (LoadPollerSettings(site) && !LoadPollerSettings(settings_.site) && frontEnd_) frontEnd_->PostCloseRequest();
}

SettingsDialogValues CQuorvaneApp::GetSettingsDialogValues() const {
  const SiteSettings& s = settings_;
  SettingsDialogValues v;
  v.site = s.site;
  v.ftpServer = s.destinationFtpServer;
  v.userName = s.destinationUserName;
  v.password = s.destinationPassword;
  v.destinationFolder = s.destinationPath;
  v.pollerFolder = s.pollerPath;
  v.sftp = s.useSftp;
  v.passiveFtp = s.passiveFtp;
  v.dialUp = s.useRas;
  v.secureFtp = s.secureFtp;
  v.rasEntry = s.rasEntry;
  v.rasPhoneNumber = s.rasPhoneNumber;
  v.rasCallbackNumber = s.rasCallbackNumber;
  v.rasUserName = s.rasUserName;
  v.rasPassword = s.rasPassword;
  v.rasDomain = s.rasDomain;
  v.destKeepDays = s.destKeepDays;
  v.pollerName = PollerKindDisplayName(s.pollerOverride);
  return v;
}

void CQuorvaneApp::ApplySettingsDialog(const SettingsDialogValues& v) {
  SiteSettings& s = settings_;
  s.site = v.site;
  s.pollerSource = true;
  s.pollerPath = EnsureTrailingChar(v.pollerFolder, '/');
  s.destinationUserName = v.userName;
  s.destinationPassword = v.password;
  s.destinationFtpServer = v.ftpServer;
  // An ftp:// address typed here stays whole until the file is read again.
  s.destinationPath = v.destinationFolder;
  s.workingDestinationPath = v.destinationFolder;
  s.useSftp = v.sftp;
  s.useIe = false;
  s.secureFtp = v.secureFtp;
  s.passiveFtp = v.passiveFtp;
  s.destKeepDays = v.destKeepDays;
  s.useRas = v.dialUp;
  s.rasEntry = v.rasEntry;
  s.rasPhoneNumber = v.rasPhoneNumber;
  s.rasCallbackNumber = v.rasCallbackNumber;
  s.rasUserName = v.rasUserName;
  s.rasPassword = v.rasPassword;
  s.rasDomain = v.rasDomain;
  s.pollerOverride = FindPollerKindIdByDisplayName(v.pollerName);
  if (s.pollerOverride != 0) detectedPollerKind_ = s.pollerOverride;
  if (settingsFilePath_.empty()) {
    settingsFilePath_ = GetSiteSettingsFileName(s.site);
    UpdateTitle(s.site);
  }
  SaveSettingsFile(settingsFilePath_);
  LoadPollerSettings(s.site);
  SshKeyFiles(programFolder_, GetSshKeyUserName(), settings_.site, installation_.cipherPassPhrase).GenerateIfMissing();
}

std::vector<std::string> ListDialUpEntries() {
  std::vector<std::string> entries;
  std::shared_ptr<IZovRas> ras;
  try {
    // A failed creation reports itself.
    ras = CreateRasObject();
    if (!ras || !ras->GetInstalled()) return entries;
    std::string name;
    for (long result = ras->GetFirstEntry(&name);; result = ras->GetNextEntry(&name)) {
      if (result != 0) {
        WriteMessage(ErrorSink(), "%s", ras->GetResultString(result).c_str());
        break;
      }
      if (name.empty()) break;
      entries.push_back(name);
    }
  } catch (const ComError& error) {
    ErrorSink().WriteDispatchException(error);
  } catch (const std::exception& error) {
    ErrorSink().WriteException(error);
  }
  return entries;
}

}  // namespace zov::quorvane
