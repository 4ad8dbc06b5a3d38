// The mailbox downloads of remote operation against curl on the same
// dovecot, in one run:
//  - head office's Receive ("Ledgrin.SiteDataTransferEMail") of 200 export
//    messages of a remote site, each with a 100 KB attachment, stored into
//    its transfer folder and deleted from the mailbox;
//  - "Ledgrin.EDI"'s mailbox Download of the same 200 messages (each
//    attachment and body saved into the download folder, each message
//    deleted);
//  - the baseline: one curl run that RETRs the 200 messages and DELEs them,
//    then each message's attachment decoded (OpenSSL's base64) and written,
//    and flushed to the disk (the file, then its folder) as the objects
//    flush what they store before a message may leave the mailbox; and the
//    same without the flushes, which does less, shown beside it.
// Prints the ratios at the end (aim: at most 2x against the baseline that
// flushes). Needs root (dovecot's mail user, port 110), dovecot and curl.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/bench_station.h"
#include "bench/bench_summary.h"
#include "platform/com/ptr.h"
#include "platform/dao/dao.h"
#include "remote_idl.h"
#include "wirrow/mail/mail_message.h"

namespace {

namespace fs = std::filesystem;
using zov::Bstr;
using zov::ComPtr;
using zov::bench::SummaryReporter;

constexpr int kMessages = 200;
constexpr size_t kAttachmentSize = 100 * 1024;
const char kUser[] = "zovhqbench";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool PortInUse(int port) {
  return system(("bash -c '(exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + ") 2>/dev/null'").c_str()) == 0;
}

// dovecot on 127.0.0.1:110 with head office's mailbox; the setup database
// (head office site 1, its site 12) and head office's station database
// (POP3 settings, t_edi); Ledgrin and Wirrow registered; the message of
// site 12 as its station sends it. Made once.
struct World {
  std::string dir, password, error, message;
  bool ok = false;
  int round = 0;

  World() {
    if (geteuid() != 0 || access("/usr/sbin/dovecot", X_OK) != 0 || access("/usr/bin/curl", X_OK) != 0) {
      error = "needs root, dovecot and curl";
      return;
    }
    if (PortInUse(110)) {
      error = "port 110 is taken";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "zovtransferbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    std::random_device rd;
    password = "Bench-" + std::to_string(rd());
    WriteAll(dir + "/netrc", "machine 127.0.0.1 login " + std::string(kUser) + " password " + password + "\n");
    const std::string dovecot = std::string(ZOV_MAIL_TESTDATA) + "/dovecot_loopback.sh start '" + dir +
                                "/dovecot' 110 " + kUser + " '" + password + "'";
    if (system(dovecot.c_str()) != 0) {
      error = "dovecot did not start";
      return;
    }
    for (const char* folder : {"/xfer", "/edi", "/curl", "/decoded", "/tmp"}) fs::create_directories(dir + folder);
    setenv("ZOV_REGISTRY", (dir + "/registry.db").c_str(), 1);
    setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
    for (const char* library : {ZOV_LEDGRIN_LIBRARY, ZOV_WIRROW_LIBRARY}) {
      void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
      auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
      if (!reg || reg() != S_OK) {
        error = std::string("cannot register ") + library;
        return;
      }
    }
    try {
      MakeDatabase(dir + "/setup.db", "setup.sql",
                   {"INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')",
                    "INSERT INTO t_corp (corp_no, name, corp_data_location, corp_site_no) VALUES (1, 'HQ', NULL, 1)",
                    "INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, "
                    "email) VALUES (1, 'L-1', '" + dir + "/s1.db', '" + dir + "/xfer', 1, 'hq@localhost')",
                    "INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, "
                    "email) VALUES (12, 'L-12', '" + dir + "/s12.db', NULL, 1, 's12@localhost')"});
      MakeDatabase(dir + "/s1.db", "station.sql",
                   {"INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')",
                    "INSERT INTO t_settings (key_setting, data) VALUES ('EMailPOP3Server', '127.0.0.1')",
                    std::string("INSERT INTO t_settings (key_setting, data) VALUES ('EMailPOP3UserName', '") + kUser +
                        "')",
                    "INSERT INTO t_settings (key_setting, data) VALUES ('EMailPOP3Password', '" + password + "')",
                    "INSERT INTO t_settings (key_setting, data) VALUES ('EDIConnectType', '1')",
                    "INSERT INTO t_edi (download_path) VALUES ('" + dir + "/edi')"});
    } catch (const std::exception& e) {
      error = e.what();
      return;
    }
    // The message site 12's sender composes.
    std::mt19937 gen(12);
    std::string bytes(kAttachmentSize, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    WriteAll(dir + "/SALES012.DAT", bytes);
    zov::CMIMEMessage m;
    m.Sender = "site12@localhost";
    m.AppendRecipientList("hq@localhost", zov::kRecipientTo);
    m.Subject = "VORN_Remote_Export-12";
    m.Body = "Site data attached.";
    m.InsertPart(dir + "/SALES012.DAT", 1, "", zov::kEncodingBase64, true);
    m.ComposeMessage();
    for (char c : m.Header + m.Body)
      if (c != '\r') message += c;  // as the Maildir keeps it
    ok = true;
  }
  ~World() {
    if (dir.empty()) return;
    if (system((std::string(ZOV_MAIL_TESTDATA) + "/dovecot_loopback.sh stop '" + dir + "/dovecot'").c_str()) != 0) {
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  static void MakeDatabase(const std::string& path, const char* schema, const std::vector<std::string>& rows) {
    zov::dao::CreateDatabaseFromSchema(path, std::string(ZOV_SCHEMA_DIR) + "/" + schema);
    auto db = zov::dao::OpenDatabase(path);
    for (const std::string& sql : rows) db->Execute(sql);
    db->Close();
  }
  std::string Maildir() const { return dir + "/dovecot/mail/" + kUser; }
  static void Empty(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) fs::remove_all(e.path(), ec);
  }
  // The 200 messages delivered (under names new to the server), and the
  // folders they go to emptied.
  void Prepare() {
    for (const char* folder : {"/new", "/cur"}) Empty(Maildir() + folder);
    for (const char* folder : {"/xfer", "/edi", "/curl", "/decoded"}) Empty(dir + folder);
    ++round;
    for (int i = 0; i < kMessages; ++i) {
      const std::string name =
          "/" + std::to_string(1700000000 + round * kMessages + i) + ".M" + std::to_string(i) + ".bench";
      WriteAll(Maildir() + "/tmp" + name, message);
      if (chown((Maildir() + "/tmp" + name).c_str(), 65534, 65534) != 0) {
      }
      fs::rename(Maildir() + "/tmp" + name, Maildir() + "/new" + name);
    }
  }
  size_t Left() const {
    size_t n = 0;
    std::error_code ec;
    for (const char* folder : {"/new", "/cur"})
      for (const auto& e : fs::directory_iterator(Maildir() + folder, ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
};

World& TheWorld() {
  static World world;
  return world;
}

ComPtr<IZovStation> OpenHeadOffice(const World& w) {
  auto station = zov::bench::Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  Bstr setup(w.dir + "/setup.db");
  if (!station || station->OpenStation(setup.Get(), 1) != S_OK) return {};
  return station;
}

size_t Pieces(const std::string& list) { return static_cast<size_t>(std::count(list.begin(), list.end(), ';')); }

bool ReceiveAtHeadOffice(const World& w) {
  ComPtr<IZovStation> station = OpenHeadOffice(w);
  if (!station) return false;
  ComPtr<IUnknown> object;
  Bstr name("Ledgrin.SiteDataTransfer");
  ComPtr<IZovSiteDataTransfer> transfer;
  if (station->CreateObject(name.Get(), object.Put()) != S_OK || object.As(IID_IZovSiteDataTransfer, &transfer) != S_OK)
    return false;
  transfer->put_AtRemoteSite(0);
  Bstr files;
  const bool ok = transfer->Receive() == S_OK && transfer->get_Files(files.Put()) == S_OK &&
                  Pieces(files.Utf8()) == kMessages;
  transfer.Reset();
  object.Reset();
  station->CloseStation();
  return ok;
}

bool DownloadEdi(const World& w) {
  ComPtr<IZovStation> station = OpenHeadOffice(w);
  auto edi = zov::bench::Create<IZovEDI>(u"Ledgrin.EDI", IID_IZovEDI);
  if (!station || !edi || edi->Open(station.Get()) != S_OK) return false;
  LONG result = -1;
  Bstr files;
  const HRESULT hr = edi->Download(&result);
  const bool ok = hr == S_OK && result == 0 && edi->get_DownloadedFiles(files.Put()) == S_OK &&
                  Pieces(files.Utf8()) == 2 * kMessages;  // each attachment and body
  edi->CloseStation();
  edi.Reset();
  station->CloseStation();
  return ok;
}

// Writes the file and flushes it and then its folder to the disk.
bool WriteAndFlush(const std::string& folder, const std::string& name, const std::string& bytes) {
  const int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  ok = fsync(dirFd) == 0 && ok;
  close(dirFd);
  return ok;
}

// The attachment of a retrieved message, decoded, written under its name
// (and with `flush` flushed to the disk, with its folder).
bool DecodeAndWrite(const std::string& message, const std::string& folder, bool flush) {
  const size_t part = message.find("Content-Transfer-Encoding: base64");
  const size_t named = message.find("filename=\"", part);
  if (part == std::string::npos || named == std::string::npos) return false;
  const std::string fileName = message.substr(named + 10, message.find('"', named + 10) - named - 10);
  size_t start = message.find("\r\n\r\n", named);
  if (start == std::string::npos) return false;
  start += 4;
  const size_t end = message.find("\r\n--", start);
  std::string text;
  text.reserve(end - start);
  for (size_t i = start; i < end; ++i)
    if (message[i] != '\r' && message[i] != '\n') text += message[i];
  std::string bytes(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  bytes.resize(static_cast<size_t>(n) - std::count(text.end() - std::min<size_t>(2, text.size()), text.end(), '='));
  if (flush) {
    if (!WriteAndFlush(folder, fileName, bytes)) return false;
  } else {
    WriteAll(folder + "/" + fileName, bytes);
  }
  return bytes.size() == kAttachmentSize;
}

bool CurlRetrieveAndDelete(const World& w, bool flush) {
  const std::string base = "curl -s -S --netrc-file '" + w.dir + "/netrc' ";
  std::string retrieve = base, remove = " --next --netrc-file '" + w.dir + "/netrc' -X DELE -I";
  for (int i = 1; i <= kMessages; ++i) {
    const std::string url = " pop3://127.0.0.1:110/" + std::to_string(i);
    retrieve += url + " -o '" + w.dir + "/curl/" + std::to_string(i) + ".eml'";
    remove += url;
  }
  if (system((retrieve + remove + " >/dev/null").c_str()) != 0) return false;
  for (int i = 1; i <= kMessages; ++i) {
    const std::string path = w.dir + "/curl/" + std::to_string(i) + ".eml";
    if (!DecodeAndWrite(ReadAll(path), w.dir + "/decoded", flush)) return false;
    fs::remove(path);
  }
  return true;
}

void BM_Mailbox(benchmark::State& state, int way) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError(w.error.empty() ? "set-up failed" : w.error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    w.Prepare();
    state.ResumeTiming();
    const bool ok = way == 0   ? ReceiveAtHeadOffice(w)
                    : way == 1 ? DownloadEdi(w)
                               : CurlRetrieveAndDelete(w, /*flush=*/way == 2);
    if (!ok || w.Left() != 0) state.SkipWithError("the download failed");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kMessages} * static_cast<int64_t>(kAttachmentSize));
}

}  // namespace

int main(int argc, char** argv) {
  if (!zov::bench::InitializeInterleaved(argc, argv)) return 1;
  const char* names[] = {"Mailbox200x100KB/SiteTransferReceive", "Mailbox200x100KB/EDIDownload",
                         "Mailbox200x100KB/curl", "Mailbox200x100KB/curlUnflushed"};
  for (int way = 0; way < 4; ++way)
    benchmark::RegisterBenchmark(names[way], BM_Mailbox, way)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  auto run = [&](int way) { return std::string(names[way]) + "/iterations:1/real_time"; };
  zov::bench::PrintRatio(t,
                         "Head office's Receive of 200 messages of 100 KB / curl RETR, DELE and the files written "
                         "and flushed",
                         run(0), run(2), "aim: at most 2x");
  zov::bench::PrintRatio(t,
                         "EDI Download of 200 messages of 100 KB / curl RETR, DELE and the files written and flushed",
                         run(1), run(2), "aim: at most 2x");
  zov::bench::PrintRatio(t,
                         "Head office's Receive / curl with the files written but not flushed, which does less",
                         run(0), run(3), "no aim");
  zov::bench::PrintRatio(t, "EDI Download / curl with the files written but not flushed, which does less", run(1),
                         run(3), "no aim");
  benchmark::Shutdown();
  return 0;
}
