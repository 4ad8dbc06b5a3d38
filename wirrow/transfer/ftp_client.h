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
// The control connection runs as a state machine over the session engine
// (ControlState, a table with one row per state: the command it sends and
// the handler of its reply, which names the state that follows); a data
// connection likewise (DataState). The logon is a table too: each firewall
// kind is a named row of steps, each step a command and where its 2xx and
// 3xx replies lead. A failure is a code and one text; an operation that
// fails ends with that text in ReplyText.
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

#include "platform/net/session.h"
#include "platform/net/tls_channel.h"

namespace zov {

// How the logon reaches the server: 0 directly, 1 to 8 through a firewall
// (the rows of the logon table, ftp_client.cpp).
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
  CFTPclient();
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
  // Writes `text` and CR LF; false at once without a connection. ReplyText
  // reads "Network error" from here until a reply is read.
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
  // RETR (download) or STOR/APPE (upload) of one file. A download changes
  // the local file only once it has succeeded (fs::DownloadTarget); an
  // appending one adds to it in place.
  bool TransferFile(const std::string& remoteName, const std::string& localPath, bool passive, bool download,
                    bool append);
  // Runs a LIST or NLST command and collects its output.
  bool ListDirectory(const std::string& command, bool passive, std::string& text);
  // Writes QUIT (its reply is not read) and closes the control connection.
  void Quit();
  // ReplyText = "Network error %d in <where> at <call>." when the socket
  // layer has an error number; unchanged otherwise.
  void FormatNetworkError(const char* where, const char* call);

  bool Connected() const { return session_.IsOpen(); }

  std::string ReplyText;
  int ReplyClass = 0;
  std::string HostName;

 protected:
  // The control connection's states, each named by what it waits for, and
  // the handlers that move between them:
  //   kClosed -> kConnect -> kGreeting -> kConnected          [OpenControlChannel: DoConnect, OnGreeting]
  //   kGreeting -> kAuthTls -> kHandshake -> kPbsz -> kConnected
  //                                (CFTPSclient with SecureLogin: OnAuthTls, DoHandshake, OnPbsz)
  //   kConnected -> kLogonStep -> ... -> kLoggedOn           [Logon: OnLogonReply, one step of the kind's row each]
  //   kLogonStep -> kProtection -> kLoggedOn                   (under TLS: OnProtection)
  //   any -> kFailed -> kClosed    (the connection closed; ReplyText is the failure's text)
  enum class ControlState {
    kClosed,
    kConnect,
    kGreeting,
    kAuthTls,
    kHandshake,
    kPbsz,
    kConnected,
    kLogonStep,
    kProtection,
    kLoggedOn,
    kFailed,
  };
  // A data connection's states, run on the control connection while it is
  // logged on (OpenDataChannel):
  //   passive: kPassive -> kCommand -> kConnect -> kTransferReply -> kSecure -> kOpen
  //   active:  kListen -> kPort -> kCommand -> kTransferReply -> kAccept -> kSecure -> kOpen
  //   any -> kFailed (a data connection that stands is closed again)
  enum class DataState {
    kIdle,
    kPassive,        // "PASV" and the port from its 227 reply
    kListen,         // the listening socket
    kPort,           // "PORT" and its 2xx reply
    kCommand,        // the transfer command written
    kConnect,        // passive: connect to the server's port
    kTransferReply,  // the 1xx reply to the command
    kAccept,         // active: accept the server's connection
    kSecure,         // TLS on the data connection
    kOpen,
    kFailed,
  };
  using ControlMachine = net::SessionMachine<CFTPclient, ControlState>;
  using DataMachine = net::SessionMachine<CFTPclient, DataState>;

  // The state after the greeting and after the logon row.
  virtual ControlState AfterGreeting() { return ControlState::kConnected; }
  virtual ControlState AfterLogon() { return ControlState::kLoggedOn; }
  // TLS on the control connection after "AUTH TLS"; plain FTP never gets there.
  virtual ControlState DoHandshake(const net::Reply&);
  virtual std::string ProtectionCommand() const { return "PROT C"; }
  // TLS on a data connection that stands (kSecure); plain FTP has none.
  virtual net::SessionResult SecureDataConnection(net::StreamConnection& data) { return {}; }

  // Runs the control states until `target`; on a failure ReplyText becomes
  // its text and the connection closes.
  bool RunControl(ControlState target);
  // Keeps the failure that the running operation ends with; kFailed.
  ControlState Fail(net::SessionError error, std::string text);
  // The class of `reply` (that of its last non-empty line) and its last line
  // into ReplyClass and ReplyText.
  int TakeReply(const net::Reply& reply);
  // A failed send or read on the control connection in this engine's words.
  net::SessionResult ControlFailure(const net::SessionResult& failure) const;
  // The text of a failed read or write on a data connection.
  static std::string StreamFailureText(const net::StreamConnection& stream, const char* where, const char* call);

  net::LineSession session_;
  ControlMachine control_;
  net::SessionResult failure_;  // how the last failed operation failed
  std::string connectHost_;     // the host the control connection goes to
  uint16_t connectPort_ = 21;

 private:
  static const ControlMachine::Step kControlSteps[];
  static const DataMachine::Step kDataSteps[];

  ControlState DoConnect(const net::Reply&);
  ControlState OnGreeting(const net::Reply& reply);
  ControlState OnAuthTls(const net::Reply& reply);
  ControlState OnPbsz(const net::Reply& reply);
  std::string LogonCommand() const;
  ControlState OnLogonReply(const net::Reply& reply);
  ControlState OnProtection(const net::Reply& reply);
  ControlState OnControlFailure(ControlState state, const net::SessionResult& failure);

  DataState FailData(net::SessionError error, std::string text);
  DataState OnPassiveReply(const net::Reply& reply);
  DataState DoListen(const net::Reply&);
  std::string PortCommand() const { return portCommand_; }
  DataState OnPortReply(const net::Reply& reply);
  std::string TransferCommand() const { return dataCommand_; }
  DataState AfterTransferCommand(const net::Reply&);
  DataState DoDataConnect(const net::Reply&);
  DataState OnTransferReply(const net::Reply& reply);
  DataState DoAccept(const net::Reply&);
  DataState DoSecure(const net::Reply&);
  DataState OnDataFailure(DataState state, const net::SessionResult& failure);

  FtpLogon logon_;
  std::string commandHost_;  // host, or host:port, as the logon commands write it
  int logonStep_ = 0;        // the step of the logon kind's row under way
  // The data connection being opened.
  DataMachine data_;
  bool dataPassive_ = true;
  std::string dataCommand_;
  std::string portCommand_;
  net::StreamConnection* dataStream_ = nullptr;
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
  ControlState AfterGreeting() override;
  ControlState AfterLogon() override;
  ControlState DoHandshake(const net::Reply&) override;
  std::string ProtectionCommand() const override { return SecureTransfer ? "PROT P" : "PROT C"; }
  net::SessionResult SecureDataConnection(net::StreamConnection& data) override;

 private:
  net::TlsChannel controlTls_;
  net::TlsChannel dataTls_;
};

}  // namespace zov
