// OpenFileSystem with the key login, SynchronizeSite and the markers.
#include "quorvane/engine/synchronize_site.h"

#include <chrono>
#include <cstdio>

#include "quorvane/engine/import_pass.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/engine/synchronize_directory.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/ftp_file_system.h"
#include "quorvane/filesystem/local_file_system.h"
#include "platform/fs/temp_file.h"

namespace zov::quorvane {

namespace {

constexpr char kAuthorizedKeys[] = ".ssh/authorized_keys";

bool WriteTextFile(const std::string& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written;
}

// The site's public key: one line, without its line end; "" when the file
// cannot be read or holds anything else.
std::string ReadPublicKeyLine(const std::string& path) {
  std::string text;
  if (!ReadFileBytes(path, &text)) return {};
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (text.empty() || text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos)
    return {};
  return text;
}

// Password login, then the site's key installed when the server lacks it
// and a login with the key. True when connected either way.
bool LoginWithPasswordAndInstallKey(FTPFileSystem& fs, const SynchEndpoint& endpoint, const SshKeyFiles& keys) {
  WriteMessage(LogScreenSink(), "Trying SFTP username/password instead...");
  fs.SetPassword(endpoint.password);
  fs.LoadPrivateKey("", "");
  if (!fs.Connect()) return false;

  const std::string publicKey = ReadPublicKeyLine(keys.GetPublicKeyPath());
  bool installed = false, serverFileThere = false;
  std::string serverFile;
  {
    fs::TempFile copy("AK");
    if (copy.ok() && fs.GetFile(kAuthorizedKeys, copy.path())) {
      serverFileThere = ReadFileBytes(copy.path(), &serverFile);
      installed = serverFileThere && !publicKey.empty() && serverFile.find(publicKey) != std::string::npos;
    }
  }
  if (!installed) {
    WriteMessage(LogScreenSink(), "Appending public key...");
    // Exactly the one line, on a line of its own.
    fs::TempFile line("AK");
    const std::string lead = !serverFile.empty() && serverFile.back() != '\n' ? "\n" : "";
    std::string why;
    bool appended = false;
    if (publicKey.empty()) {
      why = "The file does not hold one public key line.";
    } else if (!line.ok() || !WriteTextFile(line.path(), lead + publicKey + "\n")) {
      why = "Unable to write a temporary file in " + fs::TempDirectory() + ".";
    } else {
      if (!serverFileThere) fs.MakeDirectory(".ssh");  // a new account has no such folder yet
      appended = fs.PutFileAppend(line.path(), kAuthorizedKeys);
      if (!appended) why = fs.GetLastErrorText();
    }
    if (appended) {
      WriteMessage(LogScreenSink(), "Logging in with key...");
      fs.Disconnect();
      fs.SetPassword("");
      fs.LoadPrivateKey(keys.GetPrivateKeyPath(), keys.PassPhrase());
      if (fs.Connect()) return true;
      WriteMessage(ErrorSink(), "Failed to login with key so will try with password again. %s",
                   fs.GetLastErrorText().c_str());
    } else {
      WriteMessage(ErrorSink(), "Unable to append public key %s. %s", keys.GetPublicKeyPath().c_str(), why.c_str());
    }
  }
  fs.SetPassword(endpoint.password);
  fs.LoadPrivateKey("", "");
  return fs.Connect();
}

std::unique_ptr<FileSystem> OpenRemote(const SynchEndpoint& endpoint, const SshKeyFiles& keys, std::string* root) {
  std::unique_ptr<FTPFileSystem> fs;
  if (endpoint.useDialUp)
    fs = std::make_unique<SyncRasFTPFileSystem>(MakeRasConnector(endpoint), endpoint.useIE, endpoint.useSFTP, 22);
  else
    fs = std::make_unique<SyncFTPFileSystem>(endpoint.useIE, endpoint.useSFTP,
                                             static_cast<int16_t>(endpoint.sftpPort));
  if (IZovFTP* ftp = fs->ftp()) {
    if (!endpoint.useIE) {
      ftp->SetSecureLogin(endpoint.secure);
      ftp->SetSecureTransfer(endpoint.secure);
      ftp->SetVerifyServerCertificate(true);
    }
    if (endpoint.useSFTP) ftp->SetPathPrefix("");
  }
  if (endpoint.useSFTP)
    fs->LoadPrivateKey(keys.GetPrivateKeyPath(), keys.PassPhrase());  // the first login is a key login
  else
    fs->SetPassword(endpoint.password);
  fs->SetPassive(endpoint.passive);
  fs->SetRootPath(endpoint.path);
  fs->SetUserName(endpoint.user);
  fs->SetServer(endpoint.server);
  *root = endpoint.path;
  fs->EnableDateTimeLists(true);
  WriteMessageId(LogScreenSink(), kIdsLoggingInto, endpoint.server.c_str(), root->c_str());

  bool connected = fs->Connect();
  if (!connected && endpoint.useSFTP) connected = LoginWithPasswordAndInstallKey(*fs, endpoint, keys);
  if (!connected) {
    const std::string where = endpoint.user + "@" + endpoint.server + "/" + endpoint.path;
    WriteMessageId(ErrorSink(), kIdsUnableToConnectTo, where.c_str(), fs->GetLastErrorText().c_str());
    return nullptr;
  }
  WriteMessage(StatusSink(), "%s", "");
  fs->AddTrailingSeparator(*root);
  return fs;
}

std::unique_ptr<FileSystem> OpenLocal(const SynchEndpoint& endpoint, std::string* root) {
  std::unique_ptr<LocalWinFileSystem> fs;
  if (endpoint.useDialUp) {
    auto dialUp = std::make_unique<RasWinFileSystem>(MakeRasConnector(endpoint));
    dialUp->SetRetries(endpoint.dialUpLoginRetries);
    fs = std::move(dialUp);
  } else {
    fs = std::make_unique<LocalWinFileSystem>();
  }
  fs->SetShareMachine(GetShareMachine(endpoint.path));
  fs->SetShareUserName(endpoint.user);
  fs->SetSharePassword(endpoint.password);
  if (!fs->Connect()) {
    WriteMessageId(ErrorSink(), kIdsUnableToConnectTo, endpoint.path.c_str(), fs->GetLastErrorText().c_str());
    return nullptr;
  }
  *root = LocalPathOfShare(endpoint.path);
  fs->AddTrailingSeparator(*root);
  // Folders of this machine are used as configured; names below them are
  // the run's to upper-case.
  fs->SetKeptCaseRoot(*root);
  return fs;
}

}  // namespace

bool IsRemoteFamily(const FileSystem& fileSystem) { return dynamic_cast<const FTPFileSystem*>(&fileSystem); }

uint32_t MillisecondClock() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

double SecondsSince(uint32_t startMs) {
  const uint32_t elapsed = MillisecondClock() - startMs;  // right across a wrap of the clock
  return elapsed / 1000.0;
}

bool CheckSourceRoot(FileSystem& fileSystem, const std::string& root) {
  auto* local = dynamic_cast<LocalWinFileSystem*>(&fileSystem);
  std::string why;
  if (!local || local->CanListDirectory(root, &why)) return true;
  WriteMessage(ErrorSink(), "Unable to read the folder %s. %s", root.c_str(), why.c_str());
  return false;
}

std::shared_ptr<RasConnector> MakeRasConnector(const SynchEndpoint& endpoint) {
  auto connector = std::make_shared<RasConnector>(endpoint.useDialUp ? CreateRasObject() : nullptr);
  connector->SetEntry(endpoint.dialUpEntry);
  connector->SetPhoneNumber(endpoint.dialUpPhoneNumber);
  connector->SetCallbackNumber(endpoint.dialUpCallbackNumber);
  connector->SetUserName(endpoint.dialUpUser);
  connector->SetPassword(endpoint.dialUpPassword);
  connector->SetDomain(endpoint.dialUpDomain);
  return connector;
}

std::unique_ptr<FileSystem> OpenFileSystem(const SynchEndpoint& endpoint, const SshKeyFiles& keys, std::string* root) {
  return endpoint.server.empty() ? OpenLocal(endpoint, root) : OpenRemote(endpoint, keys, root);
}

void WriteSynchVersion(FileSystem& fileSystem, const std::string& root, bool keyLogin) {
  fs::TempFile version("IP");
  const std::string text = std::string(kProgramVersion) + "\r\nLogin=" + (keyLogin ? "SSHKeys" : "Password") + "\r\n";
  if (version.ok() && WriteTextFile(version.path(), text)) fileSystem.PutFile(version.path(), root + ".SynchVersion");
}

void SetSynchInProgress(FileSystem& fileSystem, const std::string& root, bool on) {
  if (!on) {
    fileSystem.DeleteFile(root + ".SynchInProgress");
    return;
  }
  fs::TempFile marker("IP");
  const DateFields f = FieldsOf(GetCurrentUtcDateTime());
  const std::string text = FormatText("%d/%d/%d %d:%d:%d", f.month, f.day, f.year, f.hour, f.minute, f.second);
  if (marker.ok() && WriteTextFile(marker.path(), text)) fileSystem.PutFile(marker.path(), root + ".SynchInProgress");
}

int32_t SendPollerFiles(FileSystem& source, const TransferRules& rules, TransferProgress* dialog,
                        const std::string& sourceRoot, FileSystem& destination, const std::string& destinationRoot,
                        bool onlyChanged, bool recurse, int32_t sourceKeepDays, int32_t destinationKeepDays,
                        bool keepNameCase) {
  FileInfoList excluded, neverOverwrite, purge;
  rules.GetExcludedRules(source.GetSeparator(), &excluded);
  rules.GetNeverOverwriteRules(source.GetSeparator(), &neverOverwrite);
  rules.GetPurgeRules(&purge);
  DirectorySynchronization call;
  call.dialog = dialog;
  call.source = &source;
  call.sourceDirectory = sourceRoot;
  call.destination = &destination;
  call.destinationDirectory = destinationRoot;
  call.mask = "*";
  call.excluded = &excluded;
  call.neverOverwrite = &neverOverwrite;
  call.purge = &purge;
  call.sourceKeepDays = sourceKeepDays;
  call.destinationKeepDays = destinationKeepDays;
  call.onlyChanged = onlyChanged;
  call.recurse = recurse;
  call.includeHidden = false;
  call.overwriteExisting = true;
  call.deleteAfterTransfer = false;
  call.keepNameCase = keepNameCase;
  call.retries = 2;
  return SynchronizeDirectory(call);
}

void SynchronizeSite(TransferProgress* dialog, const std::string& programFolder, const std::string& passPhrase,
                     const TransferRules& rules, const SynchEndpoint& source, const SynchEndpoint& destination,
                     const SiteSynchronization& options) {
  const uint32_t start = MillisecondClock();
  long count = 0;
  std::string sourceRoot, destinationRoot;
  std::unique_ptr<FileSystem> from =
      OpenFileSystem(source, SshKeyFiles(programFolder, source.user, 1, passPhrase), &sourceRoot);
  std::unique_ptr<FileSystem> to =
      OpenFileSystem(destination, SshKeyFiles(programFolder, destination.user, 1, passPhrase), &destinationRoot);
  bool keyLogin = false;
  if (auto* remote = dynamic_cast<FTPFileSystem*>(to.get())) {
    keyLogin = remote->KeyLoginWithoutPassword();
    if (options.flushSeconds > 0) {
      remote->SetFlushInterval(options.flushSeconds);
      remote->SetLastFlush(GetCurrentDateTime());
    }
  }
  if (!options.keepNameCase) {
    // Folders of this machine keep their configured names.
    if (from && IsRemoteFamily(*from)) sourceRoot = AsciiUpper(sourceRoot);
    if (to && IsRemoteFamily(*to)) destinationRoot = AsciiUpper(destinationRoot);
  }
  // An unreadable poller folder ends the run before the server is touched.
  if (from && to && CheckSourceRoot(*from, sourceRoot)) {
    MakeDirectoryPath(*to, destinationRoot);
    WriteSynchVersion(*to, destinationRoot, keyLogin);
    SetSynchInProgress(*to, destinationRoot, true);
    if (!options.skipUpload)
      count = SendPollerFiles(*from, rules, dialog, sourceRoot, *to, destinationRoot, !options.transferUnchanged,
                              !options.doNotTransferSub, options.sourceKeepDays, options.destinationKeepDays,
                              options.keepNameCase);
    if (!options.skipImport)
      count += ReceiveImportFiles(*from, *to, dialog, rules, destinationRoot, sourceRoot, options.keepNameCase);
    // A canceled run did not finish its upload: the server keeps seeing it
    // as under way, as after any other early end.
    if (!dialog || !dialog->IsCanceled()) SetSynchInProgress(*to, destinationRoot, false);
  }
  // Closing writes back the date-time lists and hangs up.
  from.reset();
  to.reset();
  WriteMessageId(LogScreenSink(), kIdsTransferredFiles, count, SecondsSince(start));
}

}  // namespace zov::quorvane
