// LogFile: the file format (header, line layout, Windows-1252 and CR LF),
// sites and headers, trimming (and a trim that fails), and several processes
// writing and trimming one log, one of them killed while it holds the lock.
#include "platform/log/log_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/test_support.h"

namespace zov {
namespace {

using testing::TempDir;

constexpr std::time_t kWhen = 1236060000;  // Tue Mar  3 06:00:00 2009 UTC

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kSeparatorOnDisk = std::string(79, '-') + "\r\n";
const std::string kHeaderOnDisk = "Date       Time          Message\r\n" + kSeparatorOnDisk;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("ZOV_LOCK_DIR", dir_.File("locks").c_str(), 1);
  }
  void TearDown() override { unsetenv("ZOV_LOCK_DIR"); }

  void Fix(LogFile& log) {
    log.SetClock([] { return kWhen; });
  }

  TempDir dir_;
};

TEST_F(LogTest, NewFilesLinesAndEncoding) {
  const std::string path = dir_.File("a.log");
  LogFile log;
  Fix(log);
  ASSERT_TRUE(log.SetFile(path));
  EXPECT_EQ(ReadAll(path), kHeaderOnDisk);
  EXPECT_EQ(std::string(LogFile::kHeaderNoSite).size(), 33u);
  EXPECT_EQ(log.GetHeaderSize(), static_cast<long>(kHeaderOnDisk.size()));
  EXPECT_TRUE(log.IsEmpty());

  log.Output("plain %s %d");
  log.SetSite("12");
  log.Output("two");
  log.SetSite("1234567");
  log.Output("seven");
  log.Output("caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5 a\nb");
  EXPECT_EQ(ReadAll(path), kHeaderOnDisk +
                               "Tue Mar  3 06:00:00 2009 plain %s %d\r\n"
                               "12     Tue Mar  3 06:00:00 2009 two\r\n"
                               "1234567 Tue Mar  3 06:00:00 2009 seven\r\n"
                               "1234567 Tue Mar  3 06:00:00 2009 caf\xE9 \x80 ? a\r\nb\r\n");
  EXPECT_FALSE(log.IsEmpty());

  // A site set first gives the site header to a new file.
  LogFile sited;
  sited.SetSite("5");
  ASSERT_TRUE(sited.SetFile(dir_.File("b.log")));
  EXPECT_EQ(ReadAll(dir_.File("b.log")), "Site # Date       Time          Message\r\n" + kSeparatorOnDisk);

  // ClearLog starts over with the header; a missing file is empty.
  log.ClearLog();
  EXPECT_TRUE(log.IsEmpty());
  std::filesystem::remove(path);
  EXPECT_TRUE(log.IsEmpty());
  // A line written after someone deleted the log makes a file without header.
  log.Output("x");
  EXPECT_EQ(ReadAll(path), "1234567 Tue Mar  3 06:00:00 2009 x\r\n");
}

TEST_F(LogTest, SiteChangesResetCustomHeaders) {
  LogFile log;
  log.SetHeader("Custom\n");
  log.SetSite("5");
  EXPECT_EQ(log.Header(), LogFile::kHeaderSite);
  log.SetHeader("Custom\n");
  log.SetHeaderSeparator("==\n");
  log.SetSite("6");
  EXPECT_EQ(log.Header(), "Custom\n");
  EXPECT_EQ(log.HeaderSeparator(), "==\n");
  EXPECT_EQ(log.GetHeaderSize(), 7 + 3 + 2);
  log.SetSite("");
  EXPECT_EQ(log.Header(), LogFile::kHeaderNoSite);
  EXPECT_EQ(log.HeaderSeparator(), LogFile::kDefaultSeparator);
}

TEST_F(LogTest, SetFileFailsOnlyWhenANewFileCannotBeMade) {
  LogFile log;
  EXPECT_FALSE(log.SetFile(dir_.File("missing/a.log")));
  EXPECT_TRUE(log.SetFile(""));
  log.Output("nowhere");  // no file: nothing written, no crash
  // An existing file is kept as it is.
  std::ofstream(dir_.File("old.log")) << "old\r\n";
  EXPECT_TRUE(log.SetFile(dir_.File("old.log")));
  EXPECT_EQ(ReadAll(dir_.File("old.log")), "old\r\n");
  // Without a usable lock folder the logger still works.
  setenv("ZOV_LOCK_DIR", dir_.File("no/such/folder").c_str(), 1);
  LogFile unlocked;
  ASSERT_TRUE(unlocked.SetFile(dir_.File("c.log")));
  unlocked.Output("still written");
  EXPECT_NE(ReadAll(dir_.File("c.log")).find("still written\r\n"), std::string::npos);
}

// A log of exactly `bytes` bytes made of numbered lines.
std::string MakeLog(const std::string& path, size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += "line " + std::to_string(i) + " of the old log\r\n";
  text.resize(bytes);
  std::ofstream(path, std::ios::binary) << text;
  return text;
}

TEST_F(LogTest, TrimKeepsTheNewestWholeLinesBehindAFreshHeader) {
  const std::string path = dir_.File("t.log");
  const std::string old = MakeLog(path, 300);
  LogFile log;
  Fix(log);
  ASSERT_TRUE(log.SetFile(path));
  log.SetMaxSize(100);
  log.SetShrinkPercentage(0.5);
  log.Output("new");
  const size_t cut = old.find('\n', 150) + 1;
  EXPECT_EQ(ReadAll(path), kHeaderOnDisk + old.substr(cut) + "Tue Mar  3 06:00:00 2009 new\r\n");

  // A cut point on a line break keeps the line after it.
  MakeLog(path, 300);
  EXPECT_TRUE(log.Trim(static_cast<long>(old.find('\n', 150))));
  EXPECT_EQ(ReadAll(path), kHeaderOnDisk + old.substr(cut));

  // ShrinkPercentage 1 or more, or a trim past the last line break: unchanged.
  MakeLog(path, 300);
  log.SetShrinkPercentage(1);
  log.Output("kept");
  EXPECT_EQ(ReadAll(path), old + "Tue Mar  3 06:00:00 2009 kept\r\n");
  MakeLog(path, 300);
  EXPECT_FALSE(log.Trim(299));
  EXPECT_FALSE(log.Trim(5000));
  EXPECT_EQ(ReadAll(path), old);
  // MaxSize 0 switches trimming off.
  log.SetShrinkPercentage(0.5);
  log.SetMaxSize(0);
  log.Output("kept");
  EXPECT_EQ(ReadAll(path), old + "Tue Mar  3 06:00:00 2009 kept\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string().rfind("SL", 0), 0u) << "a temporary file was left";
}

TEST_F(LogTest, ATrimThatCannotWriteLeavesTheLog) {
  const std::string path = dir_.File("t.log");
  const std::string old = MakeLog(path, 3000);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Files may not grow past 2,000 bytes: the trimmed copy cannot be written.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
    LogFile log;
    log.SetMaxSize(100);
    log.SetShrinkPercentage(0.1);
    if (!log.SetFile(path)) _exit(2);
    log.Output("lost");
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadAll(path), old);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string().rfind("SL", 0), 0u) << "a temporary file was left";
}

TEST_F(LogTest, ProcessesWritingAndTrimmingOneLog) {
  const std::string path = dir_.File("shared.log");
  constexpr int kWriters = 4, kLines = 300;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LogFile log;
      log.SetMaxSize(4000);
      if (!log.SetFile(path)) _exit(2);
      for (int i = 0; i < kLines; ++i) log.Output("writer " + std::to_string(w) + " line " + std::to_string(i));
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = ReadAll(path);
  ASSERT_EQ(text.compare(0, kHeaderOnDisk.size(), kHeaderOnDisk), 0) << text.substr(0, 200);
  EXPECT_LT(text.size(), 4000u + 100u);
  // Every line whole, and each writer's lines in the order written.
  const std::regex line("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4} writer (\\d) line (\\d+)\r");
  std::istringstream lines(text.substr(kHeaderOnDisk.size()));
  std::vector<int> last(kWriters, -1);
  int count = 0;
  for (std::string l; std::getline(lines, l); ++count) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    int w = std::stoi(m[1]), i = std::stoi(m[2]);
    EXPECT_GT(i, last[w]);
    last[w] = i;
  }
  EXPECT_GT(count, 10);
  // Whoever wrote the log's last line wrote it last.
  EXPECT_NE(text.find("line " + std::to_string(kLines - 1) + "\r\n"), std::string::npos);
}

TEST_F(LogTest, AWriterKilledWhileHoldingTheLockDoesNotStopTheOthers) {
  const std::string path = dir_.File("k.log");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ipc::NamedLock lock;
    if (!lock.Open(ipc::LockPath(LogMutexName(path))) || !lock.Lock()) _exit(1);
    (void)!write(fds[1], "x", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  LogFile log;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    log.SetFile(path);
    log.Output("after the kill");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(done) << "the log was written while another writer held its lock";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  writer.join();
  EXPECT_NE(ReadAll(path).find("after the kill\r\n"), std::string::npos);
  close(fds[0]);
  close(fds[1]);
}

TEST(LogNames, MutexNameRule) {
  EXPECT_EQ(LogMutexName("C:\\Vorn\\Logs\\synch.log"), "C:_VORN_LOGS_SYNCH.LOG");
  EXPECT_EQ(LogMutexName("/var/log/zov/a.log"), "/VAR/LOG/ZOV/A.LOG");
  // Both separators of one path lock one file.
  EXPECT_EQ(ipc::KernelObjectToken(LogMutexName("c:\\x.log")), ipc::KernelObjectToken(LogMutexName("C:\\X.LOG")));
}

}  // namespace
}  // namespace zov
