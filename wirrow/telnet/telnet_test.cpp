// Tests of "Wirrow.Telnet": the negotiation replies as a table, the
// connection against a scripted peer, the object through the registry, and
// sessions with Debian's telnetd on loopback that log on, run a command and
// disconnect.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/server_test_support.h"
#include "platform/net/net_test_support.h"
#include "wirrow/telnet/telnet.h"
#include "wirrow/telnet/telnet_connection.h"
#include "wirrow/telnet/telnet_protocol.h"
#include "wirrow/wirrow_test_support.h"

namespace zov::telnet {
namespace {

using net::testing::LoopbackServer;
using zov::testing::TempDir;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, NOP = 241;

struct ReplyCase {
  const char* what;
  std::string chunk;
  std::string reply;
};

TEST(TelnetProtocol, RepliesToEachChunk) {
  const ReplyCase cases[] = {
      {"three requests in one chunk", Bytes({IAC, DO, 1, IAC, WILL, 3, IAC, DO, 24}),
       Bytes({IAC, WILL, 1, IAC, DO, 3, IAC, WONT, 24})},
      {"will echo", Bytes({IAC, WILL, 1}), Bytes({IAC, DO, 1})},
      {"will other", Bytes({IAC, WILL, 31}), Bytes({IAC, DONT, 31})},
      {"won't", Bytes({IAC, WONT, 5}), Bytes({IAC, DONT, 5})},
      {"don't", Bytes({IAC, DONT, 3}), Bytes({IAC, WONT, 3})},
      {"text around a request", "login: " + Bytes({IAC, DO, 3}) + "more", Bytes({IAC, WILL, 3})},
      {"cut at the chunk's end", "abc" + Bytes({IAC, DO}), ""},
      {"IAC last", "abc" + Bytes({IAC}), ""},
      {"subnegotiation asking an accepted option's value", Bytes({IAC, SB, 1, '1', IAC, SE}),
       Bytes({IAC, SB, 1, '0', IAC, SE})},
      {"subnegotiation of another option: no reply at all", Bytes({IAC, SB, 24, '1', IAC, SE}), ""},
      {"subnegotiation without SE", Bytes({IAC, SB, 1, '1', 'x'}), Bytes({IAC, SB, 1, '0', IAC, SE})},
      {"two-byte command passed over", Bytes({IAC, NOP, IAC, DO, 1}), Bytes({IAC, WILL, 1})},
      {"doubled IAC is data", Bytes({IAC, IAC, DO, 1, IAC, DO, 3}), Bytes({IAC, WILL, 3})},
      {"a carriage return inside becomes CR LF", Bytes({IAC, DO, 13}), Bytes({IAC, WONT, 13})},
      {"a line feed inside is dropped", Bytes({IAC, DO, 10, 1}), Bytes({IAC, WILL, 1})},
      {"plain text", "Debian GNU/Linux 12\r\nlogin: ", ""},
  };
  for (const ReplyCase& c : cases) EXPECT_EQ(ReplyToChunk(c.chunk), c.reply) << c.what;
}

TEST(TelnetProtocol, AnyBytesEndTheScan) {
  // Random chunks heavy in command bytes: the scan ends and replies stay
  // whole three- or six-byte answers.
  unsigned seed = 12345;
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    const int length = static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 40;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245 + 12345;
      const int r = (seed >> 16) % 10;
      chunk += static_cast<char>(r < 5 ? 240 + (seed >> 8) % 16 : (seed >> 8) % 256);
    }
    const std::string reply = ReplyToChunk(chunk);
    ASSERT_EQ(reply.size() % 3, 0u);
    for (size_t i = 0; i < reply.size(); i += 3) {
      if (static_cast<unsigned char>(reply[i + 1]) != SB) {
        EXPECT_EQ(static_cast<unsigned char>(reply[i]), IAC);
      }
    }
  }
}

// Reads what the client sends until `count` bytes have come (or the wait ends).
std::string ReadBytes(net::Socket& s, size_t count) {
  std::string got;
  char buf[256];
  while (got.size() < count) {
    const ssize_t n = s.Receive(buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

TEST(TelnetConnectionTest, AnswersNegotiationAndSendsWholeLines) {
  std::string reply, command, exitLines;
  LoopbackServer server([&](net::Socket& s) {
    const std::string ask = Bytes({IAC, DO, 1, IAC, WILL, 3, IAC, DO, 24});
    net::testing::SendText(s, ask);
    reply = ReadBytes(s, 10);  // nine reply bytes and a line feed
    command = ReadBytes(s, 3);
    exitLines = ReadBytes(s, 6);
  });
  TelnetConnection c;
  ASSERT_TRUE(c.Connect("127.0.0.1", server.Port(), 5000));
  // The reply comes from the reader thread while the client waits for it.
  for (int i = 0; i < 500 && reply.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(c.SendLine("ls"));
  EXPECT_TRUE(c.SendExit());
  server.Join();
  EXPECT_EQ(reply, Bytes({IAC, WILL, 1, IAC, DO, 3, IAC, WONT, 24}) + "\n");
  EXPECT_EQ(command, "ls\n");
  EXPECT_EQ(exitLines, "exit\n\n");
}

TEST(TelnetConnectionTest, RefusedClosedAndUnconnected) {
  TelnetConnection c;
  EXPECT_FALSE(c.SendLine("x"));  // never connected
  const uint16_t port = net::testing::FreeLoopbackPort();
  EXPECT_FALSE(c.Connect("127.0.0.1", port, 2000));
  EXPECT_FALSE(c.Connect("no-such-host.invalid", 23, 2000));

  LoopbackServer server([](net::Socket& s) { s.Close(); });
  ASSERT_TRUE(c.Connect("127.0.0.1", server.Port(), 2000));
  server.Join();
  // Once the peer has gone a send fails (the first may still be taken by the
  // kernel before the reset comes back).
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) {
    failed = !c.SendLine("after close");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(failed);
  c.Close();
  EXPECT_FALSE(c.IsConnected());
}

class TelnetObjectTest : public zov::testing::RegisteredWirrow {};

TEST_F(TelnetObjectTest, MembersAndDispatchIdentifiers) {
  auto telnet = Create<IZovTelnet>(u"Wirrow.Telnet", IID_IZovTelnet);
  ASSERT_TRUE(telnet);
  SHORT port = -1;
  EXPECT_EQ(telnet->get_Port(&port), S_OK);
  EXPECT_EQ(port, 0);
  Bstr text;
  EXPECT_EQ(telnet->get_LastErrorMessage(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "");
  const struct {
    const char16_t* name;
    DISPID id;
  } ids[] = {{u"Server", 0x60020000}, {u"Port", 0x60020002},         {u"UserName", 0x60020004},
             {u"Password", 0x60020006}, {u"LastErrorMessage", 0x60020008}, {u"Connect", 0x60020009},
             {u"SendCommand", 0x6002000A}, {u"Disconnect", 0x6002000B}};
  for (const auto& e : ids) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(e.name)};
    DISPID id = 0;
    EXPECT_EQ(telnet->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, e.id);
  }
  // A port nobody listens on: E_POINTER and FALSE, as the object always
  // reported a connection it could not make.
  Bstr host("127.0.0.1");
  telnet->put_Server(host.Get());
  telnet->put_Port(static_cast<SHORT>(net::testing::FreeLoopbackPort()));
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(telnet->Connect(&ok), E_POINTER);
  EXPECT_EQ(ok, VARIANT_FALSE);
  Bstr command("ls");
  EXPECT_EQ(telnet->SendCommand(command.Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);  // nothing could be sent
}

TEST_F(TelnetObjectTest, APortAbove32767AndDisconnect) {
  // A listener on a high port, set through the signed 16-bit property.
  std::string got;
  net::SocketAddress any;
  any.Parse("127.0.0.1", 0);
  net::Listener listener;
  uint16_t port = 0;
  for (uint16_t p = 40000; p < 40100 && !port; ++p) {
    any.SetPort(p);
    if (listener.Listen(any, 1)) port = p;
  }
  ASSERT_NE(port, 0);
  listener.SetTimeoutMs(5000);
  std::thread peer([&] {
    net::Socket s;
    if (!listener.Accept(nullptr, s)) return;
    // Disconnect waits up to 5 s for the server to close before the release
    // sends the second exit: wait longer than that for it.
    s.SetTimeoutMs(20000);
    got = ReadBytes(s, 15);
  });
  {
    auto telnet = Create<IZovTelnet>(u"Wirrow.Telnet", IID_IZovTelnet);
    Bstr host("localhost");
    telnet->put_Server(host.Get());
    telnet->put_Port(static_cast<SHORT>(port));
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(telnet->Connect(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    Bstr command("id");
    EXPECT_EQ(telnet->SendCommand(command.Get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(telnet->Disconnect(), S_OK);
  }  // released: the exit command again, then the socket closes
  peer.join();
  EXPECT_EQ(got, "id\nexit\n\nexit\n\n");
}

// Passes each session between the object and telnetd, keeping what the
// server sent, so that the test types only once the server has prompted for
// it (telnetd drops what is typed before its prompts).
class PromptWatcher {
 public:
  PromptWatcher(uint16_t serverPort, int sessions)
      : relay_([this, serverPort](net::Socket& client) { Relay(client, serverPort); }, sessions) {}
  uint16_t Port() const { return relay_.Port(); }

  // Waits until session `index` shows one of `texts` after what earlier
  // waits found: the index of the first to come, or -1 (with what came)
  // when none has within 20 s.
  int WaitFor(size_t index, const std::vector<std::string>& texts, std::string& seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    int which = -1;
    size_t at = std::string::npos;
    shown_.wait_for(lock, std::chrono::seconds(20), [&] {
      if (index >= sessions_.size()) return false;
      for (size_t i = 0; i < texts.size(); ++i) {
        const size_t found = sessions_[index].find(texts[i], from_);
        if (found < at) at = found, which = static_cast<int>(i);
      }
      return which >= 0;
    });
    if (index < sessions_.size()) seen = sessions_[index];
    if (which >= 0) from_ = at + texts[static_cast<size_t>(which)].size();
    return which;
  }
  // A new session's waits start at its beginning.
  void NextSession() {
    std::lock_guard<std::mutex> lock(mutex_);
    from_ = 0;
  }

 private:
  void Relay(net::Socket& client, uint16_t serverPort) {
    size_t index;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      index = sessions_.size();
      sessions_.emplace_back();
    }
    net::Socket server;
    if (!server.Connect("127.0.0.1", serverPort)) return;
    pollfd fds[2] = {{client.Fd(), POLLIN, 0}, {server.Fd(), POLLIN, 0}};
    char buf[4096];
    while (fds[1].fd >= 0 && poll(fds, 2, 10000) > 0) {
      if (fds[0].fd >= 0 && fds[0].revents != 0) {
        const ssize_t n = client.Receive(buf, sizeof buf);
        if (n > 0) {
          server.SendAll(buf, static_cast<size_t>(n));
        } else {
          server.Shutdown(SHUT_WR);  // the object hung up: let telnetd end
          fds[0].fd = -1;
        }
      }
      if (fds[1].revents != 0) {
        const ssize_t n = server.Receive(buf, sizeof buf);
        if (n <= 0) break;
        if (fds[0].fd >= 0) client.SendAll(buf, static_cast<size_t>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        sessions_[index].append(buf, static_cast<size_t>(n));
        shown_.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable shown_;
  std::vector<std::string> sessions_;
  size_t from_ = 0;
  net::testing::LoopbackServer relay_;  // last: its thread uses the members above
};

// telnetd behind socat, as inetd would start it, with an account of the
// test's own; each session logs on, creates a file as that user and
// disconnects at once. A server hangs up the shell when the connection
// closes: the file must be there as soon as the object is gone, every time.
TEST_F(TelnetObjectTest, LogsOnToTelnetdAndRunsTheCommandSentBeforeDisconnect) {
  ZOV_NEED_SERVER(access("/usr/sbin/telnetd", X_OK) == 0 && access("/usr/bin/socat", X_OK) == 0,
                  "telnetd or socat is missing: scripts/setup installs inetutils-telnetd and socat");
  if (getuid() != 0) GTEST_SKIP() << "making the test account needs root";
  const std::string user = "zovtelnettest";
  const std::string password = net::testing::TestAccountPassword(user);
  ASSERT_EQ(std::system(("id " + user + " >/dev/null 2>&1 || useradd -m -s /bin/bash " + user).c_str()), 0);
  ASSERT_EQ(std::system(("echo '" + user + ":" + password + "' | chpasswd").c_str()), 0);
  const passwd* pw = getpwnam(user.c_str());
  ASSERT_NE(pw, nullptr);
  const uid_t uid = pw->pw_uid;

  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  const uint16_t port = net::testing::FreeLoopbackPort();
  net::testing::ChildProcess socat({"/usr/bin/socat",
                                    "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                                    "EXEC:/usr/sbin/telnetd -h,nofork"},
                                   dir.File("socat.out"));
  ASSERT_TRUE(net::testing::WaitForPort(port));

  PromptWatcher watcher(port, 3);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("session " + std::to_string(round));
    const size_t session = static_cast<size_t>(round - 1);
    const std::string made = dir.File("made-by-telnet-" + std::to_string(round));
    auto telnet = Create<IZovTelnet>(u"Wirrow.Telnet", IID_IZovTelnet);
    Bstr host("127.0.0.1");
    telnet->put_Server(host.Get());
    telnet->put_Port(static_cast<SHORT>(watcher.Port()));
    watcher.NextSession();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(telnet->Connect(&ok), S_OK);
    // Each line is typed once telnetd has asked for it. login empties its
    // input when it turns echo off for the password, so a password typed in
    // that moment is lost: the log-on is then tried again.
    auto waitFor = [&](const std::vector<std::string>& texts) {
      std::string seen;
      const int which = watcher.WaitFor(session, texts, seen);
      for (size_t at; (at = seen.find(password)) != std::string::npos;) seen.replace(at, password.size(), "***");
      EXPECT_GE(which, 0) << "no \"" << texts.front() << "\" in: " << seen;
      return which;
    };
    auto type = [&](const std::string& line) {
      Bstr text(line);
      VARIANT_BOOL sent = VARIANT_FALSE;
      EXPECT_EQ(telnet->SendCommand(text.Get(), &sent), S_OK);
      EXPECT_EQ(sent, VARIANT_TRUE);
    };
    bool loggedOn = false;
    for (int attempt = 1; attempt <= 3 && !loggedOn; ++attempt) {
      if (waitFor({"login: "}) < 0) break;
      type(user);
      if (waitFor({"Password:"}) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      type(password);
      const int which = waitFor({"$ ", "Login incorrect"});
      if (which < 0) break;
      loggedOn = which == 0;
    }
    ASSERT_TRUE(loggedOn);
    type("touch " + made);
    EXPECT_EQ(telnet->Disconnect(), S_OK);
    telnet.Reset();
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0) << "the command sent before Disconnect did not run";
    EXPECT_EQ(st.st_uid, uid);
  }
}

}  // namespace
}  // namespace zov::telnet
