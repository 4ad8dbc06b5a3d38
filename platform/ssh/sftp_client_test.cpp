// SFTP connections against OpenSSH's sshd on loopback: every byte up and
// down (sizes around the request sizes, empty files, appends), listings
// (long names, unsafe names shown, links to files looked through), the file commands and their errors,
// the host-key rules (kept, unknown, accepted on first use, changed), the
// password and key logons, dead hosts, a server gone mid-transfer (the old
// local copy kept), and requests sent ahead of their replies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/com/server_test_support.h"
#include "platform/ssh/sftp_client.h"
#include "platform/ssh/ssh_test_support.h"

namespace zov::ssh {
namespace {

using testing::RandomBytes;
using testing::ReadWholeFile;
using testing::SshdServer;
using testing::SshRemoteFolder;
using testing::WriteWholeFile;

// Keeps what a connection reports.
struct SftpRecorder : SftpEvents {
  void HostFingerprint(const HostKeyCheck& check, bool* accept) override {
    checks.push_back(check);
    if (acceptUnknown && check.state == HostKeyCheck::State::kUnknown) *accept = true;
    if (acceptAll) *accept = true;
  }
  void ListItems(const std::string& fileInfo) override { lines += fileInfo; }
  void Done(int code, const std::string& text) override { done.emplace_back(code, text); }
  std::vector<HostKeyCheck> checks;
  std::string lines;
  std::vector<std::pair<int, std::string>> done;
  bool acceptUnknown = false;
  bool acceptAll = false;
};

class SftpLayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (testing::SshdInstalled()) server_ = new SshdServer("zovsshlayer");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ZOV_NEED_SERVER(testing::SshdInstalled(), "needs root and /usr/sbin/sshd (scripts/setup installs it)");
    ASSERT_TRUE(server_->Ok()) << server_->Log();
    WriteWholeFile(knownHosts_, server_->KnownHostsLine());
    setenv("ZOV_NET_TIMEOUT", "20", 1);
  }
  void TearDown() override { unsetenv("ZOV_NET_TIMEOUT"); }
  // A connection with the password, checked against knownHosts_.
  std::unique_ptr<SftpClient> Connected(SftpRecorder* events = nullptr) {
    auto c = std::make_unique<SftpClient>(events);
    c->SetKnownHostsFile(knownHosts_);
    c->SetLogin(server_->User(), server_->Password());
    EXPECT_TRUE(c->Connect("127.0.0.1", server_->Port())) << c->LastError();
    return c;
  }

  static SshdServer* server_;
  zov::testing::TempDir local_;
  std::string knownHosts_ = local_.File("known_hosts");
};
SshdServer* SftpLayer::server_ = nullptr;

TEST_F(SftpLayer, EveryByteGoesUpAndComesBack) {
  SshRemoteFolder folder(*server_, "bytes");
  ASSERT_TRUE(folder.Ok());
  SftpRecorder events;
  auto sftp = Connected(&events);
  ASSERT_TRUE(sftp->Connected());
  ASSERT_EQ(events.checks.size(), 1u);
  EXPECT_EQ(events.checks[0].state, HostKeyCheck::State::kKnown);
  EXPECT_EQ(events.checks[0].name, "[127.0.0.1]:" + std::to_string(server_->Port()));

  const size_t sizes[] = {0, 1, 65535, 65536, 65537, 261121, 3 * 1024 * 1024 + 123};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string data = RandomBytes(size, static_cast<unsigned>(size));
    const std::string source = local_.File("up.bin");
    WriteWholeFile(source, data);
    const std::string remote = folder.Relative() + "/f" + std::to_string(size);
    ASSERT_TRUE(sftp->Upload(source, remote)) << sftp->LastError();
    EXPECT_EQ(sftp->LastErrorCode(), 0);
    EXPECT_TRUE(ReadWholeFile(folder.Path() + "/f" + std::to_string(size)) == data);

    const std::string back = local_.File("down.bin");
    WriteWholeFile(back, std::string(size + 100, 'x'));  // a longer file is replaced
    ASSERT_TRUE(sftp->Download(remote, back)) << sftp->LastError();
    EXPECT_TRUE(ReadWholeFile(back) == data);
  }
  // Appending onto a file and onto one that does not exist yet.
  WriteWholeFile(local_.File("a"), "first\n");
  WriteWholeFile(local_.File("b"), "second\n");
  ASSERT_TRUE(sftp->Upload(local_.File("a"), folder.Relative() + "/log"));
  ASSERT_TRUE(sftp->UploadAppend(local_.File("b"), folder.Relative() + "/log")) << sftp->LastError();
  ASSERT_TRUE(sftp->UploadAppend(local_.File("b"), folder.Relative() + "/new")) << sftp->LastError();
  EXPECT_EQ(ReadWholeFile(folder.Path() + "/log"), "first\nsecond\n");
  EXPECT_EQ(ReadWholeFile(folder.Path() + "/new"), "second\n");
  EXPECT_EQ(events.done.back(), std::make_pair(0, std::string()));
}

TEST_F(SftpLayer, ListingsKeepLongNamesShowUnsafeNamesAndLookThroughLinksToFiles) {
  SshRemoteFolder folder(*server_, "listing");
  ASSERT_TRUE(folder.Ok());
  WriteWholeFile(folder.Path() + "/a b.txt", "abc");
  WriteWholeFile(folder.Path() + "/ blank ", "abcd");
  ASSERT_EQ(mkdir((folder.Path() + "/logs").c_str(), 0755), 0);
  for (const char* bad : {"back\\slash", "line\nbreak", "tab\tname", "bell\x07"})
    WriteWholeFile(folder.Path() + "/" + bad, "x");
  ASSERT_EQ(symlink("a b.txt", (folder.Path() + "/filelink").c_str()), 0);
  ASSERT_EQ(symlink("logs", (folder.Path() + "/dirlink").c_str()), 0);
  ASSERT_EQ(symlink("nothing", (folder.Path() + "/dangling").c_str()), 0);
  SftpRecorder events;
  auto sftp = Connected(&events);
  ASSERT_TRUE(sftp->ListDirectory(folder.Relative())) << sftp->LastError();
  std::vector<std::string> lines;
  for (size_t start = 0, nl; (nl = events.lines.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(events.lines.substr(start, nl - start));
  ASSERT_EQ(lines.size(), 10u) << events.lines;
  // Each line ends with one blank and the name, blanks kept; a name no path
  // may be built from shows its control characters and backslashes.
  auto line = [&](const std::string& name) {
    for (const std::string& l : lines)
      if (l.size() > name.size() + 1 && l.compare(l.size() - name.size() - 1, std::string::npos, " " + name) == 0 &&
          l[l.size() - name.size() - 2] != ' ')
        return l;
    return std::string();
  };
  EXPECT_EQ(line("a b.txt").rfind("-rw-", 0), 0u) << events.lines;
  EXPECT_NE(line("a b.txt").find(" 3 "), std::string::npos);
  EXPECT_EQ(line(" blank ").rfind("-rw-", 0), 0u) << events.lines;
  EXPECT_EQ(line("logs").rfind("d", 0), 0u);
  for (const char* shown : {"back\\x5Cslash", "line\\x0Abreak", "tab\\x09name", "bell\\x07"})
    EXPECT_NE(line(shown), "") << shown << "\n" << events.lines;
  // A link to a file is that file; other links stay links.
  EXPECT_EQ(line("filelink").rfind("-rw-", 0), 0u) << events.lines;
  EXPECT_NE(line("filelink").find(" 3 "), std::string::npos);
  EXPECT_EQ(line("dirlink").rfind("l", 0), 0u) << events.lines;
  EXPECT_EQ(line("dangling").rfind("l", 0), 0u) << events.lines;

  // A file is no folder; a missing folder is named in the text.
  EXPECT_FALSE(sftp->ListDirectory(folder.Relative() + "/a b.txt"));
  EXPECT_FALSE(sftp->ListDirectory(folder.Relative() + "/missing"));
  EXPECT_EQ(sftp->LastErrorCode(), 2);
  EXPECT_EQ(sftp->LastError(), "Unable to list " + folder.Relative() + "/missing: No such file");
  EXPECT_EQ(events.done.back().second, sftp->LastError());
}

TEST_F(SftpLayer, FileCommandsAndTheirErrors) {
  SshRemoteFolder folder(*server_, "commands");
  ASSERT_TRUE(folder.Ok());
  const std::string r = folder.Relative();
  {
    SftpClient idle;
    EXPECT_FALSE(idle.Upload(local_.File("x"), "x"));
    EXPECT_EQ(idle.LastErrorCode(), SftpClient::kErrNotConnected);
    EXPECT_EQ(idle.LastError(), "Not connected.");
    EXPECT_FALSE(idle.Rename("a", "b"));
    EXPECT_FALSE(idle.ListDirectory("."));
  }
  auto sftp = Connected();
  EXPECT_TRUE(sftp->MakeDirectory(r + "/sub")) << sftp->LastError();
  EXPECT_FALSE(sftp->MakeDirectory(r + "/sub"));
  WriteWholeFile(local_.File("one"), "1");
  ASSERT_TRUE(sftp->Upload(local_.File("one"), r + "/sub/one.txt"));
  EXPECT_FALSE(sftp->RemoveDirectory(r + "/sub"));  // not empty
  EXPECT_TRUE(sftp->Rename(r + "/sub/one.txt", r + "/two.txt")) << sftp->LastError();
  EXPECT_EQ(ReadWholeFile(folder.Path() + "/two.txt"), "1");
  EXPECT_TRUE(sftp->Delete(r + "/two.txt"));
  EXPECT_TRUE(sftp->RemoveDirectory(r + "/sub"));

  struct Case {
    std::function<bool()> call;
    int code;
    std::string text;
  } cases[] = {
      {[&] { return sftp->Delete(r + "/two.txt"); }, 2, "Unable to delete " + r + "/two.txt: No such file"},
      {[&] { return sftp->Download(r + "/none", local_.File("none")); }, 2,
       "Unable to open remote file " + r + "/none: No such file"},
      {[&] { return sftp->Upload(local_.File("none"), r + "/x"); }, SftpClient::kErrLocalFile,
       "Unable to open local file " + local_.File("none") + ": No such file or directory"},
      {[&] { return sftp->Download(r, local_.File("d")); }, 4, "Unable to read remote file " + r + ": it is a folder"},
      {[&] { return sftp->Upload(local_.File("one"), "/root-only/x"); }, 2, "Unable to open remote file /root-only/x: No such file"},
      // The local name is looked at before the remote file is opened.
      {[&] { return sftp->Download(r + "/../" + r, local_.File("no/such/dir/f")); }, SftpClient::kErrLocalFile,
       "Unable to open local file " + local_.File("no/such/dir/f") + ": No such file or directory"},
      {[&] { return sftp->Delete(std::string("a\0b", 3)); }, SftpClient::kErrBadPath,
       "Invalid path: a NUL byte in the name"},
      {[&] { return sftp->Rename(r + "/nothing", r + "/else"); }, 2,
       "Unable to rename " + r + "/nothing to " + r + "/else: No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(sftp->LastErrorCode(), c.code);
    EXPECT_EQ(sftp->LastError(), c.text);
  }
  // A download into a missing local folder names the local file; the remote
  // file is not touched.
  WriteWholeFile(folder.Path() + "/keep", "k");
  EXPECT_FALSE(sftp->Download(r + "/keep", local_.File("no/such/dir/f")));
  EXPECT_EQ(sftp->LastError(), "Unable to open local file " + local_.File("no/such/dir/f") +
                                   ": No such file or directory");
  // A download onto a link replaces the link, never writing through it; a
  // new file gets 0644 less the umask, a replaced one keeps its mode.
  WriteWholeFile(local_.File("theirs"), "theirs");
  ASSERT_EQ(symlink(local_.File("theirs").c_str(), local_.File("link").c_str()), 0);
  WriteWholeFile(local_.File("kept"), "old");
  ASSERT_EQ(chmod(local_.File("kept").c_str(), 0600), 0);
  const mode_t mask = umask(0);
  umask(mask);
  for (const auto& [name, mode] : {std::pair<std::string, mode_t>{"link", 0644 & ~mask}, {"kept", 0600}, {"new", 0644 & ~mask}}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(sftp->Download(r + "/keep", local_.File(name))) << sftp->LastError();
    EXPECT_EQ(ReadWholeFile(local_.File(name)), "k");
    struct stat st {};
    EXPECT_EQ(lstat(local_.File(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, S_IFREG | mode);
  }
  EXPECT_EQ(ReadWholeFile(local_.File("theirs")), "theirs");
}

TEST_F(SftpLayer, HostKeysFollowTheKnownHostsFile) {
  std::string error;
  auto other = SshKey::GenerateEcdsaP521(&error);
  ASSERT_TRUE(other);
  const std::string name = "[127.0.0.1]:" + std::to_string(server_->Port());
  const std::string file = local_.File("kh-cases");

  // Unknown: refused, and the file stays as it was.
  {
    unlink(file.c_str());
    SftpRecorder events;
    SftpClient c(&events);
    c.SetKnownHostsFile(file);
    c.SetLogin(server_->User(), server_->Password());
    EXPECT_FALSE(c.Connect("127.0.0.1", server_->Port()));
    EXPECT_EQ(c.LastErrorCode(), SftpClient::kErrHostKey);
    ASSERT_EQ(events.checks.size(), 1u);
    EXPECT_EQ(events.checks[0].state, HostKeyCheck::State::kUnknown);
    EXPECT_EQ(c.LastError(), "The host key of " + name + ", " + events.checks[0].fingerprint +
                                 " (ssh-ed25519), is not in the known-hosts file " + file +
                                 ". The connection was refused.");
    EXPECT_FALSE(c.Connected());
    EXPECT_NE(access(file.c_str(), F_OK), 0);
  }
  // Unknown, accepted by the handler: kept in the file, known next time.
  {
    SftpRecorder events;
    events.acceptUnknown = true;
    SftpClient c(&events);
    c.SetKnownHostsFile(file);
    c.SetLogin(server_->User(), server_->Password());
    ASSERT_TRUE(c.Connect("127.0.0.1", server_->Port())) << c.LastError();
    EXPECT_EQ(ReadWholeFile(file).rfind(name + " ssh-ed25519 AAAA", 0), 0u) << ReadWholeFile(file);
    SftpRecorder again;
    SftpClient d(&again);
    d.SetKnownHostsFile(file);
    d.SetLogin(server_->User(), server_->Password());
    ASSERT_TRUE(d.Connect("127.0.0.1", server_->Port())) << d.LastError();
    EXPECT_EQ(again.checks.at(0).state, HostKeyCheck::State::kKnown);
    EXPECT_EQ(again.checks[0].fingerprint, events.checks.at(0).fingerprint);
  }
  // Changed: refused even when the handler accepts, naming both keys.
  {
    WriteWholeFile(file, "# kept earlier\n" + name + " " + other->PublicKeyText() + "\n");
    SftpRecorder events;
    events.acceptAll = true;
    SftpClient c(&events);
    c.SetKnownHostsFile(file);
    c.SetLogin(server_->User(), server_->Password());
    EXPECT_FALSE(c.Connect("127.0.0.1", server_->Port()));
    ASSERT_EQ(events.checks.size(), 1u);
    EXPECT_EQ(events.checks[0].state, HostKeyCheck::State::kChanged);
    EXPECT_EQ(events.checks[0].keptFingerprint, Fingerprint(other->Get()));
    EXPECT_EQ(c.LastError(), "The host key of " + name + " has changed: the server offers " +
                                 events.checks[0].fingerprint + " (ssh-ed25519), the known-hosts file " + file +
                                 " keeps " + Fingerprint(other->Get()) +
                                 " (ecdsa-sha2-nistp521). The connection was refused.");
    EXPECT_EQ(ReadWholeFile(file), "# kept earlier\n" + name + " " + other->PublicKeyText() + "\n");
  }
  // The same key kept under the other name (port 22 form) is not this server's.
  {
    WriteWholeFile(file, "127.0.0.1 " + other->PublicKeyText() + "\n");
    SftpRecorder events;
    SftpClient c(&events);
    c.SetKnownHostsFile(file);
    EXPECT_FALSE(c.Connect("127.0.0.1", server_->Port()));
    EXPECT_EQ(events.checks.at(0).state, HostKeyCheck::State::kUnknown);
  }
  // The handler may refuse a kept key too.
  {
    struct Refuse : SftpEvents {
      void HostFingerprint(const HostKeyCheck&, bool* accept) override { *accept = false; }
    } refuse;
    SftpClient c(&refuse);
    c.SetKnownHostsFile(knownHosts_);
    EXPECT_FALSE(c.Connect("127.0.0.1", server_->Port()));
    EXPECT_EQ(c.LastError(), "The host key of " + name + " was refused.");
  }
}

TEST_F(SftpLayer, PasswordAndKeyLogons) {
  // A wrong password: refused, the password never shown.
  {
    SftpClient c;
    c.SetKnownHostsFile(knownHosts_);
    c.SetLogin(server_->User(), "Wrong-Pass-4711");
    EXPECT_FALSE(c.Connect("127.0.0.1", server_->Port()));
    EXPECT_EQ(c.LastErrorCode(), SftpClient::kErrLogon);
    EXPECT_EQ(c.LastError().rfind("The server refused the password of user " + server_->User(), 0), 0u)
        << c.LastError();
    EXPECT_EQ(c.LastError().find("Wrong-Pass-4711"), std::string::npos);
  }
  // A key the server does not know, then the same key installed.
  std::string error;
  std::shared_ptr<SshKey> key = SshKey::GenerateEcdsaP521(&error);
  ASSERT_TRUE(key);
  SshRemoteFolder folder(*server_, "keys");
  ASSERT_TRUE(folder.Ok());
  const std::string sshDir = server_->Home() + "/.ssh";
  const std::string authorized = sshDir + "/authorized_keys";
  const std::string before = ReadWholeFile(authorized);
  {
    SftpClient c;
    c.SetKnownHostsFile(knownHosts_);
    c.SetLogin(server_->User(), "");
    c.SetPrivateKey(key);
    EXPECT_FALSE(c.Connect("127.0.0.1", server_->Port()));
    EXPECT_EQ(c.LastError().rfind("The server refused the key of user " + server_->User(), 0), 0u) << c.LastError();
  }
  {
    auto sftp = Connected();
    sftp->MakeDirectory(".ssh");
    WriteWholeFile(local_.File("id.pub"), key->PublicKeyText() + " test@layer\n");
    ASSERT_TRUE(sftp->UploadAppend(local_.File("id.pub"), ".ssh/authorized_keys")) << sftp->LastError();
  }
  {
    SftpClient c;
    c.SetKnownHostsFile(knownHosts_);
    c.SetLogin(server_->User(), "");
    c.SetPrivateKey(key);
    ASSERT_TRUE(c.Connect("127.0.0.1", server_->Port())) << c.LastError();
    WriteWholeFile(local_.File("k"), "by key");
    EXPECT_TRUE(c.Upload(local_.File("k"), folder.Relative() + "/k"));
    EXPECT_EQ(ReadWholeFile(folder.Path() + "/k"), "by key");
  }
  WriteWholeFile(authorized, before);
}

TEST_F(SftpLayer, DeadHostsAndServersThatGoAway) {
  // Nothing listens.
  {
    SftpClient c;
    c.SetKnownHostsFile(knownHosts_);
    EXPECT_FALSE(c.Connect("127.0.0.1", testing::FreeSshPort()));
    EXPECT_EQ(c.LastErrorCode(), SftpClient::kErrConnect);
    EXPECT_NE(c.LastError().find("Connection refused"), std::string::npos) << c.LastError();
    EXPECT_FALSE(c.Connect("", 22));
    EXPECT_EQ(c.LastError(), "No server name was given.");
    EXPECT_FALSE(c.Connect("no-such-host.invalid", 22));
    EXPECT_FALSE(c.LastError().empty());
  }
  // A server that closes while a large file comes down over an old copy:
  // the old copy stays byte for byte and nothing is left beside it.
  SshRemoteFolder folder(*server_, "cut");
  ASSERT_TRUE(folder.Ok());
  WriteWholeFile(folder.Path() + "/big", RandomBytes(64 << 20, 5));
  const std::string old = RandomBytes(100000, 6);
  WriteWholeFile(local_.File("big"), old);
  auto names = [&] {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(local_.path())) found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<std::string> before = names();
  auto sftp = Connected();
  std::atomic<bool> finished{false};
  // Cut once more than 1 MiB has come down, into whichever file it goes.
  auto underWay = [&] {
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(local_.path(), ignored)) {
      struct stat st {};
      if (stat(e.path().c_str(), &st) == 0 && st.st_size > (1 << 20)) return true;
    }
    return false;
  };
  std::thread cutter([&] {
    for (int i = 0; i < 2000 && !finished && !underWay(); ++i) usleep(1000);
    server_->CutSessions();
  });
  bool ok = sftp->Download(folder.Relative() + "/big", local_.File("big"));
  finished = true;
  cutter.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(sftp->LastErrorCode(), SftpClient::kErrConnectionLost) << sftp->LastError();
  EXPECT_NE(sftp->LastError().find("Unable to read remote file " + folder.Relative() + "/big"), std::string::npos)
      << sftp->LastError();
  const std::string now = ReadWholeFile(local_.File("big"));
  EXPECT_TRUE(now == old) << now.size() << " bytes where the old copy had " << old.size();
  EXPECT_EQ(names(), before);
  // Every later call fails the same way, without hanging.
  EXPECT_FALSE(sftp->Delete(folder.Relative() + "/big"));
  EXPECT_EQ(sftp->LastErrorCode(), SftpClient::kErrConnectionLost);
}

// Requests sent ahead of their replies: a folder that takes several listing
// replies, a write refused in the middle of a file with more writes under
// way, and a server that goes away while an upload's writes are in flight.
TEST_F(SftpLayer, RequestsUnderWayTogether) {
  SshRemoteFolder folder(*server_, "ahead");
  ASSERT_TRUE(folder.Ok());
  for (int i = 0; i < 250; ++i) WriteWholeFile(folder.Path() + "/n" + std::to_string(i), std::to_string(i));
  SftpRecorder events;
  auto sftp = Connected(&events);
  ASSERT_TRUE(sftp->ListDirectory(folder.Relative())) << sftp->LastError();
  EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), '\n'), 250) << events.lines.substr(0, 200);
  for (const char* name : {" n0\n", " n137\n", " n249\n"})
    EXPECT_NE(events.lines.find(name), std::string::npos) << name;
  // The closes not waited for are read before the next command.
  ASSERT_TRUE(sftp->Download(folder.Relative() + "/n7", local_.File("n7"))) << sftp->LastError();
  EXPECT_EQ(ReadWholeFile(local_.File("n7")), "7");
  ASSERT_TRUE(sftp->Rename(folder.Relative() + "/n7", folder.Relative() + "/seven")) << sftp->LastError();
  ASSERT_TRUE(sftp->Delete(folder.Relative() + "/seven")) << sftp->LastError();

  // Every write to /dev/full is refused: the first refusal fails the upload,
  // and the replies still owed do not spill into the next request.
  const std::string big = local_.File("big.bin");
  WriteWholeFile(big, RandomBytes(3 * 1024 * 1024 + 7, 11));
  EXPECT_FALSE(sftp->Upload(big, "/dev/full"));
  EXPECT_EQ(sftp->LastErrorCode(), 4) << sftp->LastError();
  EXPECT_EQ(sftp->LastError(), "Unable to write remote file /dev/full: Failure");
  ASSERT_TRUE(sftp->Upload(big, folder.Relative() + "/big")) << sftp->LastError();
  EXPECT_TRUE(ReadWholeFile(folder.Path() + "/big") == ReadWholeFile(big));
  events.lines.clear();
  ASSERT_TRUE(sftp->ListDirectory(folder.Relative())) << sftp->LastError();
  EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), '\n'), 250);

  // The server goes away while writes are under way.
  WriteWholeFile(big, RandomBytes(64 << 20, 12));
  std::atomic<bool> finished{false};
  std::thread cutter([&] {
    const std::string target = folder.Path() + "/cut";
    for (int i = 0; i < 2000 && !finished; ++i) {
      struct stat st {};
      if (stat(target.c_str(), &st) == 0 && st.st_size > (1 << 20)) break;
      usleep(1000);
    }
    server_->CutSessions();
  });
  bool ok = sftp->Upload(big, folder.Relative() + "/cut");
  finished = true;
  cutter.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(sftp->LastErrorCode(), SftpClient::kErrConnectionLost) << sftp->LastError();
  EXPECT_EQ(sftp->LastError().rfind("Unable to write remote file " + folder.Relative() + "/cut: ", 0), 0u)
      << sftp->LastError();
  EXPECT_FALSE(sftp->ListDirectory(folder.Relative()));
  EXPECT_EQ(sftp->LastErrorCode(), SftpClient::kErrConnectionLost);
  EXPECT_FALSE(sftp->Upload(big, folder.Relative() + "/again"));
  EXPECT_EQ(sftp->LastErrorCode(), SftpClient::kErrConnectionLost);
}

}  // namespace
}  // namespace zov::ssh
