// Sockets on loopback (every address of a name, refusals, time-outs, the
// listener that accepts only the expected peer) and the line reader and
// reply collector of the line protocols (line ends, split lines, a last line
// without its end, long lines and endless replies).
#include "platform/net/socket.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/line_protocol.h"
#include "platform/net/net_test_support.h"

namespace zov::net {
namespace {

using testing::LoopbackServer;
using testing::ScopedEnv;
using testing::SendText;

bool FtpGoesOn(std::string_view first, std::string_view line) {
  if (first.size() < 4 || first[3] != '-') return false;
  return !(line.size() >= 4 && line[3] == ' ' && line.substr(0, 3) == first.substr(0, 3));
}

TEST(Socket, ConnectsByNameAndNumberAndReportsRefusal) {
  uint16_t port;
  {
  LoopbackServer server([](Socket& s) { SendText(s, "hello\n"); }, 2);
  port = server.Port();
  for (const char* host : {"localhost", "127.0.0.1"}) {
    Socket s;
    ASSERT_TRUE(s.Connect(host, server.Port())) << host << " " << LastError();
    EXPECT_TRUE(s.SetNoDelay(true));
    char buf[16];
    ssize_t n = s.Receive(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "hello\n");
    SocketAddress peer, local;
    ASSERT_TRUE(s.PeerAddress(peer));
    ASSERT_TRUE(s.LocalAddress(local));
    EXPECT_EQ(peer.Host(), "127.0.0.1");
    EXPECT_EQ(peer.Port(), server.Port());
    EXPECT_TRUE(peer.SameHost(local));
  }
  }

  // Nobody listens on the port any more.
  Socket refused;
  EXPECT_FALSE(refused.Connect("127.0.0.1", port));
  EXPECT_EQ(LastError(), ECONNREFUSED);
  Socket unknown;
  EXPECT_FALSE(unknown.Connect("no-such-host.invalid", 21));
  EXPECT_NE(LastError(), 0);
}

TEST(Socket, TimeOutFromTheEnvironmentEndsASilentWait) {
  LoopbackServer server([](Socket& s) {
    char c;
    s.Receive(&c, 1);  // waits for the client to give up and close
  });
  {
    ScopedEnv timeout("ZOV_NET_TIMEOUT", "0.2");
    EXPECT_EQ(DefaultTimeoutMs(), 200);
    Socket s;
    ASSERT_TRUE(s.Connect("127.0.0.1", server.Port()));
    auto start = std::chrono::steady_clock::now();
    char buf[4];
    EXPECT_EQ(s.Receive(buf, sizeof buf), -1);
    EXPECT_EQ(LastError(), ETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(s.WaitReadable(0), 0);
  }
  {
    ScopedEnv none("ZOV_NET_TIMEOUT", nullptr);
    EXPECT_EQ(DefaultTimeoutMs(), -1);
    ScopedEnv junk("ZOV_NET_TIMEOUT", "soon");
    EXPECT_EQ(DefaultTimeoutMs(), -1);
  }
}

TEST(Listener, AcceptsOnlyTheExpectedPeer) {
  SocketAddress local;
  ASSERT_TRUE(local.Parse("127.0.0.1", 0));
  Listener listener;
  listener.SetTimeoutMs(5000);
  ASSERT_TRUE(listener.Listen(local, 5));
  SocketAddress bound;
  ASSERT_TRUE(listener.LocalAddress(bound));

  // A stranger from 127.0.0.2 comes first and is turned away; the expected
  // peer (127.0.0.1) is accepted.
  std::thread clients([&] {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    SocketAddress from;
    from.Parse("127.0.0.2", 0);
    ASSERT_EQ(bind(fd, from.Get(), from.Length()), 0);
    ASSERT_EQ(connect(fd, bound.Get(), bound.Length()), 0);
    Socket stranger(fd);
    char c;
    EXPECT_EQ(stranger.Receive(&c, 1), 0);  // closed by the listener
    Socket expected;
    ASSERT_TRUE(expected.Connect(bound));
    SendText(expected, "x");
  });
  SocketAddress allowed;
  allowed.Parse("127.0.0.1", 0);
  Socket accepted;
  ASSERT_TRUE(listener.Accept(&allowed, accepted));
  SocketAddress peer;
  ASSERT_TRUE(accepted.PeerAddress(peer));
  EXPECT_EQ(peer.Host(), "127.0.0.1");
  char c = 0;
  EXPECT_EQ(accepted.Receive(&c, 1), 1);
  EXPECT_EQ(c, 'x');
  clients.join();

  // Nobody comes: the time-out ends the wait.
  listener.SetTimeoutMs(100);
  Socket none;
  EXPECT_FALSE(listener.Accept(&allowed, none));
  EXPECT_EQ(LastError(), ETIMEDOUT);
}

TEST(SocketAddress, MappedAndPlainIpv4AreOneHost) {
  SocketAddress v4, mapped, v6;
  ASSERT_TRUE(v4.Parse("10.0.0.5", 21));
  ASSERT_TRUE(mapped.Parse("::ffff:10.0.0.5", 1025));
  ASSERT_TRUE(v6.Parse("::1", 21));
  EXPECT_TRUE(v4.SameHost(mapped));
  EXPECT_EQ(mapped.Host(), "10.0.0.5");
  EXPECT_FALSE(v4.SameHost(v6));
  EXPECT_EQ(v6.Host(), "::1");
  EXPECT_FALSE(IsNumericHost("localhost"));
  EXPECT_TRUE(IsNumericHost("::1"));
}

// A server that writes `text` in pieces and closes.
struct Pieces {
  std::vector<std::string> parts;
  void operator()(Socket& s) const {
    for (const std::string& p : parts) {
      SendText(s, p);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST(LineReader, LineEndsSplitLinesAndALastLineWithoutEnd) {
  LoopbackServer server(Pieces{{"220-first\r", "\ncontinued\n220 la", "st\r\n", "no end"}});
  StreamConnection c;
  c.SetReceiveSize(3);  // small receives split every line
  ASSERT_TRUE(c.socket().Connect("127.0.0.1", server.Port()));
  std::vector<std::string> lines;
  ASSERT_EQ(ReadReply(c, FtpGoesOn, lines), LineStatus::kLine);
  EXPECT_EQ(lines, (std::vector<std::string>{"220-first", "continued", "220 last"}));
  std::string line;
  ASSERT_EQ(c.ReadLine(line), LineStatus::kLine);
  EXPECT_EQ(line, "no end");
  EXPECT_EQ(c.ReadLine(line), LineStatus::kEnd);
}

TEST(LineReader, LongLinesAndEndlessRepliesStopAtTheLimits) {
  // A line of 100 KB is read whole.
  std::string big = "200 " + std::string(100 * 1024, 'x') + "\r\n";
  LoopbackServer one(Pieces{{big}});
  StreamConnection c;
  ASSERT_TRUE(c.socket().Connect("127.0.0.1", one.Port()));
  std::string line;
  ASSERT_EQ(c.ReadLine(line), LineStatus::kLine);
  EXPECT_EQ(line.size(), big.size() - 2);

  // A line with no end beyond the limit fails with EMSGSIZE.
  LoopbackServer endlessLine([](Socket& s) {
    std::string chunk(64 * 1024, 'y');
    for (size_t sent = 0; sent <= kMaxLineLength + chunk.size(); sent += chunk.size())
      if (!SendText(s, chunk)) return;
  });
  StreamConnection d;
  ASSERT_TRUE(d.socket().Connect("127.0.0.1", endlessLine.Port()));
  EXPECT_EQ(d.ReadLine(line), LineStatus::kFailed);
  EXPECT_EQ(d.LastFailure(), StreamFailure::kTooLong);
  EXPECT_EQ(LastError(), EMSGSIZE);
  d.Close();

  // A multi-line reply that never ends stops at the reply limit.
  LoopbackServer endlessReply([](Socket& s) {
    if (!SendText(s, "220-start\r\n")) return;
    std::string block;
    for (int i = 0; i < 1000; ++i) block += "220-more text of an endless greeting\r\n";
    for (size_t sent = 0; sent <= kMaxReplyBytes + block.size(); sent += block.size())
      if (!SendText(s, block)) return;
  });
  StreamConnection e;
  ASSERT_TRUE(e.socket().Connect("127.0.0.1", endlessReply.Port()));
  std::vector<std::string> lines;
  EXPECT_EQ(ReadReply(e, FtpGoesOn, lines), LineStatus::kFailed);
  EXPECT_EQ(e.LastFailure(), StreamFailure::kTooLong);
  e.Close();
}

TEST(LineReader, ReadAfterLinesReturnsTheBytesReadAhead) {
  LoopbackServer server(Pieces{{"150 go\r\nDATA-AFTER"}});
  StreamConnection c;
  ASSERT_TRUE(c.socket().Connect("127.0.0.1", server.Port()));
  std::string line;
  ASSERT_EQ(c.ReadLine(line), LineStatus::kLine);
  char buf[64];
  std::string rest;
  for (ssize_t n; (n = c.Read(buf, sizeof buf)) > 0;) rest.append(buf, n);
  EXPECT_EQ(rest, "DATA-AFTER");
}

}  // namespace
}  // namespace zov::net
