// The SMTP client behind "Wirrow.SendEMailSMTP" and the MAPI provider: one
// connection (greeting, EHLO, optional STARTTLS and AUTH PLAIN or LOGIN)
// that carries any number of messages until QUIT.
//
//   CSMTPTLS smtp("mail.example", "user", "secret", 587);
//   smtp.SecureLogin = true;                 // STARTTLS, certificate checked, then AUTH
//   if (!smtp.OpenConnection()) report(smtp.LastError());
//   if (!smtp.SubmitMessage(message)) report(smtp.LastError());   // still connected
//   smtp.QuitConnection();
//
// The connection and its submissions run as one state machine over the
// session engine (State, a table with one row per state): each state sends
// at most one command, its reply is read whole, and its handler names the
// next. Replies may arrive split anywhere; a server that closes
// before a reply is complete fails the step. A refused step of a submission
// is followed by RSET, so that the next message starts clean.
//
// With SecureLogin no credential travels in the clear: the connection fails
// when EHLO fails or STARTTLS is not offered, and the server's certificate is
// checked (unless VerifyServerCertificate is off) before AUTH. Plaintext that
// arrives after the STARTTLS reply is dropped. LastError() never holds the
// password.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/net/session.h"
#include "platform/net/tls_channel.h"
#include "wirrow/mail/mail_message.h"

namespace zov {

struct SmtpReplyLine {
  int code = 0;
  std::string text;  // after the code and its separator, trimmed
};

// Whether an SMTP reply goes on after `line` ('-' after the code).
bool SmtpReplyGoesOn(std::string_view first, std::string_view line);

// The text given when a secure login meets a server without STARTTLS.
extern const char kNoStartTlsText[];

class CSMTP {
 public:
  CSMTP(std::string server, std::string userName, std::string password, int port);
  virtual ~CSMTP();
  CSMTP(const CSMTP&) = delete;
  CSMTP& operator=(const CSMTP&) = delete;

  // Connects, greets and logs in; true at once when connected.
  virtual bool OpenConnection();
  // Composes and sends one message; false with LastError(), still connected.
  bool SubmitMessage(CMailMessage& message);
  // QUIT and close; true when not connected.
  bool QuitConnection();

  bool Connected() const { return connected_; }
  const std::string& ServerName() const { return server_; }
  const std::string& LastError() const { return failure_.text; }
  const std::vector<SmtpReplyLine>& ReplyLines() const { return replyLines_; }

 protected:
  // The states of one connection, each named by what it waits for:
  //   kClosed -> kConnect -> kGreeting -> kEhlo -> kAuth -> kReady   [OpenConnection]
  //   kEhlo -> kHelo -> kReady                   (EHLO refused: no authentication after HELO)
  //   kEhlo -> kStartTls -> kHandshake -> kEhloTls -> kAuth          (CSMTPTLS with SecureLogin)
  //   kAuth -> kAuthPlain -> kAuthPlainData -> kReady
  //   kAuth -> kAuthLogin -> kAuthLoginUser -> kAuthLoginPass -> kReady
  //   kReady -> kMailFrom -> kRecipient ... -> kData -> kContent -> kEnd -> kReady   [SubmitMessage]
  //   a refused step of a submission -> kReset -> (RSET) -> kFailed, the connection kept for the next message
  //   kReady -> kQuit -> kClosed                 [QuitConnection]
  //   a broken connection or a refused logon step -> kFailed
  enum class State {
    kClosed,
    kConnect,
    kGreeting,
    kEhlo,
    kHelo,
    kStartTls,
    kHandshake,
    kEhloTls,
    kAuth,
    kAuthPlain,
    kAuthPlainData,
    kAuthLogin,
    kAuthLoginUser,
    kAuthLoginPass,
    kReady,
    kMailFrom,
    kRecipient,
    kData,
    kContent,
    kEnd,
    kReset,
    kQuit,
    kFailed,
  };
  using Machine = net::SessionMachine<CSMTP, State>;

  // The state after a successful EHLO: authentication in the clear.
  virtual State AfterEhlo() { return State::kAuth; }
  // Whether HELO may stand in for a refused EHLO.
  virtual bool HeloAllowed() const { return true; }
  // The TLS handshake after STARTTLS; plain SMTP never gets there.
  virtual State DoHandshake(const net::Reply&) { return State::kFailed; }
  virtual size_t ReplyBufferSize() const { return 16384; }
  virtual void CloseSocket();

  // Whether the reply's code is `code`; otherwise the reply (no password in
  // it) becomes the failure. The reply's lines become ReplyLines().
  bool Expect(const net::Reply& reply, int code);
  // The reply line of the EHLO reply whose text (upper-cased) begins with
  // or is `word`; null when none.
  const SmtpReplyLine* FindCapability(std::string_view word, bool exact) const;
  void Fail(net::SessionError error, std::string text) { failure_ = net::SessionResult::Failure(error, std::move(text)); }
  // The text of a failed send or read.
  void FailStream(const net::SessionResult& failure);

  net::LineSession session_;
  Machine machine_;
  std::string server_;
  std::string userName_;
  std::string password_;
  int port_;
  bool connected_ = false;
  net::SessionResult failure_{net::SessionError::kNone, 0, "OK"};  // LastError() before any failure: "OK"
  std::string ehloCommand_;
  std::vector<SmtpReplyLine> replyLines_;
  std::vector<SmtpReplyLine> capabilities_;  // the lines of the last EHLO reply

 private:
  static const Machine::Step kSteps[];

  bool CheckAndCompose(CMailMessage& message);

  std::string EhloCommand() const { return ehloCommand_; }
  std::string HeloCommand() const { return "HELO " + ehloCommand_.substr(5); }
  std::string PlainCredentials() const;
  std::string UserNameLine() const;
  std::string PasswordLine() const;
  std::string MailFromCommand() const;
  std::string RecipientCommand() const { return "RCPT TO: <" + recipients_[recipientIndex_] + ">"; }

  State DoConnect(const net::Reply&);
  State OnGreeting(const net::Reply& reply);
  State OnEhlo(const net::Reply& reply);
  State OnHelo(const net::Reply& reply) { return Expect(reply, 250) ? State::kReady : State::kFailed; }
  State OnStartTls(const net::Reply& reply) { return Expect(reply, 220) ? State::kHandshake : State::kFailed; }
  State OnEhloTls(const net::Reply& reply);
  State DoChooseMechanism(const net::Reply&);
  State OnPlainChallenge(const net::Reply& reply) { return Expect(reply, 334) ? State::kAuthPlainData : State::kFailed; }
  State OnLoginChallenge(const net::Reply& reply) { return Expect(reply, 334) ? State::kAuthLoginUser : State::kFailed; }
  State OnUserChallenge(const net::Reply& reply) { return Expect(reply, 334) ? State::kAuthLoginPass : State::kFailed; }
  State OnAuthenticated(const net::Reply& reply) { return Expect(reply, 235) ? State::kReady : State::kFailed; }
  State OnMailFrom(const net::Reply& reply);
  State OnRecipient(const net::Reply& reply);
  State OnData(const net::Reply& reply) { return Expect(reply, 354) ? State::kContent : State::kReset; }
  State DoSendContent(const net::Reply&);
  State OnEnd(const net::Reply& reply) { return Expect(reply, 250) ? State::kReady : State::kReset; }
  State DoReset(const net::Reply&);
  State OnBye(const net::Reply& reply) { return Expect(reply, 221) ? State::kClosed : State::kFailed; }
  State OnSessionFailure(State state, const net::SessionResult& failure);

  // The submission under way.
  CMailMessage* message_ = nullptr;
  std::vector<std::string> recipients_;
  size_t recipientIndex_ = 0;
  std::string senderAddress_;
};

class CSMTPTLS final : public CSMTP {
 public:
  using CSMTP::CSMTP;
  ~CSMTPTLS() override;

  bool OpenConnection() override;

  bool SecureLogin = false;
  bool VerifyServerCertificate = true;
  bool TlsActive() const { return tlsActive_; }

 protected:
  State AfterEhlo() override;
  bool HeloAllowed() const override { return !SecureLogin; }
  State DoHandshake(const net::Reply&) override;
  size_t ReplyBufferSize() const override;
  void CloseSocket() override;

 private:
  net::TlsChannel tls_;
  bool tlsActive_ = false;
};

}  // namespace zov
