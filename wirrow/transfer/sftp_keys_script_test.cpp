// End to end: examples/sftp_keys.vbs run by the real zovscript against sshd
// on loopback, with Wirrow registered by zovreg in a registry of the test's
// own and the server's key in a known-hosts file, as scripts/demo runs it:
// the key pair made, installed over a password session and used alone; and
// the same script refused by a known-hosts file that does not keep the key.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/com/server_test_support.h"
#include "platform/ssh/ssh_test_support.h"

namespace zov {
namespace {

using ssh::testing::ReadWholeFile;
using ssh::testing::WriteWholeFile;

class SftpKeysScript : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOV_NEED_SERVER(ssh::testing::SshdInstalled(), "needs root and /usr/sbin/sshd (scripts/setup installs it)");
  }
  // Runs a shell command with the test's registry and known-hosts file.
  bool Shell(const std::string& command, std::string* out) {
    const std::string file = dir_.File("out.txt");
    const std::string line = "ZOV_REGISTRY='" + dir_.File("registry.db") + "' ZOV_SSH_KNOWN_HOSTS='" +
                             dir_.File("known_hosts") + "' ZOV_NET_TIMEOUT=20 " + command + " >'" + file + "' 2>&1";
    const int status = std::system(line.c_str());
    *out = ReadWholeFile(file);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  zov::testing::TempDir dir_;
};

TEST_F(SftpKeysScript, TheExampleInstallsAKeyAndUsesIt) {
  ssh::testing::SshdServer server("zovsshscript");
  ASSERT_TRUE(server.Ok()) << server.Log();
  const std::string authorized = server.Home() + "/.ssh/authorized_keys";
  const std::string before = ReadWholeFile(authorized);
  const std::string report = "Site 101 shift report\r\nTotal sales 1234.56\r\n";
  WriteWholeFile(dir_.File("report.txt"), report);
  WriteWholeFile(dir_.File("known_hosts"), server.KnownHostsLine());

  std::string out;
  ASSERT_TRUE(Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_WIRROW_LIBRARY "'", &out)) << out;
  const std::string script = "'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/sftp_keys.vbs' 127.0.0.1 " +
                             std::to_string(server.Port()) + " " + server.User() + " '" + server.Password() + "' '" +
                             dir_.path() + "'";
  ASSERT_TRUE(Shell(script, &out)) << out;
  for (const std::string& line : std::vector<std::string>{
           std::string("Key pair made: True \n"),
           "Password login to 127.0.0.1\n",
           "Public key appended to .ssh/authorized_keys: True\n",
           "Private key loaded: True\n",
           "Key login to 127.0.0.1\n",
           "PutFile demo/report.txt: True \n",
           "    name: report.txt  size: " + std::to_string(report.size()) + "  folder: False\n",
           "GetFile demo/report.txt: True \n",
           "Cleaned up: True\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find(server.Password()), std::string::npos);
  EXPECT_EQ(ReadWholeFile(dir_.File("report-back.txt")), report);
  const std::string pub = ReadWholeFile(dir_.File("id_ecdsa.pub"));
  const std::string comment = " " + server.User() + "s101@demo\n";
  ASSERT_GT(pub.size(), comment.size());
  EXPECT_EQ(pub.substr(pub.size() - comment.size()), comment);
  EXPECT_NE(ReadWholeFile(authorized).find(pub), std::string::npos);

  // A known-hosts file without the server's key: nothing signs in.
  WriteWholeFile(dir_.File("known_hosts"), "");
  ASSERT_TRUE(Shell(script, &out)) << out;
  EXPECT_NE(out.find("Password login failed: The host key of [127.0.0.1]:" + std::to_string(server.Port())),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Key login failed: The host key of"), std::string::npos) << out;
  WriteWholeFile(authorized, before);
}

}  // namespace
}  // namespace zov
