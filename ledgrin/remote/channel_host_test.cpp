// zovchannelhost with the registered libledgrin.so, driven from the server
// end of its socket as a program in the remote-desktop session would: the
// commands end to end, odd packets as a table, a connection dropped
// midway, the add-in keys, and the end on SIGTERM or SIGINT.
#include <gtest/gtest.h>

#include <tuple>

#include "ledgrin/remote/remote_test_support.h"

namespace zov {
namespace {

using testing::ChunkHeader;
using testing::HostProcess;
using testing::NewMessage;
using testing::ParameterOf;
using testing::ServerEnd;
using testing::TypeOf;

class ChannelHost : public testing::RemoteTest {
 protected:
  void StartHost(const std::vector<std::string>& arguments = {ZOV_LEDGRIN_LIBRARY}) {
    ASSERT_TRUE(host_.Start(arguments, Path("host.err"))) << host_.Errors();
    ASSERT_TRUE(end_.Connect());
  }

  std::string Ping() { return TypeOf(end_.Exchange(NewMessage("PING").Get()).Get()); }

  HostProcess host_;
  ServerEnd end_;
};

TEST_F(ChannelHost, CommandsEndToEnd) {
  StartHost();
  EXPECT_EQ(Ping(), "PONG");

  // A transfer of several chunks, written as it came.
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>('a' + i % 26);
  auto reply = end_.Exchange(NewMessage("FILETRANSFER", {{"DESTINATION", Path("work/big.txt")},
                                                         {"SOURCEDATA", data, true}})
                                 .Get());
  EXPECT_EQ(TypeOf(reply.Get()), "FILETRANSFERRESULT");
  EXPECT_EQ(ParameterOf(reply.Get(), "ERRORMESSAGE"), "");
  EXPECT_EQ(testing::ReadWholeFile(Path("work/big.txt")), data);

  // A program started in PROGRAMDIR, which the host does not wait for.
  reply = end_.Exchange(
      NewMessage("RUNCOMMAND", {{"COMMAND", LaunchProgram() + " /LAUNCH"}, {"PROGRAMDIR", Path("work")}}).Get());
  EXPECT_EQ(ParameterOf(reply.Get(), "ERRORMESSAGE"), "");
  auto launches = testing::WaitForLaunches(LaunchFile(), 1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].folder, Path("work"));
  EXPECT_EQ(launches[0].arguments.back(), "/LAUNCH");

  EXPECT_EQ(host_.Stop(), 0);
}

TEST_F(ChannelHost, OddPacketsNeverStopIt) {
  StartHost();
  const std::string ping = testing::MessageBytes(NewMessage("PING").Get());
  const uint32_t total = static_cast<uint32_t>(ping.size());
  // A message in one packet.
  auto whole = [](const char* type) {
    const std::string bytes = testing::MessageBytes(NewMessage(type).Get());
    return ChunkHeader(static_cast<uint32_t>(bytes.size()), 3) + bytes;
  };
  const struct {
    const char* name;
    std::vector<std::string> packets;
    const char* reply;  // the type answered before the next PING's PONG, or null
    const char* shown;  // a text the host shows, or null
  } cases[] = {
      {"shorter than the header", {"abc"}, nullptr, nullptr},
      {"a header alone", {ChunkHeader(0, 3)}, nullptr, nullptr},
      {"flags 0 without a start", {ChunkHeader(total, 0) + ping}, nullptr, nullptr},
      {"a stray last chunk", {ChunkHeader(total, 2) + ping}, nullptr, nullptr},
      {"a total below the data", {ChunkHeader(10, 3) + ping}, nullptr, nullptr},
      {"a last chunk before the total", {ChunkHeader(total * 2, 3) + ping}, nullptr, "Incomplete message dropped"},
      {"text that is not XML", {ChunkHeader(4, 3) + std::string("x\0y\0", 4)}, nullptr,
       "Tessan64.VornSoftwareMessageChannel Error: "},
      {"an unknown type", {whole("FORMAT")}, nullptr, nullptr},
      {"missing parameters", {whole("FILETRANSFER")}, "FILETRANSFERRESULT", nullptr},
      {"nothing queued", {whole("GETMITCHELLDATA")}, "GETMITCHELLDATARESULT", nullptr},
  };
  for (const auto& c : cases) {
    for (const std::string& packet : c.packets) ASSERT_TRUE(end_.SendPacket(packet)) << c.name;
    if (c.reply) {
      auto reply = end_.Receive();
      EXPECT_EQ(TypeOf(reply.Get()), c.reply) << c.name;
    }
    EXPECT_EQ(Ping(), "PONG") << c.name;
    if (c.shown) {
      EXPECT_NE(host_.Errors().find(c.shown), std::string::npos) << c.name << ": " << host_.Errors();
    }
  }
  EXPECT_EQ(ParameterOf(end_.Exchange(NewMessage("FILETRANSFER").Get()).Get(), "ERRORMESSAGE"),
            "Unable to open  for writing.");
  EXPECT_EQ(host_.Stop(), 0);
}

TEST_F(ChannelHost, ADroppedConnectionDelaysNothing) {
  StartHost();
  // The first half of a message, then the connection drops.
  const std::string transfer = testing::MessageBytes(
      NewMessage("FILETRANSFER", {{"DESTINATION", Path("work/lost.txt")}, {"SOURCEDATA", "lost", true}}).Get());
  ASSERT_TRUE(end_.SendPacket(ChunkHeader(static_cast<uint32_t>(transfer.size()), 1) + transfer.substr(0, 100)));
  end_.Close();

  // A second program's end connects: each message is answered by its own reply.
  ServerEnd next;
  ASSERT_TRUE(next.Connect());
  EXPECT_EQ(TypeOf(next.Exchange(NewMessage("PING").Get()).Get()), "PONG");
  auto reply = next.Exchange(NewMessage("GETMITCHELLDATA").Get());
  EXPECT_EQ(TypeOf(reply.Get()), "GETMITCHELLDATARESULT");
  EXPECT_FALSE(std::filesystem::exists(Path("work/lost.txt")));

  // One end at a time: a third end is served once the second has gone.
  ServerEnd third;
  ASSERT_TRUE(third.Connect());
  ASSERT_TRUE(third.Send(NewMessage("PING").Get()));
  EXPECT_EQ(TypeOf(next.Exchange(NewMessage("PING").Get()).Get()), "PONG");
  next.Close();
  EXPECT_EQ(TypeOf(third.Receive().Get()), "PONG");
  third.Close();

  // SIGINT ends it as SIGTERM does.
  kill(host_.pid(), SIGINT);
  EXPECT_TRUE(testing::Eventually([&] { return host_.Exited(); }));
  EXPECT_EQ(host_.Stop(), 0);
}

TEST_F(ChannelHost, AddInsNamedInTheRegistry) {
  // Without arguments: none registered.
  HostProcess none;
  EXPECT_FALSE(none.Start({}, Path("none.err")));
  EXPECT_NE(none.Errors().find("no channel add-in loaded"), std::string::npos) << none.Errors();

  // The key names the library by its Windows name, found beside the
  // registered servers.
  ASSERT_EQ(RegSetString(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Terminal Server Client\\Default\\AddIns\\LEDGRIN", "NAME",
                         "LEDGRIN.DLL"),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetString(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Terminal Server Client\\Default\\AddIns\\OTHER", "NAME",
                         "OTHER.DLL"),
            ERROR_SUCCESS);
  StartHost({});
  EXPECT_EQ(Ping(), "PONG");
  EXPECT_NE(host_.Errors().find("add-in OTHER.DLL not found"), std::string::npos) << host_.Errors();
  EXPECT_EQ(host_.Stop(), 0);

  // A library that is no add-in.
  HostProcess wrong;
  EXPECT_FALSE(wrong.Start({ZOV_WIRROW_LIBRARY}, Path("wrong.err")));
  EXPECT_NE(wrong.Errors().find("has no VirtualChannelEntry"), std::string::npos) << wrong.Errors();
}

// examples/remote_command.vbs on the demo station's books, as scripts/demo
// runs it.
TEST_F(ChannelHost, TheExampleScript) {
  const std::string vorn = Path("vorn/");
  const std::string rows = std::string(ZOV_EXAMPLES_DIR) + "/demo/";
  for (const auto& [file, schema, rowFile] : std::vector<std::tuple<std::string, const char*, const char*>>{
           {"setup.db", "setup.sql", "setup_rows.sql"},
           {"DATA/S101/STATION.DB", "station.sql", "station_rows.sql"},
           {"DATA/CORP/CORP.DB", "station.sql", "station_rows.sql"}}) {
    std::filesystem::create_directories(std::filesystem::path(vorn + file).parent_path());
    const std::string command = std::string("'") + MAKE_DATABASE_PROGRAM + "' '" + vorn + file + "' '" +
                                ZOV_SCHEMA_DIR + "/" + schema + "' '" + rows + rowFile + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  StartHost();
  end_.Close();
  const std::string pc = Path("pc/");
  std::filesystem::create_directories(pc);
  const std::string out = Path("example.out");
  const std::string command = std::string(ZOVSCRIPT_PROGRAM) + " " + ZOV_EXAMPLES_DIR + "/remote_command.vbs '" +
                              vorn + "setup.db' 101 '" + vorn + "' '" + pc + "' > '" + out + "' 2> '" + out + ".err'";
  ASSERT_EQ(std::system(command.c_str()), 0) << testing::ReadWholeFile(out);
  const std::string error2 = "Unable to run command no-such-poller /AUTO.  Error 2.  No such file or directory";
  EXPECT_EQ(testing::ReadWholeFile(out),
            "PING answered with PONG\n"
            "FILETRANSFERRESULT: []\n"
            "FILETRANSFERRESULT (appended): []\n"
            "RUNCOMMANDRESULT: []\n"
            "RUNCOMMANDRESULT: [" + error2 + "]\n"
            "Register 1 interface C:\\VORN\\POLL\\POLLER.EXE over the channel: True\n"
            "Launched: /usr/bin/touch " + pc + "interface-launched.txt\n"
            "A launch that fails on the PC: 80042023 " + error2 + "\n"
            "Files on the PC: 3\n");
  // The launches' dialogs, on the console.
  EXPECT_EQ(testing::ReadWholeFile(out + ".err"),
            "Running Command: Launching interface...\nRunning Command: Starting a poller that is not there...\n");
  EXPECT_EQ(testing::ReadWholeFile(pc + "PRICES.TXT"),
            "Regular 3.459\r\nCr\xE8me br\xFBl\xE9" "e 2.99\r\nPremium 3.899\r\n");
  EXPECT_EQ(host_.Stop(), 0);
}

}  // namespace
}  // namespace zov
