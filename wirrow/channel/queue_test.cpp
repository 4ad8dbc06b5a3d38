// The global queue: the engine in two processes (one killed while it holds
// the queue's lock), the shared layout byte for byte, a damaged header, the
// queue's lifetime, and "Wirrow.GlobalQueue" with its errors and limits.
#include "wirrow/channel/global_queue.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/com/dispatch_driver.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

using testing::TempDir;

// A queue name of this test process's own, and the lock and queue folders in
// a temp dir.
class QueueTest : public testing::RegisteredWirrow {
 protected:
  void SetUp() override {
    RegisteredWirrow::SetUp();
    setenv("ZOV_LOCK_DIR", dir_.File("locks").c_str(), 1);
    setenv("ZOV_QUEUE_DIR", dir_.File("queues").c_str(), 1);
    name_ = "ZovTestQueue" + std::to_string(getpid()) + "_" + std::to_string(++serial_);
  }
  void TearDown() override {
    unsetenv("ZOV_LOCK_DIR");
    unsetenv("ZOV_QUEUE_DIR");
  }

  // The section's bytes as another program maps them (null when it does not exist).
  struct Raw {
    unsigned char* data = nullptr;
    ~Raw() {
      if (data) munmap(data, SharedQueue::kSectionSize);
    }
    int32_t At(size_t offset) const {
      int32_t v;
      std::memcpy(&v, data + offset, 4);
      return v;
    }
  };
  void MapRaw(Raw* raw) {
    int fd = ipc::OpenSectionObject(ipc::SectionName("Local\\" + name_), O_RDWR);
    if (fd < 0) return;
    void* p = mmap(nullptr, SharedQueue::kSectionSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p != MAP_FAILED) raw->data = static_cast<unsigned char*>(p);
  }
  bool SectionExists() {
    const int fd = ipc::OpenSectionObject(ipc::SectionName("Local\\" + name_), O_RDONLY);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }

  ComPtr<IZovGlobalQueue> NewQueue(const std::string& visibility = "Local") {
    auto q = Create<IZovGlobalQueue>(u"Wirrow.GlobalQueue", IID_IZovGlobalQueue);
    if (!q) return q;
    EXPECT_EQ(q->put_Visibility(Bstr(visibility).Get()), S_OK);
    EXPECT_EQ(q->put_Name(Bstr(name_).Get()), S_OK);
    return q;
  }

  void ExpectError(HRESULT hr, const std::string& text) {
    EXPECT_EQ(hr, static_cast<HRESULT>(0x8004201E));
    std::string source;
    EXPECT_EQ(ErrorText(&source), text);
    EXPECT_EQ(source, "Wirrow.GlobalQueue");
  }

  TempDir dir_;
  std::string name_;
  static inline int serial_ = 0;
};

TEST_F(QueueTest, TwoObjectsShareOneQueueInTheSharedLayout) {
  auto a = NewQueue(), b = NewQueue();
  ASSERT_TRUE(a && b);
  VARIANT_BOOL empty = 0;
  ASSERT_EQ(b->get_Empty(&empty), S_OK) << ErrorText();
  EXPECT_EQ(empty, VARIANT_TRUE);
  ASSERT_EQ(a->Add(Bstr("a").Get()), S_OK);
  ASSERT_EQ(a->Add(Bstr("bc").Get()), S_OK);
  {
    Raw raw;
    MapRaw(&raw);
    ASSERT_TRUE(raw.data);
    EXPECT_EQ(raw.At(0), 2);
    EXPECT_EQ(raw.At(4), 10);
    EXPECT_EQ(raw.At(8), 131060);
    EXPECT_EQ(std::memcmp(raw.data + 12, "a\0\0\0b\0c\0\0\0", 10), 0);
  }
  ASSERT_EQ(b->get_Empty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_FALSE);
  for (const char* expected : {"a", "bc"}) {
    Bstr value;
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(b->Remove(value.Put(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(value.Utf8(), expected);
  }
  Bstr value;
  VARIANT_BOOL ok = 1;
  ASSERT_EQ(b->Remove(value.Put(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(value.Utf8(), "");
  ASSERT_NE(value.Get(), nullptr);

  // "Local" and no namespace are one queue; a null text is an empty entry.
  auto c = NewQueue("");
  ASSERT_EQ(c->Add(nullptr), S_OK);
  ASSERT_EQ(a->Remove(value.Put(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(value.Utf8(), "");
  // A zero character ends the stored text.
  ASSERT_EQ(c->Add(Bstr(std::u16string(u"x\0y", 3)).Get()), S_OK);
  ASSERT_EQ(a->Remove(value.Put(), &ok), S_OK);
  EXPECT_EQ(value.View(), u"x");
  EXPECT_EQ(a->Remove(nullptr, &ok), E_POINTER);
  EXPECT_EQ(a->get_Empty(nullptr), E_POINTER);

  // The last holder to let go removes the queue.
  a.Reset();
  b.Reset();
  EXPECT_TRUE(SectionExists());
  c.Reset();
  EXPECT_FALSE(SectionExists());
}

TEST_F(QueueTest, QueuesOfOneNameInTwoFoldersAreApart) {
  auto here = NewQueue();
  ASSERT_EQ(here->Add(Bstr("mine").Get()), S_OK) << ErrorText();
  // Another program, given a queue folder of its own, uses the same name.
  setenv("ZOV_QUEUE_DIR", dir_.File("other").c_str(), 1);
  auto there = NewQueue();
  Bstr value;
  VARIANT_BOOL ok = 1;
  ASSERT_EQ(there->Remove(value.Put(), &ok), S_OK) << ErrorText();
  EXPECT_EQ(ok, VARIANT_FALSE) << "took " << value.Utf8();
  ASSERT_EQ(there->Add(Bstr("theirs").Get()), S_OK);
  setenv("ZOV_QUEUE_DIR", dir_.File("queues").c_str(), 1);
  for (const char* expected : {"mine", ""}) {
    ASSERT_EQ(NewQueue()->Remove(value.Put(), &ok), S_OK);
    EXPECT_EQ(value.Utf8(), expected);
  }
}

TEST_F(QueueTest, NamesLimitsAndErrors) {
  auto q = Create<IZovGlobalQueue>(u"Wirrow.GlobalQueue", IID_IZovGlobalQueue);
  ASSERT_TRUE(q);
  ExpectError(q->Add(Bstr("x").Get()), "Specify a name for the queue before using it.");
  Bstr value;
  VARIANT_BOOL ok = 1;
  ExpectError(q->Remove(value.Put(), &ok), "Specify a name for the queue before using it.");
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_FALSE(SectionExists());
  ASSERT_EQ(q->put_Name(Bstr(name_).Get()), S_OK);
  ASSERT_EQ(q->put_Visibility(Bstr("Local").Get()), S_OK);
  Bstr text;
  q->get_Name(text.Put());
  EXPECT_EQ(text.Utf8(), name_);
  q->get_Visibility(text.Put());
  EXPECT_EQ(text.Utf8(), "Local");

  // 65,528 characters fit an empty queue; one more does not.
  ExpectError(q->Add(Bstr(std::u16string(65529, u'q')).Get()), "Queue is full!");
  ASSERT_EQ(q->Add(Bstr(std::u16string(65528, u'q')).Get()), S_OK);
  ExpectError(q->Add(nullptr), "Queue is full!");
  ASSERT_EQ(q->Remove(value.Put(), &ok), S_OK);
  EXPECT_EQ(value.Length(), 65528u);

  // Names that are not file names still name one queue each.
  for (const char* odd : {"a b", "a/b", "..", "\xC3\xA9"}) {
    auto x = Create<IZovGlobalQueue>(u"Wirrow.GlobalQueue", IID_IZovGlobalQueue);
    ASSERT_EQ(x->put_Name(Bstr(std::string(odd) + name_).Get()), S_OK);
    ASSERT_EQ(x->Add(Bstr(odd).Get()), S_OK) << odd << ": " << ErrorText();
    ASSERT_EQ(x->Remove(value.Put(), &ok), S_OK);
    EXPECT_EQ(value.Utf8(), odd);
  }

  DispatchDriver d;
  d.CreateDispatch("Wirrow.GlobalQueue");
  const std::pair<const char*, DISPID> ids[] = {
      {"Name", 0x60020000}, {"Empty", 0x60020002}, {"Add", 0x60020003}, {"Remove", 0x60020004}, {"Visibility", 0x60020005}};
  for (const auto& [name, id] : ids) EXPECT_EQ(d.GetIDOfName(name), id) << name;
}

TEST_F(QueueTest, ADamagedHeaderIsAnErrorNotALength) {
  auto q = NewQueue();
  ASSERT_EQ(q->Add(Bstr("abc").Get()), S_OK);
  Raw raw;
  MapRaw(&raw);
  ASSERT_TRUE(raw.data);
  struct Damage {
    size_t offset;
    int32_t value;
  };
  const Damage cases[] = {{8, 131072}, {4, -2}, {4, 131062}, {4, 7}, {0, -1}, {0, 100}, {4, 0}};
  for (const Damage& c : cases) {
    int32_t saved;
    std::memcpy(&saved, raw.data + c.offset, 4);
    std::memcpy(raw.data + c.offset, &c.value, 4);
    Bstr value;
    VARIANT_BOOL ok = 0;
    ExpectError(q->Remove(value.Put(), &ok), "Queue is corrupt!");
    ExpectError(q->Add(Bstr("x").Get()), "Queue is corrupt!");
    std::memcpy(raw.data + c.offset, &saved, 4);
  }
  // An entry whose terminator lies beyond UsedBytes.
  std::memcpy(raw.data + 12, "a\0b\0", 4);
  int32_t used = 4;
  std::memcpy(raw.data + 4, &used, 4);
  Bstr value;
  VARIANT_BOOL ok = 0;
  ExpectError(q->Remove(value.Put(), &ok), "Queue is corrupt!");
}

TEST_F(QueueTest, AnotherProcessAddsAndOneKilledWhileLockedDoesNotBlockTheQueue) {
  auto q = NewQueue();
  VARIANT_BOOL empty = 0;
  ASSERT_EQ(q->get_Empty(&empty), S_OK);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SharedQueue queue;
    std::string error;
    if (!queue.Open("Local", name_, &error)) _exit(1);
    for (const char16_t* text : {u"one", u"two", u"three"})
      if (!queue.Add(text, &error)) _exit(2);
    // Then hold the queue's lock until killed.
    ipc::NamedLock lock;
    if (!lock.Open(ipc::LockPath("Local\\" + name_ + "Mutex")) || !lock.Lock()) _exit(3);
    (void)!write(fds[1], "x", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  std::atomic<bool> done{false};
  std::thread remover([&] {
    Bstr value;
    VARIANT_BOOL ok = 0;
    EXPECT_EQ(q->Remove(value.Put(), &ok), S_OK);
    EXPECT_EQ(value.Utf8(), "one");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(done) << "the queue was used while another process held its lock";
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  remover.join();
  EXPECT_TRUE(done);
  Bstr value;
  VARIANT_BOOL ok = 0;
  ASSERT_EQ(q->Remove(value.Put(), &ok), S_OK);
  EXPECT_EQ(value.Utf8(), "two");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace zov
