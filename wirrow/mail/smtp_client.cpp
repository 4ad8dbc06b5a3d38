// The SMTP states' table, their reply handlers, and STARTTLS.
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

// How much of a message is stuffed before it goes to the stream.
constexpr size_t kSendChunk = net::LineSession::kSendPiece;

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

// The states' rows: the command each sends and the handler of its reply.
const CSMTP::Machine::Step CSMTP::kSteps[] = {
    {State::kConnect, nullptr, nullptr, false, &CSMTP::DoConnect},
    {State::kGreeting, nullptr, nullptr, true, &CSMTP::OnGreeting},
    {State::kEhlo, nullptr, &CSMTP::EhloCommand, true, &CSMTP::OnEhlo},
    {State::kHelo, nullptr, &CSMTP::HeloCommand, true, &CSMTP::OnHelo},
    {State::kStartTls, "STARTTLS", nullptr, true, &CSMTP::OnStartTls},
    {State::kHandshake, nullptr, nullptr, false, &CSMTP::DoHandshake},
    {State::kEhloTls, nullptr, &CSMTP::EhloCommand, true, &CSMTP::OnEhloTls},
    {State::kAuth, nullptr, nullptr, false, &CSMTP::DoChooseMechanism},
    {State::kAuthPlain, "AUTH PLAIN", nullptr, true, &CSMTP::OnPlainChallenge},
    {State::kAuthPlainData, nullptr, &CSMTP::PlainCredentials, true, &CSMTP::OnAuthenticated},
    {State::kAuthLogin, "AUTH LOGIN", nullptr, true, &CSMTP::OnLoginChallenge},
    {State::kAuthLoginUser, nullptr, &CSMTP::UserNameLine, true, &CSMTP::OnUserChallenge},
    {State::kAuthLoginPass, nullptr, &CSMTP::PasswordLine, true, &CSMTP::OnAuthenticated},
    {State::kMailFrom, nullptr, &CSMTP::MailFromCommand, true, &CSMTP::OnMailFrom},
    {State::kRecipient, nullptr, &CSMTP::RecipientCommand, true, &CSMTP::OnRecipient},
    {State::kData, "DATA", nullptr, true, &CSMTP::OnData},
    {State::kContent, nullptr, nullptr, false, &CSMTP::DoSendContent},
    {State::kEnd, nullptr, nullptr, true, &CSMTP::OnEnd},
    {State::kReset, nullptr, nullptr, false, &CSMTP::DoReset},
    {State::kQuit, "QUIT", nullptr, true, &CSMTP::OnBye},
};

CSMTP::CSMTP(std::string server, std::string userName, std::string password, int port)
    : session_(SmtpReplyGoesOn),
      machine_(kSteps, State::kClosed, &CSMTP::OnSessionFailure),
      server_(std::move(server)),
      userName_(std::move(userName)),
      password_(std::move(password)),
      port_(port) {}

CSMTP::~CSMTP() { QuitConnection(); }

void CSMTP::FailStream(const net::SessionResult& failure) {
  switch (failure.error) {
    case net::SessionError::kTls:
      failure_ = failure;
      break;
    case net::SessionError::kClosed:
      Fail(failure.error, "Server closed the connection.");
      break;
    default:
      failure_ = net::SessionResult::Failure(failure.error, "Socket Error", failure.number);
      break;
  }
}

CSMTP::State CSMTP::OnSessionFailure(State state, const net::SessionResult& failure) {
  replyLines_.clear();
  if (state == State::kGreeting)
    Fail(failure.error, "Server didn't respond.");
  else
    FailStream(failure);
  return State::kFailed;
}

bool CSMTP::Expect(const net::Reply& lines, int code) {
  replyLines_.clear();
  for (const std::string& line : lines) {
    SmtpReplyLine reply;
    reply.code = atoi(line.c_str());
    reply.text = line.size() > 4 ? Trim(std::string_view(line).substr(4)) : std::string();
    replyLines_.push_back(std::move(reply));
  }
  // The first three characters of the reply as a number.
  int first = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (i >= lines[0].size() || lines[0][i] < '0' || lines[0][i] > '9') {
      first = -1;
      break;
    }
    first = first * 10 + (lines[0][i] - '0');
  }
  if (first == code) return true;
  std::string raw;
  for (const std::string& line : lines) {
    if (!raw.empty()) raw += "\r\n";
    raw += line;
  }
  // A server that echoes what it was sent must not put the password into
  // the error text.
  const std::string plain = std::string(1, '\0') + userName_ + '\0' + password_;
  Blank(raw, CBase64::EncodeText(plain.data(), plain.size()));
  Blank(raw, CBase64::EncodeText(password_.data(), password_.size()));
  Blank(raw, password_);
  Fail(net::SessionError::kRefused, raw);
  return false;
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
  capabilities_.clear();
  machine_.Go(State::kConnect);
  if (!machine_.Run(*this, session_, State::kReady, State::kFailed)) {
    CloseSocket();
    machine_.Go(State::kClosed);
    return false;
  }
  connected_ = true;
  return true;
}

CSMTP::State CSMTP::DoConnect(const net::Reply&) {
  if (!session_.Connect(server_, static_cast<uint16_t>(port_ & 0xFFFF), ReplyBufferSize())) {
    Fail(net::SessionError::kConnect, "Unable to connect to server");
    return State::kFailed;
  }
  return State::kGreeting;
}

CSMTP::State CSMTP::OnGreeting(const net::Reply& reply) {
  if (Expect(reply, 220)) return State::kEhlo;
  Fail(net::SessionError::kRefused, "Server didn't respond.");
  return State::kFailed;
}

CSMTP::State CSMTP::OnEhlo(const net::Reply& reply) {
  if (Expect(reply, 250)) {
    capabilities_ = replyLines_;
    return AfterEhlo();
  }
  if (!HeloAllowed()) {
    // HELO has no STARTTLS: a secure login ends here.
    Fail(net::SessionError::kProtocol, kNoStartTlsText);
    return State::kFailed;
  }
  return State::kHelo;
}

CSMTP::State CSMTP::OnEhloTls(const net::Reply& reply) {
  if (!Expect(reply, 250)) return State::kFailed;
  capabilities_ = replyLines_;
  return State::kAuth;
}

CSMTP::State CSMTP::DoChooseMechanism(const net::Reply&) {
  if (userName_.empty()) return State::kReady;
  const SmtpReplyLine* auth = FindCapability("AUTH", false);
  if (!auth || auth->text.size() < 6) return State::kReady;
  std::string_view mechanisms = std::string_view(auth->text).substr(5);
  while (!mechanisms.empty()) {
    const size_t space = mechanisms.find(' ');
    const std::string_view m = mechanisms.substr(0, space);
    if (strncasecmp(m.data(), "PLAIN", m.size()) == 0 && m.size() == 5) return State::kAuthPlain;
    if (strncasecmp(m.data(), "LOGIN", m.size()) == 0 && m.size() == 5) return State::kAuthLogin;
    if (space == std::string_view::npos) break;
    mechanisms.remove_prefix(space + 1);
  }
  return State::kReady;
}

std::string CSMTP::PlainCredentials() const {
  std::string credentials;
  credentials += '\0';
  credentials += userName_;
  credentials += '\0';
  credentials += password_;
  return CBase64::EncodeText(credentials.data(), credentials.size());
}

std::string CSMTP::UserNameLine() const { return CBase64::EncodeText(userName_.data(), userName_.size()); }
std::string CSMTP::PasswordLine() const { return CBase64::EncodeText(password_.data(), password_.size()); }

bool CSMTP::SubmitMessage(CMailMessage& message) {
  if (!connected_) {
    Fail(net::SessionError::kNotConnected, "Must be connected");
    return false;
  }
  if (!CheckAndCompose(message)) return false;
  // The sender's address: after its first '<', before its first '>'.
  senderAddress_ = message.Sender;
  if (size_t lt = senderAddress_.find('<'); lt != std::string::npos) senderAddress_.erase(0, lt + 1);
  if (size_t gt = senderAddress_.find('>'); gt != std::string::npos) senderAddress_.erase(gt);
  recipients_.clear();
  for (int kind : {kRecipientTo, kRecipientCc, kRecipientBcc})
    for (const auto& r : *message.List(kind)) recipients_.push_back(r.address);
  recipientIndex_ = 0;
  message_ = &message;
  machine_.Go(State::kMailFrom);
  const bool ok = machine_.Run(*this, session_, State::kReady, State::kFailed);
  message_ = nullptr;
  // The connection stays for the next message.
  machine_.Go(State::kReady);
  return ok;
}

bool CSMTP::CheckAndCompose(CMailMessage& message) {
  if (message.RecipientCount(kRecipientTo) == 0) {
    Fail(net::SessionError::kProtocol, "No Recipients");
    return false;
  }
  const std::string field = message.UnsafeHeaderField();
  if (!field.empty()) {
    Fail(net::SessionError::kProtocol, "Invalid character (CR, LF or NUL) in the " + field + ".");
    return false;
  }
  if (!message.ComposeMessage()) {
    Fail(net::SessionError::kProtocol, message.ComposeError());
    return false;
  }
  return true;
}

std::string CSMTP::MailFromCommand() const {
  std::string command = "MAIL From: <" + senderAddress_ + ">";
  if ((HasEightBit(message_->Header) || HasEightBit(message_->Body)) && FindCapability("8BITMIME", true))
    command += " BODY=8BITMIME";
  return command;
}

CSMTP::State CSMTP::OnMailFrom(const net::Reply& reply) {
  if (!Expect(reply, 250)) return State::kReset;
  return recipients_.empty() ? State::kData : State::kRecipient;
}

CSMTP::State CSMTP::OnRecipient(const net::Reply& reply) {
  if (!Expect(reply, 250)) return State::kReset;
  return ++recipientIndex_ < recipients_.size() ? State::kRecipient : State::kData;
}

CSMTP::State CSMTP::DoSendContent(const net::Reply&) {
  if (net::SessionResult r = session_.SendBytes(message_->Header); !r) {
    FailStream(r);
    return State::kFailed;
  }
  // Every line that begins with '.' gets one more, the first included.
  const std::string& body = message_->Body;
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
      if (net::SessionResult r = session_.SendBytes(chunk); !r) {
        FailStream(r);
        return State::kFailed;
      }
      chunk.clear();
    }
  }
  chunk += "\r\n.\r\n";
  if (net::SessionResult r = session_.SendBytes(chunk); !r) {
    FailStream(r);
    return State::kFailed;
  }
  return State::kEnd;
}

CSMTP::State CSMTP::DoReset(const net::Reply&) {
  // Start the next message clean; the refusal stays the error.
  const net::SessionResult refusal = failure_;
  net::Reply reply;
  if (session_.Exchange("RSET", reply)) Expect(reply, 250);
  failure_ = refusal;
  return State::kFailed;
}

bool CSMTP::QuitConnection() {
  if (!connected_) return true;
  machine_.Go(State::kQuit);
  const bool ok = machine_.Run(*this, session_, State::kClosed, State::kFailed);
  CloseSocket();
  machine_.Go(State::kClosed);
  connected_ = false;
  return ok;
}

void CSMTP::CloseSocket() { session_.Close(); }

// ---- STARTTLS ----

CSMTPTLS::~CSMTPTLS() {
  QuitConnection();
  tls_.FreeCredentials();
  tls_.ReleaseSecurityInterface();
}

bool CSMTPTLS::OpenConnection() {
  if (connected_) return true;
  tlsActive_ = false;
  return CSMTP::OpenConnection();
}

size_t CSMTPTLS::ReplyBufferSize() const { return tlsActive_ ? tls_.GetRecordSize() : CSMTP::ReplyBufferSize(); }

CSMTP::State CSMTPTLS::AfterEhlo() {
  if (!SecureLogin) return State::kAuth;
  if (!FindCapability("STARTTLS", true)) {
    Fail(net::SessionError::kProtocol, kNoStartTlsText);
    return State::kFailed;
  }
  return State::kStartTls;
}

CSMTP::State CSMTPTLS::DoHandshake(const net::Reply&) {
  // The certificate is checked before any credential is sent.
  if (net::SessionResult r = session_.StartTls(tls_, server_, VerifyServerCertificate); !r) {
    failure_ = r;
    return State::kFailed;
  }
  tlsActive_ = true;
  return State::kEhloTls;
}

void CSMTPTLS::CloseSocket() {
  // The session sends the close notify while TLS runs.
  tlsActive_ = false;
  CSMTP::CloseSocket();
}

}  // namespace zov
