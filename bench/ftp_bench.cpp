// "Wirrow.FTP" against the curl command line on one vsftpd on loopback, in
// one run: a 200 MB file up and down, and 2,000 files of 1 KB up and down
// over one connection (curl: one run with its connection reused; with PROT P
// over TLS 1.2, see World::Curl), each in the clear and with PROT P. Prints the throughput ratios at the end (aim:
// at least 0.8x curl in each). Needs root (vsftpd's test account) and the
// Debian packages vsftpd and curl.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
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
const char kUser[] = "zovftpbench";
const char kHome[] = "/home/zovftpbench";

// vsftpd, the certificates, the local files and Wirrow's registration, made once.
struct World {
  std::string dir, certs, password, error;
  uint16_t port = 0;
  bool ok = false;

  World() {
    if (geteuid() != 0 || access("/usr/sbin/vsftpd", X_OK) != 0 || access("/usr/bin/curl", X_OK) != 0) {
      error = "needs root, /usr/sbin/vsftpd and /usr/bin/curl";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "zovftpbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    certs = dir + "/certs";
    std::random_device rd;
    password = "Bench-" + std::to_string(rd());
    port = 2121;
    for (; port < 2300; ++port)
      if (system(("bash -c '(exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + ") 2>/dev/null'").c_str()) != 0)
        break;
    std::string make = std::string(ZOV_NET_TESTDATA) + "/make_test_certs.sh '" + certs + "'";
    std::string start = std::string(ZOV_TRANSFER_TESTDATA) + "/vsftpd_loopback.sh start '" + dir + "' " +
                        std::to_string(port) + " " + kUser + " '" + password + "' '" + certs + "/server.pem' '" +
                        certs + "/server.key'";
    if (system(make.c_str()) != 0 || system(start.c_str()) != 0) {
      error = "vsftpd did not start";
      return;
    }
    setenv("SSL_CERT_FILE", (certs + "/ca.pem").c_str(), 1);
    setenv("ZOV_REGISTRY", (dir + "/registry.db").c_str(), 1);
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
    std::ofstream big(dir + "/big.bin", std::ios::binary);
    for (size_t i = 0; i < kBigSize / chunk.size(); ++i) big.write(chunk.data(), chunk.size());
    big.close();
    fs::create_directories(dir + "/small");
    for (int i = 0; i < kSmallFiles; ++i)
      std::ofstream(SmallLocal(i), std::ios::binary).write(chunk.data() + i * 7, kSmallSize);
    ok = system(("mkdir -p " + std::string(kHome) + "/bench/small && chown -R " + kUser + ": " + kHome + "/bench").c_str()) == 0;
  }
  ~World() {
    if (dir.empty()) return;
    std::string stop = std::string(ZOV_TRANSFER_TESTDATA) + "/vsftpd_loopback.sh stop '" + dir + "'";
    if (system(stop.c_str()) != 0) {
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(std::string(kHome) + "/bench", ec);
  }
  std::string SmallLocal(int i) const {
    char name[32];
    std::snprintf(name, sizeof name, "/small/f%04d.bin", i + 1);
    return dir + name;
  }
  std::string Url(bool tls) const {
    return std::string("ftp://") + (tls ? "localhost" : "127.0.0.1") + ":" + std::to_string(port) + "/bench/";
  }
  // curl resumes the control connection's session on every data connection;
  // a TLS 1.3 ticket serves one resumption only and curl keeps no newer one,
  // so vsftpd refuses its second data connection ("522 ... session reuse
  // required"). Its runs of many files therefore use TLS 1.2, whose session
  // may be resumed again and again.
  std::string Curl(bool tls, bool manyFiles) const {
    std::string c = std::string("curl -s -S --user ") + kUser + ":'" + password + "'";
    if (tls) c += " --ssl-reqd --cacert '" + certs + "/ca.pem'";
    if (tls && manyFiles) c += " --tls-max 1.2";
    return c;
  }
};

World& TheWorld() {
  static World world;
  return world;
}

enum class Job { kPutBig, kGetBig, kPutSmall, kGetSmall };

bool RunWirrow(const World& w, Job job, bool tls) {
  DispatchDriver ftp;
  ftp.CreateDispatch("Wirrow.FTP");
  ftp.Put("Server", Variant::FromString(tls ? "localhost" : "127.0.0.1"));
  ftp.Put("Port", Variant::FromShort(static_cast<SHORT>(w.port)));
  ftp.Put("UserName", Variant::FromString(kUser));
  ftp.Put("Password", Variant::FromString(w.password));
  ftp.Put("SecureLogin", Variant::FromBool(tls));
  ftp.Put("SecureTransfer", Variant::FromBool(tls));
  if (!ftp.Call("Connect").Get()->boolVal) return false;
  bool ok = true;
  auto call = [&](const char* member, const std::string& a, const std::string& b) {
    ok = ok && ftp.Call(member, {Variant::FromString(a), Variant::FromString(b)}).Get()->boolVal;
  };
  switch (job) {
    case Job::kPutBig: call("PutFile", w.dir + "/big.bin", "bench/big.bin"); break;
    case Job::kGetBig: call("GetFile", "bench/big.bin", w.dir + "/big.back"); break;
    case Job::kPutSmall:
      for (int i = 0; i < kSmallFiles && ok; ++i)
        call("PutFile", w.SmallLocal(i), "bench/small/" + fs::path(w.SmallLocal(i)).filename().string());
      break;
    case Job::kGetSmall:
      for (int i = 0; i < kSmallFiles && ok; ++i)
        call("GetFile", "bench/small/" + fs::path(w.SmallLocal(i)).filename().string(), w.SmallLocal(i) + ".back");
      break;
  }
  ftp.Call("Disconnect");
  return ok;
}

bool RunCurl(const World& w, Job job, bool tls) {
  std::string c = w.Curl(tls, job == Job::kPutSmall || job == Job::kGetSmall);
  switch (job) {
    case Job::kPutBig: c += " -T '" + w.dir + "/big.bin' '" + w.Url(tls) + "big.bin'"; break;
    case Job::kGetBig: c += " -o '" + w.dir + "/big.back' '" + w.Url(tls) + "big.bin'"; break;
    case Job::kPutSmall: {
      std::string list;
      for (int i = 0; i < kSmallFiles; ++i) list += (i ? "," : "") + w.SmallLocal(i);
      c += " -T '{" + list + "}' '" + w.Url(tls) + "small/'";
      break;
    }
    case Job::kGetSmall:
      c += " '" + w.Url(tls) + "small/f[0001-" + std::to_string(kSmallFiles) + "].bin' -o '" + w.dir +
           "/small/f#1.bin.back'";
      break;
  }
  return system(c.c_str()) == 0;
}

void BM_Transfer(benchmark::State& state, Job job, bool tls, bool wirrow) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError(w.error.empty() ? "set-up failed" : w.error.c_str());
    return;
  }
  for (auto _ : state) {
    bool ok = wirrow ? RunWirrow(w, job, tls) : RunCurl(w, job, tls);
    if (!ok) state.SkipWithError("transfer failed");
  }
  bool big = job == Job::kPutBig || job == Job::kGetBig;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(big ? kBigSize : kSmallFiles * kSmallSize));
}

const struct {
  const char* name;
  Job job;
} kJobs[] = {{"Put200MB", Job::kPutBig}, {"Get200MB", Job::kGetBig}, {"Put2000x1KB", Job::kPutSmall},
             {"Get2000x1KB", Job::kGetSmall}};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const auto& j : kJobs) {
    for (bool tls : {false, true}) {
      for (bool wirrow : {true, false}) {
        std::string name = std::string(wirrow ? "Wirrow/" : "curl/") + j.name + (tls ? "/PROT_P" : "/plain");
        benchmark::RegisterBenchmark(name.c_str(), BM_Transfer, j.job, tls, wirrow)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
      }
    }
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  std::printf("\nThroughput of Wirrow.FTP / curl (aim: at least 0.8x each)\n");
  for (const auto& j : kJobs) {
    for (const char* mode : {"/plain", "/PROT_P"}) {
      std::string ours = std::string("Wirrow/") + j.name + mode + "/iterations:1/real_time";
      std::string theirs = std::string("curl/") + j.name + mode + "/iterations:1/real_time";
      if (t.count(ours) && t.count(theirs) && t[ours] > 0)
        std::printf("  %-12s %-8s %.2fx\n", j.name, mode + 1, t[theirs] / t[ours]);
    }
  }
  benchmark::Shutdown();
  return 0;
}
