// The session engine of the command/reply protocols (FTP's control
// connection, SMTP, POP3): one connection with its connect step, its TLS
// upgrade, commands out, whole replies in by the protocol's end-of-reply
// rule, and the socket's time-out on every wait. A protocol keeps only its
// states: an enum, a table with one row per state (the command the state
// sends and the handler of its reply), and a SessionMachine that runs the
// table and through whose Go alone the state changes.
//
//   LineSession session(SmtpReplyGoesOn);
//   if (SessionResult r = session.Connect("mail.example", 25, 16384); !r) report(r);
//   Reply reply;
//   session.ReadReply(reply);                         // the greeting
//   session.Exchange("STARTTLS", reply);               // a command and its whole reply
//   session.StartTls(tls, "mail.example", true);       // from now on encrypted, certificate checked
//
//   const SessionStep<Smtp, State> kSteps[] = {
//       {State::kGreeting, nullptr, nullptr, true, &Smtp::OnGreeting},          // a reply unasked
//       {State::kEhlo, nullptr, &Smtp::EhloCommand, true, &Smtp::OnEhlo},       // a built command
//       {State::kStartTls, "STARTTLS", nullptr, true, &Smtp::OnStartTls},       // a fixed command
//       {State::kHandshake, nullptr, nullptr, false, &Smtp::DoHandshake},      // a state that only acts
//   };
//   SessionMachine<Smtp, State> machine(kSteps, State::kClosed, &Smtp::OnSessionFailure);
//   machine.Go(State::kGreeting);
//   bool ok = machine.Run(*this, session, State::kReady, State::kFailed);
//
// Every failure is a SessionResult: a code and one text (and the socket
// layer's error number where there is one). The engine's own failures carry
// no words of any protocol; each protocol turns them into its texts.
//
// Time-outs are the socket's (socket.h): ZOV_NET_TIMEOUT when the session
// is made, or SetTimeoutMs; a wait that runs out fails with ETIMEDOUT.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/line_protocol.h"
#include "platform/net/socket.h"
#include "platform/net/tls_channel.h"

namespace zov::net {

// What a step failed on.
enum class SessionError {
  kNone,
  kNotConnected,  // no connection to send on
  kConnect,       // no connection could be made (number: the socket layer's)
  kSend,          // a send failed (number)
  kReceive,       // a receive failed (number; ETIMEDOUT when the wait ran out)
  kClosed,        // the peer closed before a whole reply came
  kTooLong,       // a line or reply beyond the readers' limits (number: EMSGSIZE)
  kTls,           // the TLS channel (text: its LastErrorText)
  kRefused,       // the peer's reply said no (text: as the protocol shows it)
  kProtocol,      // the protocol's own refusal (text: its words)
};

// The outcome of a step: success, or a failure's code and one text.
struct SessionResult {
  SessionError error = SessionError::kNone;
  int number = 0;    // the socket layer's error number, 0 when there is none
  std::string text;  // the TLS channel's text, the reply, or the protocol's words

  static SessionResult Failure(SessionError error, std::string text = {}, int number = 0) {
    return {error, number, std::move(text)};
  }
  bool ok() const { return error == SessionError::kNone; }
  explicit operator bool() const { return ok(); }
};

// The lines of one whole reply, without their line ends.
using Reply = std::vector<std::string>;

// Runs `stream` through `tls` from now on: the handshake with `serverName`
// (SNI unless numeric), the certificate checked against it when
// `verifyCertificate`, then the receive size of one record. A failure is
// kTls with the channel's text; the stream then stays in the clear.
SessionResult StartClientTls(StreamConnection& stream, TlsChannel& tls, const std::string& serverName,
                             bool verifyCertificate);

class LineSession {
 public:
  explicit LineSession(ReplyGoesOn goesOn) : goesOn_(goesOn) {}
  LineSession(const LineSession&) = delete;
  LineSession& operator=(const LineSession&) = delete;

  // Closes any earlier connection, then connects to each address of `host`
  // in turn within the time-out. Commands are short: each leaves at once
  // (no Nagle delay). `receiveSize`: how many bytes one receive asks for.
  SessionResult Connect(const std::string& host, uint16_t port, size_t receiveSize);
  // The TLS upgrade after the peer's go-ahead: whatever came in the clear
  // after that reply is dropped (it is not the peer's word under TLS), then
  // StartClientTls.
  SessionResult StartTls(TlsChannel& tls, const std::string& serverName, bool verifyCertificate);

  // `command` and CR LF, in one write.
  SessionResult Send(std::string_view command);
  // `bytes` as they are, in pieces of at most kSendPiece (each a few TLS
  // records), so a large message is never copied whole.
  SessionResult SendBytes(std::string_view bytes);
  // One whole reply by the protocol's rule (`reply` replaced; after a
  // failure it holds the lines read before it).
  SessionResult ReadReply(Reply& reply);
  // One line, without its line end.
  SessionResult ReadLine(std::string& line);
  // Send, then ReadReply.
  SessionResult Exchange(std::string_view command, Reply& reply);

  // Ends the connection: the TLS close notify when TLS runs, our side shut
  // down, the socket closed. Harmless when nothing is open.
  void Close();

  bool IsOpen() const { return stream_.socket().IsOpen(); }
  bool TlsActive() const { return stream_.Tls() != nullptr; }
  int TimeoutMs() const { return stream_.socket().TimeoutMs(); }
  void SetTimeoutMs(int ms) { stream_.socket().SetTimeoutMs(ms); }
  // The connection underneath, for what is not a line (a message body read
  // straight off the stream, the addresses of FTP's data connections).
  StreamConnection& stream() { return stream_; }
  const StreamConnection& stream() const { return stream_; }

  static constexpr size_t kSendPiece = 256 * 1024;

 private:
  // The failure the stream reports, with `socketError` for a socket's.
  SessionResult StreamFailure(SessionError socketError) const;
  // What a line or reply read came to.
  SessionResult ReadResult(LineStatus status) const;

  StreamConnection stream_;
  ReplyGoesOn goesOn_;
};

// One row of a protocol's table: a state, the command it sends (a fixed
// line, or one built from the protocol's data; neither for a reply that
// comes unasked or for a state that only acts), whether a reply is read
// after it, and the handler that takes the reply (empty when none was read)
// and names the next state.
template <class Protocol, class State>
struct SessionStep {
  State state;
  const char* command;
  std::string (Protocol::*build)() const;
  bool readsReply;
  State (Protocol::*handle)(const Reply& reply);
};

// A protocol's current state and the table its states run by. Go is the
// only way to change the state; Run drives the table.
template <class Protocol, class State>
class SessionMachine {
 public:
  using Step = SessionStep<Protocol, State>;
  // Names the state after a failed send or read in `state`.
  using FailureHandler = State (Protocol::*)(State state, const SessionResult& failure);

  SessionMachine(std::span<const Step> steps, State initial, FailureHandler onFailure)
      : steps_(steps), onFailure_(onFailure), state_(initial) {}

  State Current() const { return state_; }
  void Go(State next) { state_ = next; }

  // Runs the states from the current one until `done` or `failed`: each
  // row's command goes out, its reply is read whole, and its handler names
  // the next state; a failed send or read goes to the failure handler.
  // True when `done` was reached.
  bool Run(Protocol& protocol, LineSession& session, State done, State failed) {
    Reply reply;
    while (state_ != done && state_ != failed) {
      const Step* step = Find(state_);
      assert(step && "a state that runs needs a row in the table");
      if (!step) {
        Go(failed);
        break;
      }
      reply.clear();
      SessionResult result;
      if (step->command)
        result = session.Send(step->command);
      else if (step->build)
        result = session.Send((protocol.*step->build)());
      if (result && step->readsReply) result = session.ReadReply(reply);
      Go(result ? (protocol.*step->handle)(reply) : (protocol.*onFailure_)(state_, result));
    }
    return state_ == done;
  }

 private:
  const Step* Find(State state) const {
    for (const Step& step : steps_)
      if (step.state == state) return &step;
    return nullptr;
  }

  std::span<const Step> steps_;
  FailureHandler onFailure_;
  State state_;
};

}  // namespace zov::net
