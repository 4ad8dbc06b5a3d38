// "Ledgrin.RunInterfaces" and "Ledgrin.RunInterfaces2" through the
// registered libledgrin.so on station 3's t_interfaces: the command lines
// and folders of local launches (the launch stand-in records them), the
// errors, and launches over the channel, against zovchannelhost and against
// an add-in end the test plays.
#include <gtest/gtest.h>

#include <future>

#include "ledgrin/remote/remote_test_support.h"
#include "ledgrin/base/db_helpers.h"
#include "remote_idl.h"

namespace zov {
namespace {

using testing::CallError;
using testing::ErrorOf;
using testing::HostProcess;
using testing::Launch;
using testing::ParameterOf;

std::vector<std::string> Words(std::initializer_list<std::string> words) { return words; }

class Launchers : public testing::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    station_ = OpenStation(3);
  }
  void TearDown() override {
    for (auto& launcher : launchers_) launcher->CloseStation();
    launchers_.clear();
    if (station_) station_->CloseStation();
    station_.Reset();
    StationTest::TearDown();
  }

  // Rows of t_interfaces: program, register, over the channel, vc lines, order.
  void AddRow(const std::string& program, int registerNumber, bool over, const std::string& vcLine,
              const std::string& synchLine, int order) {
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    auto quote = [](const std::string& text) { return text.empty() ? std::string("Null") : JetQuoteText(text); };
    db->Execute("INSERT INTO t_interfaces (poller_program, register_number, over_virtual_channel, vc_command_line, "
                "vc_synch_send, import_order) VALUES (" +
                quote(program) + ", " + std::to_string(registerNumber) + ", " + (over ? "True" : "False") + ", " +
                quote(vcLine) + ", " + quote(synchLine) + ", " + std::to_string(order) + ")");
    db->Close();
  }

  // A second launcher opened on station 3 (after the rows are in).
  ComPtr<IZovRunInterfaces2> Launcher2() {
    auto launcher = Create<IZovRunInterfaces2>(u"Ledgrin.RunInterfaces2", IID_IZovRunInterfaces2);
    const HRESULT hr = launcher->Open(station_.Get());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    launchers_.push_back(launcher);
    return launcher;
  }

  static std::string ProgramFolder() {
    return std::filesystem::path(testing::RemoteEnvironment::LaunchProgram()).parent_path().string();
  }
  std::vector<Launch> Launches() { return testing::ReadLaunches(Path("launches.txt")); }

  testing::RemoteEnvironment environment_{dir_};
  ComPtr<IZovStation> station_;
  std::vector<ComPtr<IZovRunInterfaces2>> launchers_;
};

TEST_F(Launchers, LocalLaunchesGiveTheirCommandLines) {
  const std::string program = testing::RemoteEnvironment::LaunchProgram();
  AddRow(program, 2, false, "", "", 1);
  auto launcher = Create<IZovRunInterfaces>(u"Ledgrin.RunInterfaces", IID_IZovRunInterfaces);
  ASSERT_EQ(launcher->Open(station_.Get()), S_OK);
  BOOL flag = 1;
  EXPECT_EQ(launcher->get_Auto(&flag), S_OK);
  EXPECT_EQ(flag, 0);
  // Wait makes every start below finish before the call returns.
  ASSERT_EQ(launcher->put_Wait(1), S_OK);
  EXPECT_EQ(launcher->get_Wait(&flag), S_OK);
  EXPECT_EQ(flag, -1);

  const struct {
    const char* name;
    std::function<HRESULT()> call;
    std::vector<std::string> arguments;  // after the program
  } cases[] = {
      {"LaunchPost", [&] { return launcher->LaunchPost(); }, Words({"3", "/POST", "/WAIT"})},
      {"LaunchPoller", [&] { return launcher->LaunchPoller(0, 0); }, Words({"3", "/LAUNCHPOLLER", "/WAIT"})},
      {"LaunchPoller both", [&] { return launcher->LaunchPoller(1, -1); },
       Words({"3", "/SENDITEMS", "/GETSALES", "/WAIT"})},
      {"LaunchImport modified", [&] { return launcher->LaunchImport(1); },
       Words({"3", "/IMPORTMOD", "/REGISTER_NUMBER=2", "/WAIT"})},
      {"LaunchImport all", [&] { return launcher->LaunchImport(0); },
       Words({"3", "/IMPORTALL", "/REGISTER_NUMBER=2", "/WAIT"})},
      {"RunCommand", [&] { return launcher->RunCommand(Bstr(program + " a \"b c\"").Get()); }, Words({"a", "b c"})},
  };
  for (const auto& c : cases) {
    const size_t before = Launches().size();
    const HRESULT hr = c.call();
    ASSERT_EQ(hr, S_OK) << c.name << " " << ErrorOf(hr);
    const auto launches = Launches();
    ASSERT_EQ(launches.size(), before + 1) << c.name << ": Wait waits for the program";
    std::vector<std::string> expected = {program};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(launches.back().arguments, expected) << c.name;
    EXPECT_EQ(launches.back().folder, ProgramFolder()) << c.name;
  }

  // With Auto and without Wait: the start does not wait.
  const size_t before = Launches().size();
  ASSERT_EQ(launcher->put_Wait(0), S_OK);
  ASSERT_EQ(launcher->put_Auto(1), S_OK);
  ASSERT_EQ(launcher->LaunchPost(), S_OK);
  const auto launches = testing::WaitForLaunches(Path("launches.txt"), before + 1);
  ASSERT_EQ(launches.size(), before + 1);
  EXPECT_EQ(launches.back().arguments, (std::vector<std::string>{program, "3", "/POST", "/AUTO"}));
  EXPECT_EQ(launcher->CloseStation(), S_OK);
}

TEST_F(Launchers, RegistersAndTheSecondObjectsSwitches) {
  const std::string program = testing::RemoteEnvironment::LaunchProgram();
  AddRow(program, 0, false, "", "", 1);
  AddRow(program, 2, false, "", "", 2);
  auto launcher = Launcher2();
  ASSERT_EQ(launcher->put_Wait(1), S_OK);
  // Register 0 (the first row) starts nothing.
  EXPECT_EQ(launcher->LaunchPost(), S_OK);
  EXPECT_TRUE(Launches().empty());

  VARIANT_BOOL found = VARIANT_FALSE;
  ASSERT_EQ(launcher->MoveNext(&found), S_OK);
  ASSERT_TRUE(found);
  Variant number;
  ASSERT_EQ(launcher->get_RegisterNumber(number.Put()), S_OK);
  EXPECT_EQ(VariantToLong(number), 2);
  ASSERT_EQ(launcher->LaunchPost(), S_OK);
  ASSERT_EQ(launcher->put_FlipModifiedFlag(0), S_OK);
  ASSERT_EQ(launcher->put_DontWaitForSend(1), S_OK);
  ASSERT_EQ(launcher->LaunchImport(1), S_OK);
  const auto launches = Launches();
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].arguments, (std::vector<std::string>{program, "3", "/POST", "/WAIT", "/REGISTER_NUMBER=2"}));
  EXPECT_EQ(launches[1].arguments, (std::vector<std::string>{program, "3", "/IMPORTMOD", "/DONT_FLIP_MODIFIED_FLAG",
                                                            "/REGISTER_NUMBER=2", "/DONT_WAIT_FOR_SEND", "/WAIT"}));

  // Column puts edit the current row.
  Variant order;
  ASSERT_EQ(launcher->put_OrderNumber(*Variant::FromLong(9).Get()), S_OK);
  ASSERT_EQ(launcher->put_PollerProgram(*Variant::FromString("C:\\POS\\POLL.EXE").Get()), S_OK);
  EXPECT_EQ(testing::QueryRows(Path("s3/station.db"),
                               "SELECT poller_program, import_order FROM t_interfaces WHERE register_number = 2"),
            "C:\\POS\\POLL.EXE|9");
  ASSERT_EQ(launcher->get_OrderNumber(order.Put()), S_OK);
  EXPECT_EQ(VariantToLong(order), 9);
}

TEST_F(Launchers, ErrorsOfTheRowsAndTheStarts) {
  // No rows: every column get is "Station not setup.".
  auto empty = Launcher2();
  Variant value;
  for (const auto& get : std::vector<std::function<HRESULT()>>{
           [&] { return empty->get_PollerProgram(value.Put()); },
           [&] { return empty->get_RunOverVirtualChannel(value.Put()); },
           [&] { return empty->get_RegisterNumber(value.Put()); },
           [&] { return empty->LaunchPost(); },
           [&] { return empty->LaunchPoller(0, 0); },
       }) {
    const CallError e = ErrorOf(get());
    EXPECT_EQ(e.hr, E_POINTER);
    EXPECT_EQ(e.description, "Station not setup.");
    EXPECT_EQ(e.source, "Ledgrin.RunInterfaces2");
  }
  // Not open at all.
  auto closed = Create<IZovRunInterfaces>(u"Ledgrin.RunInterfaces", IID_IZovRunInterfaces);
  EXPECT_EQ(ErrorOf(closed->get_PollerProgram(value.Put())).description, "Station not setup.");
  EXPECT_EQ(ErrorOf(closed->put_PollerProgram(*Variant::FromString("x").Get())).hr, E_POINTER);

  const std::string missing = Path("no/such/poll");
  AddRow("", 1, false, "", "", 1);
  AddRow(missing, 2, false, "", "", 2);
  AddRow("", 3, true, "", "", 3);
  auto launcher = Launcher2();
  VARIANT_BOOL found = VARIANT_FALSE;
  const struct {
    const char* name;
    int moves;  // MoveNext calls before the call
    std::function<HRESULT()> call;
    HRESULT hr;
    std::string description;
  } cases[] = {
      {"no program", 0, [&] { return launcher->LaunchPoller(0, 0); }, ComErrorResult(kErrBuilder),
       "Specify an interface program in Setup, Locations first."},
      {"a program that does not start", 1, [&] { return launcher->LaunchPost(); }, ComErrorResult(kErrExecute),
       "Unable to execute " + missing + " 3 /POST /REGISTER_NUMBER=2."},
      {"no launch line for the channel", 1, [&] { return launcher->LaunchPoller(0, 0); }, ComErrorResult(kErrBuilder),
       "You must specify a launch interface command line for the local machine first."},
      {"no synch line for the channel", 0, [&] { return launcher->LaunchSynchAndSend(); }, ComErrorResult(kErrBuilder),
       "You must specify a synch and send command line for the local machine first."},
  };
  ASSERT_EQ(launcher->MoveFirst(&found), S_OK);
  for (const auto& c : cases) {
    for (int i = 0; i < c.moves; ++i) launcher->MoveNext(&found);
    const CallError e = ErrorOf(c.call());
    EXPECT_EQ(e.hr, c.hr) << c.name;
    EXPECT_EQ(e.description, c.description) << c.name;
  }
  // A row that does not run over the channel has no synch and send.
  ASSERT_EQ(launcher->MoveFirst(&found), S_OK);
  EXPECT_EQ(launcher->LaunchSynchAndSend(), S_OK);
  EXPECT_EQ(launcher->LaunchSynchAndSendForRegister(3), S_OK);
  EXPECT_TRUE(Launches().empty());
}

// Each kind of failure the launchers give, through the one boundary: the
// check before any work, the database's own error, and the launchers' codes.
TEST_F(Launchers, EveryKindOfFailureWithItsCodeAndText) {
  AddRow("", 1, false, "", "", 1);
  AddRow("", 2, true, "", "", 2);
  auto launcher = Launcher2();
  auto closed = Create<IZovRunInterfaces2>(u"Ledgrin.RunInterfaces2", IID_IZovRunInterfaces2);
  VARIANT_BOOL found = VARIANT_FALSE;
  Variant value;
  const std::string missing = Path("no/such/program");
  const struct {
    const char* name;
    int moves;  // MoveNext calls after MoveFirst, before the call
    std::function<HRESULT()> call;
    HRESULT hr;
    std::string description;
  } cases[] = {
      {"not open", 0, [&] { return closed->LaunchSynchAndSendForRegister(1); }, E_POINTER, "Station not setup."},
      {"not open, a put", 0, [&] { return closed->put_OrderNumber(*Variant::FromLong(1).Get()); }, E_POINTER,
       "Station not setup."},
      {"past the last row", 2, [&] { return launcher->get_PollerProgram(value.Put()); },
       static_cast<HRESULT>(0x800A0BCD), "No current record."},
      {"past the last row, a launch", 2, [&] { return launcher->LaunchImport(0); }, static_cast<HRESULT>(0x800A0BCD),
       "No current record."},
      {"no program", 0, [&] { return launcher->LaunchImport(1); }, ComErrorResult(kErrBuilder),
       "Specify an interface program in Setup, Locations first."},
      {"no interface for the register", 1, [&] { return launcher->LaunchSynchAndSendForRegister(5); },
       ComErrorResult(kErrBuilder), "No interface is set up for register number 5."},
      {"a start that fails", 0, [&] { return launcher->RunCommand(Bstr(missing + " /X").Get()); },
       ComErrorResult(kErrExecute), "Unable to execute " + missing + " /X."},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(launcher->MoveFirst(&found), S_OK);
    for (int i = 0; i < c.moves; ++i) launcher->MoveNext(&found);
    const CallError e = ErrorOf(c.call());
    EXPECT_EQ(e.hr, c.hr) << c.name;
    EXPECT_EQ(e.source, "Ledgrin.RunInterfaces2") << c.name;
    EXPECT_EQ(e.description, c.description) << c.name;
  }
  // A register without a row leaves the current row where it was.
  ASSERT_EQ(launcher->MoveFirst(&found), S_OK);
  launcher->MoveNext(&found);
  EXPECT_TRUE(FAILED(launcher->LaunchSynchAndSendForRegister(5)));
  Variant number;
  ASSERT_EQ(launcher->get_RegisterNumber(number.Put()), S_OK);
  EXPECT_EQ(VariantToLong(number), 2);
  EXPECT_TRUE(Launches().empty());
}

TEST_F(Launchers, LaunchesOverTheChannel) {
  const std::string program = testing::RemoteEnvironment::LaunchProgram();
  AddRow("", 1, true, program + " /VC", program + " /SYNCH 1", 1);
  AddRow("", 2, true, program + " /VC 2", program + " /SYNCH 2", 2);
  HostProcess host;
  ASSERT_TRUE(host.Start({ZOV_LEDGRIN_LIBRARY}, Path("host.err"))) << host.Errors();
  auto launcher = Launcher2();

  HRESULT hr = launcher->LaunchPoller(0, 0);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  auto launches = testing::WaitForLaunches(Path("launches.txt"), 1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].arguments, (std::vector<std::string>{program, "/VC"}));
  EXPECT_EQ(launches[0].folder, ProgramFolder()) << "the add-in starts it in PROGRAMDIR";

  // Another register's synch line, and the current row stays.
  ASSERT_EQ(launcher->LaunchSynchAndSendForRegister(2), S_OK);
  launches = testing::WaitForLaunches(Path("launches.txt"), 2);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].arguments, (std::vector<std::string>{program, "/SYNCH", "2"}));
  Variant number;
  ASSERT_EQ(launcher->get_RegisterNumber(number.Put()), S_OK);
  EXPECT_EQ(VariantToLong(number), 1);
  // A register without a row launches nothing.
  const CallError none = ErrorOf(launcher->LaunchSynchAndSendForRegister(5));
  EXPECT_EQ(none.hr, static_cast<HRESULT>(0x80042015));
  EXPECT_EQ(none.description, "No interface is set up for register number 5.");

  hr = launcher->LaunchMitchellCatalog(Bstr(program).Get(), Bstr("http://cat/a b").Get(), Bstr("http://r").Get());
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  launches = testing::WaitForLaunches(Path("launches.txt"), 3);
  ASSERT_EQ(launches.size(), 3u);
  EXPECT_EQ(launches[2].arguments, (std::vector<std::string>{program, "http://cat/a b", "http://r"}));

  // The add-in's error comes back as the launch's.
  const CallError failed = ErrorOf(launcher->RunRemoteCommand(Bstr("no-such-program /x").Get(), Bstr("Trying").Get()));
  EXPECT_EQ(failed.hr, static_cast<HRESULT>(0x80042023));
  EXPECT_EQ(failed.description, "Unable to run command no-such-program /x.  Error 2.  No such file or directory");
  EXPECT_EQ(failed.source, "Ledgrin.RunInterfaces2");
  EXPECT_EQ(launches.size(), testing::ReadLaunches(Path("launches.txt")).size());

  // The host has gone: the channel cannot be opened.
  EXPECT_EQ(host.Stop(), 0);
  const CallError gone = ErrorOf(launcher->LaunchPoller(0, 0));
  EXPECT_EQ(gone.hr, static_cast<HRESULT>(0x8004201E));
  EXPECT_EQ(gone.description, "Unable to open virtual channel.");
}

// The add-in's end as the test plays it, for what a real add-in would not do.
class PlayedAddin : public testing::RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    ASSERT_TRUE(listener_.Listen("ZOV"));
  }

  // RunRemoteCommand on a launcher of another thread.
  std::future<CallError> RunRemote(const std::string& commandLine) {
    return std::async(std::launch::async, [commandLine] {
      CLSID clsid{};
      CLSIDFromProgID(u"Ledgrin.RunInterfaces2", &clsid);
      ComPtr<IZovRunInterfaces2> launcher;
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovRunInterfaces2, launcher.PutVoid());
      return ErrorOf(launcher->RunRemoteCommand(Bstr(commandLine).Get(), Bstr("Testing").Get()));
    });
  }

  // Accepts the launcher's end and reads its RUNCOMMAND.
  ComPtr<IZovSoftwareMessage> AcceptCommand() {
    peer_ = listener_.Accept(20000);
    std::string bytes;
    vchannel::Chunk chunk;
    while (peer_.ReadChunk(&chunk, 20000) == 1) {
      bytes += chunk.body;
      if (chunk.flags & vchannel::kFlagLast) break;
    }
    return testing::MessageFromBytes(bytes);
  }

  void Reply(const std::string& error) {
    const std::string bytes =
        testing::MessageBytes(testing::NewMessage("RUNCOMMANDRESULT", {{"ERRORMESSAGE", error}}).Get());
    ASSERT_TRUE(peer_.WriteMessage(bytes.data(), bytes.size()));
  }

  vchannel::ChannelListener listener_;
  vchannel::ChannelEnd peer_;
};

TEST_F(PlayedAddin, TheCommandAndItsResults) {
  // The folder of an "OnDemand" line's first word, in its own case.
  auto running = RunRemote("/Srv/OnDemand/Run.sh /Data/X");
  auto command = AcceptCommand();
  EXPECT_EQ(testing::TypeOf(command.Get()), "RUNCOMMAND");
  EXPECT_EQ(ParameterOf(command.Get(), "COMMAND"), "/Srv/OnDemand/Run.sh /Data/X");
  EXPECT_EQ(ParameterOf(command.Get(), "PROGRAMDIR"), "/Srv/OnDemand/");
  Reply("");
  EXPECT_EQ(running.get().hr, S_OK);

  running = RunRemote("C:\\POS\\POLL.EXE 3 /AUTO");
  command = AcceptCommand();
  EXPECT_EQ(ParameterOf(command.Get(), "PROGRAMDIR"), "C:\\POS\\");
  Reply("It did not start.");
  CallError e = running.get();
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042023));
  EXPECT_EQ(e.description, "It did not start.");

  // An add-in that goes without answering ends the wait with the error.
  running = RunRemote("poll");
  command = AcceptCommand();
  EXPECT_EQ(ParameterOf(command.Get(), "PROGRAMDIR"), "");
  peer_.Close();
  e = running.get();
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201E));
  EXPECT_EQ(e.description, "Unable to read data from virtual channel.");

  // Ctrl-C before any answer: the user cancelled, S_OK.
  running = RunRemote("poll");
  command = AcceptCommand();
  kill(getpid(), SIGINT);
  EXPECT_EQ(running.get().hr, S_OK);
}

}  // namespace
}  // namespace zov
