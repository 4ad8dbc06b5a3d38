// SSH key pairs without a server: generation, the private key saved with a
// pass phrase (mode 0600 whatever the umask and an earlier file) and loaded
// back, wrong pass phrases and files that are not keys, the public key line,
// files replaced whole, fingerprints, known-hosts names and files.
#include <gtest/gtest.h>
#include <libssh/libssh.h>
#include <sys/stat.h>

#include "platform/ssh/known_hosts.h"
#include "platform/ssh/sftp_client.h"
#include "platform/ssh/ssh_key.h"
#include "platform/ssh/ssh_test_support.h"

namespace zov::ssh {
namespace {

using testing::ReadWholeFile;
using testing::WriteWholeFile;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class SshKeyFiles : public ::testing::Test {
 protected:
  zov::testing::TempDir dir_;
};

TEST_F(SshKeyFiles, GeneratedPairSavesLoadsAndSignsIn) {
  std::string error;
  auto key = SshKey::GenerateEcdsaP521(&error);
  ASSERT_TRUE(key) << error;
  EXPECT_EQ(key->TypeName(), "ecdsa-sha2-nistp521");
  const std::string pub = key->PublicKeyText();
  EXPECT_EQ(pub.rfind("ecdsa-sha2-nistp521 AAAA", 0), 0u) << pub;
  EXPECT_EQ(pub.find('\n'), std::string::npos);

  // A wide earlier file and a permissive umask change nothing: 0600.
  const std::string priv = dir_.File("id_ecdsa");
  WriteWholeFile(priv, "old");
  chmod(priv.c_str(), 0666);
  mode_t old = umask(0);
  ASSERT_TRUE(key->SavePrivate(priv, "pass phrase 1", &error)) << error;
  umask(old);
  EXPECT_EQ(ModeOf(priv), 0600u);
  const std::string text = ReadWholeFile(priv);
  EXPECT_EQ(text.find("pass phrase 1"), std::string::npos);
  EXPECT_NE(text.find("PRIVATE KEY"), std::string::npos) << text;

  auto loaded = SshKey::LoadPrivate(priv, "pass phrase 1", &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->PublicKeyText(), pub);
  EXPECT_EQ(Fingerprint(loaded->Get()), Fingerprint(key->Get()));
  EXPECT_EQ(Fingerprint(key->Get()).rfind("SHA256:", 0), 0u);

  // Saved without a pass phrase it opens without one.
  ASSERT_TRUE(key->SavePrivate(dir_.File("plain"), "", &error)) << error;
  EXPECT_TRUE(SshKey::LoadPrivate(dir_.File("plain"), "", &error)) << error;
}

TEST_F(SshKeyFiles, WhatDoesNotOpenIsRefusedWithoutShowingThePassPhrase) {
  std::string error;
  auto key = SshKey::GenerateEcdsaP521(&error);
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->SavePrivate(dir_.File("id"), "right-Secret-9", &error)) << error;
  WriteWholeFile(dir_.File("text"), "this is not a key\n");
  WriteWholeFile(dir_.File("empty"), "");
  WriteWholeFile(dir_.File("pub"), key->PublicKeyText() + " c\n");
  struct Case {
    std::string path, passphrase, text;
  } cases[] = {
      {dir_.File("id"), "wrong-Secret-7", "holds no private key that the pass phrase opens"},
      {dir_.File("id"), "", "holds no private key that the pass phrase opens"},
      {dir_.File("text"), "Some-Pass-3", "holds no private key"},
      {dir_.File("empty"), "", "holds no private key"},
      {dir_.File("pub"), "", "holds no private key"},
      {dir_.File("missing"), "", "No such file or directory"},
      {dir_.path(), "", "not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.passphrase);
    error.clear();
    EXPECT_FALSE(SshKey::LoadPrivate(c.path, c.passphrase, &error));
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
    if (!c.passphrase.empty()) {
      EXPECT_EQ(error.find(c.passphrase), std::string::npos);
    }
  }
}

TEST_F(SshKeyFiles, FilesAreReplacedWholeOrLeftAlone) {
  std::string error;
  const std::string pub = dir_.File("id.pub");
  mode_t old = umask(077);
  ASSERT_TRUE(WriteFileReplacing(pub, "line one\n", 0644, &error)) << error;
  umask(old);
  EXPECT_EQ(ModeOf(pub), 0644u);
  EXPECT_EQ(ReadWholeFile(pub), "line one\n");

  // A folder that does not exist: nothing written, the reason named.
  EXPECT_FALSE(WriteFileReplacing(dir_.File("no/such/id.pub"), "x", 0644, &error));
  EXPECT_EQ(error, "Unable to write " + dir_.File("no/such/id.pub") + ": No such file or directory");
  auto key = SshKey::GenerateEcdsaP521(&error);
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->SavePrivate(dir_.File("no/id"), "p", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos);

  // A folder that cannot be written keeps its earlier file (root writes
  // anywhere, so the target is made a folder instead).
  ASSERT_EQ(mkdir(dir_.File("taken").c_str(), 0755), 0);
  EXPECT_FALSE(WriteFileReplacing(dir_.File("taken"), "x", 0644, &error));
  struct stat st {};
  ASSERT_EQ(stat(dir_.File("taken").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // No temporary files stay behind.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) entries += e.path().filename() != "id.pub" &&
                                                                                   e.path().filename() != "taken";
  EXPECT_EQ(entries, 0);
}

TEST(KnownHostsNames, NamesFilesAndKeptKeys) {
  EXPECT_EQ(KnownHostsName("sftp.example", 22), "sftp.example");
  EXPECT_EQ(KnownHostsName("127.0.0.1", 2222), "[127.0.0.1]:2222");

  std::string old = getenv("HOME") ? getenv("HOME") : "";
  setenv("ZOV_SSH_KNOWN_HOSTS", "/x/known", 1);
  EXPECT_EQ(KnownHostsFile(), "/x/known");
  unsetenv("ZOV_SSH_KNOWN_HOSTS");
  setenv("HOME", "/home/site", 1);
  EXPECT_EQ(KnownHostsFile(), "/home/site/.ssh/known_hosts");
  setenv("HOME", old.c_str(), 1);

  zov::testing::TempDir dir;
  std::string error;
  auto a = SshKey::GenerateEcdsaP521(&error);
  auto b = SshKey::GenerateEcdsaP521(&error);
  ASSERT_TRUE(a && b);
  WriteWholeFile(dir.File("kh"), "# comment\n\n[127.0.0.1]:2222 " + a->PublicKeyText() + "\n" +
                                     "other.example " + b->PublicKeyText() + "\n" + "garbage line\n" +
                                     "@revoked [127.0.0.1]:2222 " + b->PublicKeyText() + "\n" +
                                     "[127.0.0.1]:2222,alias " + b->PublicKeyText() + " note\n");
  auto kept = KeptHostKeys(dir.File("kh"), "[127.0.0.1]:2222");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].fingerprint, Fingerprint(a->Get()));
  EXPECT_EQ(kept[0].keyType, "ecdsa-sha2-nistp521");
  EXPECT_EQ(kept[1].fingerprint, Fingerprint(b->Get()));
  EXPECT_TRUE(KeptHostKeys(dir.File("missing"), "x").empty());
}

TEST(SftpListingLines, BuiltFromAttributesInTheLongForm) {
  const int64_t now = 1750000000;  // mid-June 2025
  ListingAttributes file;
  file.mode = 0100644;
  file.size = 3526;
  file.owner = "site";
  file.group = "users";
  file.mtime = now - 3 * 86400;
  std::string line = ListingLine(file, "a b.txt", now);
  EXPECT_EQ(line.rfind("-rw-r--r--    1 site     users            3526 Jun ", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - 8), " a b.txt");
  EXPECT_EQ(line[line.size() - 11], ':') << line;  // HH:MM for a recent date

  ListingAttributes dir;
  dir.mode = 040755;
  dir.uid = 1001;
  dir.gid = 1002;
  dir.mtime = now - 400 * 86400;  // more than half a year back: the year
  line = ListingLine(dir, "logs", now);
  EXPECT_EQ(line.rfind("drwxr-xr-x    1 1001     1002                0 ", 0), 0u) << line;
  EXPECT_NE(line.find("  2024 logs"), std::string::npos) << line;

  ListingAttributes odd;
  odd.mode = 0104755;
  odd.directory = false;
  odd.owner = "two words";
  odd.mtime = now;
  line = ListingLine(odd, "x", now);
  EXPECT_EQ(line.rfind("-rwsr-xr-x    1 two_words 0 ", 0), 0u) << line;
}

TEST(SshTimeouts, FromTheEnvironment) {
  setenv("ZOV_NET_TIMEOUT", "2.5", 1);
  EXPECT_EQ(SshTimeoutSeconds(), 3);
  setenv("ZOV_NET_TIMEOUT", "soon", 1);
  EXPECT_EQ(SshTimeoutSeconds(), 60);
  unsetenv("ZOV_NET_TIMEOUT");
  EXPECT_EQ(SshTimeoutSeconds(), 60);
}

}  // namespace
}  // namespace zov::ssh
