// The dial-up holder and the file systems behind it, through "Ledgrin.Ras"
// on the stand-in pppd (this machine cannot make a PPP link): each peer
// file is one scenario.
#include "quorvane/filesystem/ras_connector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "quorvane/filesystem/filesystem_test_support.h"
#include "quorvane/filesystem/local_file_system.h"

namespace zov::quorvane {
namespace {

using testing::WriteFile;

class DialUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::RegisterWirrow());
    mkdir(dir_.File("peers").c_str(), 0755);
    WriteFile(dir_.File("peers/office"), "Connect: ppp0 <--> /dev/ttyS0\nlocal  IP address 10.0.0.2\nwait\n");
    WriteFile(dir_.File("peers/badpass"), "PAP authentication failed\nexit 19\n");
    WriteFile(dir_.File("peers/quiet"), "exit 0\n");
    setenv("ZOV_PPPD", ZOV_DIALUP_TESTDATA "/pppd_stand_in.sh", 1);
    setenv("ZOV_PPP_PEERS", dir_.File("peers").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZOV_PPPD");
    unsetenv("ZOV_PPP_PEERS");
  }
  static std::shared_ptr<RasConnector> Connector(const std::string& entry) {
    auto connector = std::make_shared<RasConnector>(CreateRasObject());
    connector->SetEntry(entry);
    return connector;
  }
  // The first active connection as another dial-up object sees it.
  static std::string ActiveConnection() {
    std::string name;
    CreateRasObject()->GetFirstConnection(&name);
    return name;
  }
  zov::testing::TempDir dir_;
};

TEST_F(DialUp, DialsAndHangsUpItsOwnConnection) {
  auto office = Connector("office");
  ASSERT_TRUE(office->Connect()) << office->GetLastErrorText();
  EXPECT_FALSE(office->AlreadyConnected());
  EXPECT_EQ(ActiveConnection(), "office");
  // A second holder finds the entry up: it neither dials nor hangs up.
  auto second = Connector("OFFICE");
  EXPECT_TRUE(second->Connect());
  EXPECT_TRUE(second->AlreadyConnected());
  EXPECT_TRUE(second->Disconnect());
  EXPECT_EQ(ActiveConnection(), "office");
  EXPECT_TRUE(office->Disconnect());
  EXPECT_EQ(ActiveConnection(), "");
}

TEST_F(DialUp, FailuresSayWhy) {
  auto connector = Connector("badpass");
  EXPECT_FALSE(connector->Connect());
  const std::string refused = "Access was denied because the user name or password is not valid.";
  EXPECT_EQ(connector->GetLastErrorText(), refused);
  // A dial that ends with 2 (cancelled, or the line dropped) keeps the text.
  connector->SetEntry("quiet");
  EXPECT_FALSE(connector->Connect());
  EXPECT_EQ(connector->GetLastErrorText(), refused);

  setenv("ZOV_DIALUP", "none", 1);
  auto absent = Connector("office");
  unsetenv("ZOV_DIALUP");
  EXPECT_FALSE(absent->Connect());
  EXPECT_EQ(absent->GetLastErrorText(), "Unable to connect to remote system, RAS not installed.");
  RasConnector none(nullptr);
  EXPECT_FALSE(none.Connect());
  EXPECT_TRUE(none.Disconnect());
}

TEST_F(DialUp, FileSystemsBehindTheLine) {
  RasFTPFileSystem server(Connector("badpass"), false, false, 21);
  EXPECT_FALSE(server.Connect());
  EXPECT_EQ(server.GetLastErrorText(), "Access was denied because the user name or password is not valid.");

  RasWinFileSystem share(Connector("office"));
  share.SetRetries(0);  // no wait for a machine
  EXPECT_TRUE(share.Connect());
  EXPECT_EQ(ActiveConnection(), "office");
  share.Disconnect();
  EXPECT_EQ(ActiveConnection(), "");
}

}  // namespace
}  // namespace zov::quorvane
