// The FTP client engine behind "Wirrow.FTP": the control connection with its
// greeting and (multi-line) replies, the table-driven logon that also covers
// nine firewall kinds, passive and active data connections, RETR/STOR/APPE
// transfers, LIST/NLST collection, and explicit FTPS (CFTPSclient: "AUTH
// TLS", handshake, certificate check, "PBSZ 0", then "PROT P" or "PROT C").
//
//   CFTPSclient ftp;
//   ftp.SecureLogin = ftp.SecureTransfer = true;
//   if (!ftp.Logon({"ftp.example", 21, "user", "secret"})) show(ftp.ReplyText);
//   ftp.ExecuteCommand("TYPE I");
//   ftp.TransferFile("remote.dat", "/tmp/local.dat", true, /*download*/ true, /*append*/ false);
//   ftp.Quit();
//
// The control connection runs as a state machine (ControlState): each state
// has one handler that does its step, usually one command and its reply, and
// names the state that follows; a data connection likewise (DataState).
// `ReplyText` holds the last reply line or the last error text, never a
// password. Commands are built from arguments that may hold no CR, LF or NUL
// (kBadArgumentText otherwise); ExecuteCommand itself sends what it is given.
//
// Passive mode connects to the control connection's peer and takes only the
// port from the 227 reply; active mode listens on the control connection's
// local address and accepts only the control peer's host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/line_protocol.h"
#include "platform/net/tls_channel.h"

namespace zov {

// How the logon reaches the server: 0 directly, 1 to 8 through a firewall.
using FirewallKind = uint32_t;

extern const char kBadArgumentText[];

// The logon's arguments.
struct FtpLogon {
  std::string host;
  int port = 21;  // its low 16 bits are used
  std::string user;
  std::string password;
  std::string account;
  std::string firewallHost;
  std::string firewallUser;
  std::string firewallPassword;
  int firewallPort = 0;
  FirewallKind firewallKind = 0;
};

// The numbers of a 227 reply: the six numbers between parentheses, or after
// "Entering Passive Mode" and one character. `address` gets the first four
// joined by '.', `port` the last two. False when the reply has neither form
// or a number is missing or beyond 255.
bool ParsePassiveReply(const std::string& reply, std::string& address, uint16_t& port);

// Whether an FTP reply goes on after `line` (a first line with '-' after its
// code goes on until a line that starts with that code and a blank).
bool FtpReplyGoesOn(std::string_view first, std::string_view line);

class CFTPclient {
 public:
  CFTPclient() = default;
  CFTPclient(const CFTPclient&) = delete;
  CFTPclient& operator=(const CFTPclient&) = delete;
  virtual ~CFTPclient();

  // Connects (to the firewall for kinds 1 to 8) and logs on. True with the
  // control connection open; false with it closed and the reason in ReplyText.
  virtual bool Logon(const FtpLogon& logon);
  // Opens the control connection and reads the greeting (2xx).
  virtual bool OpenControlChannel(const std::string& host, uint16_t port);
  virtual void CloseControlChannel();
  // Opens one data connection and sends `command` on the control connection;
  // true once the server answered 1xx and the data connection stands.
  virtual bool OpenDataChannel(bool passive, const std::string& command, net::StreamConnection& data);
  virtual void CloseDataSocket(net::StreamConnection& data);
  virtual size_t ControlBufferSize() const { return 4096; }
  virtual size_t DataBufferSize() const { return 16384; }

  // One line of the control connection into ReplyText (ReplyClass from its
  // first character).
  bool ReadControlString();
  // Writes `text` and CR LF; false at once without a connection.
  bool WriteControlString(std::string_view text);
  // Receives data: the count, 0 at the end, -1 on failure (error < 0, with
  // ReplyText telling why).
  ssize_t ReceiveData(net::StreamConnection& data, void* buffer, size_t size, int& error);
  // Sends all bytes: `length`, or -1 with ReplyText telling why.
  ssize_t WriteDataString(net::StreamConnection& data, const void* bytes, size_t length);

  // Writes `command` (unless empty) and reads one reply; true for 2xx.
  bool ExecuteCommand(std::string_view command);
  // Reads one whole reply; ReplyText and ReplyClass are its last line's.
  bool ReadReply();
  // RETR (download) or STOR/APPE (upload) of one file.
  bool TransferFile(const std::string& remoteName, const std::string& localPath, bool passive, bool download,
                    bool append);
  // Runs a LIST or NLST command and collects its output.
  bool ListDirectory(const std::string& command, bool passive, std::string& text);
  // Writes QUIT (its reply is not read) and closes the control connection.
  void Quit();
  // ReplyText = "Network error %d in <where> at <call>." when the socket
  // layer has an error number; unchanged otherwise.
  void FormatNetworkError(const char* where, const char* call);

  bool Connected() const { return control_.socket().IsOpen(); }

  std::string ReplyText;
  int ReplyClass = 0;
  std::string HostName;

 protected:
  // The control connection's states, in the order a logon passes them.
  enum class ControlState {
    kClosed,
    kConnect,     // TCP connection to the server or firewall
    kGreeting,    // the server's 2xx greeting
    kAuthTls,     // "AUTH TLS" and its 2xx reply
    kHandshake,   // TLS handshake and certificate check
    kPbsz,        // "PBSZ 0" and its 2xx reply
    kConnected,   // ready for the logon sequence
    kLogonStep,   // one command of the logon table and its reply
    kProtection,  // "PROT P" or "PROT C" and its 2xx reply
    kLoggedOn,
    kFailed,
  };
  // A data connection's states.
  enum class DataState {
    kPassive,        // "PASV" and the port from its 227 reply
    kActive,         // listening socket and "PORT"
    kCommand,        // the transfer command written
    kConnect,        // passive: connect to the server's port
    kTransferReply,  // the 1xx reply to the command
    kAccept,         // active: accept the server's connection
    kSecure,         // TLS on the data connection
    kOpen,
    kFailed,
  };

  // Handles one control state and names the next.
  virtual ControlState Step(ControlState state);
  // The state after the greeting and after the logon table.
  virtual ControlState AfterGreeting() { return ControlState::kConnected; }
  virtual ControlState AfterLogon() { return ControlState::kLoggedOn; }
  // TLS on a data connection that stands (kSecure); plain FTP has none.
  virtual bool SecureDataConnection(net::StreamConnection& data) { return true; }
  // Runs the control states until `target` or a failure.
  bool RunControl(ControlState target);
  // ReplyText for a failed read or write on `stream`.
  void ReportStreamFailure(const net::StreamConnection& stream, const char* where, const char* call);

  net::StreamConnection control_;
  ControlState state_ = ControlState::kClosed;
  std::string connectHost_;  // the host the control connection goes to
  uint16_t connectPort_ = 21;

 private:
  std::string LogonCommandText(int number) const;
  DataState StepData(DataState state, bool passive, const std::string& command, net::StreamConnection& data);

  FtpLogon logon_;
  std::string commandHost_;  // host, or host:port, as the logon commands write it
  int logonPosition_ = 0;
  // The data connection being opened.
  net::Listener listener_;
  net::SocketAddress dataAddress_;
};

class CFTPSclient : public CFTPclient {
 public:
  CFTPSclient() = default;
  ~CFTPSclient() override;

  bool OpenControlChannel(const std::string& host, uint16_t port) override;
  void CloseControlChannel() override;
  bool OpenDataChannel(bool passive, const std::string& command, net::StreamConnection& data) override;
  void CloseDataSocket(net::StreamConnection& data) override;
  size_t ControlBufferSize() const override;
  size_t DataBufferSize() const override;

  bool SecureLogin = false;           // TLS on the control connection
  bool SecureTransfer = false;        // TLS on data connections ("PROT P")
  bool VerifyServerCertificate = true;
  bool ControlTlsActive = false;
  bool DataTlsActive = false;

 protected:
  ControlState Step(ControlState state) override;
  ControlState AfterGreeting() override;
  ControlState AfterLogon() override;
  bool SecureDataConnection(net::StreamConnection& data) override;

 private:
  net::TlsChannel controlTls_;
  net::TlsChannel dataTls_;
};

}  // namespace zov
