// "Ledgrin.InternetConnector" over "Wirrow.Ras" with a stand-in pppd: no
// dial-up entry, dial-up switched off, an active connection reused, a
// refused dial, and a dialled line hung up.
#include <gtest/gtest.h>

#include "ledgrin/remote/site_transfer_test_support.h"
#include "remote_idl.h"
#include "wirrow/dialup/pppd_test_support.h"

namespace zov::testing {
namespace {

class ConnectorTest : public TransferTest {
 protected:
  void TearDown() override {
    station_.Reset();
    TransferTest::TearDown();
  }
  ComPtr<IZovInternetConnector> OpenConnector(const std::string& entry) {
    Settings(kRemoteSite, {{"RASConnectionName", entry}});
    if (!station_) station_ = OpenStation(kRemoteSite);
    auto connector = Create<IZovInternetConnector>(u"Ledgrin.InternetConnector", IID_IZovInternetConnector);
    EXPECT_EQ(connector->Open(station_.Get()), S_OK);
    return connector;
  }
  static std::string LastError(IZovInternetConnector* connector) {
    Bstr text;
    connector->get_LastErrorMessage(text.Put());
    return text.Utf8();
  }
  // The entry names of the process's active connections.
  std::vector<std::string> ActiveConnections() {
    auto ras = Create<IZovRas>(u"Wirrow.Ras", IID_IZovRas);
    std::vector<std::string> names;
    Bstr name;
    LONG result = 0;
    for (ras->GetFirstConnection(name.Put(), &result); !name.Utf8().empty();
         ras->GetNextConnection(name.Put(), &result))
      names.push_back(name.Utf8());
    return names;
  }

  ComPtr<IZovStation> station_;
};

TEST_F(ConnectorTest, WithoutAnEntryOrWithoutDialUp) {
  PppdStandIn pppd;
  auto connector = OpenConnector("");
  BOOL result = 0;
  ASSERT_EQ(connector->Connect(&result), S_OK);
  EXPECT_NE(result, 0) << "always connected";
  ComPtr<IDispatch> ras;
  EXPECT_EQ(connector->get_RAS(ras.Put()), S_OK);
  EXPECT_FALSE(ras);
  EXPECT_EQ(connector->Disconnect(), S_OK);

  mailtest::ScopedEnv none("ZOV_DIALUP", "none");
  connector = OpenConnector("office");
  ASSERT_EQ(connector->Connect(&result), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(LastError(connector.Get()), "RAS not installed.");
  EXPECT_EQ(connector->get_RAS(ras.Put()), S_OK);
  EXPECT_TRUE(ras);
  EXPECT_EQ(connector->Disconnect(), S_OK);
  EXPECT_EQ(LastError(connector.Get()), "");
}

TEST_F(ConnectorTest, AnActiveConnectionIsReusedAndLeftUp) {
  PppdStandIn pppd;
  auto other = Create<IZovRas>(u"Wirrow.Ras", IID_IZovRas);
  LONG code = -1;
  ASSERT_EQ(other->Dial(Bstr("office").Get(), nullptr, nullptr, nullptr, nullptr, nullptr, &code), S_OK);
  ASSERT_EQ(code, 0);
  auto connector = OpenConnector("OFFICE");
  BOOL result = 0;
  ASSERT_EQ(connector->Connect(&result), S_OK);
  EXPECT_NE(result, 0);
  connector->Disconnect();
  connector.Reset();
  EXPECT_EQ(ActiveConnections(), std::vector<std::string>{"office"}) << "not hung up";
  other.Reset();
  EXPECT_TRUE(ActiveConnections().empty());
}

TEST_F(ConnectorTest, DialsAndHangsUpOnlyWhatItDialled) {
  PppdStandIn pppd;
  auto connector = OpenConnector("badpass");
  BOOL result = -1;
  ASSERT_EQ(connector->Connect(&result), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(LastError(connector.Get()), "Access was denied because the user name or password is not valid.");

  // At Disconnect, and at the last release.
  for (bool release : {false, true}) {
    connector = OpenConnector("office");
    ASSERT_EQ(connector->Connect(&result), S_OK);
    EXPECT_NE(result, 0);
    EXPECT_EQ(ActiveConnections(), std::vector<std::string>{"office"});
    if (release)
      connector.Reset();
    else
      connector->Disconnect();
    EXPECT_TRUE(ActiveConnections().empty()) << (release ? "released" : "disconnected");
  }
}

}  // namespace
}  // namespace zov::testing
