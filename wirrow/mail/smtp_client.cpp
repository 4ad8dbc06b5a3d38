// The SMTP connection and submission state machines, and STARTTLS.
#include "wirrow/mail/smtp_client.h"

#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "wirrow/mail/mime_codecs.h"

namespace zov {

const char kNoStartTlsText[] =
    "The server does not offer STARTTLS: a secure login is not possible, so no credentials were sent.";

namespace {

// How much of a message one write hands to the stream (several TLS records).
constexpr size_t kSendChunk = 256 * 1024;

const int kExpectedReply[] = {250, 220, 354, 221, 334, 235};

std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Replaces every occurrence of `secret` in `text`.
void Blank(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 8))
    text.replace(at, secret.size(), "********");
}

bool HasEightBit(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

std::string LocalHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  name[80] = '\0';
  return name;
}

}  // namespace

bool SmtpReplyGoesOn(std::string_view first, std::string_view line) { return line.size() >= 4 && line[3] == '-'; }

CSMTP::CSMTP(std::string server, std::string userName, std::string password, int port)
    : server_(std::move(server)), userName_(std::move(userName)), password_(std::move(password)), port_(port) {}

CSMTP::~CSMTP() { QuitConnection(); }

void CSMTP::ReportStreamFailure() {
  if (conn_.LastFailure() == net::StreamFailure::kTls && conn_.Tls())
    lastError_ = conn_.Tls()->LastErrorText();
  else
    lastError_ = "Socket Error";
}

bool CSMTP::SendBytes(std::string_view bytes) {
  if (!conn_.socket().IsOpen()) {
    lastError_ = "Socket Error";
    return false;
  }
  for (size_t done = 0; done < bytes.size(); done += kSendChunk) {
    const size_t n = bytes.size() - done < kSendChunk ? bytes.size() - done : kSendChunk;
    if (!conn_.WriteAll(bytes.data() + done, n)) {
      ReportStreamFailure();
      return false;
    }
  }
  return true;
}

bool CSMTP::SendCommand(std::string_view line) {
  std::string text(line);
  text += "\r\n";
  return SendBytes(text);
}

bool CSMTP::ReadSmtpReply(int step) {
  replyLines_.clear();
  std::vector<std::string> lines;
  switch (net::ReadReply(conn_, SmtpReplyGoesOn, lines)) {
    case net::LineStatus::kLine:
      break;
    case net::LineStatus::kEnd:
      lastError_ = "Server closed the connection.";
      return false;
    case net::LineStatus::kFailed:
    default:
      ReportStreamFailure();
      return false;
  }
  for (const std::string& line : lines) {
    SmtpReplyLine reply;
    reply.code = atoi(line.c_str());
    reply.text = line.size() > 4 ? Trim(std::string_view(line).substr(4)) : std::string();
    replyLines_.push_back(std::move(reply));
  }
  // The first three characters of the reply as a number.
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (i >= lines[0].size() || lines[0][i] < '0' || lines[0][i] > '9') {
      code = -1;
      break;
    }
    code = code * 10 + (lines[0][i] - '0');
  }
  if (step < 0 || step > 5 || code != kExpectedReply[step]) {
    std::string raw;
    for (const std::string& line : lines) {
      if (!raw.empty()) raw += "\r\n";
      raw += line;
    }
    // A server that echoes what it was sent must not put the password
    // into the error text.
    const std::string plain = std::string(1, '\0') + userName_ + '\0' + password_;
    Blank(raw, CBase64::EncodeText(plain.data(), plain.size()));
    Blank(raw, CBase64::EncodeText(password_.data(), password_.size()));
    Blank(raw, password_);
    lastError_ = raw;
    return false;
  }
  return true;
}

const SmtpReplyLine* CSMTP::FindCapability(std::string_view word, bool exact) const {
  for (const SmtpReplyLine& line : capabilities_) {
    const std::string upper = UpperCase(line.text);
    if (exact ? upper == word : upper.rfind(word, 0) == 0) return &line;
  }
  return nullptr;
}

bool CSMTP::OpenConnection() {
  if (connected_) return true;
  ehloCommand_ = "EHLO " + LocalHostName();
  return RunConnection();
}

bool CSMTP::RunConnection() {
  capabilities_.clear();
  State state = State::kConnect;
  while (state != State::kConnected && state != State::kFailed) state = Step(state);
  if (state == State::kFailed) {
    CloseSocket();
    return false;
  }
  connected_ = true;
  return true;
}

CSMTP::State CSMTP::Step(State state) {
  switch (state) {
    case State::kConnect:
      conn_.Close();
      conn_.SetReceiveSize(ReplyBufferSize());
      if (!conn_.socket().Connect(server_, static_cast<uint16_t>(port_ & 0xFFFF))) {
        lastError_ = "Unable to connect to server";
        return State::kFailed;
      }
      conn_.socket().SetNoDelay(true);
      return State::kGreeting;

    case State::kGreeting:
      if (!ReadSmtpReply(kStepReady)) {
        lastError_ = "Server didn't respond.";
        return State::kFailed;
      }
      return State::kEhlo;

    case State::kEhlo:
      if (!SendCommand(ehloCommand_)) return State::kFailed;
      if (ReadSmtpReply(kStepOk)) {
        capabilities_ = replyLines_;
        return AfterEhlo();
      }
      if (replyLines_.empty()) return State::kFailed;  // the connection broke
      if (!HeloAllowed()) {
        // HELO has no STARTTLS: a secure login ends here.
        lastError_ = kNoStartTlsText;
        return State::kFailed;
      }
      return State::kHelo;

    case State::kHelo:
      if (!SendCommand("HELO " + ehloCommand_.substr(5)) || !ReadSmtpReply(kStepOk)) return State::kFailed;
      return State::kConnected;  // no authentication after HELO

    case State::kAuth: {
      if (userName_.empty()) return State::kConnected;
      const SmtpReplyLine* auth = FindCapability("AUTH", false);
      if (!auth || auth->text.size() < 6) return State::kConnected;
      std::string_view mechanisms = std::string_view(auth->text).substr(5);
      while (!mechanisms.empty()) {
        const size_t space = mechanisms.find(' ');
        const std::string_view m = mechanisms.substr(0, space);
        if (strncasecmp(m.data(), "PLAIN", m.size()) == 0 && m.size() == 5) return State::kAuthPlain;
        if (strncasecmp(m.data(), "LOGIN", m.size()) == 0 && m.size() == 5) return State::kAuthLogin;
        if (space == std::string_view::npos) break;
        mechanisms.remove_prefix(space + 1);
      }
      return State::kConnected;
    }

    case State::kAuthPlain:
      return SendCommand("AUTH PLAIN") && ReadSmtpReply(kStepChallenge) ? State::kAuthPlainData : State::kFailed;

    case State::kAuthPlainData: {
      std::string credentials;
      credentials += '\0';
      credentials += userName_;
      credentials += '\0';
      credentials += password_;
      return SendCommand(CBase64::EncodeText(credentials.data(), credentials.size())) &&
                     ReadSmtpReply(kStepAuthenticated)
                 ? State::kConnected
                 : State::kFailed;
    }

    case State::kAuthLogin:
      return SendCommand("AUTH LOGIN") && ReadSmtpReply(kStepChallenge) ? State::kAuthLoginUser : State::kFailed;

    case State::kAuthLoginUser:
      return SendCommand(CBase64::EncodeText(userName_.data(), userName_.size())) && ReadSmtpReply(kStepChallenge)
                 ? State::kAuthLoginPass
                 : State::kFailed;

    case State::kAuthLoginPass:
      return SendCommand(CBase64::EncodeText(password_.data(), password_.size())) &&
                     ReadSmtpReply(kStepAuthenticated)
                 ? State::kConnected
                 : State::kFailed;

    default:
      return State::kFailed;
  }
}

bool CSMTP::SubmitMessage(CMailMessage& message) {
  if (!connected_) {
    lastError_ = "Must be connected";
    return false;
  }
  return CheckAndCompose(message) && SendEnvelopeAndData(message);
}

bool CSMTP::CheckAndCompose(CMailMessage& message) {
  if (message.RecipientCount(kRecipientTo) == 0) {
    lastError_ = "No Recipients";
    return false;
  }
  const std::string field = message.UnsafeHeaderField();
  if (!field.empty()) {
    lastError_ = "Invalid character (CR, LF or NUL) in the " + field + ".";
    return false;
  }
  if (!message.ComposeMessage()) {
    lastError_ = message.ComposeError();
    return false;
  }
  return true;
}

bool CSMTP::SendEnvelopeAndData(CMailMessage& message) {
  if (!connected_) {
    lastError_ = "Must be connected";
    return false;
  }
  // The sender's address: after its first '<', before its first '>'.
  senderAddress_ = message.Sender;
  if (size_t lt = senderAddress_.find('<'); lt != std::string::npos) senderAddress_.erase(0, lt + 1);
  if (size_t gt = senderAddress_.find('>'); gt != std::string::npos) senderAddress_.erase(gt);
  recipients_.clear();
  for (int kind : {kRecipientTo, kRecipientCc, kRecipientBcc})
    for (const auto& r : *message.List(kind)) recipients_.push_back(r.address);
  recipientIndex_ = 0;
  SendState state = SendState::kMailFrom;
  while (state != SendState::kDone && state != SendState::kFailed) state = StepSend(state, message);
  return state == SendState::kDone;
}

CSMTP::SendState CSMTP::StepSend(SendState state, CMailMessage& message) {
  switch (state) {
    case SendState::kMailFrom: {
      std::string command = "MAIL From: <" + senderAddress_ + ">";
      if ((HasEightBit(message.Header) || HasEightBit(message.Body)) && FindCapability("8BITMIME", true))
        command += " BODY=8BITMIME";
      if (!SendCommand(command)) return SendState::kFailed;
      if (!ReadSmtpReply(kStepOk)) return SendState::kReset;
      return recipients_.empty() ? SendState::kData : SendState::kRecipient;
    }

    case SendState::kRecipient:
      if (!SendCommand("RCPT TO: <" + recipients_[recipientIndex_] + ">")) return SendState::kFailed;
      if (!ReadSmtpReply(kStepOk)) return SendState::kReset;
      return ++recipientIndex_ < recipients_.size() ? SendState::kRecipient : SendState::kData;

    case SendState::kData:
      if (!SendCommand("DATA")) return SendState::kFailed;
      return ReadSmtpReply(kStepData) ? SendState::kContent : SendState::kReset;

    case SendState::kContent: {
      if (!SendBytes(message.Header)) return SendState::kFailed;
      // Every line that begins with '.' gets one more, the first included.
      const std::string& body = message.Body;
      std::string chunk;
      chunk.reserve(kSendChunk + 1024);
      size_t start = 0;
      while (start < body.size()) {
        const void* lf = memchr(body.data() + start, '\n', body.size() - start);
        const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - body.data()) + 1 : body.size();
        if (body[start] == '.') chunk += '.';
        chunk.append(body, start, end - start);
        start = end;
        if (chunk.size() >= kSendChunk) {
          if (!SendBytes(chunk)) return SendState::kFailed;
          chunk.clear();
        }
      }
      chunk += "\r\n.\r\n";
      if (!SendBytes(chunk)) return SendState::kFailed;
      return SendState::kEnd;
    }

    case SendState::kEnd:
      return ReadSmtpReply(kStepOk) ? SendState::kDone : SendState::kReset;

    case SendState::kReset: {
      // Start the next message clean; the refusal stays the error. A broken
      // connection has no reply to read.
      const std::string refusal = lastError_;
      if (!replyLines_.empty() && SendCommand("RSET")) ReadSmtpReply(kStepOk);
      lastError_ = refusal;
      return SendState::kFailed;
    }

    default:
      return SendState::kFailed;
  }
}

bool CSMTP::QuitConnection() {
  if (!connected_) return true;
  const bool ok = SendCommand("QUIT") && ReadSmtpReply(kStepBye);
  CloseSocket();
  connected_ = false;
  return ok;
}

void CSMTP::CloseSocket() {
  if (conn_.socket().IsOpen()) conn_.socket().Shutdown(SHUT_WR);
  conn_.Close();
}

// ---- STARTTLS ----

CSMTPTLS::~CSMTPTLS() {
  QuitConnection();
  tls_.FreeCredentials();
  tls_.ReleaseSecurityInterface();
}

bool CSMTPTLS::OpenConnection() {
  if (connected_) return true;
  tlsActive_ = false;
  conn_.SetTls(nullptr);
  return CSMTP::OpenConnection();
}

size_t CSMTPTLS::ReplyBufferSize() const { return tlsActive_ ? tls_.GetRecordSize() : CSMTP::ReplyBufferSize(); }

CSMTP::State CSMTPTLS::Step(State state) {
  switch (state) {
    case State::kStartTls:
      if (!FindCapability("STARTTLS", true)) {
        lastError_ = kNoStartTlsText;
        return State::kFailed;
      }
      if (!SendCommand("STARTTLS") || !ReadSmtpReply(kStepReady)) return State::kFailed;
      // Whatever came in the clear after the reply is not the server's word
      // under TLS.
      conn_.DiscardBuffered();
      return State::kHandshake;

    case State::kHandshake: {
      net::SecStatus status = tls_.LoadSecurityInterface() ? net::SEC_E_OK : net::SEC_E_INTERNAL_ERROR;
      if (status == net::SEC_E_OK) status = tls_.AcquireClientCredentials(nullptr);
      if (status == net::SEC_E_OK) status = tls_.PerformHandshake(conn_.socket(), server_);
      // The certificate is checked before any credential is sent.
      if (status == net::SEC_E_OK && VerifyServerCertificate) status = tls_.CheckServerCertificate(server_, 0);
      if (status != net::SEC_E_OK) {
        lastError_ = tls_.LastErrorText();
        return State::kFailed;
      }
      conn_.SetTls(&tls_);
      tlsActive_ = true;
      conn_.SetReceiveSize(ReplyBufferSize());
      return State::kEhloTls;
    }

    case State::kEhloTls:
      if (!SendCommand(ehloCommand_) || !ReadSmtpReply(kStepOk)) return State::kFailed;
      capabilities_ = replyLines_;
      return State::kAuth;

    default:
      return CSMTP::Step(state);
  }
}

void CSMTPTLS::CloseSocket() {
  if (tlsActive_ && conn_.socket().IsOpen()) tls_.SendCloseNotify(conn_.socket());
  tlsActive_ = false;
  CSMTP::CloseSocket();
}

}  // namespace zov
