// A site synchronised with sshd on loopback: the key login and the key's
// installation, the markers, an upload that the next run finds up to date,
// the import files brought back, and the one-hour rule of date-time lists
// kept in local time.
#include "quorvane/engine/synchronize_site.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/com/server_test_support.h"
#include "quorvane/engine/engine_test_support.h"
#include "quorvane/engine/synchronize_directory.h"
#include "quorvane/filesystem/ftp_file_system.h"
#include "quorvane/filesystem/local_file_system.h"

namespace zov::quorvane {
namespace {

using testing::AccountFolder;
using testing::FixedTimeZone;
using testing::HasLine;
using testing::KnownSshd;
using testing::ReadFile;
using testing::SetModified;
using testing::WriteFile;

constexpr char kSyncAccount[] = "zovqsync";
constexpr char kPassPhrase[] = "Tq8wYz4bRn";

const char kSyncRules[] = R"(<POLLERS><POLLER><NAME>POLL07</NAME>
<FILE><NAME>*.LCK</NAME><TRANSFER>NEVER</TRANSFER></FILE>
<FILE><NAME>PRICES.###</NAME><PATH>IMPORT\</PATH><TRANSFER>IMPORT</TRANSFER><EXISTING>OVERWRITE</EXISTING></FILE>
</POLLER></POLLERS>)";

class SiteSync : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sshd_ = new KnownSshd(kSyncAccount); }
  static void TearDownTestSuite() {
    delete sshd_;
    sshd_ = nullptr;
  }
  void SetUp() override {
    ZOV_NEED_SERVER(zov::ssh::testing::SshdInstalled(), "needs sshd and root");
    ASSERT_TRUE(testing::RegisterServers());
    ASSERT_TRUE(sshd_->Ok());
    folder_ = std::make_unique<AccountFolder>(kSyncAccount, sshd_->server.Home(), "SITE");
    ASSERT_TRUE(folder_->Ok());
    // Every case starts from an account that knows no key.
    ASSERT_EQ(system(("rm -rf '" + sshd_->server.Home() + "/.ssh'").c_str()), 0);
    mkdir(Program().c_str(), 0700);
    mkdir(Data().c_str(), 0755);
    WriteFile(Program() + "Quorvane.xml", kSyncRules);
    SshKeyFiles(Program(), kSyncAccount, 1, kPassPhrase).GenerateIfMissing();
    ASSERT_TRUE(sinks_.error.lines.empty()) << sinks_.error.lines[0];
    rules_ = std::make_unique<TransferRules>();
    rules_->SetProgramFolder(Program());
    rules_->SetSite(101);
    rules_->SetPollerKind(7);
    ASSERT_TRUE(rules_->Load());
    source_.path = Data();
    destination_.server = "127.0.0.1";
    destination_.user = kSyncAccount;
    destination_.password = sshd_->server.Password();
    destination_.useSFTP = true;
    destination_.sftpPort = sshd_->server.Port();
    destination_.path = folder_->Relative() + "/";
  }
  std::string Program() const { return dir_.path() + "/q/"; }
  std::string Data() const { return dir_.path() + "/data/"; }
  std::string Server(const std::string& name) const { return folder_->Path() + name; }
  std::string AuthorizedKeys() const { return ReadFile(sshd_->server.Home() + "/.ssh/authorized_keys"); }
  std::string PublicKey() const { return ReadFile(Program() + "id_ecdsa.pub"); }
  void Run(const SiteSynchronization& options = {}) {
    SynchronizeSite(nullptr, Program(), kPassPhrase, *rules_, source_, destination_, options);
  }
  std::string LastSummary() const {
    for (auto it = sinks_.logScreen.lines.rbegin(); it != sinks_.logScreen.lines.rend(); ++it)
      if (it->rfind("Transferred ", 0) == 0) return it->substr(0, it->find(" in "));
    return "";
  }

  static KnownSshd* sshd_;
  zov::testing::TempDir dir_;
  testing::KeptSinks sinks_;
  std::unique_ptr<AccountFolder> folder_;
  std::unique_ptr<TransferRules> rules_;
  SynchEndpoint source_, destination_;
};

KnownSshd* SiteSync::sshd_ = nullptr;

TEST_F(SiteSync, KeyLogins) {
  const SiteSynchronization markersOnly{.skipUpload = true, .skipImport = true};
  struct Case {
    const char* label;
    bool keyOnServer;
    bool unusableKey;
    bool wrongPassword;
    std::vector<std::string> lines;  // the log-in lines, in order
    const char* login;               // .SynchVersion's login, null: not connected
    int keysOnServer;
  };
  const Case cases[] = {
      {"the key is on the server", true, false, false, {}, "SSHKeys", 1},
      {"the key is there but the site's own cannot be used",
       true,
       true,
       false,
       {"Trying SFTP username/password instead..."},
       "Password",
       1},
      {"a wrong password", false, false, true, {"Trying SFTP username/password instead..."}, nullptr, 0},
      {"the key is installed over a password session",
       false,
       false,
       false,
       {"Trying SFTP username/password instead...", "Appending public key...", "Logging in with key..."},
       "SSHKeys",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    sinks_.logScreen.lines.clear();
    sinks_.error.lines.clear();
    ASSERT_EQ(system(("rm -rf '" + sshd_->server.Home() + "/.ssh' '" + Server(".SynchVersion") + "'").c_str()), 0);
    if (c.keyOnServer) {
      mkdir((sshd_->server.Home() + "/.ssh").c_str(), 0700);
      WriteFile(sshd_->server.Home() + "/.ssh/authorized_keys", "ssh-ed25519 AAAAother other@HOST\n" + PublicKey());
      const std::string home = sshd_->server.Home();
      ASSERT_EQ(system(("chown -R " + std::string(kSyncAccount) + ": '" + home + "/.ssh'").c_str()), 0);
    }
    const std::string privateKey = ReadFile(Program() + "id_ecdsa");
    if (c.unusableKey) WriteFile(Program() + "id_ecdsa", "not a key");
    destination_.password = c.wrongPassword ? "not the password" : sshd_->server.Password();
    Run(markersOnly);
    WriteFile(Program() + "id_ecdsa", privateKey);

    std::vector<std::string> lines;
    for (const std::string& line : sinks_.logScreen.lines)
      if (line.rfind("Logging into", 0) != 0 && line.rfind("Transferred", 0) != 0) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(LastSummary(), "Transferred 0 files");
    if (c.login) {
      EXPECT_TRUE(sinks_.error.lines.empty()) << sinks_.error.lines[0];
      EXPECT_EQ(ReadFile(Server(".SynchVersion")), std::string("2.7.1.0\r\nLogin=") + c.login + "\r\n");
      EXPECT_FALSE(FileExists(Server(".SynchInProgress")));
    } else {
      ASSERT_EQ(sinks_.error.lines.size(), 1u);
      const std::string where = std::string(kSyncAccount) + "@127.0.0.1/" + destination_.path;
      EXPECT_EQ(sinks_.error.lines[0].rfind("Unable to connect to " + where + ".  ", 0), 0u) << sinks_.error.lines[0];
      EXPECT_FALSE(FileExists(Server(".SynchVersion")));
    }
    // The site's one line, never more.
    const std::string keys = AuthorizedKeys();
    int found = 0;
    for (size_t at = keys.find(PublicKey()); at != std::string::npos; at = keys.find(PublicKey(), at + 1)) ++found;
    EXPECT_EQ(found, c.keysOnServer);
  }
  // The next run after an installation logs in with the key at once.
  sinks_.logScreen.lines.clear();
  destination_.password = sshd_->server.Password();
  Run(markersOnly);
  EXPECT_FALSE(HasLine(sinks_.logScreen.lines, "Trying SFTP username/password instead..."));
  // No password shows anywhere.
  for (const auto* lines : {&sinks_.error.lines, &sinks_.logScreen.lines, &sinks_.status.lines})
    for (const std::string& line : *lines) EXPECT_EQ(line.find(sshd_->server.Password()), std::string::npos) << line;
}

TEST_F(SiteSync, AServerOfUnknownIdentityGetsNoPassword) {
  sshd_->ForgetKey();
  const size_t logged = sshd_->server.Log().size();
  Run({.skipUpload = true, .skipImport = true});
  WriteFile(getenv("ZOV_SSH_KNOWN_HOSTS"), sshd_->server.KnownHostsLine());
  ASSERT_EQ(sinks_.error.lines.size(), 1u);
  EXPECT_EQ(sinks_.error.lines[0].rfind("Unable to connect to ", 0), 0u);
  EXPECT_FALSE(FileExists(Server(".SynchVersion")));
  EXPECT_EQ(AuthorizedKeys(), "");
  const std::string log = sshd_->server.Log().substr(logged);
  EXPECT_EQ(log.find("password for " + std::string(kSyncAccount)), std::string::npos) << log;
}

TEST_F(SiteSync, UploadsThenFindsItUpToDateAndBringsImportsBack) {
  WriteFile(Data() + "SALES.101", "sales");
  WriteFile(Data() + "Shift r\xC3\xA9sum\xC3\xA9.dat", "names with blanks and letters beyond ASCII");
  WriteFile(Data() + "POLL.LCK", "lock");
  mkdir((Data() + "sub").c_str(), 0755);
  WriteFile(Data() + "sub/items.dat", "items");
  mkdir((Data() + "IMPORT").c_str(), 0755);
  mkdir(Server("IMPORT").c_str(), 0755);
  WriteFile(Server("IMPORT/PRICES.101"), "prices");
  folder_->GiveToAccount();

  Run();
  EXPECT_TRUE(sinks_.error.lines.empty()) << sinks_.error.lines[0];
  EXPECT_EQ(LastSummary(), "Transferred 4 files");  // three files and the import rule
  EXPECT_EQ(ReadFile(Server("SALES.101")), "sales");
  EXPECT_EQ(ReadFile(Server("SHIFT R\xC3\xA9SUM\xC3\xA9.DAT")), "names with blanks and letters beyond ASCII");
  EXPECT_EQ(ReadFile(Server("SUB/ITEMS.DAT")), "items");
  EXPECT_FALSE(FileExists(Server("POLL.LCK")));
  EXPECT_EQ(ReadFile(Data() + "IMPORT/PRICES.101"), "prices");
  EXPECT_FALSE(FileExists(Server("IMPORT/PRICES.101")));  // taken from the server
  EXPECT_FALSE(FileExists(Server(".SynchInProgress")));
  EXPECT_NE(ReadFile(Server(".DateTimeFileList")).find("\tSALES.101\n"), std::string::npos);

  Run();
  EXPECT_EQ(LastSummary(), "Transferred 0 files");

  WriteFile(Data() + "sub/items.dat", "items, changed");
  Run();
  EXPECT_EQ(LastSummary(), "Transferred 1 files");
  EXPECT_EQ(ReadFile(Server("SUB/ITEMS.DAT")), "items, changed");
  EXPECT_TRUE(sinks_.error.lines.empty()) << sinks_.error.lines[0];
}

TEST_F(SiteSync, AnHourMovedInALocalTimeListIsNoChange) {
  FixedTimeZone zone("America/New_York");
  // Local file times; the server's lists record 20 June 2025 12:00:00
  // New York time (16:00 UTC) with and without the UTC header.
  const time_t sent = 1750435200;  // 20 June 2025 16:00:00 UTC
  for (const char* name : {"HOUR.DAT", "MORE.DAT"}) {
    WriteFile(Data() + name, "same size");
    SetModified(Data() + name, sent - 3600);
  }
  mkdir(Server("LOCAL").c_str(), 0755);
  mkdir(Server("UTC").c_str(), 0755);
  WriteFile(Server("LOCAL/.DateTimeFileList"), "06/20/2025 12:00:00\tHOUR.DAT\n06/20/2025 12:00:01\tMORE.DAT\n");
  WriteFile(Server("UTC/.DateTimeFileList"), "TimeType=UTC\n06/20/2025 16:00:00\tHOUR.DAT\n");
  for (const char* side : {"LOCAL/", "UTC/"})
    for (const char* name : {"HOUR.DAT", "MORE.DAT"}) WriteFile(Server(std::string(side) + name), "same size");
  folder_->GiveToAccount();

  std::string root;
  std::unique_ptr<FileSystem> server =
      OpenFileSystem(destination_, SshKeyFiles(Program(), kSyncAccount, 1, kPassPhrase), &root);
  ASSERT_TRUE(server);
  LocalWinFileSystem poller;
  DirectorySynchronization call;
  call.source = &poller;
  call.sourceDirectory = Data();
  call.destination = server.get();
  call.mask = "*.DAT";
  call.destinationDirectory = root + "LOCAL/";
  // HOUR.DAT is exactly an hour off and stays; MORE.DAT a second more and goes.
  EXPECT_EQ(SynchronizeDirectory(call), 1);
  EXPECT_TRUE(HasLine(sinks_.status.lines, Data() + "HOUR.DAT already up to date."));
  call.destinationDirectory = root + "UTC/";
  EXPECT_EQ(SynchronizeDirectory(call), 2);
}

// Ends the server's sessions as the first file starts to go over.
class CuttingStatus : public Message {
 public:
  explicit CuttingStatus(const zov::ssh::testing::SshdServer& server) : server_(server) {}
  void Write(const std::string& text) override {
    if (!cut && text.rfind("Transferring file ", 0) == 0) {
      cut = true;
      server_.CutSessions();
    }
  }
  bool cut = false;

 private:
  const zov::ssh::testing::SshdServer& server_;
};

TEST_F(SiteSync, AServerThatGoesAwayMidRun) {
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) WriteFile(Data() + name, name);
  CuttingStatus status(sshd_->server);
  const Sinks kept = SetSinks({&sinks_.error, &sinks_.logScreen, &sinks_.screen, &status});
  Run();
  SetSinks(kept);
  ASSERT_TRUE(status.cut);
  // Reported, stopped, nothing claimed: the marker stays on the server.
  EXPECT_TRUE(HasLine(sinks_.error.lines, "Aborting file transfer."));
  EXPECT_EQ(LastSummary(), "Transferred 0 files");
  EXPECT_TRUE(FileExists(Server(".SynchInProgress")));
  EXPECT_FALSE(FileExists(Server("B.DAT")));
}

}  // namespace
}  // namespace zov::quorvane
