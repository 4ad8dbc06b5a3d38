// The site's key pair, made through Wirrow's SFTP object created by class
// ID from the test's registry.
#include "quorvane/engine/ssh_key_files.h"

#include <gtest/gtest.h>

#include "quorvane/engine/engine_test_support.h"

namespace zov::quorvane {
namespace {

using testing::ReadFile;
using testing::WriteFile;

class SshKeyFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::RegisterServers()); }
  std::string Folder() const { return dir_.path() + "/"; }
  zov::testing::TempDir dir_;
  testing::KeptSinks sinks_;
};

TEST_F(SshKeyFilesTest, AMissingFileMakesANewPair) {
  const SshKeyFiles keys(Folder(), "synch007", 7, "Tq8wYz4bRn");
  EXPECT_EQ(keys.GetPrivateKeyPath(), Folder() + "id_ecdsa");
  EXPECT_EQ(keys.GetPublicKeyPath(), Folder() + "id_ecdsa.pub");
  WriteFile(keys.GetPublicKeyPath(), "old public key\n");
  EXPECT_FALSE(keys.Exist());
  keys.GenerateIfMissing();
  EXPECT_TRUE(sinks_.error.lines.empty()) << sinks_.error.lines[0];
  ASSERT_TRUE(keys.Exist());
  const std::string pub = ReadFile(keys.GetPublicKeyPath());
  EXPECT_EQ(pub.rfind("ecdsa-sha2-nistp521 ", 0), 0u) << pub;
  const std::string comment = " synch007s7@" + MachineName() + "\n";
  EXPECT_EQ(pub.substr(pub.size() - comment.size()), comment);
  EXPECT_EQ(testing::FileMode(keys.GetPrivateKeyPath()), 0600u);
  const std::string secret = ReadFile(keys.GetPrivateKeyPath());
  EXPECT_NE(secret.find("PRIVATE KEY"), std::string::npos);
  EXPECT_EQ(secret.find("Tq8wYz4bRn"), std::string::npos);

  // A pair in place is kept, whoever asks.
  SshKeyFiles(Folder(), "other", 9, "x").GenerateIfMissing();
  EXPECT_EQ(ReadFile(keys.GetPublicKeyPath()), pub);
  EXPECT_EQ(ReadFile(keys.GetPrivateKeyPath()), secret);
}

TEST_F(SshKeyFilesTest, NothingIsMadeWithoutAUserOrAnObject) {
  SshKeyFiles(Folder(), "", 7, "Tq8wYz4bRn").GenerateIfMissing();
  EXPECT_FALSE(SshKeyFiles(Folder(), "", 7, "").Exist());
  EXPECT_TRUE(sinks_.error.lines.empty());

  // The object's own failure: its last error text.
  SshKeyFiles(Folder() + "missing/", "synch007", 7, "Tq8wYz4bRn").GenerateIfMissing();
  ASSERT_EQ(sinks_.error.lines.size(), 1u);
  EXPECT_FALSE(sinks_.error.lines[0].empty());

  // Wirrow not registered.
  zov::testing::ScopedRegistry empty;
  SshKeyFiles(Folder(), "synch007", 7, "Tq8wYz4bRn").GenerateIfMissing();
  ASSERT_EQ(sinks_.error.lines.size(), 2u);
  EXPECT_EQ(sinks_.error.lines[1], "Unable to create Wirrow.ZovSFTPwod object");
  EXPECT_FALSE(FileExists(Folder() + "id_ecdsa"));
}

TEST(MachineNameForKeys, ShortUpperCaseHostName) {
  const std::string name = MachineName();
  EXPECT_LE(name.size(), 15u);
  EXPECT_EQ(name.find('.'), std::string::npos);
  for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
}

}  // namespace
}  // namespace zov::quorvane
