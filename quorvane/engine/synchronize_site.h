// A site's poller folder synchronised with its destination: both sides
// opened as file systems, the destination marked (".SynchVersion",
// ".SynchInProgress"), the poller folder uploaded under the rule file, the
// import files brought back, the marker removed and the run summed up.
//
//   SynchEndpoint source, destination;
//   source.path = "/srv/poller/DATA/";
//   destination.server = "synch1.example.com"; destination.useSFTP = true; ...
//   SynchronizeSite(&progress, programFolder, rules, source, destination, options);
//
// Opening a server with SFTP logs in with the site's key first. When that
// fails it logs in with the password and, when the server's
// ".ssh/authorized_keys" lacks the site's public key, appends that one line
// and logs in again with the key. The server's host key is always checked
// by the SFTP object: a server whose key is not known is never logged in
// to, with the password or otherwise.
//
// A run that ends early (an exception, a cancel, the process stopped)
// leaves ".SynchInProgress" on the server; the file systems are still closed
// on the way out, which writes back their date-time lists and hangs up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quorvane/engine/ssh_key_files.h"
#include "quorvane/engine/transfer_progress.h"
#include "quorvane/engine/transfer_rules.h"
#include "quorvane/filesystem/file_system.h"
#include "quorvane/filesystem/ras_connector.h"

namespace zov::quorvane {

// One side of a transfer.
struct SynchEndpoint {
  std::string path;      // the folder; on a server, the folder on the server
  std::string server;    // host names separated by ";"; empty: this machine
  std::string user;      // login name
  std::string password;  // in memory only
  bool secure = false;   // FTP over TLS
  bool passive = true;
  bool useIE = false;
  bool useSFTP = false;
  int32_t sftpPort = 22666;
  bool useDialUp = false;
  std::string dialUpEntry, dialUpPhoneNumber, dialUpCallbackNumber, dialUpUser, dialUpPassword, dialUpDomain;
  int32_t dialUpLoginRetries = 0;
};

// The flags of a poller-source run.
struct SiteSynchronization {
  bool transferUnchanged = false;
  bool doNotTransferSub = false;
  bool skipUpload = false;
  bool skipImport = false;
  int32_t sourceKeepDays = -1;
  int32_t destinationKeepDays = 100;
  bool keepNameCase = false;
  int32_t flushSeconds = 300;
};

// A connected file system for the endpoint, or null after reporting why
// (61235, 61241). *root gets the endpoint's folder with the separator
// appended (a share path as the folder it is mounted on).
std::unique_ptr<FileSystem> OpenFileSystem(const SynchEndpoint& endpoint, const SshKeyFiles& keys, std::string* root);
// False, with an error line naming the folder, when a root on this machine
// cannot be read: a missing or unmounted folder is not an empty one. A
// remote root is taken as it lists.
bool CheckSourceRoot(FileSystem& fileSystem, const std::string& root);
// The dial-up holder of the endpoint (without an object unless dial-up is on).
std::shared_ptr<RasConnector> MakeRasConnector(const SynchEndpoint& endpoint);

void SynchronizeSite(TransferProgress* dialog, const std::string& programFolder, const std::string& passPhrase,
                     const TransferRules& rules, const SynchEndpoint& source, const SynchEndpoint& destination,
                     const SiteSynchronization& options);

// ".SynchVersion": "2.7.1.0" and "Login=SSHKeys" or "Login=Password", CR LF ended.
void WriteSynchVersion(FileSystem& fileSystem, const std::string& root, bool keyLogin);
// ".SynchInProgress" put (holding the UTC time "m/d/yyyy h:m:s") or deleted.
void SetSynchInProgress(FileSystem& fileSystem, const std::string& root, bool on);
// The upload pass; the number of files sent.
int32_t SendPollerFiles(FileSystem& source, const TransferRules& rules, TransferProgress* dialog,
                        const std::string& sourceRoot, FileSystem& destination, const std::string& destinationRoot,
                        bool onlyChanged, bool recurse, int32_t sourceKeepDays, int32_t destinationKeepDays,
                        bool keepNameCase);

// Whether a file system is a remote one (its roots and names are
// upper-cased by a run unless the case is kept).
bool IsRemoteFamily(const FileSystem& fileSystem);
// The millisecond span since `start` on a 32-bit clock, as seconds.
double SecondsSince(uint32_t startMs);
uint32_t MillisecondClock();

}  // namespace zov::quorvane
