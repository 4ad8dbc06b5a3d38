// The transfer run: the settings checked, the endpoints built, one of the
// two modes run under one exception guard; and the mask-copy mode.
#include "quorvane/engine/transfer_run.h"

#include "platform/com/dispatch_driver.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/quorvane_app.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/engine/synchronize_directory.h"
#include "quorvane/filesystem/ftp_file_system.h"

namespace zov::quorvane {

void CopyMatchingFiles(TransferProgress* dialog, const std::string& programFolder, const std::string& passPhrase,
                       const SynchEndpoint& source, const std::string& mask, const SynchEndpoint& destination,
                       const MaskCopy& options) {
  const uint32_t start = MillisecondClock();
  std::string sourceRoot, destinationRoot;
  std::unique_ptr<FileSystem> from =
      OpenFileSystem(source, SshKeyFiles(programFolder, source.user, 1, passPhrase), &sourceRoot);
  std::unique_ptr<FileSystem> to =
      OpenFileSystem(destination, SshKeyFiles(programFolder, destination.user, 1, passPhrase), &destinationRoot);
  if (auto* remote = dynamic_cast<FTPFileSystem*>(to.get()); remote && options.flushSeconds > 0) {
    remote->SetFlushInterval(options.flushSeconds);
    remote->SetLastFlush(GetCurrentDateTime());
  }
  if (!options.keepNameCase) {
    if (from && IsRemoteFamily(*from)) sourceRoot = AsciiUpper(sourceRoot);
    if (to && IsRemoteFamily(*to)) destinationRoot = AsciiUpper(destinationRoot);
  }
  long count = 0;
  if (from && to && CheckSourceRoot(*from, sourceRoot)) {
    DirectorySynchronization call;
    call.dialog = dialog;
    call.source = from.get();
    call.sourceDirectory = sourceRoot;
    call.destination = to.get();
    call.destinationDirectory = destinationRoot;
    call.mask = mask;
    call.onlyChanged = !options.transferUnchanged;
    call.recurse = !options.doNotTransferSub;
    call.includeHidden = options.transferHidden;
    call.overwriteExisting = true;
    call.deleteAfterTransfer = options.deleteAfterTransfer;
    call.keepNameCase = options.keepNameCase;
    call.retries = 2;
    count = SynchronizeDirectoryNoPurge(call);
  }
  from.reset();
  to.reset();
  WriteMessageId(LogScreenSink(), kIdsTransferredFiles, count, SecondsSince(start));
}

namespace {

// The protocol settings, which both ends of a mask copy share.
void TakeProtocol(const SiteSettings& s, SynchEndpoint* e) {
  e->secure = s.secureFtp;
  e->passive = s.passiveFtp;
  e->useIE = s.useIe;
  e->useSFTP = s.useSftp;
  e->sftpPort = s.sftpPort;
}

SynchEndpoint DestinationEndpoint(const SiteSettings& s) {
  SynchEndpoint d;
  d.path = s.workingDestinationPath;
  d.server = s.destinationFtpServer;
  d.user = s.destinationUserName;
  d.password = s.destinationPassword;
  TakeProtocol(s, &d);
  d.useDialUp = s.useRas;
  d.dialUpEntry = s.rasEntry;
  d.dialUpPhoneNumber = s.rasPhoneNumber;
  d.dialUpCallbackNumber = s.rasCallbackNumber;
  d.dialUpUser = s.rasUserName;
  d.dialUpPassword = s.rasPassword;
  d.dialUpDomain = s.rasDomain;
  d.dialUpLoginRetries = s.rasLoginRetries;
  return d;
}

}  // namespace

void CQuorvaneApp::RunTransfer(TransferProgress* dialog) {
  try {
    const SiteSettings& s = settings_;
    const std::string& passPhrase = installation_.cipherPassPhrase;
    if (s.pollerSource) {
      if (s.workingDestinationPath.empty()) {
        WriteMessageId(ErrorSink(), kIdsNoPollerDataPath, "DESTBASEPATH", "DESTPATH");
        return;
      }
      TransferRules rules;
      rules.SetSite(s.site);
      rules.SetProgramFolder(programFolder_);
      rules.SetPollerKind(detectedPollerKind_);
      if (!rules.Load()) {
        WriteMessageId(ErrorSink(), kIdsUnableToLoadPollerSettings);
        return;
      }
      SynchEndpoint source;
      source.path = sourcePath_;
      SiteSynchronization options;
      options.transferUnchanged = s.transferUnchanged;
      options.doNotTransferSub = s.doNotTransferSub;
      options.skipUpload = skipUpload_;
      options.skipImport = skipImport_;
      options.sourceKeepDays = s.sourceKeepDays;
      options.destinationKeepDays = s.destKeepDays;
      options.keepNameCase = keepNameCase_;
      options.flushSeconds = s.flushDateTimeFileListSeconds;
      SynchronizeSite(dialog, programFolder_, passPhrase, rules, source, DestinationEndpoint(s), options);
      return;
    }
    if (sourcePath_.empty() && sourceServer_.empty()) {
      WriteMessageId(ErrorSink(), kIdsNoSourcePath);
      return;
    }
    if (sourceFileMask_.empty()) {
      WriteMessageId(ErrorSink(), kIdsNoSourceFileMask);
      return;
    }
    if (s.workingDestinationPath.empty()) {
      WriteMessageId(ErrorSink(), kIdsNoDestinationPath);
      return;
    }
    SynchEndpoint source;
    source.path = sourcePath_;
    source.server = sourceServer_;
    source.user = sourceUserName_;
    source.password = sourcePassword_;
    TakeProtocol(s, &source);
    MaskCopy options;
    options.transferUnchanged = s.transferUnchanged;
    options.doNotTransferSub = s.doNotTransferSub;
    options.transferHidden = s.transferHidden;
    options.deleteAfterTransfer = s.deleteAfterTransfer;
    options.keepNameCase = keepNameCase_;
    options.flushSeconds = s.flushDateTimeFileListSeconds;
    CopyMatchingFiles(dialog, programFolder_, passPhrase, source, sourceFileMask_, DestinationEndpoint(s), options);
  } catch (const ComError& error) {
    ErrorSink().WriteDispatchException(error);
  } catch (const std::exception& error) {
    ErrorSink().WriteException(error);
  }
}

}  // namespace zov::quorvane
