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
// The mailbox runs as a state machine over the session engine (State, a
// table with one row per state). Every reply is read to its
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

#include "platform/net/session.h"
#include "wirrow/mail/mail_message.h"

namespace zov {

class CPOP3 {
 public:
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
  const std::string& LastError() const { return failure_.text; }
  const std::string& LastReply() const { return lastReply_; }

 private:
  // The states of one mailbox connection, each named by what it waits for:
  //   kClosed -> kConnect -> kGreeting -> kUser -> kPass -> kReady
  //                                              [OpenMailbox: DoConnect, OnGreeting, OnUser, OnPass]
  //   kReady -> kStat | kRetr | kDele | kUidl -> kReady
  //                                              [MessageCount, RetrieveMessage, DeleteMessage, UniqueIds]
  //   kReady -> kQuit -> kClosed                 [CloseMailbox: OnQuit]
  //   a refused or broken step -> kFailed: a failed logon closes the
  //   connection; after a failed command the mailbox stays open (kReady).
  enum class State { kClosed, kConnect, kGreeting, kUser, kPass, kReady, kStat, kRetr, kDele, kUidl, kQuit, kFailed };
  using Machine = net::SessionMachine<CPOP3, State>;

  static const Machine::Step kSteps[];

  // Runs `command` from kReady and comes back to kReady, failed or not.
  bool RunCommand(State command);

  std::string UserCommand() const { return "USER " + userName_; }
  std::string PassCommand() const { return "PASS " + password_; }
  std::string RetrCommand() const { return "RETR " + std::to_string(argument_); }
  std::string DeleCommand() const { return "DELE " + std::to_string(argument_); }

  State DoConnect(const net::Reply&);
  State OnGreeting(const net::Reply& reply) { return Positive(State::kGreeting, reply) ? State::kUser : State::kFailed; }
  State OnUser(const net::Reply& reply) { return Positive(State::kUser, reply) ? State::kPass : State::kFailed; }
  State OnPass(const net::Reply& reply) { return Positive(State::kPass, reply) ? State::kReady : State::kFailed; }
  State OnStat(const net::Reply& reply);
  State OnRetr(const net::Reply& reply);
  State OnDele(const net::Reply& reply) { return Positive(State::kDele, reply) ? State::kReady : State::kFailed; }
  State OnUidl(const net::Reply& reply);
  State OnQuit(const net::Reply& reply) { return Positive(State::kQuit, reply) ? State::kClosed : State::kFailed; }
  State OnSessionFailure(State state, const net::SessionResult& failure);

  // Whether the status line of `state`'s reply is positive (anything but
  // "-ERR"); a refusal becomes the failure, in the state's words.
  bool Positive(State state, const net::Reply& reply);
  // Reads the lines of a multi-line reply up to its "." line, unstuffed,
  // each followed by CR LF.
  bool ReadMultiline(State state, std::string& text, size_t sizeHint);
  // The words each state's failures begin with ("" for none).
  static const char* FailureWords(State state);
  // A failure of the connection underneath (`number` 0: unknown).
  void FailSocket(int number);

  net::LineSession session_;
  Machine machine_;
  net::SessionResult failure_{net::SessionError::kNone, 0, "OK"};  // LastError() before any failure: "OK"
  std::string lastReply_;
  bool connected_ = false;
  int port_;
  std::string server_;
  std::string userName_;
  std::string password_;
  // The command under way: its number, where its results go.
  int argument_ = 0;
  int count_ = -1;
  CMailMessage* message_ = nullptr;
  std::vector<std::pair<int, std::string>>* ids_ = nullptr;
};

}  // namespace zov
