// Quorvane's site synchronisation against the tools that keep a tree in
// step with a server: a poller folder of 10,000 files of 1 to 20 KB in 100
// folders, once unchanged and once with 1% of its files changed (one in
// each folder),
//   - over "Wirrow.SFTP" against `rsync -a -e ssh` on the same sshd, and
//   - over "Ledgrin.FTP" against `lftp -e "mirror -R"` on the same vsftpd,
// all on loopback. Every target starts as a copy of the tree (Quorvane's
// with the date-time lists a previous run would have left). Prints the
// ratios at the end (aim: at most 1.2x each). Needs root (the test account)
// and the Debian packages openssh-server, openssh-client, vsftpd, rsync and
// lftp.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_summary.h"
#include "platform/com/com.h"
#include "quorvane/engine/import_pass.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/ssh_key_files.h"
#include "quorvane/engine/synchronize_site.h"
#include "quorvane/filesystem/ftp_file_system.h"
#include "quorvane/filesystem/local_file_system.h"

namespace {

namespace fs = std::filesystem;
namespace q = zov::quorvane;
using zov::bench::SummaryReporter;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr char kUser[] = "zovqbench";
constexpr char kPassPhrase[] = "Tq8wYz4bRn";

bool FreePort(uint16_t port) {
  return system(("bash -c '(exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + ") 2>/dev/null'").c_str()) != 0;
}

bool Register(const char* library) {
  void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
  return reg && reg() == S_OK;
}

// Keeps the summary line of the last run ("Transferred N files ...").
class SummarySink : public q::Message {
 public:
  void Write(const std::string& text) override {
    if (text.rfind("Transferred ", 0) == 0) last = text;
  }
  std::string last;
};

class ErrorCount : public q::Message {
 public:
  void Write(const std::string& text) override { first = first.empty() ? text : first; }
  std::string first;
};

// The servers, the account, the tree and its copies, made once.
struct World {
  std::string dir, password, home, error;
  uint16_t sshPort = 0, ftpPort = 0;
  bool ok = false;
  int generation = 0;
  SummarySink summary;
  ErrorCount errors;
  q::Sinks previousSinks;

  std::string Tree() const { return dir + "/tree/"; }
  std::string Program() const { return dir + "/q/"; }
  std::string File(int folder, int file) const {
    char name[32];
    std::snprintf(name, sizeof name, "D%03d/F%03d.DAT", folder, file);
    return name;
  }

  World() {
    for (const char* tool : {"/usr/sbin/sshd", "/usr/sbin/vsftpd", "/usr/bin/rsync", "/usr/bin/lftp", "/usr/bin/ssh",
                             "/usr/bin/ssh-keyscan", "/usr/bin/ssh-keygen"})
      if (access(tool, X_OK) != 0) error = std::string("needs ") + tool;
    if (geteuid() != 0) error = "needs root (the test account)";
    if (!error.empty()) return;
    std::string pattern = (fs::temp_directory_path() / "zovsyncbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    std::random_device rd;
    password = "Bench-" + std::to_string(rd()) + "-" + std::to_string(rd());
    for (sshPort = 2322; sshPort < 2500 && !FreePort(sshPort); ++sshPort) {
    }
    for (ftpPort = 2621; ftpPort < 2800 && !FreePort(ftpPort); ++ftpPort) {
    }
    if (system((std::string(ZOV_SSH_TESTDATA) + "/sshd_loopback.sh start '" + dir + "/sshd' " +
                std::to_string(sshPort) + " " + kUser + " '" + password + "'")
                   .c_str()) != 0 ||
        system((std::string(ZOV_TRANSFER_TESTDATA) + "/vsftpd_loopback.sh start '" + dir + "/vsftpd' " +
                std::to_string(ftpPort) + " " + kUser + " '" + password + "'")
                   .c_str()) != 0) {
      error = "sshd or vsftpd did not start";
      return;
    }
    if (const passwd* pw = getpwnam(kUser)) home = pw->pw_dir;
    setenv("ZOV_REGISTRY", (dir + "/registry.db").c_str(), 1);
    setenv("ZOV_SSH_KNOWN_HOSTS", (dir + "/known_hosts").c_str(), 1);
    if (!Register(ZOV_WIRROW_LIBRARY) || !Register(ZOV_XML_LIBRARY)) {
      error = "cannot register Wirrow and the DOM";
      return;
    }
    previousSinks = q::SetSinks({&errors, &summary, nullptr, nullptr});
    // The site's key pair (Quorvane) and a key of rsync's own, both known to
    // the account; the server's key known to both clients.
    fs::create_directories(Program());
    std::ofstream(Program() + "Quorvane.xml")
        << "<POLLERS><POLLER><NAME>POLL07</NAME><FILE><NAME>*.LCK</NAME><TRANSFER>NEVER</TRANSFER></FILE>"
           "</POLLER></POLLERS>";
    q::SshKeyFiles(Program(), kUser, 1, kPassPhrase).GenerateIfMissing();
    const std::string setup =
        "ssh-keyscan -p " + std::to_string(sshPort) + " -t ed25519 127.0.0.1 > '" + dir +
        "/known_hosts' 2>/dev/null && ssh-keygen -q -t ed25519 -N '' -f '" + dir + "/client_key' </dev/null && rm -rf " +
        home + "/.ssh " + home + "/QSYNC " + home + "/QFTP " + home + "/rsync " + home + "/lftp && mkdir -p " + home +
        "/.ssh && cat '" + dir + "/client_key.pub' '" + Program() + "id_ecdsa.pub' > " + home + "/.ssh/authorized_keys";
    if (system(setup.c_str()) != 0) {
      error = "cannot set up the account's keys";
      return;
    }
    MakeTree();
    // Every target a copy of the tree; Quorvane's with its date-time lists.
    for (const char* target : {"QSYNC", "QFTP", "rsync", "lftp"})
      if (system(("cp -a '" + Tree() + ".' " + home + "/" + target).c_str()) != 0) return;
    for (const char* target : {"QSYNC", "QFTP"}) WriteDateTimeLists(home + "/" + target + "/");
    if (system(("chown -R " + std::string(kUser) + ": " + home).c_str()) != 0) return;
    ok = true;
  }

  ~World() {
    q::SetSinks(previousSinks);
    if (dir.empty()) return;
    const std::string stops[] = {std::string(ZOV_SSH_TESTDATA) + "/sshd_loopback.sh stop '" + dir + "/sshd'",
                                 std::string(ZOV_TRANSFER_TESTDATA) + "/vsftpd_loopback.sh stop '" + dir + "/vsftpd'"};
    for (const std::string& stop : stops)
      if (system(stop.c_str()) != 0) {
      }
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!home.empty())
      for (const char* target : {"QSYNC", "QFTP", "rsync", "lftp", ".ssh"}) fs::remove_all(home + "/" + target, ec);
  }

  void MakeTree() {
    std::mt19937 gen(7);
    std::string bytes(20 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    for (int d = 0; d < kFolders; ++d) {
      fs::create_directories(Tree() + File(d, 0).substr(0, 4));
      for (int f = 0; f < kFilesPerFolder; ++f) {
        const size_t size = 1024 + gen() % (19 * 1024 + 1);
        std::ofstream(Tree() + File(d, f), std::ios::binary).write(bytes.data() + gen() % 1024, size - 1024);
      }
    }
  }

  // The lists a run would have left: each folder's files with their times.
  void WriteDateTimeLists(const std::string& root) {
    q::LocalWinFileSystem local;
    q::FTPFileSystem writer(false, false, 21);
    for (int d = 0; d < kFolders; ++d) {
      const std::string folder = File(d, 0).substr(0, 5);
      q::DirFileList listing, list;
      local.ListDirectory(listing, Tree() + folder, "*.DAT", true);
      for (const auto& [name, entry] : listing) list.SetAt(entry);
      list.modified = true;
      writer.WriteDateTimeFileList(root + folder + ".DateTimeFileList", list);
    }
  }

  // One file of each folder rewritten with another size (generation g; 0
  // leaves the tree as it is).
  void Change(int g) {
    if (g == 0 || generation == g) return;
    generation = g;
    std::mt19937 gen(100 + g);
    for (int d = 0; d < kFolders; ++d) {
      std::string bytes(2048 + g * 10 + d, '\0');
      for (char& c : bytes) c = static_cast<char>(gen());
      std::ofstream(Tree() + File(d, (d * 7) % kFilesPerFolder), std::ios::binary) << bytes;
    }
  }
};

World& TheWorld() {
  static World world;
  return world;
}

std::unique_ptr<q::TransferRules> Rules(const World& w) {
  auto rules = std::make_unique<q::TransferRules>();
  rules->SetProgramFolder(w.Program());
  rules->SetSite(101);
  rules->SetPollerKind(7);
  rules->Load();
  return rules;
}

// The site synchronisation over SFTP, as the program runs it.
void QuorvaneSftp(World& w) {
  q::SynchEndpoint source, destination;
  source.path = w.Tree();
  destination.server = "127.0.0.1";
  destination.user = kUser;
  destination.password = w.password;
  destination.useSFTP = true;
  destination.sftpPort = w.sshPort;
  destination.path = "QSYNC/";
  q::SynchronizeSite(nullptr, w.Program(), kPassPhrase, *Rules(w), source, destination, {});
}

// The same steps over "Ledgrin.FTP" (its port set on the object: the
// program's endpoints give a port to SFTP only).
void QuorvaneFtp(World& w) {
  const auto rules = Rules(w);
  const uint32_t start = q::MillisecondClock();
  q::LocalWinFileSystem source;
  source.SetKeptCaseRoot(w.Tree());
  q::SyncFTPFileSystem server(false, false, 21);
  if (!server.ftp()) return;
  server.ftp()->SetPort(static_cast<int16_t>(w.ftpPort));
  server.SetServer("127.0.0.1");
  server.SetUserName(kUser);
  server.SetPassword(w.password);
  server.EnableDateTimeLists(true);
  server.SetFlushInterval(300);
  server.SetLastFlush(q::GetCurrentDateTime());
  if (!server.Connect()) return;
  const std::string root = "QFTP/";
  q::MakeDirectoryPath(server, root);
  q::WriteSynchVersion(server, root, false);
  q::SetSynchInProgress(server, root, true);
  long count = q::SendPollerFiles(source, *rules, nullptr, w.Tree(), server, root, true, true, -1, 100, false);
  count += q::ReceiveImportFiles(source, server, nullptr, *rules, root, w.Tree(), false);
  q::SetSynchInProgress(server, root, false);
  server.Disconnect();
  q::WriteMessage(q::LogScreenSink(), "Transferred %ld files in %0.2lf seconds.", count, q::SecondsSince(start));
}

bool Rsync(const World& w) {
  const std::string ssh = "ssh -p " + std::to_string(w.sshPort) + " -i '" + w.dir + "/client_key' -o UserKnownHostsFile='" +
                          w.dir + "/known_hosts' -o StrictHostKeyChecking=yes -o BatchMode=yes";
  return system(("rsync -a -e \"" + ssh + "\" '" + w.Tree() + "' " + kUser + "@127.0.0.1:rsync/").c_str()) == 0;
}

bool Lftp(const World& w) {
  const std::string script = "set ftp:ssl-allow no; set net:max-retries 1; mirror -R '" + w.Tree() + "' lftp; quit";
  return system(("lftp -u " + std::string(kUser) + ",'" + w.password + "' -p " + std::to_string(w.ftpPort) +
                 " -e \"" + script + "\" 127.0.0.1 >/dev/null")
                    .c_str()) == 0;
}

enum class Tool { kQuorvaneSftp, kRsync, kQuorvaneFtp, kLftp };

void BM_Sync(benchmark::State& state, Tool tool, int generation, const char* expected) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError(w.error.empty() ? "set-up failed" : w.error.c_str());
    return;
  }
  // Every run of a changed case finds 1% of the files changed since the
  // target's last run (the same files, each run with other sizes).
  w.Change(generation == 0 ? 0 : w.generation + 1);
  for (auto _ : state) {
    w.summary.last.clear();
    w.errors.first.clear();
    bool ok = true;
    switch (tool) {
      case Tool::kQuorvaneSftp: QuorvaneSftp(w); break;
      case Tool::kQuorvaneFtp: QuorvaneFtp(w); break;
      case Tool::kRsync: ok = Rsync(w); break;
      case Tool::kLftp: ok = Lftp(w); break;
    }
    if (!ok) state.SkipWithError("the tool failed");
    if (tool == Tool::kQuorvaneSftp || tool == Tool::kQuorvaneFtp) {
      if (!w.errors.first.empty()) state.SkipWithError(w.errors.first.c_str());
      if (w.summary.last.rfind(expected, 0) != 0) state.SkipWithError(("unexpected: " + w.summary.last).c_str());
    }
  }
}

const struct {
  const char* name;
  Tool tool;
  int generation;
  int iterations;
  const char* expected;
} kRuns[] = {
    {"Quorvane/SFTP/Unchanged", Tool::kQuorvaneSftp, 0, 3, "Transferred 0 files"},
    {"rsync/Unchanged", Tool::kRsync, 0, 3, ""},
    {"Quorvane/FTP/Unchanged", Tool::kQuorvaneFtp, 0, 3, "Transferred 0 files"},
    {"lftp/Unchanged", Tool::kLftp, 0, 3, ""},
    {"Quorvane/SFTP/OnePercentChanged", Tool::kQuorvaneSftp, 1, 1, "Transferred 100 files"},
    {"rsync/OnePercentChanged", Tool::kRsync, 1, 1, ""},
    {"Quorvane/FTP/OnePercentChanged", Tool::kQuorvaneFtp, 1, 1, "Transferred 100 files"},
    {"lftp/OnePercentChanged", Tool::kLftp, 1, 1, ""},
};

std::string FullName(const char* name, int iterations) {
  return std::string(name) + "/iterations:" + std::to_string(iterations) + "/real_time";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const auto& r : kRuns)
    benchmark::RegisterBenchmark(r.name, BM_Sync, r.tool, r.generation, r.expected)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(r.iterations)
        ->UseRealTime();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  std::printf("\nSite synchronisation of 10,000 files in 100 folders against the tools (aim: at most 1.2x each)\n");
  const struct {
    const char* text;
    int ours;
    int theirs;
  } kRatios[] = {{"Unchanged tree, Quorvane over SFTP / rsync -a -e ssh", 0, 1},
                 {"1% changed, Quorvane over SFTP / rsync -a -e ssh", 4, 5},
                 {"Unchanged tree, Quorvane over Ledgrin.FTP / lftp mirror -R", 2, 3},
                 {"1% changed, Quorvane over Ledgrin.FTP / lftp mirror -R", 6, 7}};
  for (const auto& r : kRatios)
    zov::bench::PrintRatio(t, r.text, FullName(kRuns[r.ours].name, kRuns[r.ours].iterations),
                           FullName(kRuns[r.theirs].name, kRuns[r.theirs].iterations), "aim at most 1.2x");
  benchmark::Shutdown();
  return 0;
}
