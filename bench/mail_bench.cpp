// The mail objects against the curl command line on the same servers, and
// the MIME model against OpenSSL's base64, in one run:
//  - 100 messages with a 1 MB attachment sent through "Wirrow.SendEMailSMTP"
//    over STARTTLS with AUTH (one connection) against one curl run that
//    uploads the same message 100 times over one reused connection;
//  - the same 100 messages read back through "Wirrow.ReadEMailPOP3"
//    (attachments decoded and saved) against curl's RETR of each;
//  - a message with a 20 MB attachment composed and parsed (the attachment
//    saved) against OpenSSL's base64 encoding and decoding of the same bytes.
// Prints the ratios at the end (aims: at least 0.8x curl; at most 3x
// OpenSSL). Needs root (dovecot's mail user, port 110), dovecot, aiosmtpd
// and curl.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <openssl/evp.h>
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

#include "platform/com/ptr.h"
#include "wirrow/mail/mail_message.h"
#include "wirrow_idl.h"

namespace {

namespace fs = std::filesystem;
using zov::Bstr;
using zov::ComPtr;

constexpr int kMessages = 100;
constexpr size_t kAttachmentSize = 1u << 20;
constexpr size_t kBigSize = 20u << 20;
const char kUser[] = "zovmailbench";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

// dovecot on 127.0.0.1:110, aiosmtpd with STARTTLS and AUTH writing into its
// Maildir, the attachment files, the message curl sends, and Wirrow's
// registration, made once.
struct World {
  std::string dir, certs, password, error;
  uint16_t smtpPort = 0;
  pid_t smtpPid = -1;
  bool ok = false;

  World() {
    if (geteuid() != 0 || access("/usr/sbin/dovecot", X_OK) != 0 || access("/usr/bin/curl", X_OK) != 0 ||
        system("/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null") != 0) {
      error = "needs root, dovecot, aiosmtpd and curl";
      return;
    }
    if (system("bash -c '(exec 3<>/dev/tcp/127.0.0.1/110) 2>/dev/null'") == 0) {
      error = "port 110 is taken";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "zovmailbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    certs = dir + "/certs";
    std::random_device rd;
    password = "Bench-" + std::to_string(rd());
    for (smtpPort = 2525; smtpPort < 2700; ++smtpPort)
      if (system(("bash -c '(exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(smtpPort) + ") 2>/dev/null'").c_str()) != 0)
        break;
    WriteAll(dir + "/password", password);
    WriteAll(dir + "/netrc", "machine localhost login " + std::string(kUser) + " password " + password +
                                 "\nmachine 127.0.0.1 login " + kUser + " password " + password + "\n");
    const std::string make = std::string(ZOV_NET_TESTDATA) + "/make_test_certs.sh '" + certs + "' >/dev/null";
    const std::string dovecot = std::string(ZOV_MAIL_TESTDATA) + "/dovecot_loopback.sh start '" + dir +
                                "/dovecot' 110 " + kUser + " '" + password + "'";
    const std::string smtp = "/usr/bin/python3 '" + std::string(ZOV_MAIL_TESTDATA) + "/smtp_server.py' --port " +
                             std::to_string(smtpPort) + " --maildir '" + Maildir() + "' --cert '" + certs +
                             "/server.pem' --key '" + certs + "/server.key' --user " + kUser + " --password-file '" +
                             dir + "/password' --uid 65534 --gid 65534 >'" + dir + "/smtp.out' 2>&1 & echo $! >'" +
                             dir + "/smtp.pid'";
    if (system(make.c_str()) != 0 || system(dovecot.c_str()) != 0 || system(smtp.c_str()) != 0) {
      error = "the servers did not start";
      return;
    }
    smtpPid = atoi(ReadAll(dir + "/smtp.pid").c_str());
    bool listening = false;
    for (int i = 0; i < 300 && !listening; ++i) {
      listening = system(("bash -c '(exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(smtpPort) + ") 2>/dev/null'").c_str()) == 0;
      if (!listening) usleep(50000);
    }
    setenv("SSL_CERT_FILE", (certs + "/ca.pem").c_str(), 1);
    setenv("ZOV_REGISTRY", (dir + "/registry.db").c_str(), 1);
    fs::create_directories(dir + "/tmp");
    setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
    void* lib = dlopen(ZOV_WIRROW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    if (!listening || !reg || reg() != S_OK) {
      error = "aiosmtpd does not answer, or Wirrow cannot be registered";
      return;
    }
    WriteAll(dir + "/report.bin", RandomBytes(kAttachmentSize, 1));
    WriteAll(dir + "/big.bin", RandomBytes(kBigSize, 2));
    // The message curl sends: what the sender composes for the same fields.
    zov::CMIMEMessage m;
    m.Sender = "\"Site 12\" <s12@localhost>";
    m.AppendRecipientList("hq@localhost", zov::kRecipientTo);
    m.Subject = "VORN_Remote_Export-12";
    m.Body = "The shift report.";
    m.InsertPart(dir + "/report.bin", 1, "", zov::kEncodingBase64, true);
    m.ComposeMessage();
    message = m.Header + m.Body;
    WriteAll(dir + "/message.eml", message);
    ok = true;
  }
  ~World() {
    if (dir.empty()) return;
    if (smtpPid > 0) {
      kill(smtpPid, SIGTERM);
      waitpid(smtpPid, nullptr, 0);
    }
    if (system((std::string(ZOV_MAIL_TESTDATA) + "/dovecot_loopback.sh stop '" + dir + "/dovecot'").c_str()) != 0) {
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Maildir() const { return dir + "/dovecot/mail/" + kUser; }
  void ClearMailbox() const {
    std::error_code ec;
    for (const char* sub : {"/new", "/cur"})
      for (const auto& e : fs::directory_iterator(Maildir() + sub, ec)) fs::remove(e.path(), ec);
  }
  // The same message, as delivered, kMessages times.
  void FillMailbox() const {
    ClearMailbox();
    std::string lf;
    for (char c : message)
      if (c != '\r') lf += c;
    for (int i = 0; i < kMessages; ++i) {
      const std::string name = "/" + std::to_string(1700000000 + i) + ".M" + std::to_string(i) + ".bench";
      WriteAll(Maildir() + "/tmp" + name, lf);
      if (chown((Maildir() + "/tmp" + name).c_str(), 65534, 65534) != 0) {
      }
      fs::rename(Maildir() + "/tmp" + name, Maildir() + "/new" + name);
    }
  }
  std::string Curl() const {
    return "curl -s -S --netrc-file '" + dir + "/netrc' --ssl-reqd --cacert '" + certs + "/ca.pem'";
  }
  std::string message;
};

World& TheWorld() {
  static World world;
  return world;
}

template <class I>
ComPtr<I> Create(const CLSID& clsid, const IID& iid) {
  ComPtr<I> object;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.PutVoid());
  return object;
}

bool SendWirrow(const World& w) {
  auto sender = Create<IZovSendEMailSMTP>(CLSID_ZovSendEMailSMTP, IID_IZovSendEMailSMTP);
  if (!sender) return false;
  sender->put_Port(static_cast<SHORT>(w.smtpPort));
  sender->put_SecureLogin(VARIANT_TRUE);
  Bstr server("localhost"), user(kUser), password(w.password), from("s12@localhost"), screen("Site 12"),
      to("hq@localhost"), subject("VORN_Remote_Export-12"), body("The shift report."), file(w.dir + "/report.bin");
  if (sender->Init(server.Get(), user.Get(), password.Get()) != S_OK) return false;
  sender->put_From(from.Get());
  sender->put_FromScreenName(screen.Get());
  sender->put_To(to.Get());
  sender->put_Subject(subject.Get());
  sender->put_Body(body.Get());
  sender->put_Attachment(file.Get());
  bool ok = true;
  for (int i = 0; i < kMessages && ok; ++i) {
    LONG result = -1;
    ok = sender->Send(&result) == S_OK && result == 0;
  }
  sender->Close();
  return ok;
}

bool SendCurl(const World& w) {
  std::string c = w.Curl() + " --mail-from s12@localhost --mail-rcpt hq@localhost";
  for (int i = 0; i < kMessages; ++i)
    c += " smtp://localhost:" + std::to_string(w.smtpPort) + " -T '" + w.dir + "/message.eml'";
  return system(c.c_str()) == 0;
}

bool ReadWirrow(const World& w) {
  auto reader = Create<IZovReadEMailPOP3>(CLSID_ZovReadEMailPOP3, IID_IZovReadEMailPOP3);
  if (!reader) return false;
  Bstr server("127.0.0.1"), user(kUser), password(w.password);
  if (reader->Init(server.Get(), user.Get(), password.Get()) != S_OK) return false;
  reader->put_SaveAttachments(VARIANT_TRUE);
  int read = 0;
  VARIANT_BOOL more = VARIANT_FALSE;
  for (reader->MoveFirst(&more); more; reader->MoveNext(&more)) {
    Bstr from, to, cc, bcc, subject, date, body, attachment;
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (reader->Read(from.Put(), to.Put(), cc.Put(), bcc.Put(), subject.Put(), date.Put(), body.Put(),
                     attachment.Put(), &ok) != S_OK ||
        !ok)
      break;
    const fs::path saved(attachment.Utf8());
    if (fs::file_size(saved) != kAttachmentSize) break;
    fs::remove(saved);
    ++read;
  }
  reader->Close();
  return read == kMessages;
}

bool ReadCurl(const World& w) {
  std::string c = w.Curl();
  c.replace(c.find(" --ssl-reqd"), std::string::npos, "");  // POP3 in the clear, as the reader speaks it
  for (int i = 1; i <= kMessages; ++i) c += " pop3://127.0.0.1:110/" + std::to_string(i);
  return system((c + " >/dev/null").c_str()) == 0;
}

void BM_Exchange(benchmark::State& state, bool send, bool wirrow) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError(w.error.empty() ? "set-up failed" : w.error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (send)
      w.ClearMailbox();
    else
      w.FillMailbox();
    state.ResumeTiming();
    const bool ok = send ? (wirrow ? SendWirrow(w) : SendCurl(w)) : (wirrow ? ReadWirrow(w) : ReadCurl(w));
    if (!ok) state.SkipWithError("the exchange failed");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kMessages} * static_cast<int64_t>(kAttachmentSize));
}

// ---- MIME against OpenSSL ----

void BM_Compose(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    zov::CMIMEMessage m;
    m.Sender = "s12@localhost";
    m.AppendRecipientList("hq@localhost", zov::kRecipientTo);
    m.Body = "A big file.";
    m.InsertPart(w.dir + "/big.bin", 1, "", zov::kEncodingBase64, true);
    if (!m.ComposeMessage()) state.SkipWithError("compose failed");
    benchmark::DoNotOptimize(m.Body.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBigSize));
}

void BM_Parse(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  zov::CMIMEMessage composed;
  composed.Sender = "s12@localhost";
  composed.AppendRecipientList("hq@localhost", zov::kRecipientTo);
  composed.Body = "A big file.";
  composed.InsertPart(w.dir + "/big.bin", 1, "", zov::kEncodingBase64, true);
  composed.ComposeMessage();
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<zov::CMIMEMessage>();
    m->Header = composed.Header.substr(0, composed.Header.size() - 4);  // as retrieved
    m->Body = composed.Body;
    state.ResumeTiming();
    m->ParseHeader();
    if (!m->ParseBody() || m->PartCount() != 1) state.SkipWithError("parse failed");
    state.PauseTiming();
    m->RemoveSavedFiles();
    m.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBigSize));
}

void BM_OpenSsl(benchmark::State& state, bool encode) {
  const std::string bytes = RandomBytes(kBigSize, 2);
  std::string encoded(kBigSize / 3 * 4 + 8, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  std::string out(encode ? encoded.size() : bytes.size() + 8, '\0');
  for (auto _ : state) {
    if (encode)
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
    else
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(encoded.data()), length);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBigSize));
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (bool send : {true, false})
    for (bool wirrow : {true, false}) {
      const std::string name = std::string(send ? "Send100x1MB/" : "Read100x1MB/") + (wirrow ? "Wirrow" : "curl");
      benchmark::RegisterBenchmark(name.c_str(), BM_Exchange, send, wirrow)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(2)
          ->UseRealTime();
    }
  benchmark::RegisterBenchmark("Mime20MB/Compose", BM_Compose)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Mime20MB/Parse", BM_Parse)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Mime20MB/OpenSSLEncode", BM_OpenSsl, true)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Mime20MB/OpenSSLDecode", BM_OpenSsl, false)->Unit(benchmark::kMillisecond)->UseRealTime();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  std::printf("\nThroughput of the mail objects / curl (aim: at least 0.8x)\n");
  for (const char* job : {"Send100x1MB", "Read100x1MB"}) {
    const std::string ours = std::string(job) + "/Wirrow", theirs = std::string(job) + "/curl";
    if (t.count(ours) && t.count(theirs) && t[ours] > 0) std::printf("  %-12s %.2fx\n", job, t[theirs] / t[ours]);
  }
  const double ours = t["Mime20MB/Compose"] + t["Mime20MB/Parse"];
  const double theirs = t["Mime20MB/OpenSSLEncode"] + t["Mime20MB/OpenSSLDecode"];
  if (ours > 0 && theirs > 0)
    std::printf("Time of composing and parsing 20 MB / OpenSSL's base64 of it (aim: at most 3x)\n  %.2fx\n",
                ours / theirs);
  benchmark::Shutdown();
  return 0;
}
