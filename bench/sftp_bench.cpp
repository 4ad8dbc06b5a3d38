// "Wirrow.SFTP" against OpenSSH's sftp command in batch mode on one sshd on
// loopback, in one run: a 200 MB file up and down, and 2,000 files of 1 KB
// up and down over one connection each; and "Wirrow.HTTP" against the curl
// command line downloading 200 MB from lighttpd. Each side logs on once per
// job (Wirrow with the password, sftp with a key of its own). Prints the
// throughput ratios at the end (aim: at least 0.8x in each). Needs root (the
// test account) and the Debian packages openssh-server, openssh-client,
// lighttpd and curl.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "platform/com/dispatch_driver.h"

#include "bench/bench_summary.h"

namespace {

using zov::bench::SummaryReporter;

namespace fs = std::filesystem;
using zov::DispatchDriver;
using zov::Variant;

constexpr size_t kBigSize = 200u << 20;
constexpr int kSmallFiles = 2000;
constexpr size_t kSmallSize = 1024;
const char kUser[] = "zovsshbench";

bool FreePort(uint16_t port) {
  return system(("bash -c '(exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + ") 2>/dev/null'").c_str()) != 0;
}

// sshd, lighttpd, the local files and Wirrow's registration, made once.
struct World {
  std::string dir, password, home, error;
  uint16_t sshPort = 0, httpPort = 0;
  pid_t lighttpd = -1;
  bool ok = false;

  World() {
    for (const char* tool : {"/usr/sbin/sshd", "/usr/bin/sftp", "/usr/bin/ssh-keygen", "/usr/bin/curl",
                             "/usr/sbin/lighttpd"})
      if (access(tool, X_OK) != 0) error = std::string("needs ") + tool;
    if (geteuid() != 0) error = "needs root (the test account)";
    if (!error.empty()) return;
    std::string pattern = (fs::temp_directory_path() / "zovsftpbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    std::random_device rd;
    password = "Bench-" + std::to_string(rd());
    for (sshPort = 2222; sshPort < 2400 && !FreePort(sshPort); ++sshPort) {
    }
    for (httpPort = 8480; httpPort < 8700 && !FreePort(httpPort); ++httpPort) {
    }
    std::string start = std::string(ZOV_SSH_TESTDATA) + "/sshd_loopback.sh start '" + dir + "/sshd' " +
                        std::to_string(sshPort) + " " + kUser + " '" + password + "'";
    if (system(start.c_str()) != 0) {
      error = "sshd did not start";
      return;
    }
    if (const passwd* pw = getpwnam(kUser)) home = pw->pw_dir;
    // The known-hosts file both clients check the server against, and the
    // sftp command's key.
    std::string setup = "ssh-keyscan -p " + std::to_string(sshPort) + " -t ed25519 127.0.0.1 > '" + dir +
                        "/known_hosts' 2>/dev/null && ssh-keygen -q -t ed25519 -N '' -f '" + dir +
                        "/client_key' </dev/null && mkdir -p " + home + "/.ssh " + home + "/bench/small && cp '" +
                        dir + "/client_key.pub' " + home + "/.ssh/authorized_keys && chown -R " + kUser + ": " +
                        home + "/.ssh " + home + "/bench";
    if (system(setup.c_str()) != 0) {
      error = "cannot set up the account's keys";
      return;
    }
    setenv("ZOV_SSH_KNOWN_HOSTS", (dir + "/known_hosts").c_str(), 1);
    setenv("ZOV_REGISTRY", (dir + "/registry.db").c_str(), 1);
    for (const char* v : {"http_proxy", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    void* lib = dlopen(ZOV_WIRROW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) {
      error = "cannot register Wirrow";
      return;
    }
    // The local files: one big, many small.
    std::mt19937 gen(1);
    std::string chunk(1 << 20, '\0');
    for (char& c : chunk) c = static_cast<char>(gen());
    fs::create_directories(dir + "/www");
    std::ofstream big(dir + "/www/big.bin", std::ios::binary);
    for (size_t i = 0; i < kBigSize / chunk.size(); ++i) big.write(chunk.data(), chunk.size());
    big.close();
    fs::create_directories(dir + "/small");
    for (int i = 0; i < kSmallFiles; ++i)
      std::ofstream(SmallLocal(i), std::ios::binary).write(chunk.data() + i * 7, kSmallSize);
    // The sftp command's batch files.
    std::ofstream(dir + "/put-big.batch") << "put " << dir << "/www/big.bin bench/big.bin\n";
    std::ofstream(dir + "/get-big.batch") << "get bench/big.bin " << dir << "/big.back\n";
    std::ofstream putSmall(dir + "/put-small.batch"), getSmall(dir + "/get-small.batch");
    for (int i = 0; i < kSmallFiles; ++i) {
      putSmall << "put " << SmallLocal(i) << " " << SmallRemote(i) << "\n";
      getSmall << "get " << SmallRemote(i) << " " << SmallLocal(i) << ".back\n";
    }
    putSmall.close();
    getSmall.close();
    // lighttpd serves the big file over plain HTTP.
    std::ofstream(dir + "/lighttpd.conf") << "server.bind = \"127.0.0.1\"\nserver.port = " << httpPort
                                          << "\nserver.document-root = \"" << dir << "/www\"\n";
    lighttpd = fork();
    if (lighttpd == 0) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", (dir + "/lighttpd.conf").c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 200 && FreePort(httpPort); ++i) usleep(25000);
    ok = !FreePort(httpPort);
    if (!ok) error = "lighttpd did not start";
  }
  ~World() {
    if (lighttpd > 0) {
      kill(lighttpd, SIGTERM);
      waitpid(lighttpd, nullptr, 0);
    }
    if (dir.empty()) return;
    std::string stop = std::string(ZOV_SSH_TESTDATA) + "/sshd_loopback.sh stop '" + dir + "/sshd'";
    if (system(stop.c_str()) != 0) {
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!home.empty()) {
      fs::remove_all(home + "/bench", ec);
      fs::remove(home + "/.ssh/authorized_keys", ec);
    }
  }
  std::string SmallLocal(int i) const {
    char name[32];
    std::snprintf(name, sizeof name, "/small/f%04d.bin", i + 1);
    return dir + name;
  }
  std::string SmallRemote(int i) const { return "bench" + SmallLocal(i).substr(dir.size()); }
};

World& TheWorld() {
  static World world;
  return world;
}

enum class Job { kPutBig, kGetBig, kPutSmall, kGetSmall, kHttpBig };

bool RunWirrow(const World& w, Job job) {
  if (job == Job::kHttpBig) {
    DispatchDriver http;
    http.CreateDispatch("Wirrow.HTTP");
    http.Put("URL", Variant::FromString("http://127.0.0.1:" + std::to_string(w.httpPort) + "/big.bin"));
    http.Put("OutputFilename", Variant::FromString(w.dir + "/http.back"));
    return http.Call("ConnectToHTTPHost").Get()->boolVal && http.Call("WriteHTTPDataToFile").Get()->boolVal;
  }
  DispatchDriver sftp;
  sftp.CreateDispatch("Wirrow.SFTP");
  sftp.Put("Server", Variant::FromString("127.0.0.1"));
  sftp.Put("Port", Variant::FromShort(static_cast<SHORT>(w.sshPort)));
  sftp.Put("UserName", Variant::FromString(kUser));
  sftp.Put("Password", Variant::FromString(w.password));
  if (!sftp.Call("Connect").Get()->boolVal) return false;
  bool ok = true;
  auto call = [&](const char* member, const std::string& a, const std::string& b) {
    ok = ok && sftp.Call(member, {Variant::FromString(a), Variant::FromString(b)}).Get()->boolVal;
  };
  switch (job) {
    case Job::kPutBig: call("PutFile", w.dir + "/www/big.bin", "bench/big.bin"); break;
    case Job::kGetBig: call("GetFile", "bench/big.bin", w.dir + "/big.back"); break;
    case Job::kPutSmall:
      for (int i = 0; i < kSmallFiles && ok; ++i) call("PutFile", w.SmallLocal(i), w.SmallRemote(i));
      break;
    case Job::kGetSmall:
      for (int i = 0; i < kSmallFiles && ok; ++i) call("GetFile", w.SmallRemote(i), w.SmallLocal(i) + ".back");
      break;
    case Job::kHttpBig: break;
  }
  sftp.Call("Disconnect");
  return ok;
}

bool RunTool(const World& w, Job job) {
  if (job == Job::kHttpBig)
    return system(("curl -s -S -o '" + w.dir + "/http.back' http://127.0.0.1:" + std::to_string(w.httpPort) +
                   "/big.bin")
                      .c_str()) == 0;
  const char* batch = job == Job::kPutBig ? "put-big" : job == Job::kGetBig ? "get-big"
                                                     : job == Job::kPutSmall ? "put-small"
                                                                             : "get-small";
  std::string c = "sftp -q -b '" + w.dir + "/" + batch + ".batch' -i '" + w.dir + "/client_key' -o UserKnownHostsFile='" +
                  w.dir + "/known_hosts' -o StrictHostKeyChecking=yes -o BatchMode=yes -P " +
                  std::to_string(w.sshPort) + " " + kUser + "@127.0.0.1 >/dev/null";
  return system(c.c_str()) == 0;
}

void BM_Transfer(benchmark::State& state, Job job, bool wirrow) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError(w.error.empty() ? "set-up failed" : w.error.c_str());
    return;
  }
  for (auto _ : state) {
    bool ok = wirrow ? RunWirrow(w, job) : RunTool(w, job);
    if (!ok) state.SkipWithError("transfer failed");
  }
  bool big = job == Job::kPutBig || job == Job::kGetBig || job == Job::kHttpBig;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(big ? kBigSize : kSmallFiles * kSmallSize));
}

const struct {
  const char* name;
  const char* tool;
  Job job;
} kJobs[] = {{"SFTP/Put200MB", "sftp", Job::kPutBig},
             {"SFTP/Get200MB", "sftp", Job::kGetBig},
             {"SFTP/Put2000x1KB", "sftp", Job::kPutSmall},
             {"SFTP/Get2000x1KB", "sftp", Job::kGetSmall},
             {"HTTP/Get200MB", "curl", Job::kHttpBig}};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const auto& j : kJobs) {
    for (bool wirrow : {true, false}) {
      std::string name = std::string(wirrow ? "Wirrow/" : std::string(j.tool) + "/") + j.name;
      benchmark::RegisterBenchmark(name.c_str(), BM_Transfer, j.job, wirrow)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->UseRealTime();
    }
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  std::printf("\nThroughput of Wirrow.SFTP / sftp and Wirrow.HTTP / curl (aim: at least 0.8x each)\n");
  for (const auto& j : kJobs) {
    std::string ours = std::string("Wirrow/") + j.name + "/iterations:1/real_time";
    std::string theirs = std::string(j.tool) + "/" + j.name + "/iterations:1/real_time";
    if (t.count(ours) && t.count(theirs) && t[ours] > 0)
      std::printf("  %-18s %.2fx\n", j.name, t[theirs] / t[ours]);
  }
  benchmark::Shutdown();
  return 0;
}
