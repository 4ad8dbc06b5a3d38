// The sinks: Quorvane's log columns, trimming and mode, the screen-line pipe, the
// writing functions and their counter, the error sink's box, and Wirrow's
// log object writing the same file at the same time.
#include "quorvane/engine/message_sinks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/com/dispatch_driver.h"
#include "quorvane/engine/engine_test_support.h"

namespace zov::quorvane {
namespace {

using testing::ReadFile;
using testing::WriteFile;

const std::string kHeader = "Site # Date       Time          Message\r\n" + std::string(79, '-') + "\r\n";

class SinksTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZOV_LOCK_DIR", dir_.File("locks").c_str(), 1); }
  zov::testing::TempDir dir_;
};

std::time_t FixedTime() {
  struct tm t {};
  t.tm_year = 109, t.tm_mon = 2, t.tm_mday = 3, t.tm_hour = 6, t.tm_isdst = -1;
  return mktime(&t);
}

TEST_F(SinksTest, LogLinesCarryTheSiteInSevenColumns) {
  LogMessage log(0x40000, 0.5);
  log.SetClock(FixedTime);
  const std::string path = dir_.File("SYNCH.LOG");
  ASSERT_TRUE(log.SetFile(path));
  EXPECT_EQ(ReadFile(path), kHeader);  // before any site is loaded
  const std::pair<short, const char*> cases[] = {
      {1, "1      "}, {5, "5      "}, {12345, "12345  "}, {-32768, "-32768 "}};
  std::string expected = kHeader;
  for (const auto& [site, column] : cases) {
    log.SetSite(site);
    log.Write("Transferred %d files");
    expected += std::string(column) + "Tue Mar  3 06:00:00 2009 Transferred %d files\r\n";
  }
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(log.GetMessageCount(), 0);  // Write alone does not count
}

TEST_F(SinksTest, ALogOverItsSizeIsCutAtALineBehindAFreshHeader) {
  const std::string path = dir_.File("SYNCH.LOG");
  // 0x40001 bytes: lines of 100 bytes, so a line starts at 0x20000 - 28.
  std::string big = kHeader;
  for (int i = 0; big.size() < 0x40001; ++i) big += std::string(98, static_cast<char>('a' + i % 26)) + "\r\n";
  big.resize(0x40001);
  WriteFile(path, big);
  const size_t cut = big.find('\n', 0x20000) + 1;

  LogMessage log(0x40000, 0.5);
  log.SetClock(FixedTime);
  ASSERT_TRUE(log.SetFile(path));
  log.SetSite(7);
  log.Write("next");
  EXPECT_EQ(ReadFile(path), kHeader + big.substr(cut) + "7      Tue Mar  3 06:00:00 2009 next\r\n");

  // At the limit nothing is cut.
  const std::string at = ReadFile(path);
  WriteFile(path, at + std::string(0x40000 - at.size(), 'x'));
  log.Write("again");
  EXPECT_EQ(ReadFile(path).substr(0, 0x40000), at + std::string(0x40000 - at.size(), 'x'));
}

// The usual umask for the scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(umask(mask)) {}
  ~Umask() { umask(previous_); }

 private:
  mode_t previous_;
};

TEST_F(SinksTest, TheLogIsItsOwnersOnlyInAFolderOpenToAll) {
  Umask mask(022);
  const std::string folder = dir_.File("open");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/SYNCH.LOG";
  {
    LogMessage log(0x40000, 0.5);
    ASSERT_TRUE(log.SetFile(path));
    EXPECT_EQ(testing::FileMode(path), 0600u) << "a new log";
    unlink(path.c_str());
    log.Write("after someone deleted it");
    EXPECT_EQ(testing::FileMode(path), 0600u) << "a log made again by a line";
  }
  {
    chmod(path.c_str(), 0644);  // as an earlier version left it
    LogMessage log(0x40000, 0.5);
    ASSERT_TRUE(log.SetFile(path));
    EXPECT_EQ(testing::FileMode(path), 0600u) << "an existing log";
    EXPECT_NE(ReadFile(path).find(" after someone deleted it\r\n"), std::string::npos);
  }
  // The shared writer (Wirrow's log object) keeps its own rule for its own
  // clients.
  zov::LogFile theirs;
  ASSERT_TRUE(theirs.SetFile(folder + "/OTHER.LOG"));
  EXPECT_EQ(testing::FileMode(folder + "/OTHER.LOG"), 0644u);
}

TEST_F(SinksTest, WritingFunctionsFormatCountAndHidePasswords) {
  testing::KeptSinks sinks;
  WriteMessage(ErrorSink(), "Cannot open %s.", "/srv/%d/TARNSET.001");
  WriteMessageId(LogScreenSink(), 61249, "/q/Quorvane.xml", "Line 3 tag mismatch");
  WriteMessage(StatusSink(), "%s", std::string(2000, 'x').c_str());
  WriteMessage(ScreenSink(), "Connecting to %s", "ftp://bob:s3cret@host/~/");
  EXPECT_EQ(sinks.error.lines, std::vector<std::string>{"Cannot open /srv/%d/TARNSET.001."});
  EXPECT_EQ(sinks.logScreen.lines,
            std::vector<std::string>{"Unable to load poller settings from /q/Quorvane.xml.  Line 3 tag mismatch"});
  EXPECT_EQ(sinks.status.lines, std::vector<std::string>{std::string(1023, 'x')});
  EXPECT_EQ(sinks.screen.lines, std::vector<std::string>{"Connecting to ftp://bob@host/~/"});
  EXPECT_EQ(sinks.error.GetMessageCount(), 1);
  sinks.error.Write("not counted");
  EXPECT_EQ(sinks.error.GetMessageCount(), 1);

  ErrorSink().WriteDispatchException(ComError(static_cast<HRESULT>(0x800A1234), "src", std::string(300, 'd')));
  ErrorSink().WriteException(std::runtime_error("disk full"));
  EXPECT_EQ(sinks.error.lines[2], "Exception 1234: " + std::string(255, 'd'));
  EXPECT_EQ(sinks.error.lines[3], "Exception: disk full");
  EXPECT_EQ(sinks.error.GetMessageCount(), 3);
}

TEST_F(SinksTest, SinksSendTheirLinesToTheirOutputs) {
  ScreenMessagePipe pipe;
  std::vector<std::string> echoed, boxes, status;
  int wakes = 0;
  pipe.SetEcho([&](const std::string& line) { echoed.push_back(line); });
  const std::string path = dir_.File("SYNCH.LOG");
  ErrorMessage interactive(0x40000, 0.5, &pipe, true, [&](const std::string& t) { boxes.push_back(t); });
  ErrorMessage unattended(0x40000, 0.5, &pipe, false, [&](const std::string& t) { boxes.push_back(t); });
  LogScreenMessage logScreen(0x40000, 0.5, &pipe);
  ScreenMessage screen(&pipe);
  StatusMessage statusBar([&](const std::string& t) { status.push_back(t); },
                          [&](const std::string& line) { echoed.push_back("status: " + line); });
  for (LogMessage* log : {static_cast<LogMessage*>(&interactive), static_cast<LogMessage*>(&unattended),
                          static_cast<LogMessage*>(&logScreen)})
    ASSERT_TRUE(log->SetFile(path));

  interactive.Write("box");
  unattended.Write("no box");
  screen.Write("lost: no reader");
  pipe.SetReader([&] { ++wakes; });
  logScreen.Write("logged");
  screen.Write("screen only");
  statusBar.Write("Transferring file A");
  statusBar.Write("");
  EXPECT_EQ(boxes, std::vector<std::string>{"box"});
  EXPECT_EQ(pipe.TakeLines(), (std::vector<std::string>{"logged", "screen only"}));
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(echoed, (std::vector<std::string>{"box", "no box", "lost: no reader", "logged", "screen only",
                                              "status: Transferring file A"}));
  EXPECT_EQ(status, (std::vector<std::string>{"Transferring file A", ""}));
  const std::string log = ReadFile(path);
  for (const char* text : {" box\r\n", " no box\r\n", " logged\r\n"}) EXPECT_NE(log.find(text), std::string::npos);
  EXPECT_EQ(log.find("screen only"), std::string::npos);

  pipe.ClearReader();
  screen.Write("after the window");
  EXPECT_TRUE(pipe.TakeLines().empty());
}

TEST_F(SinksTest, ThePipeTakesLinesFromManyThreads) {
  ScreenMessagePipe pipe;
  pipe.SetReader([] {});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) pipe.Post(std::to_string(t) + ":" + std::to_string(i));
    });
  std::vector<std::string> lines;
  while (lines.size() < 2000) {
    for (std::string& line : pipe.TakeLines()) lines.push_back(std::move(line));
    std::this_thread::yield();
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(lines.size(), 2000u);
  // Each thread's lines arrive in the order they were posted.
  for (int t = 0; t < 4; ++t) {
    int next = 0;
    for (const std::string& line : lines) {
      if (line.rfind(std::to_string(t) + ":", 0) == 0) {
        EXPECT_EQ(line, std::to_string(t) + ":" + std::to_string(next++));
      }
    }
  }
}

TEST_F(SinksTest, WirrowsLogObjectWritesTheSameLogMeanwhile) {
  ASSERT_TRUE(testing::RegisterServers());
  const std::string path = dir_.File("SYNCH.LOG");
  LogScreenMessage ours(0x40000, 0.5, nullptr);
  ours.SetSite(12);
  ASSERT_TRUE(ours.SetFile(path));
  std::thread theirs([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
      DispatchDriver log;
      log.CreateDispatch("Wirrow.LogMessage");
      log.Put("Site", Variant::FromString("12"));
      log.Put("LogFile", Variant::FromString(path));
      for (int i = 0; i < 300; ++i) log.Call("Output", {Variant::FromString("wirrow " + std::to_string(i))});
    }
    CoUninitialize();
  });
  for (int i = 0; i < 300; ++i) ours.Write("quorvane " + std::to_string(i));
  theirs.join();

  const std::string log = ReadFile(path);
  ASSERT_EQ(log.rfind(kHeader, 0), 0u);
  int lines = 0;
  for (size_t at = kHeader.size(); at < log.size(); ++lines) {
    const size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = log.substr(at, end - at);
    // Whole lines only: the site column, the time, one message.
    EXPECT_EQ(line.rfind("12     ", 0), 0u) << line;
    EXPECT_TRUE(line.find(" quorvane ", 31) == 31 || line.find(" wirrow ", 31) == 31) << line;
    at = end + 2;
  }
  EXPECT_EQ(lines, 600);
}

}  // namespace
}  // namespace zov::quorvane
