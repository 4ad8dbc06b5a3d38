// The FTP client engine: the control and data connections' state tables
// over the session engine, the logon table, transfers and listings, and the
// explicit-TLS steps of CFTPSclient.
#include "wirrow/transfer/ftp_client.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/fs/download_target.h"

namespace zov {

const char kBadArgumentText[] = "Invalid argument: CR, LF or NUL in a command argument";

namespace {

// How long in all and how much a closing data connection is read.
constexpr int kDrainMs = 5000;
constexpr size_t kDrainBytes = 1 << 20;

// Where a logon step's reply leads when it is not another step of the row.
constexpr int kLoggedOn = -2;
constexpr int kLogonFailed = -1;

// One step of a logon: the command it sends and the step (the index in the
// row) that a 2xx and a 3xx reply lead to; any other reply fails the logon.
// In the commands %u is the user, %p the password, %a the account, %U the
// firewall user, %P the firewall password and %h the host (with ":port"
// when the port is not 21).
struct LogonStep {
  const char* command;
  int on2xx;
  int on3xx;
};

// How each firewall kind logs on, one row per kind (FtpLogon::firewallKind);
// a row ends at its first step without a command. ACCT is sent only when
// PASS was answered 3xx, and must be answered 2xx.
struct LogonKind {
  const char* name;
  LogonStep steps[6];
};

const LogonKind kLogonKinds[] = {
    {"direct",  // straight to the server
     {{"USER %u", kLoggedOn, 1}, {"PASS %p", kLoggedOn, 2}, {"ACCT %a", kLoggedOn, kLogonFailed}}},
    {"firewall logon, then SITE host",  // SITE must be answered 3xx
     {{"USER %U", 2, 1},
      {"PASS %P", 2, kLogonFailed},
      {"SITE %h", kLogonFailed, 3},
      {"USER %u", kLoggedOn, 4},
      {"PASS %p", kLoggedOn, 5},
      {"ACCT %a", kLoggedOn, kLogonFailed}}},
    {"firewall logon, then USER user@host",
     {{"USER %U", 2, 1},
      {"PASS %P", 2, kLogonFailed},
      {"USER %u@%h", kLoggedOn, 3},
      {"PASS %p", kLoggedOn, 4},
      {"ACCT %a", kLoggedOn, kLogonFailed}}},
    {"OPEN host, then the server logon",  // OPEN goes on after 2xx and 3xx alike
     {{"OPEN %h", 1, 1}, {"USER %u", kLoggedOn, 2}, {"PASS %p", kLoggedOn, 3}, {"ACCT %a", kLoggedOn, kLogonFailed}}},
    {"firewall logon, then the server logon",
     {{"USER %U", 2, 1},
      {"PASS %P", 2, kLogonFailed},
      {"USER %u", kLoggedOn, 3},
      {"PASS %p", kLoggedOn, 4},
      {"ACCT %a", kLoggedOn, kLogonFailed}}},
    {"USER user@host",
     {{"USER %u@%h", kLoggedOn, 1}, {"PASS %p", kLoggedOn, 2}, {"ACCT %a", kLoggedOn, kLogonFailed}}},
    {"USER firewall-user@host, firewall password, then the server logon",
     {{"USER %U@%h", 2, 1},
      {"PASS %P", 2, kLogonFailed},
      {"USER %u", kLoggedOn, 3},
      {"PASS %p", kLoggedOn, 4},
      {"ACCT %a", kLoggedOn, kLogonFailed}}},
    {"USER user@host firewall-user",  // a 2xx answer to it fails the logon
     {{"USER %u@%h %U", kLogonFailed, 1}, {"PASS %p", kLoggedOn, 2}, {"ACCT %a", kLoggedOn, kLogonFailed}}},
    {"USER user@firewall-user@host, PASS password@firewall-password",
     {{"USER %u@%U@%h", kLoggedOn, 1}, {"PASS %p@%P", kLoggedOn, 2}, {"ACCT %a", kLoggedOn, kLogonFailed}}},
};
static_assert(sizeof kLogonKinds / sizeof kLogonKinds[0] == 9, "one row per firewall kind 0 to 8");

// "Network error" with the socket layer's number and where it happened
// ("Network error 104 in ReceiveData at Receive."), or alone without a number.
std::string NetworkErrorText(int number, const char* where, const char* call) {
  if (number == 0) return "Network error";
  std::string text = "Network error " + std::to_string(number);
  if (where) text += std::string(" in ") + where;
  if (call) text += std::string(" at ") + call;
  return text + ".";
}

// True when a text would end its command line early or carry another one.
bool HasLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// Writes all of `length` bytes to a file descriptor, retrying interruptions.
bool WriteFileAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t ReadFileSome(int fd, char* buffer, size_t length) {
  for (;;) {
    ssize_t n = read(fd, buffer, length);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// Closes a file descriptor when it goes out of scope.
struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) close(fd);
  }
};

// A data connection sends each write at once: a file's last bytes and the
// TLS close notify are not held back waiting for the server's
// acknowledgement, which it may delay, of what went before.
void NoDelay(net::Socket& socket) { socket.SetNoDelay(true); }

// Whether a failure of the control connection came while a reply was read
// (not while a command was written).
bool FailedReading(const net::SessionResult& failure) {
  return failure.error != net::SessionError::kSend && failure.error != net::SessionError::kNotConnected;
}

// Reads what the server still sends on a data connection whose sending side
// is shut, up to the server's close, so that closing with unread bytes (a
// reset) cannot cost the server the end of an upload. One deadline covers
// the whole drain, however the server spaces out what it sends, and at most
// kDrainBytes are read: a server that keeps the connection open, or trickles,
// is not waited for.
//
// Under TLS the stream runs through the channel to the server's close notify
// (the server's session tickets for later data connections may come before
// it), then on to the server's FIN just behind it: a close that crosses the
// FIN drops it, and the server's close, and so its closing reply, waits
// until the FIN is sent again. Bytes after the close notify are no part of
// TLS (anyone on the path may have put them there) and a server sends none:
// the first of them ends the drain as the FIN does.
void DrainDataConnection(net::StreamConnection& data) {
  using Clock = std::chrono::steady_clock;
  net::Socket& socket = data.socket();
  const int timeout = socket.TimeoutMs();
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(timeout < 0 || timeout > kDrainMs ? kDrainMs : timeout);
  char sink[16384];
  size_t drained = 0;
  // One receive that waits no longer than the deadline: the count, 0 at the
  // server's close, -1 on failure or when time or bytes have run out.
  auto receive = [&]() -> ssize_t {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || drained >= kDrainBytes) return -1;
    socket.SetTimeoutMs(static_cast<int>(left));
    const ssize_t n = socket.Receive(sink, sizeof sink);
    if (n > 0) drained += static_cast<size_t>(n);
    return n;
  };
  net::TlsChannel* tls = data.Tls();
  if (!tls) {
    while (receive() > 0) {
    }
    return;
  }
  std::string plain;  // what the server still sent under TLS is dropped
  bool held = tls->HasBufferedInput();
  for (;;) {
    net::SecStatus status;
    if (held) {
      status = tls->DecryptData(socket, nullptr, 0, plain);
    } else {
      const ssize_t n = receive();
      if (n <= 0) return;  // closed without a close notify, failed, or out of time
      status = tls->DecryptData(socket, sink, static_cast<size_t>(n), plain);
    }
    plain.clear();
    if (status == net::SEC_I_CONTEXT_EXPIRED) break;
    if (status != net::SEC_E_OK && status != net::SEC_E_INCOMPLETE_MESSAGE) return;
    // Decryption takes all the bytes it holds; what it still holds after
    // plaintext is the close notify that came with it.
    held = status == net::SEC_E_OK && tls->HasBufferedInput();
  }
  receive();  // the FIN, or the first stray byte
}

}  // namespace

bool FtpReplyGoesOn(std::string_view first, std::string_view line) {
  if (first.size() <= 3 || first[3] != '-') return false;
  if (line.size() < 4 || line[3] != ' ') return true;
  return strtol(std::string(line).c_str(), nullptr, 10) != strtol(std::string(first).c_str(), nullptr, 10);
}

bool ParsePassiveReply(const std::string& reply, std::string& address, uint16_t& port) {
  std::string numbers;
  size_t open = reply.find('(');
  size_t close = open == std::string::npos ? std::string::npos : reply.find(')', open);
  static const char kPhrase[] = "Entering Passive Mode";
  if (open != std::string::npos && close != std::string::npos) {
    numbers = reply.substr(open + 1, close - open - 1);
  } else if (size_t at = reply.find(kPhrase); at != std::string::npos) {
    size_t start = at + sizeof kPhrase - 1 + 1;
    if (start > reply.size()) return false;
    numbers = reply.substr(start);
  } else {
    return false;
  }
  // Six decimal numbers of 0 to 255, comma-separated.
  int values[6];
  const char* p = numbers.c_str();
  for (int i = 0; i < 6; ++i) {
    while (*p == ' ') ++p;
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (v < 0 || v > 255) return false;
    values[i] = static_cast<int>(v);
    p = end;
    while (*p == ' ') ++p;
    if (i < 5) {
      if (*p != ',') return false;
      ++p;
    }
  }
  address = std::to_string(values[0]) + "." + std::to_string(values[1]) + "." + std::to_string(values[2]) + "." +
            std::to_string(values[3]);
  port = static_cast<uint16_t>(values[4] * 256 + values[5]);
  return true;
}

// ---- the control connection ----

// The control states' rows: the command each sends and the handler of its reply.
const CFTPclient::ControlMachine::Step CFTPclient::kControlSteps[] = {
    {ControlState::kConnect, nullptr, nullptr, false, &CFTPclient::DoConnect},
    {ControlState::kGreeting, nullptr, nullptr, true, &CFTPclient::OnGreeting},
    {ControlState::kAuthTls, "AUTH TLS", nullptr, true, &CFTPclient::OnAuthTls},
    {ControlState::kHandshake, nullptr, nullptr, false, &CFTPclient::DoHandshake},
    {ControlState::kPbsz, "PBSZ 0", nullptr, true, &CFTPclient::OnPbsz},
    {ControlState::kLogonStep, nullptr, &CFTPclient::LogonCommand, true, &CFTPclient::OnLogonReply},
    {ControlState::kProtection, nullptr, &CFTPclient::ProtectionCommand, true, &CFTPclient::OnProtection},
};

// The data states' rows.
const CFTPclient::DataMachine::Step CFTPclient::kDataSteps[] = {
    {DataState::kPassive, "PASV", nullptr, true, &CFTPclient::OnPassiveReply},
    {DataState::kListen, nullptr, nullptr, false, &CFTPclient::DoListen},
    {DataState::kPort, nullptr, &CFTPclient::PortCommand, true, &CFTPclient::OnPortReply},
    {DataState::kCommand, nullptr, &CFTPclient::TransferCommand, false, &CFTPclient::AfterTransferCommand},
    {DataState::kConnect, nullptr, nullptr, false, &CFTPclient::DoDataConnect},
    {DataState::kTransferReply, nullptr, nullptr, true, &CFTPclient::OnTransferReply},
    {DataState::kAccept, nullptr, nullptr, false, &CFTPclient::DoAccept},
    {DataState::kSecure, nullptr, nullptr, false, &CFTPclient::DoSecure},
};

CFTPclient::CFTPclient()
    : session_(FtpReplyGoesOn),
      control_(kControlSteps, ControlState::kClosed, &CFTPclient::OnControlFailure),
      data_(kDataSteps, DataState::kIdle, &CFTPclient::OnDataFailure) {}

CFTPclient::~CFTPclient() { CFTPclient::CloseControlChannel(); }

void CFTPclient::FormatNetworkError(const char* where, const char* call) {
  const int number = net::LastError();
  if (number != 0) ReplyText = NetworkErrorText(number, where, call);
}

std::string CFTPclient::StreamFailureText(const net::StreamConnection& stream, const char* where, const char* call) {
  if (stream.LastFailure() == net::StreamFailure::kTls && stream.Tls()) return stream.Tls()->LastErrorText();
  return NetworkErrorText(net::LastError(), where, call);
}

net::SessionResult CFTPclient::ControlFailure(const net::SessionResult& failure) const {
  using net::SessionError;
  switch (failure.error) {
    case SessionError::kNotConnected:
      return net::SessionResult::Failure(failure.error, ReplyText);  // nothing was sent: the text stays
    case SessionError::kTls:
      return failure;
    case SessionError::kSend:
      return net::SessionResult::Failure(failure.error, NetworkErrorText(failure.number, "WriteControlString", "Send"),
                                         failure.number);
    case SessionError::kClosed:
      return net::SessionResult::Failure(failure.error, "Network error");  // the server closed: no number to tell
    default:
      return net::SessionResult::Failure(
          failure.error,
          NetworkErrorText(failure.number, "ReadControlString", session_.TlsActive() ? "Receive" : "ReadString"),
          failure.number);
  }
}

int CFTPclient::TakeReply(const net::Reply& reply) {
  // A reply whose lines are empty has no class: it is no success.
  ReplyClass = 0;
  for (const std::string& line : reply)
    if (!line.empty()) ReplyClass = line[0] - '0';
  ReplyText = reply.empty() ? std::string() : reply.back();
  return ReplyClass;
}

CFTPclient::ControlState CFTPclient::Fail(net::SessionError error, std::string text) {
  failure_ = net::SessionResult::Failure(error, std::move(text));
  return ControlState::kFailed;
}

CFTPclient::ControlState CFTPclient::OnControlFailure(ControlState, const net::SessionResult& failure) {
  if (FailedReading(failure)) ReplyClass = 0;
  failure_ = ControlFailure(failure);
  return ControlState::kFailed;
}

bool CFTPclient::RunControl(ControlState target) {
  if (control_.Run(*this, session_, target, ControlState::kFailed)) return true;
  ReplyText = failure_.text;
  CloseControlChannel();
  return false;
}

CFTPclient::ControlState CFTPclient::DoConnect(const net::Reply&) {
  if (!session_.Connect(connectHost_, connectPort_, ControlBufferSize()))
    return Fail(net::SessionError::kConnect, "Unable to connect to server " + connectHost_);
  return ControlState::kGreeting;
}

CFTPclient::ControlState CFTPclient::OnGreeting(const net::Reply& reply) {
  if (TakeReply(reply) != 2) return Fail(net::SessionError::kRefused, ReplyText);
  return AfterGreeting();
}

CFTPclient::ControlState CFTPclient::OnAuthTls(const net::Reply& reply) {
  // Refused: no credentials go out in the clear.
  if (TakeReply(reply) != 2) return Fail(net::SessionError::kRefused, ReplyText);
  return ControlState::kHandshake;
}

CFTPclient::ControlState CFTPclient::DoHandshake(const net::Reply&) {
  return Fail(net::SessionError::kProtocol, ReplyText);
}

CFTPclient::ControlState CFTPclient::OnPbsz(const net::Reply& reply) {
  if (TakeReply(reply) != 2) return Fail(net::SessionError::kRefused, ReplyText);
  return ControlState::kConnected;
}

CFTPclient::ControlState CFTPclient::OnProtection(const net::Reply& reply) {
  if (TakeReply(reply) != 2) return Fail(net::SessionError::kRefused, ReplyText);
  return ControlState::kLoggedOn;
}

std::string CFTPclient::LogonCommand() const {
  const FtpLogon& a = logon_;
  std::string text;
  for (const char* c = kLogonKinds[a.firewallKind].steps[logonStep_].command; *c; ++c) {
    if (*c != '%' || !c[1]) {
      text += *c;
      continue;
    }
    switch (*++c) {
      case 'u': text += a.user; break;
      case 'p': text += a.password; break;
      case 'a': text += a.account; break;
      case 'U': text += a.firewallUser; break;
      case 'P': text += a.firewallPassword; break;
      case 'h': text += commandHost_; break;
      default: text += *c; break;
    }
  }
  return text;
}

CFTPclient::ControlState CFTPclient::OnLogonReply(const net::Reply& reply) {
  const LogonStep& step = kLogonKinds[logon_.firewallKind].steps[logonStep_];
  int next;
  switch (TakeReply(reply)) {
    case 2: next = step.on2xx; break;
    case 3: next = step.on3xx; break;
    default: return Fail(net::SessionError::kRefused, ReplyText);  // the server's refusal
  }
  if (next == kLoggedOn) return AfterLogon();
  if (next == kLogonFailed) return Fail(net::SessionError::kProtocol, "Logon Failed");
  assert(next > 0 && next < 6 && kLogonKinds[logon_.firewallKind].steps[next].command);
  logonStep_ = next;
  return ControlState::kLogonStep;
}

bool CFTPclient::Logon(const FtpLogon& logon) {
  HostName = logon.host;
  if (logon.firewallKind >= sizeof kLogonKinds / sizeof kLogonKinds[0]) return false;
  for (const std::string* text : {&logon.host, &logon.user, &logon.password, &logon.account, &logon.firewallHost,
                                  &logon.firewallUser, &logon.firewallPassword}) {
    if (HasLineBreak(*text)) {
      ReplyText = kBadArgumentText;
      return false;
    }
  }
  // A port stored as a negative 16-bit number is still that port.
  const uint16_t port = static_cast<uint16_t>(logon.port & 0xFFFF);
  logon_ = logon;
  commandHost_ = logon.host;
  if (port != 21) commandHost_.append(":").append(std::to_string(port));
  logonStep_ = 0;
  bool direct = logon.firewallKind == 0;
  if (!OpenControlChannel(direct ? logon.host : logon.firewallHost,
                          direct ? port : static_cast<uint16_t>(logon.firewallPort & 0xFFFF)))
    return false;
  control_.Go(ControlState::kLogonStep);
  return RunControl(ControlState::kLoggedOn);
}

bool CFTPclient::OpenControlChannel(const std::string& host, uint16_t port) {
  if (Connected()) CloseControlChannel();
  connectHost_ = host;
  connectPort_ = port;
  control_.Go(ControlState::kConnect);
  return RunControl(ControlState::kConnected);
}

void CFTPclient::CloseControlChannel() {
  session_.Close();
  control_.Go(ControlState::kClosed);
}

bool CFTPclient::ReadControlString() {
  std::string line;
  if (net::SessionResult r = session_.ReadLine(line); !r) {
    ReplyText = ControlFailure(r).text;
    return false;
  }
  ReplyText = std::move(line);
  if (!ReplyText.empty()) ReplyClass = ReplyText[0] - '0';
  return true;
}

bool CFTPclient::WriteControlString(std::string_view text) {
  if (!Connected()) return false;
  ReplyText = "Network error";
  if (net::SessionResult r = session_.Send(text); !r) {
    ReplyText = ControlFailure(r).text;
    CloseControlChannel();
    return false;
  }
  return true;
}

bool CFTPclient::ReadReply() {
  net::Reply reply;
  if (net::SessionResult r = session_.ReadReply(reply); !r) {
    ReplyClass = 0;
    ReplyText = ControlFailure(r).text;
    return false;
  }
  TakeReply(reply);
  return true;
}

bool CFTPclient::ExecuteCommand(std::string_view command) {
  if (!command.empty() && !WriteControlString(command)) return false;
  if (!ReadReply()) return false;
  return ReplyClass == 2;
}

void CFTPclient::Quit() {
  if (!Connected()) return;
  WriteControlString("QUIT");
  CloseControlChannel();
}

// ---- data connections ----

CFTPclient::DataState CFTPclient::FailData(net::SessionError error, std::string text) {
  failure_ = net::SessionResult::Failure(error, std::move(text));
  return DataState::kFailed;
}

CFTPclient::DataState CFTPclient::OnDataFailure(DataState, const net::SessionResult& failure) {
  if (FailedReading(failure)) ReplyClass = 0;
  failure_ = ControlFailure(failure);
  // A command that could not be written leaves the control connection out of step.
  if (failure.error == net::SessionError::kSend) CloseControlChannel();
  return DataState::kFailed;
}

CFTPclient::DataState CFTPclient::OnPassiveReply(const net::Reply& reply) {
  if (TakeReply(reply) != 2) return FailData(net::SessionError::kRefused, ReplyText);
  std::string announced;
  uint16_t port = 0;
  if (!ParsePassiveReply(ReplyText, announced, port) || port == 0) return FailData(net::SessionError::kRefused, ReplyText);
  // Only the port is taken: the data connection goes to the host the
  // control connection reached, whatever address the reply names.
  if (!session_.stream().socket().PeerAddress(dataAddress_)) return FailData(net::SessionError::kRefused, ReplyText);
  dataAddress_.SetPort(port);
  return DataState::kCommand;
}

CFTPclient::DataState CFTPclient::DoListen(const net::Reply&) {
  net::SocketAddress local;
  if (!session_.stream().socket().LocalAddress(local))
    return FailData(net::SessionError::kConnect, NetworkErrorText(net::LastError(), "OpenDataChannel", "Client GetSockName"));
  // Listen where the control connection is, not on every address.
  local.SetPort(0);
  listener_.SetTimeoutMs(session_.TimeoutMs());
  if (!listener_.Listen(local, 5))
    return FailData(net::SessionError::kConnect, NetworkErrorText(net::LastError(), "OpenDataChannel", "Active Create"));
  net::SocketAddress bound;
  if (!listener_.LocalAddress(bound))
    return FailData(net::SessionError::kConnect,
                    NetworkErrorText(net::LastError(), "OpenDataChannel", "Server GetSockName"));
  if (bound.Family() == AF_INET || bound.Host().find(':') == std::string::npos) {
    std::string host = bound.Host();
    std::replace(host.begin(), host.end(), '.', ',');
    portCommand_ = "PORT " + host + "," + std::to_string(bound.Port() / 256) + "," + std::to_string(bound.Port() % 256);
  } else {
    portCommand_ = "EPRT |2|" + bound.Host() + "|" + std::to_string(bound.Port()) + "|";
  }
  return DataState::kPort;
}

CFTPclient::DataState CFTPclient::OnPortReply(const net::Reply& reply) {
  if (TakeReply(reply) != 2) return FailData(net::SessionError::kRefused, ReplyText);
  return DataState::kCommand;
}

CFTPclient::DataState CFTPclient::AfterTransferCommand(const net::Reply&) {
  return dataPassive_ ? DataState::kConnect : DataState::kTransferReply;
}

CFTPclient::DataState CFTPclient::DoDataConnect(const net::Reply&) {
  dataStream_->socket().SetTimeoutMs(session_.TimeoutMs());
  if (dataStream_->socket().Connect(dataAddress_)) {
    NoDelay(dataStream_->socket());
    return DataState::kTransferReply;
  }
  // Read the server's answer to the command all the same, so the control
  // connection stays in step; the connect failure is the text.
  std::string text = NetworkErrorText(net::LastError(), "OpenDataChannel", "Passive Create");
  ReadReply();
  return FailData(net::SessionError::kConnect, std::move(text));
}

CFTPclient::DataState CFTPclient::OnTransferReply(const net::Reply& reply) {
  if (TakeReply(reply) != 1) return FailData(net::SessionError::kRefused, ReplyText);
  return dataPassive_ ? DataState::kSecure : DataState::kAccept;
}

CFTPclient::DataState CFTPclient::DoAccept(const net::Reply&) {
  net::SocketAddress peer;
  net::Socket accepted;
  if (!session_.stream().socket().PeerAddress(peer) || !listener_.Accept(&peer, accepted))
    return FailData(net::SessionError::kConnect, NetworkErrorText(net::LastError(), "OpenDataChannel", "Accept"));
  dataStream_->socket() = std::move(accepted);
  NoDelay(dataStream_->socket());
  return DataState::kSecure;
}

CFTPclient::DataState CFTPclient::DoSecure(const net::Reply&) {
  dataStream_->SetReceiveSize(DataBufferSize());
  if (net::SessionResult r = SecureDataConnection(*dataStream_); !r) {
    // The server answered 1xx and will send a closing reply: read it so the
    // control connection stays in step; the TLS failure is the text.
    CloseDataSocket(*dataStream_);
    ReadReply();
    failure_ = std::move(r);
    return DataState::kFailed;
  }
  return DataState::kOpen;
}

bool CFTPclient::OpenDataChannel(bool passive, const std::string& command, net::StreamConnection& data) {
  data.Close();
  dataPassive_ = passive;
  dataCommand_ = command;
  dataStream_ = &data;
  data_.Go(passive ? DataState::kPassive : DataState::kListen);
  const bool open = data_.Run(*this, session_, DataState::kOpen, DataState::kFailed);
  listener_.Close();
  dataStream_ = nullptr;
  data_.Go(DataState::kIdle);
  if (open) return true;
  ReplyText = failure_.text;
  if (data.socket().IsOpen()) {
    data.socket().Shutdown(SHUT_WR);
    data.Close();
  }
  return false;
}

void CFTPclient::CloseDataSocket(net::StreamConnection& data) {
  if (data.socket().IsOpen()) {
    data.socket().Shutdown(SHUT_WR);  // also sends what an upload left corked
    DrainDataConnection(data);
  }
  data.Close();
}

ssize_t CFTPclient::ReceiveData(net::StreamConnection& data, void* buffer, size_t size, int& error) {
  error = 0;
  ssize_t n = data.Read(buffer, size);
  if (n < 0) {
    error = -1;
    ReplyText = StreamFailureText(data, "ReceiveData", "Receive");
  }
  return n;
}

ssize_t CFTPclient::WriteDataString(net::StreamConnection& data, const void* bytes, size_t length) {
  if (data.WriteAll(bytes, length)) return static_cast<ssize_t>(length);
  ReplyText = StreamFailureText(data, "WriteDataString", "Send");
  return -1;
}

bool CFTPclient::TransferFile(const std::string& remoteName, const std::string& localPath, bool passive,
                              bool download, bool append) {
  if (HasLineBreak(remoteName)) {
    ReplyText = kBadArgumentText;
    return false;
  }
  // A download changes the local file only once it is whole, after the
  // closing reply: a failed one leaves the file as it was, and a name that
  // cannot be had or a file that may not be written is refused before RETR
  // (fs::DownloadTarget). An appending download writes at the end in place.
  std::optional<fs::DownloadTarget> target;
  FileCloser file{-1};
  if (download && !append) {
    target.emplace(localPath);
  } else {
    file.fd = open(localPath.c_str(), (download ? O_WRONLY | O_CREAT | O_APPEND : O_RDONLY) | O_CLOEXEC, 0666);
  }
  const int fd = target ? target->fd() : file.fd;
  if (fd < 0) {
    ReplyText = "Unable to open file on local machine";
    return false;
  }
  const std::string command = (download ? "RETR " : append ? "APPE " : "STOR ") + remoteName;
  net::StreamConnection data;
  if (!OpenDataChannel(passive, command, data)) return false;

  const size_t size = DataBufferSize();
  std::unique_ptr<char[]> buffer(new char[size]);
  bool result = true;
  if (download) {
    for (;;) {
      int error = 0;
      ssize_t n = ReceiveData(data, buffer.get(), size, error);
      if (n == 0) break;
      if (n < 0) {  // a broken connection is no complete file
        result = false;
        break;
      }
      if (!WriteFileAll(fd, buffer.get(), static_cast<size_t>(n))) {
        ReplyText = "File error";
        result = false;
        break;
      }
    }
  } else {
    // One record's worth of plaintext at a time. Corked until the close, so
    // that a small file's data, the close notify and the FIN reach the
    // server in one segment rather than waking it once for each.
    const size_t chunk = std::min(size, net::kTlsMaxMessage);
    data.socket().SetCork(true);
    for (;;) {
      ssize_t n = ReadFileSome(fd, buffer.get(), chunk);
      if (n == 0) break;
      if (n < 0) {
        ReplyText = "File error";
        result = false;
        break;
      }
      if (WriteDataString(data, buffer.get(), static_cast<size_t>(n)) != n) {
        result = false;
        break;
      }
    }
  }
  CloseDataSocket(data);

  std::string firstError = result ? std::string() : ReplyText;
  if (!ExecuteCommand("")) result = false;
  if (!firstError.empty()) ReplyText = firstError;
  if (result && target && target->Commit() != 0) {
    ReplyText = "File error";
    result = false;
  }
  return result;
}

bool CFTPclient::ListDirectory(const std::string& command, bool passive, std::string& text) {
  text.clear();
  if (HasLineBreak(command)) {
    ReplyText = kBadArgumentText;
    return false;
  }
  net::StreamConnection data;
  if (!OpenDataChannel(passive, command, data)) return false;
  const size_t size = DataBufferSize();
  std::unique_ptr<char[]> buffer(new char[size]);
  bool result = true;
  for (;;) {
    int error = 0;
    ssize_t n = ReceiveData(data, buffer.get(), size, error);
    if (n == 0) break;
    if (n < 0) {
      result = false;
      break;
    }
    text.append(buffer.get(), static_cast<size_t>(n));
  }
  CloseDataSocket(data);
  std::string firstError = result ? std::string() : ReplyText;
  if (!ExecuteCommand("")) result = false;
  if (!firstError.empty()) ReplyText = firstError;
  return result;
}

// ---- explicit TLS ----

CFTPSclient::~CFTPSclient() {
  CFTPSclient::CloseControlChannel();
  dataTls_.FreeCredentials();
  dataTls_.ReleaseSecurityInterface();
  controlTls_.FreeCredentials();
  controlTls_.ReleaseSecurityInterface();
}

bool CFTPSclient::OpenControlChannel(const std::string& host, uint16_t port) {
  if (Connected()) CloseControlChannel();
  ControlTlsActive = false;
  return CFTPclient::OpenControlChannel(host, port);
}

CFTPclient::ControlState CFTPSclient::AfterGreeting() {
  return SecureLogin ? ControlState::kAuthTls : ControlState::kConnected;
}

CFTPclient::ControlState CFTPSclient::AfterLogon() {
  return ControlTlsActive ? ControlState::kProtection : ControlState::kLoggedOn;
}

CFTPclient::ControlState CFTPSclient::DoHandshake(const net::Reply&) {
  // The certificate is checked before any USER or PASS is sent.
  if (net::SessionResult r = session_.StartTls(controlTls_, connectHost_, VerifyServerCertificate); !r) {
    failure_ = std::move(r);
    return ControlState::kFailed;
  }
  ControlTlsActive = true;
  return ControlState::kPbsz;
}

void CFTPSclient::CloseControlChannel() {
  // The session sends the close notify while TLS runs.
  ControlTlsActive = false;
  CFTPclient::CloseControlChannel();
}

bool CFTPSclient::OpenDataChannel(bool passive, const std::string& command, net::StreamConnection& data) {
  DataTlsActive = false;
  return CFTPclient::OpenDataChannel(passive, command, data);
}

net::SessionResult CFTPSclient::SecureDataConnection(net::StreamConnection& data) {
  if (!SecureTransfer) return {};
  // Servers may require the data connection to resume the control
  // connection's session (proof that both come from one client).
  dataTls_.ResumeSessionsOf(controlTls_);
  net::SessionResult r = net::StartClientTls(data, dataTls_, HostName, VerifyServerCertificate);
  if (!r) {
    dataTls_.SendCloseNotify(data.socket());
    return r;
  }
  DataTlsActive = true;
  return r;
}

void CFTPSclient::CloseDataSocket(net::StreamConnection& data) {
  // The close notify first; the base then reads through TLS what is left
  // (the server's session tickets for later data connections among it).
  if (DataTlsActive) dataTls_.SendCloseNotifyKeepReading(data.socket());
  CFTPclient::CloseDataSocket(data);
  if (DataTlsActive) dataTls_.SendCloseNotify(data.socket());
  DataTlsActive = false;
}

size_t CFTPSclient::ControlBufferSize() const {
  return ControlTlsActive ? controlTls_.GetRecordSize() : CFTPclient::ControlBufferSize();
}

size_t CFTPSclient::DataBufferSize() const {
  return DataTlsActive ? dataTls_.GetRecordSize() : CFTPclient::DataBufferSize();
}

}  // namespace zov
