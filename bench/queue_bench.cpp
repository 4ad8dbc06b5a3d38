// The global queue between two processes: 100,000 texts of 100 characters
// added by this process and removed by a child, through the queue's engine
// (the work of "Wirrow.GlobalQueue"'s Add and Remove: lock, header checks,
// copies) against the same copies into raw shared memory under the same lock
// file. Aim: at most 3x. Prints the ratio at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ipc/ipc.h"
#include "wirrow/channel/global_queue.h"

#include "bench/bench_summary.h"

namespace {

using zov::bench::SummaryReporter;

constexpr int kTexts = 100000;
const std::u16string kText(100, u'q');

std::string LockFolder() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovbench-XXXXXX").string();
    mkdtemp(pattern.data());
    setenv("ZOV_LOCK_DIR", pattern.c_str(), 1);
    // Both queues in the user's shared memory, which the baseline maps.
    unsetenv("ZOV_QUEUE_DIR");
    return pattern;
  }();
  return folder;
}

std::string QueueName(const char* kind) { return std::string("ZovBench") + kind + std::to_string(getpid()); }

void BM_GlobalQueue(benchmark::State& state) {
  LockFolder();
  for (auto _ : state) {
    const std::string name = QueueName("Queue");
    zov::SharedQueue queue;
    std::string error;
    if (!queue.Open("Local", name, &error)) state.SkipWithError(error.c_str());
    pid_t child = fork();
    if (child == 0) {
      zov::SharedQueue other;
      if (!other.Open("Local", name, &error)) _exit(1);
      std::u16string text;
      bool taken = false;
      for (int got = 0; got < kTexts;) {
        if (!other.Remove(&text, &taken, &error)) _exit(2);
        if (taken) ++got;
      }
      _exit(0);
    }
    for (int i = 0; i < kTexts;) {
      if (queue.Add(kText, &error)) ++i;  // a full queue is retried
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the remover failed");
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_GlobalQueue)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same layout written directly: Count, UsedBytes, entries, one lock file.
struct RawQueue {
  unsigned char* base = nullptr;
  zov::ipc::NamedLock lock;
  int32_t* Count() { return reinterpret_cast<int32_t*>(base); }
  int32_t* Used() { return reinterpret_cast<int32_t*>(base + 4); }
  bool Open(const std::string& name) {
    int fd = shm_open(zov::ipc::SectionName(name).c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ftruncate(fd, 0x20000) != 0) return false;
    void* p = mmap(nullptr, 0x20000, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    base = static_cast<unsigned char*>(p);
    return p != MAP_FAILED && lock.Open(zov::ipc::LockPath(name + "Mutex"));
  }
  bool Add(const std::u16string& text) {
    zov::ipc::NamedLockGuard guard(lock);
    const int32_t n = static_cast<int32_t>(text.size() * 2 + 2);
    if (*Used() + n >= 131060) return false;
    std::memcpy(base + 12 + *Used(), text.data(), n - 2);
    std::memset(base + 12 + *Used() + n - 2, 0, 2);
    *Used() += n;
    ++*Count();
    return true;
  }
  bool Remove(std::u16string* text) {
    zov::ipc::NamedLockGuard guard(lock);
    if (*Count() <= 0) return false;
    const char16_t* first = reinterpret_cast<const char16_t*>(base + 12);
    size_t length = 0;
    while (first[length]) ++length;
    text->assign(first, length);
    const int32_t n = static_cast<int32_t>(length * 2 + 2);
    std::memmove(base + 12, base + 12 + n, *Used() - n);
    *Used() -= n;
    --*Count();
    return true;
  }
};

void BM_RawSharedMemory(benchmark::State& state) {
  LockFolder();
  for (auto _ : state) {
    const std::string name = QueueName("Raw");
    RawQueue queue;
    if (!queue.Open(name)) state.SkipWithError("no shared memory");
    pid_t child = fork();
    if (child == 0) {
      RawQueue other;
      if (!other.Open(name)) _exit(1);
      std::u16string text;
      for (int got = 0; got < kTexts;)
        if (other.Remove(&text)) ++got;
      _exit(0);
    }
    for (int i = 0; i < kTexts;)
      if (queue.Add(kText)) ++i;
    waitpid(child, nullptr, 0);
    shm_unlink(zov::ipc::SectionName(name).c_str());
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_RawSharedMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  const std::string ours = "BM_GlobalQueue/iterations:3", raw = "BM_RawSharedMemory/iterations:3";
  if (t.count(ours) && t.count(raw) && t[raw] > 0)
    std::printf("Global queue / raw shared memory, 100,000 texts of 100 characters: %.2fx (aim: at most 3x)\n",
                t[ours] / t[raw]);
  std::error_code ec;
  std::filesystem::remove_all(LockFolder(), ec);
  benchmark::Shutdown();
  return 0;
}
