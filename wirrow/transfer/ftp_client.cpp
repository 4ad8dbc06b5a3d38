// The FTP client engine: control states, the logon table, data connections,
// transfers and listings, and the explicit-TLS steps of CFTPSclient.
#include "wirrow/transfer/ftp_client.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace zov {

const char kBadArgumentText[] = "Invalid argument: CR, LF or NUL in a command argument";

namespace {

// How long and how much a closing data connection is read.
constexpr int kDrainMs = 5000;
constexpr size_t kDrainBytes = 1 << 20;

// The logon sequence of each firewall kind: triples {command number, next
// position on 2xx, next position on 3xx}; -2 logged on, -1 logon failed.
const std::vector<int> kLogonSequenceTable[9] = {
    {0, -2, 3, 1, -2, 6, 2, -2, -1},
    {3, 6, 3, 4, 6, -1, 5, -1, 9, 0, -2, 12, 1, -2, 15, 2, -2, -1},
    {3, 6, 3, 4, 6, -1, 6, -2, 9, 1, -2, 12, 2, -2, -1},
    {7, 3, 3, 0, -2, 6, 1, -2, 9, 2, -2, -1},
    {3, 6, 3, 4, 6, -1, 0, -2, 9, 1, -2, 12, 2, -2, -1},
    {6, -2, 3, 1, -2, 6, 2, -2, -1},
    {8, 6, 3, 4, 6, -1, 0, -2, 9, 1, -2, 12, 2, -2, -1},
    {9, -1, 3, 1, -2, 6, 2, -2, -1},
    {10, -2, 3, 11, -2, 6, 2, -2, -1},
};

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

CFTPclient::~CFTPclient() { CFTPclient::CloseControlChannel(); }

void CFTPclient::FormatNetworkError(const char* where, const char* call) {
  int number = net::LastError();
  if (number == 0) return;
  ReplyText = "Network error " + std::to_string(number);
  if (where) ReplyText += std::string(" in ") + where;
  if (call) ReplyText += std::string(" at ") + call;
  ReplyText += ".";
}

void CFTPclient::ReportStreamFailure(const net::StreamConnection& stream, const char* where, const char* call) {
  if (stream.LastFailure() == net::StreamFailure::kTls && stream.Tls()) {
    ReplyText = stream.Tls()->LastErrorText();
    return;
  }
  ReplyText = "Network error";
  FormatNetworkError(where, call);
}

// ---- control connection ----

bool CFTPclient::RunControl(ControlState target) {
  for (;;) {
    if (state_ == target) return true;
    if (state_ == ControlState::kFailed || state_ == ControlState::kClosed) {
      CloseControlChannel();
      return false;
    }
    state_ = Step(state_);
  }
}

CFTPclient::ControlState CFTPclient::Step(ControlState state) {
  switch (state) {
    case ControlState::kConnect:
      control_.Close();
      control_.SetReceiveSize(ControlBufferSize());
      ReplyText = "Unable to connect to server " + connectHost_;
      if (!control_.socket().Connect(connectHost_, connectPort_)) return ControlState::kFailed;
      // Short commands leave at once.
      control_.socket().SetNoDelay(true);
      return ControlState::kGreeting;

    case ControlState::kGreeting:
      return ExecuteCommand("") ? AfterGreeting() : ControlState::kFailed;

    case ControlState::kLogonStep: {
      const std::vector<int>& row = kLogonSequenceTable[logon_.firewallKind];
      if (logonPosition_ < 0 || static_cast<size_t>(logonPosition_) + 2 >= row.size()) return ControlState::kFailed;
      const int* triple = &row[logonPosition_];
      if (!WriteControlString(LogonCommandText(triple[0])) || !ReadReply()) return ControlState::kFailed;
      int next;
      if (ReplyClass == 2)
        next = triple[1];
      else if (ReplyClass == 3)
        next = triple[2];
      else
        return ControlState::kFailed;  // ReplyText holds the server's refusal
      if (next == -2) return AfterLogon();
      if (next == -1) {
        ReplyText = "Logon Failed";
        return ControlState::kFailed;
      }
      logonPosition_ = next;
      return ControlState::kLogonStep;
    }

    default:
      return ControlState::kFailed;
  }
}

std::string CFTPclient::LogonCommandText(int number) const {
  const FtpLogon& a = logon_;
  switch (number) {
    case 0: return "USER " + a.user;
    case 1: return "PASS " + a.password;
    case 2: return "ACCT " + a.account;
    case 3: return "USER " + a.firewallUser;
    case 4: return "PASS " + a.firewallPassword;
    case 5: return "SITE " + commandHost_;
    case 6: return "USER " + a.user + "@" + commandHost_;
    case 7: return "OPEN " + commandHost_;
    case 8: return "USER " + a.firewallUser + "@" + commandHost_;
    case 9: return "USER " + a.user + "@" + commandHost_ + " " + a.firewallUser;
    case 10: return "USER " + a.user + "@" + a.firewallUser + "@" + commandHost_;
    case 11: return "PASS " + a.password + "@" + a.firewallPassword;
    default: return {};
  }
}

bool CFTPclient::Logon(const FtpLogon& logon) {
  HostName = logon.host;
  if (logon.firewallKind > 8) return false;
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
  if (port != 21) commandHost_ += ":" + std::to_string(port);
  logonPosition_ = 0;
  bool direct = logon.firewallKind == 0;
  if (!OpenControlChannel(direct ? logon.host : logon.firewallHost,
                          direct ? port : static_cast<uint16_t>(logon.firewallPort & 0xFFFF)))
    return false;
  state_ = ControlState::kLogonStep;
  return RunControl(ControlState::kLoggedOn);
}

bool CFTPclient::OpenControlChannel(const std::string& host, uint16_t port) {
  if (Connected()) CloseControlChannel();
  connectHost_ = host;
  connectPort_ = port;
  state_ = ControlState::kConnect;
  return RunControl(ControlState::kConnected);
}

void CFTPclient::CloseControlChannel() {
  control_.Close();
  state_ = ControlState::kClosed;
}

bool CFTPclient::ReadControlString() {
  std::string line;
  switch (control_.ReadLine(line)) {
    case net::LineStatus::kLine:
      ReplyText = std::move(line);
      if (!ReplyText.empty()) ReplyClass = ReplyText[0] - '0';
      return true;
    case net::LineStatus::kEnd:
      ReplyText = "Network error";
      net::SetLastError(0);  // the server closed: no number to tell
      FormatNetworkError("ReadControlString", "ReadString");
      return false;
    case net::LineStatus::kFailed:
    default:
      ReportStreamFailure(control_, "ReadControlString", control_.Tls() ? "Receive" : "ReadString");
      return false;
  }
}

bool CFTPclient::WriteControlString(std::string_view text) {
  if (!Connected()) return false;
  ReplyText = "Network error";
  if (control_.SendLine(text)) return true;
  ReportStreamFailure(control_, "WriteControlString", "Send");
  CloseControlChannel();
  return false;
}

bool CFTPclient::ReadReply() {
  // A reply whose lines are empty has no class: it is no success.
  ReplyClass = 0;
  if (!ReadControlString()) return false;
  if (ReplyText.size() <= 3 || ReplyText[3] != '-') return true;
  const std::string first = ReplyText;
  size_t total = first.size();
  for (;;) {
    if (!ReadControlString()) return false;
    total += ReplyText.size() + 2;
    if (total > net::kMaxReplyBytes) {
      net::SetLastError(EMSGSIZE);
      ReplyText = "Network error";
      FormatNetworkError("ReadControlString", "ReadString");
      return false;
    }
    if (!FtpReplyGoesOn(first, ReplyText)) return true;
  }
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

CFTPclient::DataState CFTPclient::StepData(DataState state, bool passive, const std::string& command,
                                           net::StreamConnection& data) {
  switch (state) {
    case DataState::kPassive: {
      if (!ExecuteCommand("PASV")) return DataState::kFailed;
      std::string announced;
      uint16_t port = 0;
      if (!ParsePassiveReply(ReplyText, announced, port) || port == 0) return DataState::kFailed;
      // Only the port is taken: the data connection goes to the host the
      // control connection reached, whatever address the reply names.
      if (!control_.socket().PeerAddress(dataAddress_)) return DataState::kFailed;
      dataAddress_.SetPort(port);
      return DataState::kCommand;
    }

    case DataState::kActive: {
      ReplyText = "Network error";
      net::SocketAddress local;
      if (!control_.socket().LocalAddress(local)) {
        FormatNetworkError("OpenDataChannel", "Client GetSockName");
        return DataState::kFailed;
      }
      // Listen where the control connection is, not on every address.
      local.SetPort(0);
      listener_.SetTimeoutMs(control_.socket().TimeoutMs());
      if (!listener_.Listen(local, 5)) {
        FormatNetworkError("OpenDataChannel", "Active Create");
        return DataState::kFailed;
      }
      net::SocketAddress bound;
      if (!listener_.LocalAddress(bound)) {
        FormatNetworkError("OpenDataChannel", "Server GetSockName");
        return DataState::kFailed;
      }
      std::string portCommand;
      if (bound.Family() == AF_INET || bound.Host().find(':') == std::string::npos) {
        std::string host = bound.Host();
        std::replace(host.begin(), host.end(), '.', ',');
        portCommand = "PORT " + host + "," + std::to_string(bound.Port() / 256) + "," + std::to_string(bound.Port() % 256);
      } else {
        portCommand = "EPRT |2|" + bound.Host() + "|" + std::to_string(bound.Port()) + "|";
      }
      if (!ExecuteCommand(portCommand)) return DataState::kFailed;
      return DataState::kCommand;
    }

    case DataState::kCommand:
      if (!WriteControlString(command)) return DataState::kFailed;
      return passive ? DataState::kConnect : DataState::kTransferReply;

    case DataState::kConnect:
      data.socket().SetTimeoutMs(control_.socket().TimeoutMs());
      if (!data.socket().Connect(dataAddress_)) {
        // Read the server's answer to the command all the same, so the
        // control connection stays in step; the connect failure is the text.
        ReplyText = "Network error";
        FormatNetworkError("OpenDataChannel", "Passive Create");
        std::string text = ReplyText;
        ReadReply();
        ReplyText = text;
        return DataState::kFailed;
      }
      return DataState::kTransferReply;

    case DataState::kTransferReply:
      if (!ReadReply() || ReplyClass != 1) return DataState::kFailed;
      return passive ? DataState::kSecure : DataState::kAccept;

    case DataState::kAccept: {
      net::SocketAddress peer;
      net::Socket accepted;
      ReplyText = "Network error";
      if (!control_.socket().PeerAddress(peer) || !listener_.Accept(&peer, accepted)) {
        FormatNetworkError("OpenDataChannel", "Accept");
        return DataState::kFailed;
      }
      data.socket() = std::move(accepted);
      return DataState::kSecure;
    }

    case DataState::kSecure:
      data.SetReceiveSize(DataBufferSize());
      if (!SecureDataConnection(data)) {
        // The server answered 1xx and will send a closing reply: read it so
        // the control connection stays in step; the TLS failure is the text.
        std::string text = ReplyText;
        CloseDataSocket(data);
        ReadReply();
        ReplyText = text;
        return DataState::kFailed;
      }
      return DataState::kOpen;

    default:
      return DataState::kFailed;
  }
}

bool CFTPclient::OpenDataChannel(bool passive, const std::string& command, net::StreamConnection& data) {
  data.Close();
  DataState state = passive ? DataState::kPassive : DataState::kActive;
  while (state != DataState::kOpen && state != DataState::kFailed) state = StepData(state, passive, command, data);
  listener_.Close();
  if (state == DataState::kOpen) return true;
  if (data.socket().IsOpen()) {
    data.socket().Shutdown(SHUT_WR);
    data.Close();
  }
  return false;
}

void CFTPclient::CloseDataSocket(net::StreamConnection& data) {
  if (data.socket().IsOpen()) {
    data.socket().Shutdown(SHUT_WR);
    // Read what the server still sends until it closes, so that closing with
    // unread bytes (a reset) cannot cost the server the end of an upload.
    // Bounded: a server that keeps the connection open is not waited for.
    int timeout = data.socket().TimeoutMs();
    data.socket().SetTimeoutMs(timeout < 0 || timeout > kDrainMs ? kDrainMs : timeout);
    char sink[16384];
    size_t drained = 0;
    for (ssize_t n; drained < kDrainBytes && (n = data.Read(sink, sizeof sink)) > 0;) drained += static_cast<size_t>(n);
  }
  data.Close();
}

ssize_t CFTPclient::ReceiveData(net::StreamConnection& data, void* buffer, size_t size, int& error) {
  error = 0;
  ssize_t n = data.Read(buffer, size);
  if (n < 0) {
    error = -1;
    ReportStreamFailure(data, "ReceiveData", "Receive");
  }
  return n;
}

ssize_t CFTPclient::WriteDataString(net::StreamConnection& data, const void* bytes, size_t length) {
  if (data.WriteAll(bytes, length)) return static_cast<ssize_t>(length);
  ReportStreamFailure(data, "WriteDataString", "Send");
  return -1;
}

bool CFTPclient::TransferFile(const std::string& remoteName, const std::string& localPath, bool passive,
                              bool download, bool append) {
  if (HasLineBreak(remoteName)) {
    ReplyText = kBadArgumentText;
    return false;
  }
  int flags = download ? (O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC)) : O_RDONLY;
  FileCloser file{open(localPath.c_str(), flags | O_CLOEXEC, 0666)};
  if (file.fd < 0) {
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
      if (!WriteFileAll(file.fd, buffer.get(), static_cast<size_t>(n))) {
        ReplyText = "File error";
        result = false;
        break;
      }
    }
  } else {
    // One record's worth of plaintext at a time.
    const size_t chunk = std::min(size, net::kTlsMaxMessage);
    for (;;) {
      ssize_t n = ReadFileSome(file.fd, buffer.get(), chunk);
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

CFTPclient::ControlState CFTPSclient::Step(ControlState state) {
  switch (state) {
    case ControlState::kAuthTls:
      // Refused: no credentials go out in the clear.
      if (!WriteControlString("AUTH TLS") || !ReadReply() || ReplyClass != 2) return ControlState::kFailed;
      // Whatever came in the clear after the reply is not the server's word
      // under TLS.
      control_.DiscardBuffered();
      return ControlState::kHandshake;

    case ControlState::kHandshake: {
      const std::string& host = connectHost_;
      net::SecStatus status = net::SEC_E_OK;
      if (!controlTls_.LoadSecurityInterface()) status = net::SEC_E_INTERNAL_ERROR;
      if (status == net::SEC_E_OK) status = controlTls_.AcquireClientCredentials(nullptr);
      if (status == net::SEC_E_OK) status = controlTls_.PerformHandshake(control_.socket(), host);
      // The certificate is checked before any USER or PASS is sent.
      if (status == net::SEC_E_OK && VerifyServerCertificate) status = controlTls_.CheckServerCertificate(host, 0);
      if (status != net::SEC_E_OK) {
        ReplyText = controlTls_.LastErrorText();
        return ControlState::kFailed;
      }
      control_.SetTls(&controlTls_);
      ControlTlsActive = true;
      control_.SetReceiveSize(ControlBufferSize());
      return ControlState::kPbsz;
    }

    case ControlState::kPbsz:
      if (!WriteControlString("PBSZ 0") || !ReadReply() || ReplyClass != 2) return ControlState::kFailed;
      return ControlState::kConnected;

    case ControlState::kProtection:
      if (!WriteControlString(SecureTransfer ? "PROT P" : "PROT C") || !ReadReply() || ReplyClass != 2)
        return ControlState::kFailed;
      return ControlState::kLoggedOn;

    default:
      return CFTPclient::Step(state);
  }
}

void CFTPSclient::CloseControlChannel() {
  if (Connected() && ControlTlsActive) controlTls_.SendCloseNotify(control_.socket());
  ControlTlsActive = false;
  CFTPclient::CloseControlChannel();
}

bool CFTPSclient::OpenDataChannel(bool passive, const std::string& command, net::StreamConnection& data) {
  DataTlsActive = false;
  return CFTPclient::OpenDataChannel(passive, command, data);
}

bool CFTPSclient::SecureDataConnection(net::StreamConnection& data) {
  if (!SecureTransfer) return true;
  net::SecStatus status = net::SEC_E_OK;
  if (!dataTls_.LoadSecurityInterface()) status = net::SEC_E_INTERNAL_ERROR;
  if (status == net::SEC_E_OK) status = dataTls_.AcquireClientCredentials(nullptr);
  // Servers may require the data connection to resume the control
  // connection's session (proof that both come from one client).
  dataTls_.ResumeSessionsOf(controlTls_);
  if (status == net::SEC_E_OK) status = dataTls_.PerformHandshake(data.socket(), HostName);
  if (status == net::SEC_E_OK && VerifyServerCertificate) status = dataTls_.CheckServerCertificate(HostName, 0);
  if (status != net::SEC_E_OK) {
    ReplyText = dataTls_.LastErrorText();
    dataTls_.SendCloseNotify(data.socket());
    return false;
  }
  data.SetTls(&dataTls_);
  DataTlsActive = true;
  data.SetReceiveSize(DataBufferSize());
  return true;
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
