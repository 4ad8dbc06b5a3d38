// The add-in's six commands, handled in process: replies and their
// parameters, the files FILETRANSFER writes, the programs RUNCOMMAND starts,
// the queues shared with a second process, and BWACCESS against a runner
// registered under the runner's class ID.
#include "ledgrin/remote/message_handler.h"

#include <gtest/gtest.h>

#include "ledgrin/remote/remote_test_support.h"

namespace zov {
namespace {

using testing::FakeClient;
using testing::MessageParameter;
using testing::NewMessage;
using testing::ParameterOf;
using testing::TypeOf;

class Commands : public testing::RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    CreateChannelRegistry();
    CHANNEL_ENTRY_POINTS points = client_.EntryPoints();
    ASSERT_EQ(ChannelEntry(&points), TRUE);
  }
  void TearDown() override {
    ExitChannelAddin();
    DestroyChannelRegistry();
    RemoteTest::TearDown();
  }

  ComPtr<IZovSoftwareMessage> Handle(const char* type, std::initializer_list<MessageParameter> parameters = {}) {
    ComPtr<IZovSoftwareMessage> message = NewMessage(type, parameters);
    return ComPtr<IZovSoftwareMessage>::Attach(handler_.HandleMessage(message.Get()));
  }

  // zovscript running a script on the queues, as another program on the PC
  // (given `environment`, "NAME='value' ...", besides the test's own).
  std::string RunScript(const std::string& script, const std::string& environment = "") {
    const std::string file = Path("queue.vbs");
    std::ofstream(file) << script;
    const std::string out = Path("queue.out");
    const std::string command = environment + " " + ZOVSCRIPT_PROGRAM + " " + file + " > " + out + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << testing::ReadWholeFile(out);
    return testing::ReadWholeFile(out);
  }

  FakeClient client_;
  ZovSoftwareMessageHandler handler_;
};

TEST_F(Commands, PingAndUnknownTypes) {
  for (const char* type : {"PING", "ping", "PiNg"}) EXPECT_EQ(TypeOf(Handle(type).Get()), "PONG") << type;
  for (const char* type : {"PONG", "UNKNOWN", "", "RUNCOMMANDX"}) EXPECT_FALSE(Handle(type)) << type;
}

TEST_F(Commands, FileTransferWritesOneFile) {
  const std::string file = Path("work/out.txt");
  std::ofstream(Path("work/existing.txt")) << "old-";
  const std::u16string abcWide = u"abc";
  const std::string abcBytes("a\0b\0c\0", 6);
  const struct {
    const char* name;
    std::string destination;
    std::string data;
    const char* mode;
    const char* output;
    std::string error;     // "%s": the destination
    std::string contents;  // the file afterwards
  } cases[] = {
      {"ANSI text", file, "abc", "", "", "", "abc"},
      {"UNICODE keeps the bytes", file, "abc", "", "UNICODE", "", abcBytes},
      {"unicode in any case", file, "abc", "", "unicode", "", abcBytes},
      {"Windows-1252", file, "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD", "", "", "", "caf\xE9 \x80 ?"},
      {"ANSI stops at a NUL", file, std::string("ab\0cd", 5), "", "", "", "ab"},
      {"APPEND adds", Path("work/existing.txt"), "new", "append", "", "", "old-new"},
      {"another MODE replaces", file, "xyz", "REPLACE", "", "", "xyz"},
      {"empty data", file, "", "", "", "Error writing data to %s.", ""},
      {"a folder", Path("work"), "abc", "", "", "Unable to open %s for writing.", ""},
      {"a missing folder", Path("missing/out.txt"), "abc", "", "", "Unable to open %s for writing.", ""},
  };
  for (const auto& c : cases) {
    auto reply = Handle("FILETRANSFER", {{"DESTINATION", c.destination},
                                         {"SOURCEDATA", c.data, true},
                                         {"MODE", c.mode},
                                         {"OUTPUT", c.output}});
    EXPECT_EQ(TypeOf(reply.Get()), "FILETRANSFERRESULT") << c.name;
    std::string error = c.error;
    if (const size_t at = error.find("%s"); at != std::string::npos) error.replace(at, 2, c.destination);
    EXPECT_EQ(ParameterOf(reply.Get(), "ERRORMESSAGE"), error) << c.name;
    if (error.empty() || c.data.empty()) {
      EXPECT_EQ(testing::ReadWholeFile(c.destination), c.contents) << c.name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

TEST_F(Commands, RunCommandStartsAndDoesNotWait) {
  // The program holds until the test lets it go: the reply comes first.
  setenv("ZOV_LAUNCH_HOLD", Path("go").c_str(), 1);
  auto reply = Handle("RUNCOMMAND", {{"COMMAND", LaunchProgram() + " 3 \"C:\\A B\\\" /X"}, {"PROGRAMDIR", Path("work")}});
  EXPECT_EQ(TypeOf(reply.Get()), "RUNCOMMANDRESULT");
  EXPECT_EQ(ParameterOf(reply.Get(), "ERRORMESSAGE"), "");
  auto launches = testing::WaitForLaunches(LaunchFile(), 1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].folder, Path("work"));
  EXPECT_EQ(launches[0].arguments, (std::vector<std::string>{LaunchProgram(), "3", "C:\\A B\" /X"}));
  std::ofstream(Path("go")) << "";
  unsetenv("ZOV_LAUNCH_HOLD");

  // Without PROGRAMDIR the program starts in the add-in's folder.
  reply = Handle("RUNCOMMAND", {{"COMMAND", LaunchProgram()}});
  EXPECT_EQ(ParameterOf(reply.Get(), "ERRORMESSAGE"), "");
  launches = testing::WaitForLaunches(LaunchFile(), 2);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].folder, std::filesystem::current_path().string());

  const struct {
    const char* command;
    std::string folder;
    std::string error;
  } failures[] = {
      {"", "", "No COMMAND to run specified."},
      {"no-such-program-anywhere /x", "",
       "Unable to run command no-such-program-anywhere /x.  Error 2.  No such file or directory"},
      {"\"unbalanced", "", "Unable to run command \"unbalanced.  Error 2.  No such file or directory"},
      {"/bin/true", Path("missing"), "Unable to run command /bin/true.  Error 2.  No such file or directory"},
  };
  for (const auto& f : failures) {
    reply = Handle("RUNCOMMAND", {{"COMMAND", f.command}, {"PROGRAMDIR", f.folder}});
    EXPECT_EQ(ParameterOf(reply.Get(), "ERRORMESSAGE"), f.error) << f.command;
  }
  EXPECT_EQ(testing::ReadLaunches(LaunchFile()).size(), 2u);
}

TEST_F(Commands, QueuesAreSharedWithAnotherProgram) {
  // Nothing queued: an empty MESSAGE.
  auto reply = Handle("GETMITCHELLDATA");
  EXPECT_EQ(TypeOf(reply.Get()), "GETMITCHELLDATARESULT");
  EXPECT_EQ(ParameterOf(reply.Get(), "MESSAGE"), "");

  // Another program adds two entries; they come out oldest first.
  const std::string addTwo =
      "Dim q\nSet q = CreateObject(\"Wirrow.GlobalQueue\")\nq.Visibility = \"Local\"\n"
      "q.Name = \"ZovMessageQueue\"\nq.Add \"first <entry>\"\nq.Add \"second\"\n";
  RunScript(addTwo);
  EXPECT_EQ(ParameterOf(Handle("GETMITCHELLDATA").Get(), "MESSAGE"), "first <entry>");
  EXPECT_EQ(ParameterOf(Handle("getmitchelldata").Get(), "MESSAGE"), "second");
  EXPECT_EQ(ParameterOf(Handle("GETMITCHELLDATA").Get(), "MESSAGE"), "");

  // SENDMITCHELLDATA reaches the other program through the outgoing queue.
  reply = Handle("SENDMITCHELLDATA", {{"MESSAGE", "for the catalog"}});
  EXPECT_EQ(TypeOf(reply.Get()), "SENDMITCHELLDATARESULT");
  EXPECT_EQ(ParameterOf(reply.Get(), "MESSAGE"), "");
  const std::string out = RunScript(
      "Dim q, text, ok\nSet q = CreateObject(\"Wirrow.GlobalQueue\")\nq.Visibility = \"Local\"\n"
      "q.Name = \"MitchellMessageQueue\"\nok = q.Remove(text)\nEcho ok, text\n");
  EXPECT_EQ(out, "True for the catalog\n");

  // A program given a queue folder of its own never meets these queues, even
  // while they are held.
  RunScript(addTwo, "ZOV_QUEUE_DIR='" + Path("other-queues") + "'");
  EXPECT_EQ(ParameterOf(Handle("GETMITCHELLDATA").Get(), "MESSAGE"), "");

  // Without the queues both commands still answer.
  ExitChannelAddin();
  EXPECT_EQ(ParameterOf(Handle("GETMITCHELLDATA").Get(), "MESSAGE"), "");
  EXPECT_EQ(TypeOf(Handle("SENDMITCHELLDATA", {{"MESSAGE", "lost"}}).Get()), "SENDMITCHELLDATARESULT");
}

TEST_F(Commands, BWAccessRunsThePayrollChecksExport) {
  // A runner that cannot be created: reported, no reply.
  ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{73D75284-649E-4B7E-BFE5-382AED1C4AEE}\\InprocServer32", "",
                         Path("no-runner.so")),
            ERROR_SUCCESS);
  {
    testing::CapturedErrors errors(Path("errors.txt"));
    EXPECT_FALSE(Handle("BWACCESS", {{"PAYROLLCHECKS", "TRUE"}}));
    EXPECT_EQ(errors.Text(), "Error: Unable to create BWAccess object.\n");
  }
  RegisterBWAccessStub();
  const char* tmp = getenv("TMPDIR");
  const std::string oldTmp = tmp ? tmp : "";
  setenv("TMPDIR", Path("work").c_str(), 1);
  auto reply = Handle("BWACCESS", {{"COMPANY", "North"},
                                   {"BWACCESS", "C:\\BW\\BWACCESS.EXE"},
                                   {"PROGRAMDIR", "C:\\BW"},
                                   {"SHORTTEMPDIR", "C:\\T"},
                                   {"VERBOSE", "true"},
                                   {"PAUSE", "YES"},
                                   {"BEGINDATE", "3/1/2009"},
                                   {"ENDDATE", "not a date"},
                                   {"PAYROLLCHECKS", "true"}});
  EXPECT_EQ(TypeOf(reply.Get()), "BWACCESSRESULT");
  EXPECT_EQ(ParameterOf(reply.Get(), "ERRORMESSAGE"), "");
  EXPECT_EQ(ParameterOf(reply.Get(), "PAYROLLCHECKS"),
            "Company=North\r\nBWAccess=C:\\BW\\BWACCESS.EXE\r\nProgramDir=C:\\BW\r\nShortTempDir=C:\\T\r\n"
            "Verbose=-1\r\nPause=0\r\nBeginDate=3/1/2009\r\nEndDate=Null\r\nNet=12\xC3\xA9\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(Path("work"))) << "the checks file is deleted";

  // Failures come back as ERRORMESSAGE.
  reply = Handle("BWACCESS", {{"COMPANY", "FAIL"}, {"PAYROLLCHECKS", "TRUE"}});
  EXPECT_EQ(ParameterOf(reply.Get(), "ERRORMESSAGE"), "The utility ended with 7.");
  EXPECT_EQ(ParameterOf(reply.Get(), "PAYROLLCHECKS"), "");
  reply = Handle("BWACCESS", {{"COMPANY", "EMPTY"}, {"PAYROLLCHECKS", "TRUE"}});
  const std::string error = ParameterOf(reply.Get(), "ERRORMESSAGE");
  EXPECT_EQ(error.rfind("Unable to read data from " + Path("work") + "/PCX", 0), 0u) << error;
  EXPECT_TRUE(std::filesystem::is_empty(Path("work")));

  // Without PAYROLLCHECKS TRUE the runner is only configured: no reply.
  for (const char* flag : {"FALSE", "", "YES"}) EXPECT_FALSE(Handle("BWACCESS", {{"PAYROLLCHECKS", flag}})) << flag;
  if (tmp)
    setenv("TMPDIR", oldTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
}  // namespace zov
