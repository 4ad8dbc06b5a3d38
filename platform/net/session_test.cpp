// The session engine against scripted peers on loopback: each failure as its
// code, and a small protocol's table run by the machine with the exact
// command transcript, a refusal and a broken connection.
#include "platform/net/session.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <mutex>

#include "platform/net/net_test_support.h"

namespace zov::net {
namespace {

using testing::LoopbackServer;
using testing::ReadTestLine;
using testing::ScopedEnv;
using testing::SendText;

// A reply goes on while its lines end in '-'.
bool DashGoesOn(std::string_view, std::string_view line) { return !line.empty() && line.back() == '-'; }

TEST(LineSession, EachFailureIsOneCode) {
  ScopedEnv quick("ZOV_NET_TIMEOUT", "0.3");
  const struct {
    const char* name;
    const char* peer;  // what the peer sends, then it waits for the client to hang up
    bool closes;       // the peer closes after sending
    SessionError error;
    int number;
    Reply lines;
  } cases[] = {
      {"a whole reply", "one-\r\ntwo\r\n", false, SessionError::kNone, 0, {"one-", "two"}},
      {"closed inside a reply", "one-\r\n", true, SessionError::kClosed, 0, {"one-"}},
      {"closed before any", "", true, SessionError::kClosed, 0, {}},
      {"silent until the time-out", "", false, SessionError::kReceive, ETIMEDOUT, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](Socket& s) {
      SendText(s, c.peer);
      if (!c.closes) s.WaitReadable(5000);
    });
    LineSession session(DashGoesOn);
    ASSERT_TRUE(session.Connect("127.0.0.1", server.Port(), 4096));
    Reply reply;
    SessionResult r = session.ReadReply(reply);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(reply, c.lines);
    session.Close();
  }

  LineSession session(DashGoesOn);
  EXPECT_EQ(session.Send("NOOP").error, SessionError::kNotConnected);
  SessionResult refused = session.Connect("127.0.0.1", testing::FreeLoopbackPort(), 4096);
  EXPECT_EQ(refused.error, SessionError::kConnect);
  EXPECT_EQ(refused.number, ECONNREFUSED);
}

TEST(LineSession, TlsUpgradeAgainstAPlainPeerFailsWithTheChannelsText) {
  LoopbackServer server([](Socket& s) {
    SendText(s, "go ahead\r\nplain bytes after the go-ahead\r\n");
    char hello[4096];
    s.Receive(hello, sizeof hello);
    SendText(s, "this is not a TLS record\r\n");
  });
  LineSession session(DashGoesOn);
  ASSERT_TRUE(session.Connect("127.0.0.1", server.Port(), 4096));
  Reply reply;
  ASSERT_TRUE(session.ReadReply(reply));
  TlsChannel tls;
  SessionResult r = session.StartTls(tls, "127.0.0.1", true);
  EXPECT_EQ(r.error, SessionError::kTls);
  EXPECT_NE(r.text.find("returned by InitializeSecurityContext"), std::string::npos) << r.text;
  EXPECT_FALSE(session.TlsActive());
}

// A protocol of three states: a greeting, a logon and a farewell, each
// answered "+" or "-".
class TinyProtocol {
 public:
  enum class State { kIdle, kGreeting, kLogon, kBye, kDone, kFailed };

  explicit TinyProtocol(std::string user) : user_(std::move(user)) {}

  bool Run(uint16_t port) {
    if (SessionResult r = session_.Connect("127.0.0.1", port, 4096); !r) return false;
    machine_.Go(State::kGreeting);
    const bool ok = machine_.Run(*this, session_, State::kDone, State::kFailed);
    session_.Close();
    return ok;
  }

  std::vector<std::string> handled;  // "state: first reply line" per handler call
  SessionResult failure;

 private:
  std::string LogonCommand() const { return "LOGON " + user_; }
  State Accept(const Reply& reply, State next) {
    handled.push_back(reply.front());
    if (reply.front().rfind('+', 0) == 0) return next;
    failure = SessionResult::Failure(SessionError::kRefused, reply.front());
    return State::kFailed;
  }
  State OnGreeting(const Reply& reply) { return Accept(reply, State::kLogon); }
  State OnLogon(const Reply& reply) { return Accept(reply, State::kBye); }
  State OnBye(const Reply& reply) { return Accept(reply, State::kDone); }
  State OnFailure(State, const SessionResult& r) {
    failure = r;
    return State::kFailed;
  }

  static constexpr SessionStep<TinyProtocol, State> kSteps[] = {
      {State::kGreeting, nullptr, nullptr, true, &TinyProtocol::OnGreeting},
      {State::kLogon, nullptr, &TinyProtocol::LogonCommand, true, &TinyProtocol::OnLogon},
      {State::kBye, "BYE", nullptr, true, &TinyProtocol::OnBye},
  };

  std::string user_;
  LineSession session_{DashGoesOn};
  SessionMachine<TinyProtocol, State> machine_{kSteps, State::kIdle, &TinyProtocol::OnFailure};
};

TEST(SessionMachine, RunsTheTableAndRoutesRefusalsAndBreaks) {
  const struct {
    const char* name;
    const char* logonReply;  // "" closes the connection instead
    bool ok;
    std::vector<std::string> sent;
    SessionError error;
  } cases[] = {
      {"every step taken", "+welcome-\r\n+more\r\n", true, {"LOGON ann", "BYE"}, SessionError::kNone},
      {"logon refused", "-no\r\n", false, {"LOGON ann"}, SessionError::kRefused},
      {"peer gone at the logon", "", false, {"LOGON ann"}, SessionError::kClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    std::vector<std::string> sent;
    LoopbackServer server([&](Socket& s) {
      SendText(s, "+hello\r\n");
      std::string line;
      while (ReadTestLine(s, line)) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          sent.push_back(line);
        }
        const std::string reply = line == "BYE" ? "+bye\r\n" : c.logonReply;
        if (reply.empty()) return;
        SendText(s, reply);
      }
    });
    TinyProtocol protocol("ann");
    EXPECT_EQ(protocol.Run(server.Port()), c.ok);
    server.Join();
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(protocol.failure.error, c.error);
    EXPECT_EQ(protocol.handled.front(), "+hello");
  }
}

}  // namespace
}  // namespace zov::net
