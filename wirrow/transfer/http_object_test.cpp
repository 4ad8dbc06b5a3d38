// "Wirrow.HTTP": URL canonicalising and cracking with their limits, the
// status texts, downloads from the Python test server into files and
// strings (statuses, redirects, NUL bytes, a body cut short that leaves the
// old file, files that cannot be made or written and refused before the body
// is read, a link to a FIFO written through), one HTTPS download from
// lighttpd, and the connected state with the default dial-up entry dialled
// and hung up over a scripted dial-up provider.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/com/dispatch_driver.h"
#include "platform/com/server_test_support.h"
#include "platform/fs/fs_test_support.h"
#include "platform/inet/inet_test_support.h"
#include "wirrow/transfer/http_client.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

using inet::testing::HttpTestServer;
using net::testing::ScopedEnv;

TEST(HttpUrls, CanonicalFormsAndTheirParts) {
  std::string canonical;
  ASSERT_TRUE(CanonicalizeUrl("  http://host:8080/a b/./c/../d.txt?x=1 2#f \r\n", &canonical));
  EXPECT_EQ(canonical, "http://host:8080/a%20b/d.txt?x=1%202#f");
  CrackedUrl p;
  ASSERT_TRUE(CrackUrl(canonical, &p));
  EXPECT_EQ(p.scheme, "http");
  EXPECT_EQ(p.host, "host");
  EXPECT_EQ(p.port, 8080);
  EXPECT_EQ(p.path, "/a%20b/d.txt");
  EXPECT_EQ(p.extra, "?x=1%202#f");

  ASSERT_TRUE(CrackUrl("https://user:pw@[::1]/", &p));
  EXPECT_EQ(p.user, "user");
  EXPECT_EQ(p.password, "pw");
  EXPECT_EQ(p.host, "[::1]");
  EXPECT_EQ(p.port, 0);
  ASSERT_TRUE(CrackUrl("/just/a/path", &p));
  EXPECT_EQ(p.host, "");
  EXPECT_EQ(p.path, "/just/a/path");
  ASSERT_TRUE(CanonicalizeUrl("http://h/../../x", &canonical));
  EXPECT_EQ(canonical, "http://h/x");

  for (const char* bad : {"http://host:99999/", "http://host:12x/", "http://host:0/", "1http://x/", "ht tp://x/",
                          "http://[::1/"})
    EXPECT_FALSE(CanonicalizeUrl(bad, &canonical) && CrackUrl(canonical, &p)) << bad;
  EXPECT_FALSE(CanonicalizeUrl("http://h/" + std::string(5000, 'a'), &canonical));
  EXPECT_TRUE(CanonicalizeUrl("http://h/" + std::string(1000, 'a'), &canonical));
  EXPECT_FALSE(CanonicalizeUrl("http://h/" + std::string(400, ' ') + "x", &canonical));  // three bytes each
}

TEST(HttpStatusTexts, OneTable) {
  EXPECT_STREQ(HttpStatusText(404), "Object not found. Bad URL.");
  EXPECT_STREQ(HttpStatusText(204), "No info to return.");
  EXPECT_STREQ(HttpStatusText(505), "HTTP version not supported.");
  for (int code : {0, 100, 200, 206, 308, 999}) EXPECT_STREQ(HttpStatusText(code), "Unknown error.") << code;
}

class HttpObjectFixture : public testing::RegisteredWirrow {
 protected:
  static void SetUpTestSuite() { server_ = new HttpTestServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    RegisteredWirrow::SetUp();
    ASSERT_TRUE(server_->Ok());
  }
  ComPtr<IZovHTTP> NewHttp(const std::string& url) {
    auto http = Create<IZovHTTP>(u"Wirrow.HTTP", IID_IZovHTTP);
    if (http) http->put_URL(Bstr(url).Get());
    return http;
  }
  static bool Connect(IZovHTTP* http) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(http->ConnectToHTTPHost(&ok), S_OK);
    return ok == VARIANT_TRUE;
  }
  static bool ToFile(IZovHTTP* http, const std::string& file) {
    http->put_OutputFilename(Bstr(file).Get());
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(http->WriteHTTPDataToFile(&ok), S_OK);
    return ok == VARIANT_TRUE;
  }
  static std::string ToString(IZovHTTP* http) {
    Bstr text;
    EXPECT_EQ(http->WriteHTTPDataToString(text.Put()), S_OK);
    return text.Utf8();
  }
  static std::string LastError(IZovHTTP* http) {
    Bstr text;
    http->get_LastErrorMessage(text.Put());
    return text.Utf8();
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static HttpTestServer* server_;
  ScopedEnv proxies_[5] = {{"http_proxy", nullptr}, {"https_proxy", nullptr}, {"HTTPS_PROXY", nullptr},
                           {"all_proxy", nullptr}, {"ALL_PROXY", nullptr}};
  ScopedEnv timeout_{"ZOV_NET_TIMEOUT", "10"};
  zov::testing::TempDir local_;
};
HttpTestServer* HttpObjectFixture::server_ = nullptr;

TEST_F(HttpObjectFixture, StatusesAndBadUrls) {
  const std::string dead = "http://127.0.0.1:" + std::to_string(net::testing::FreeLoopbackPort()) + "/";
  struct Case {
    std::string url;
    bool ok;
    std::string text;
  } cases[] = {
      {server_->Url("/text"), true, ""},
      {server_->Url("/redirect-twice"), true, ""},
      {server_->Url("/nothing"), false, "Network error in ConnectToHTTPHost at Object not found. Bad URL."},
      {server_->Url("/status/204"), false, "Network error in ConnectToHTTPHost at No info to return."},
      {server_->Url("/status/206"), false, "Network error in ConnectToHTTPHost at Unknown error."},
      {server_->Url("/status/500"), false, "Network error in ConnectToHTTPHost at Internal server error."},
      {server_->Url("/moved-nowhere"), false, "Network error in ConnectToHTTPHost at Object permanently moved"},
      {"/bare/path.txt", false, "Network error in ConnectToHTTPHost at Bad URL"},
      {"", false, "Network error in ConnectToHTTPHost at Bad URL"},
      {"http://127.0.0.1:99999/", false, "Network error in ConnectToHTTPHost at Unknown Error"},
      {"http://h/" + std::string(5000, 'x'), false, "Network error in ConnectToHTTPHost at Unknown Error"},
      {"gopher://127.0.0.1/", false, "Network error in ConnectToHTTPHost at Unknown error."},
      {"ftp://127.0.0.1/x", false, "Network error in ConnectToHTTPHost at Unknown error."},
      {dead, false, "Network error in ConnectToHTTPHost at Unknown error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 80));
    auto http = NewHttp(c.url);
    ASSERT_TRUE(http);
    EXPECT_EQ(Connect(http.Get()), c.ok);
    EXPECT_EQ(LastError(http.Get()), c.text);
  }
}

TEST_F(HttpObjectFixture, BodiesIntoFilesAndStrings) {
  auto http = NewHttp(server_->Url("/bytes/300000"));
  ASSERT_TRUE(Connect(http.Get()));
  const std::string file = local_.File("body.bin");
  ASSERT_TRUE(ToFile(http.Get(), file)) << LastError(http.Get());
  EXPECT_TRUE(ReadFile(file) == inet::testing::PatternBytes(300000));  // whole once the call returns
  ASSERT_TRUE(ToFile(http.Get(), file));  // the body is used up: an empty file
  EXPECT_EQ(ReadFile(file), "");

  auto text = NewHttp(server_->Url("/text"));
  ASSERT_TRUE(Connect(text.Get()));
  EXPECT_EQ(ToString(text.Get()), "Hello from the test server\n");
  EXPECT_EQ(ToString(text.Get()), "");
  text->put_URL(Bstr(server_->Url("/agent")).Get());
  ASSERT_TRUE(Connect(text.Get()));
  EXPECT_EQ(ToString(text.Get()), "WinInet-FileTransferObjects");

  // Each 4096-byte piece is a NUL-terminated text.
  auto nul = NewHttp(server_->Url("/nul"));
  ASSERT_TRUE(Connect(nul.Get()));
  const std::string body = inet::testing::LettersWithNuls();
  EXPECT_EQ(ToString(nul.Get()), body.substr(0, 100) + body.substr(4096, 5000 - 4096) + body.substr(8192));
  nul = NewHttp(server_->Url("/nul"));
  ASSERT_TRUE(Connect(nul.Get()));
  ASSERT_TRUE(ToFile(nul.Get(), file));
  EXPECT_TRUE(ReadFile(file) == body);  // the file takes every byte

  // No name: TRUE and nothing read; never connected: an empty file.
  auto idle = NewHttp(server_->Url("/text"));
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(idle->WriteHTTPDataToFile(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  std::ofstream(local_.File("old")) << "old contents";
  EXPECT_TRUE(ToFile(idle.Get(), local_.File("old")));
  EXPECT_EQ(ReadFile(local_.File("old")), "");
  EXPECT_EQ(ToString(idle.Get()), "");
  Bstr name;
  idle->get_OutputFilename(name.Put());
  EXPECT_EQ(name.Utf8(), local_.File("old"));
}

TEST_F(HttpObjectFixture, ReadAndWriteFailuresAreReported) {
  // A body that breaks off: FALSE with a text, and the old file as it was
  // with nothing left beside it.
  auto cut = NewHttp(server_->Url("/cut"));
  ASSERT_TRUE(Connect(cut.Get()));
  const std::string file = local_.File("cut.bin");
  std::ofstream(file) << "the old copy";
  EXPECT_FALSE(ToFile(cut.Get(), file));
  EXPECT_EQ(LastError(cut.Get()),
            "Network error in WriteHTTPDataToFile at The connection to the server ended abnormally.");
  EXPECT_EQ(ReadFile(file), "the old copy");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_.path()), {}), 1);
  cut = NewHttp(server_->Url("/cut"));
  ASSERT_TRUE(Connect(cut.Get()));
  EXPECT_EQ(ToString(cut.Get()), "");
  EXPECT_EQ(LastError(cut.Get()),
            "Network error in WriteHTTPDataToString at The connection to the server ended abnormally.");

  // A file in a missing folder is refused before any of the body is read:
  // the next file gets all of it. A device that takes no bytes fails.
  auto http = NewHttp(server_->Url("/bytes/100000"));
  ASSERT_TRUE(Connect(http.Get()));
  EXPECT_FALSE(ToFile(http.Get(), local_.File("no/such/dir/f")));
  EXPECT_EQ(LastError(http.Get()), "Network error in WriteHTTPDataToFile at Unable to Create File");
  ASSERT_TRUE(ToFile(http.Get(), local_.File("after.bin"))) << LastError(http.Get());
  EXPECT_TRUE(ReadFile(local_.File("after.bin")) == inet::testing::PatternBytes(100000));
  http = NewHttp(server_->Url("/bytes/100000"));
  ASSERT_TRUE(Connect(http.Get()));
  EXPECT_FALSE(ToFile(http.Get(), "/dev/full"));
  EXPECT_EQ(LastError(http.Get()),
            "Network error in WriteHTTPDataToFile at Unable to Write File (No space left on device)");

  // A link to a FIFO is written through: its reader gets the body.
  fs::testing::FifoReader reader(local_.File("fifo"));
  ASSERT_EQ(symlink(local_.File("fifo").c_str(), local_.File("to-fifo").c_str()), 0);
  http = NewHttp(server_->Url("/bytes/100000"));
  ASSERT_TRUE(Connect(http.Get()));
  EXPECT_TRUE(ToFile(http.Get(), local_.File("to-fifo"))) << LastError(http.Get());
  EXPECT_TRUE(reader.Text() == inet::testing::PatternBytes(100000));
  EXPECT_TRUE(std::filesystem::is_symlink(local_.File("to-fifo")));
}

TEST_F(HttpObjectFixture, HttpsFromLighttpd) {
  ZOV_NEED_SERVER(inet::testing::LighttpdInstalled(), "lighttpd with mod_openssl is not installed");
  ASSERT_TRUE(net::testing::TestCerts::Get().Ok());
  std::ofstream(local_.File("page.txt")) << "over TLS\n";
  inet::testing::LighttpdServer server(local_.path());
  ASSERT_TRUE(server.Ok());
  {
    ScopedEnv trust("SSL_CERT_FILE", net::testing::TestCerts::Get().File("ca.pem"));
    DispatchDriver d;
    d.CreateDispatch("Wirrow.HTTP");
    d.Put("URL", Variant::FromString(server.Url("localhost", "/page.txt")));
    ASSERT_EQ(d.Call("ConnectToHTTPHost").Get()->boolVal, VARIANT_TRUE);
    EXPECT_EQ(Utf8FromBstr(d.Call("WriteHTTPDataToString").Get()->bstrVal), "over TLS\n");
  }
  ScopedEnv trust("SSL_CERT_FILE", net::testing::TestCerts::Get().File("other-ca.pem"));
  auto http = NewHttp(server.Url("localhost", "/page.txt"));
  EXPECT_FALSE(Connect(http.Get()));
  EXPECT_EQ(LastError(http.Get()), "Network error in ConnectToHTTPHost at Unknown error.");
}

// A dial-up provider whose dials connect (or fail with 691) at once.
class AutodialTestProvider final : public DialUpProvider {
 public:
  struct Shared {
    std::mutex m;
    std::vector<std::string> dialed;
    int hangUps = 0;
    uint32_t dialError = 0;
    bool gone = false;
  };
  explicit AutodialTestProvider(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  ~AutodialTestProvider() override {
    for (auto& t : threads_) t.join();
  }
  bool Installed() override { return true; }
  uint32_t EnumEntries(std::vector<std::string>* names) override {
    *names = {"Office"};
    return 0;
  }
  uint32_t EnumConnections(std::vector<std::string>* names) override {
    names->clear();
    return 0;
  }
  uint32_t GetEntryDialParams(const std::string&, DialParams* stored) override {
    *stored = DialParams();
    return 0;
  }
  uint32_t Dial(const DialParams& params, DialEvent events, ConnHandle* handle) override {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->dialed.push_back(params.entry);
    s_->gone = false;
    *handle = 5;
    uint32_t error = s_->dialError;
    threads_.emplace_back([events, error] { events(5, error ? ras::kOpenPort : ras::kConnected, error); });
    return 0;
  }
  uint32_t HangUp(ConnHandle) override {
    std::lock_guard<std::mutex> lock(s_->m);
    ++s_->hangUps;
    s_->gone = true;
    return 0;
  }
  uint32_t GetConnectStatus(ConnHandle, uint32_t* state, uint32_t* error) override {
    std::lock_guard<std::mutex> lock(s_->m);
    if (s_->gone) return ras::kInvalidHandle;
    *state = ras::kConnected;
    *error = 0;
    return 0;
  }
  uint32_t ConnectionNotification(ConnHandle, int, uint32_t) override { return 0; }

 private:
  std::shared_ptr<Shared> s_;
  std::vector<std::thread> threads_;
};

class HttpDialUp : public ::testing::Test {
 protected:
  // Routing tables with a default route through `iface` (none when empty).
  InternetLink Link(const std::string& iface, const std::string& entry) {
    std::ofstream route(dir_.File("route"));
    route << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    if (!iface.empty()) route << iface << "\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n";
    route.close();
    std::ofstream(dir_.File("ipv6_route")) << "";
    std::filesystem::create_directories(dir_.File("net/ppp0"));
    std::ofstream(dir_.File("net/ppp0/type")) << "512\n";
    InternetLink link;
    link.paths = {dir_.File("route"), dir_.File("ipv6_route"), dir_.File("net")};
    link.defaultEntry = entry;
    link.dialer = &dialer_;
    return link;
  }
  zov::testing::TempDir dir_;
  std::shared_ptr<AutodialTestProvider::Shared> shared_ = std::make_shared<AutodialTestProvider::Shared>();
  AutoDial dialer_{[this] { return std::make_unique<AutodialTestProvider>(shared_); }};
};

TEST_F(HttpDialUp, DialsAndHangsUpOnlyThroughAModem) {
  {
    CHTTPclient http(Link("", "Office"));  // offline, a default entry set
    EXPECT_FALSE(http.ConnectState);
    http.DialDefaultNumber();
    EXPECT_TRUE(http.ConnectState);
    EXPECT_EQ(shared_->dialed, std::vector<std::string>{"Office"});
  }
  {
    CHTTPclient http(Link("ppp0", "Office"));  // online through the dial-up link
    EXPECT_TRUE(http.ConnectState);
    http.DialDefaultNumber();  // already online: nothing
    EXPECT_EQ(shared_->dialed.size(), 1u);
    http.HangUpInternetConnection();
    EXPECT_FALSE(http.ConnectState);
    EXPECT_EQ(shared_->hangUps, 1);
    http.HangUpInternetConnection();  // nothing held any more: stays "connected" to the routes
    EXPECT_TRUE(http.ConnectState);
  }
  {
    CHTTPclient http(Link("eth0", "Office"));  // a LAN: nothing to dial or hang up
    EXPECT_TRUE(http.ConnectState);
    http.DialDefaultNumber();
    http.HangUpInternetConnection();
    EXPECT_TRUE(http.ConnectState);
    EXPECT_EQ(shared_->dialed.size(), 1u);
    EXPECT_EQ(shared_->hangUps, 1);
  }
  {
    CHTTPclient http(Link("", ""));  // offline without an entry: nothing
    http.DialDefaultNumber();
    EXPECT_FALSE(http.ConnectState);
    EXPECT_EQ(shared_->dialed.size(), 1u);
  }
  shared_->dialError = 691;
  CHTTPclient http(Link("", "Office"));
  http.DialDefaultNumber();
  EXPECT_FALSE(http.ConnectState);
  EXPECT_EQ(shared_->dialed.size(), 2u);
}

TEST_F(HttpObjectFixture, ConnectStateOfThisMachine) {
  auto http = NewHttp("");
  VARIANT_BOOL state = VARIANT_FALSE;
  ASSERT_EQ(http->get_ConnectState(&state), S_OK);
  uint32_t flags = 0;
  EXPECT_EQ(state == VARIANT_TRUE, inet::GetConnectedState(&flags));
  EXPECT_EQ(http->get_ConnectState(nullptr), E_POINTER);
  EXPECT_EQ(http->DialDefaultNumber(), S_OK);
  EXPECT_EQ(http->HangUpInternetConnection(), S_OK);
}

}  // namespace
}  // namespace zov
