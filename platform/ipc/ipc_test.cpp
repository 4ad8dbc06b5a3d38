// platform/ipc: names, the lock folder, lock files across processes (a
// holder killed while it holds the lock, a holder that removes the file) and
// shared sections with their last-holder test and the folder that sets them
// apart.
#include "platform/ipc/ipc.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/test_support.h"

namespace zov::ipc {
namespace {

using zov::testing::TempDir;

// Sets ZOV_LOCK_DIR for the scope.
class ScopedLockDir {
 public:
  explicit ScopedLockDir(const std::string& dir) { setenv("ZOV_LOCK_DIR", dir.c_str(), 1); }
  ~ScopedLockDir() { unsetenv("ZOV_LOCK_DIR"); }
};

// Sets ZOV_QUEUE_DIR for the scope.
class ScopedQueueDir {
 public:
  explicit ScopedQueueDir(const std::string& dir) { setenv("ZOV_QUEUE_DIR", dir.c_str(), 1); }
  ~ScopedQueueDir() { unsetenv("ZOV_QUEUE_DIR"); }
};

// A pipe the child writes one byte to when it reached a point.
struct Signal {
  Signal() { EXPECT_EQ(pipe(fds), 0); }
  ~Signal() {
    close(fds[0]);
    close(fds[1]);
  }
  void Post() { (void)!write(fds[1], "x", 1); }
  bool Wait() {
    char c;
    return read(fds[0], &c, 1) == 1;
  }
  int fds[2];
};

TEST(IpcNames, SafeNamesKeepTextsApart) {
  EXPECT_EQ(SafeObjectName("ZovMessageQueue"), "ZovMessageQueue");
  EXPECT_EQ(SafeObjectName("a.b-c_d"), "a.b-c_d");
  // Replaced bytes add a hash of the exact text, so "a b" and "a_b" differ.
  EXPECT_NE(SafeObjectName("a b"), SafeObjectName("a_b"));
  EXPECT_EQ(SafeObjectName("a b").substr(0, 4), "a_b~");
  EXPECT_NE(SafeObjectName("/VAR/LOG/A.LOG"), SafeObjectName("_VAR_LOG_A.LOG"));
  for (const std::string& text : {std::string(), std::string("."), std::string(".."), std::string(5000, 'q')}) {
    std::string name = SafeObjectName(text);
    EXPECT_LE(name.size(), 117u) << text.size();
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
  }
  EXPECT_NE(SafeObjectName(std::string(200, 'q')), SafeObjectName(std::string(201, 'q')));

  // "Local\" and no namespace are the user's own; "Global\" is not per user.
  EXPECT_EQ(KernelObjectToken("Local\\ZovMessageQueue"), KernelObjectToken("ZovMessageQueue"));
  EXPECT_EQ(KernelObjectToken("LOCAL\\ZovMessageQueue"), KernelObjectToken("ZovMessageQueue"));
  EXPECT_NE(KernelObjectToken("Global\\ZovMessageQueue"), KernelObjectToken("ZovMessageQueue"));
  EXPECT_NE(KernelObjectToken("ZovMessageQueue").find(std::to_string(geteuid())), std::string::npos);
  EXPECT_EQ(SectionName("Local\\Q")[0], '/');
  EXPECT_EQ(SectionName("Local\\Q").find('/', 1), std::string::npos);
}

TEST(IpcNames, LockFolderIsPrivate) {
  TempDir dir;
  {
    ScopedLockDir env(dir.File("locks"));
    int error = -1;
    EXPECT_EQ(LockFolder(&error), dir.File("locks"));
    EXPECT_EQ(error, 0);
    struct stat st;
    ASSERT_EQ(stat(dir.File("locks").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder of ours that others could enter is closed.
    chmod(dir.File("locks").c_str(), 0777);
    EXPECT_EQ(LockFolder(), dir.File("locks"));
    ASSERT_EQ(stat(dir.File("locks").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(LockPath("Local\\Q"), dir.File("locks") + "/" + KernelObjectToken("Q"));
  }
  {
    // A symbolic link is not taken for the folder.
    ASSERT_EQ(symlink(dir.path().c_str(), dir.File("link").c_str()), 0);
    ScopedLockDir env(dir.File("link"));
    int error = 0;
    EXPECT_EQ(LockFolder(&error), "");
    EXPECT_NE(error, 0);
    EXPECT_EQ(LockPath("Q", &error), "");
  }
  {
    ScopedLockDir env(dir.File("missing/parent"));
    EXPECT_EQ(LockFolder(), "");
  }
}

TEST(NamedLockTest, ALockLeftByAKilledHolderIsTaken) {
  TempDir dir;
  const std::string path = dir.File("q.lock");
  Signal locked;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NamedLock lock;
    if (!lock.Open(path) || !lock.Lock()) _exit(1);
    locked.Post();
    pause();
    _exit(0);
  }
  ASSERT_TRUE(locked.Wait());
  NamedLock lock;
  ASSERT_TRUE(lock.Open(path));
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    if (lock.Lock()) got = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(got) << "the lock was taken while its holder lived";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  waiter.join();
  EXPECT_TRUE(got);
  lock.Unlock();
}

TEST(NamedLockTest, AWaiterMovesToTheNewFileWhenTheHolderRemovesIt) {
  TempDir dir;
  const std::string path = dir.File("q.lock");
  NamedLock first, second, third;
  ASSERT_TRUE(first.Open(path));
  ASSERT_TRUE(second.Open(path));
  ASSERT_TRUE(first.Lock());
  std::atomic<int> stage{0};
  std::thread waiter([&] {
    ASSERT_TRUE(second.Lock());
    stage = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stage = 2;
    second.Unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stage, 0);
  first.RemoveWhileLocked();
  first.Unlock();
  while (stage == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A newcomer opens the file at the path, which the waiter now holds.
  ASSERT_TRUE(third.Open(path));
  ASSERT_TRUE(third.Lock());
  EXPECT_EQ(stage, 2) << "the newcomer and the waiter held different files at once";
  third.Unlock();
  waiter.join();
}

TEST(NamedLockTest, ThreadsSharingOneObjectAreSerialised) {
  TempDir dir;
  NamedLock lock;
  ASSERT_TRUE(lock.Open(dir.File("t.lock")));
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        NamedLockGuard guard(lock);
        int seen = counter;
        counter = seen + 1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

TEST(SharedSectionTest, ProcessesShareOneSectionAndTheLastHolderIsKnown) {
  const std::string name = SectionName("zovtest-section-" + std::to_string(getpid()));
  SharedSection a;
  bool created = false;
  ASSERT_TRUE(a.OpenOrCreate(name, 4096, &created));
  EXPECT_TRUE(created);
  struct stat st;
  int fd = shm_open(name.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fstat(fd, &st), 0);
  close(fd);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::memcpy(a.data(), "hello", 5);

  Signal wrote, done;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SharedSection b;
    bool made = true;
    if (!b.OpenOrCreate(name, 4096, &made) || made || std::memcmp(b.data(), "hello", 5) != 0) _exit(1);
    std::memcpy(b.data(), "world", 5);
    wrote.Post();
    done.Wait();
    _exit(0);
  }
  ASSERT_TRUE(wrote.Wait());
  EXPECT_EQ(std::memcmp(a.data(), "world", 5), 0);
  // The child still holds it.
  SharedSection c;
  ASSERT_TRUE(c.OpenOrCreate(name, 4096, &created));
  EXPECT_FALSE(c.TryBecomeSoleHolder());
  c.Close();
  done.Post();
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(a.TryBecomeSoleHolder());
  a.Unlink();
  a.Close();
  EXPECT_LT(shm_open(name.c_str(), O_RDONLY, 0), 0);
}

TEST(SharedSectionTest, ASectionSmallerThanAskedIsRefused) {
  const std::string name = SectionName("zovtest-small-" + std::to_string(getpid()));
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 100), 0);
  close(fd);
  SharedSection s;
  bool created = true;
  int error = 0;
  EXPECT_FALSE(s.OpenOrCreate(name, 4096, &created, &error));
  EXPECT_EQ(error, EINVAL);
  shm_unlink(name.c_str());
}

TEST(SharedSectionTest, AQueueFolderKeepsItsSectionsFromThoseOfOtherFolders) {
  TempDir dir;
  const std::string kernelName = "Local\\zovtest-folder-" + std::to_string(getpid());
  const std::string token = KernelObjectToken(kernelName);
  bool created = false;
  SharedSection inA, againInA, inB, inDefault;
  {
    ScopedQueueDir env(dir.File("a") + "/");
    const std::string name = SectionName(kernelName);
    ASSERT_EQ(name, dir.File("a") + "/" + token);
    ASSERT_TRUE(inA.OpenOrCreate(name, 4096, &created));
    EXPECT_TRUE(created);
    std::memcpy(inA.data(), "first", 5);
    struct stat st;
    ASSERT_EQ(stat(dir.File("a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // One folder is one namespace: a second holder maps the same bytes.
    ASSERT_TRUE(againInA.OpenOrCreate(SectionName(kernelName), 4096, &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(std::memcmp(againInA.data(), "first", 5), 0);
    EXPECT_FALSE(againInA.TryBecomeSoleHolder());
  }
  {
    ScopedQueueDir env(dir.File("b"));
    ASSERT_TRUE(inB.OpenOrCreate(SectionName(kernelName), 4096, &created));
    EXPECT_TRUE(created) << "another folder's section of the same name was opened";
    EXPECT_EQ(inB.data()[0], 0);
  }
  // Without the setting, the user's shared memory as before.
  EXPECT_EQ(SectionName(kernelName), "/" + token);
  ASSERT_TRUE(inDefault.OpenOrCreate(SectionName(kernelName), 4096, &created));
  EXPECT_TRUE(created);
  EXPECT_TRUE(inDefault.TryBecomeSoleHolder());
  inDefault.Unlink();

  // The last holder removes the file.
  againInA.Close();
  EXPECT_TRUE(inA.TryBecomeSoleHolder());
  inA.Unlink();
  EXPECT_FALSE(std::filesystem::exists(dir.File("a") + "/" + token));
  {
    ScopedQueueDir env(dir.File("a"));
    EXPECT_LT(OpenSectionObject(SectionName(kernelName), O_RDONLY), 0);
  }

  // A link is not taken for the folder.
  ASSERT_EQ(symlink(dir.File("b").c_str(), dir.File("link").c_str()), 0);
  ScopedQueueDir env(dir.File("link"));
  SharedSection viaLink;
  int error = 0;
  EXPECT_FALSE(viaLink.OpenOrCreate(SectionName(kernelName), 4096, &created, &error));
  EXPECT_NE(error, 0);
}

}  // namespace
}  // namespace zov::ipc
