// The POP3 client behind "Wirrow.ReadEMailPOP3" and the MAPI provider: one
// mailbox connection (USER and PASS), STAT, RETR into a mail message, DELE,
// UIDL and QUIT. The port is the caller's (the mail objects pass 110).
//
//   CPOP3 pop("mail.example", 110, "user", "secret");
//   if (!pop.OpenMailbox()) report(pop.LastError());
//   for (int n = 1, count = pop.MessageCount(); n <= count; ++n) {
//     CMIMEMessage m;
//     if (pop.RetrieveMessage(n, m)) pop.DeleteMessage(n);
//   }
//   pop.CloseMailbox();                      // QUIT: the deletions take effect
//
// The logon runs as a state machine (State). Every reply is read to its
// CR LF, multi-line replies to their "." line, so no reply is left behind
// for the next command; a server that closes before the end of a reply
// fails the command. Lines of a retrieved message are unstuffed here, once;
// a status line longer than the line engine's limit is an error, a message
// line may be of any length.
// POP3 has no TLS here: the password travels in the clear, as the server
// takes it. A user name or password with CR, LF or NUL is refused.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/line_protocol.h"
#include "wirrow/mail/mail_message.h"

namespace zov {

class CPOP3 {
 public:
  // The steps whose failures the error texts name.
  enum Step { kStepGreeting = 0, kStepUser, kStepPass, kStepStat, kStepRetr, kStepDele, kStepQuit, kStepUidl };

  CPOP3(std::string server, int port, std::string userName, std::string password);
  ~CPOP3();
  CPOP3(const CPOP3&) = delete;
  CPOP3& operator=(const CPOP3&) = delete;

  // Connects and logs on; true at once when connected.
  bool OpenMailbox();
  // STAT: the number of messages, or -1.
  int MessageCount();
  // RETR n into `message` (header, body, then its ParseHeader and ParseBody).
  bool RetrieveMessage(int number, CMailMessage& message);
  // DELE n: the server removes the message at QUIT.
  bool DeleteMessage(int number);
  // UIDL: each message's number and unique id.
  bool UniqueIds(std::vector<std::pair<int, std::string>>& ids);
  // QUIT and close; true when not connected.
  bool CloseMailbox();

  bool Connected() const { return connected_; }
  int Port() const { return port_; }
  const std::string& UserName() const { return userName_; }
  const std::string& Password() const { return password_; }
  const std::string& ServerName() const { return server_; }
  const std::string& LastError() const { return lastError_; }
  const std::string& LastReply() const { return lastReply_; }

 private:
  enum class State { kConnect, kGreeting, kUser, kPass, kLoggedOn, kFailed };
  State StepLogon(State state);
  // Reads one reply line; false (with LastError()) on "-ERR" or a failure.
  bool ReadPop3Reply(int step);
  bool SendCommand(std::string_view command);
  // Reads the lines of a multi-line reply up to its "." line, unstuffed,
  // each followed by CR LF.
  bool ReadMultiline(int step, std::string& text, size_t sizeHint);
  void FailStream(int step);
  void CloseSocket();

  net::StreamConnection conn_;
  std::string lastError_ = "OK";
  std::string lastReply_;
  bool connected_ = false;
  int port_;
  std::string server_;
  std::string userName_;
  std::string password_;
};

}  // namespace zov
