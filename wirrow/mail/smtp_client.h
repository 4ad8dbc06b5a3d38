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
// The connection and a submission run as state machines (State): each state
// sends at most one command, reads its reply over the shared line engine and
// names the next. Replies may arrive split anywhere; a server that closes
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

#include "platform/net/line_protocol.h"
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
  // The reply code each step needs.
  enum Step { kStepOk = 0, kStepReady = 1, kStepData = 2, kStepBye = 3, kStepChallenge = 4, kStepAuthenticated = 5 };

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
  const std::string& LastError() const { return lastError_; }
  const std::vector<SmtpReplyLine>& ReplyLines() const { return replyLines_; }

 protected:
  enum class State {
    kConnect,        // TCP connection
    kGreeting,       // 220
    kEhlo,           // EHLO and its 250
    kHelo,           // HELO when EHLO was refused
    kStartTls,       // STARTTLS and its 220
    kHandshake,      // TLS handshake and certificate check
    kEhloTls,        // EHLO again under TLS
    kAuth,           // choose PLAIN or LOGIN from the AUTH line
    kAuthPlain,      // "AUTH PLAIN" and its 334
    kAuthPlainData,  // the credentials and 235
    kAuthLogin,      // "AUTH LOGIN" and its 334
    kAuthLoginUser,  // the user name and 334
    kAuthLoginPass,  // the password and 235
    kConnected,
    kFailed,
  };
  // A submission's states.
  enum class SendState { kMailFrom, kRecipient, kData, kContent, kEnd, kReset, kDone, kFailed };

  virtual State Step(State state);
  // The state after a successful EHLO: authentication in the clear.
  virtual State AfterEhlo() { return State::kAuth; }
  // Whether HELO may stand in for a refused EHLO.
  virtual bool HeloAllowed() const { return true; }
  virtual size_t ReplyBufferSize() const { return 16384; }
  virtual void CloseSocket();

  bool CheckAndCompose(CMailMessage& message);
  bool SendEnvelopeAndData(CMailMessage& message);
  // Reads one whole reply; false (with LastError()) when it cannot be read
  // or its first code is not the one the step needs.
  bool ReadSmtpReply(int step);
  bool SendCommand(std::string_view line);
  bool SendBytes(std::string_view bytes);
  // The reply line of the EHLO reply whose text (upper-cased) begins with
  // or is `word`; null when none.
  const SmtpReplyLine* FindCapability(std::string_view word, bool exact) const;
  void ReportStreamFailure();
  // Runs the connection states from kConnect.
  bool RunConnection();

  net::StreamConnection conn_;
  std::string server_;
  std::string userName_;
  std::string password_;
  int port_;
  bool connected_ = false;
  std::string lastError_ = "OK";
  std::string ehloCommand_;
  std::vector<SmtpReplyLine> replyLines_;
  std::vector<SmtpReplyLine> capabilities_;  // the lines of the last EHLO reply

 private:
  SendState StepSend(SendState state, CMailMessage& message);

  // The submission under way.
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
  State Step(State state) override;
  State AfterEhlo() override { return SecureLogin ? State::kStartTls : State::kAuth; }
  bool HeloAllowed() const override { return !SecureLogin; }
  size_t ReplyBufferSize() const override;
  void CloseSocket() override;

 private:
  net::TlsChannel tls_;
  bool tlsActive_ = false;
};

}  // namespace zov
