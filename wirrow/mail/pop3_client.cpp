// The POP3 mailbox: its states' table, their reply handlers and the
// multi-line reader.
#include "wirrow/mail/pop3_client.h"

#include <errno.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

namespace zov {

namespace {

std::string SocketErrorText(int number) {
  return "Socket Error " + std::to_string(number) + ": " + std::generic_category().message(number);
}

// The number that starts at the first decimal digit of `text` (INT_MAX at
// most); -1 without a digit.
long long FirstNumber(std::string_view text) {
  const size_t digit = text.find_first_of("0123456789");
  if (digit == std::string_view::npos) return -1;
  long long value = 0;
  for (size_t i = digit; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return value;
}

// A status line is one line.
bool OneLine(std::string_view, std::string_view) { return false; }

}  // namespace

const char* CPOP3::FailureWords(State state) {
  // The opening words of each state's failures.
  static const struct {
    State state;
    const char* words;
  } kWords[] = {
      {State::kGreeting, "Server didn't connect."},
      {State::kUser, "Bad user name."},
      {State::kPass, "Invalid username/password combination."},
      {State::kStat, "STATus couldn't be retrieved."},
      {State::kRetr, "RETRieve failed."},
      {State::kDele, "Could not DELEte message."},
      {State::kQuit, "Error while QUITting."},
      {State::kUidl, "Unique ids couldn't be retrieved."},
  };
  for (const auto& row : kWords)
    if (row.state == state) return row.words;
  return "";
}

// The states' rows: the command each sends and the handler of its reply.
const CPOP3::Machine::Step CPOP3::kSteps[] = {
    {State::kConnect, nullptr, nullptr, false, &CPOP3::DoConnect},
    {State::kGreeting, nullptr, nullptr, true, &CPOP3::OnGreeting},
    {State::kUser, nullptr, &CPOP3::UserCommand, true, &CPOP3::OnUser},
    {State::kPass, nullptr, &CPOP3::PassCommand, true, &CPOP3::OnPass},
    {State::kStat, "STAT", nullptr, true, &CPOP3::OnStat},
    {State::kRetr, nullptr, &CPOP3::RetrCommand, true, &CPOP3::OnRetr},
    {State::kDele, nullptr, &CPOP3::DeleCommand, true, &CPOP3::OnDele},
    {State::kUidl, "UIDL", nullptr, true, &CPOP3::OnUidl},
    {State::kQuit, "QUIT", nullptr, true, &CPOP3::OnQuit},
};

CPOP3::CPOP3(std::string server, int port, std::string userName, std::string password)
    : session_(OneLine),
      machine_(kSteps, State::kClosed, &CPOP3::OnSessionFailure),
      port_(port),
      server_(std::move(server)),
      userName_(std::move(userName)),
      password_(std::move(password)) {}

CPOP3::~CPOP3() {
  if (connected_) CloseMailbox();
}

void CPOP3::FailSocket(int number) {
  failure_ = net::SessionResult::Failure(net::SessionError::kReceive, SocketErrorText(number ? number : EIO), number);
}

CPOP3::State CPOP3::OnSessionFailure(State state, const net::SessionResult& failure) {
  switch (failure.error) {
    case net::SessionError::kNotConnected:
      failure_ = net::SessionResult::Failure(failure.error, SocketErrorText(ENOTCONN), ENOTCONN);
      break;
    case net::SessionError::kClosed:
      failure_ = net::SessionResult::Failure(failure.error, std::string(FailureWords(state)) + " The server closed the connection.");
      break;
    default:
      FailSocket(failure.number);
      failure_.error = failure.error;
      break;
  }
  return State::kFailed;
}

bool CPOP3::Positive(State state, const net::Reply& reply) {
  lastReply_ = reply.front();
  if (lastReply_.rfind("-ERR", 0) != 0) return true;
  std::string rest = lastReply_.substr(4);
  rest.erase(rest.find_last_not_of(" \t\r\n\v\f") + 1);
  // A server that echoes the password does not put it into the error text.
  if (!password_.empty())
    for (size_t at = rest.find(password_); at != std::string::npos; at = rest.find(password_, at + 8))
      rest.replace(at, password_.size(), "********");
  failure_ = net::SessionResult::Failure(net::SessionError::kRefused, std::string(FailureWords(state)) + rest);
  return false;
}

bool CPOP3::ReadMultiline(State state, std::string& text, size_t sizeHint) {
  text.clear();
  text.reserve(std::min<size_t>(sizeHint, size_t{64} << 20) + 1024);
  // Read in large pieces and walk them line by line: a line that begins
  // with '.' loses it (it was sent with one more), the line "." ends the
  // reply, and every line ends with CR LF here.
  enum class At { kLineStart, kInLine, kDot, kDotCr } at = At::kLineStart;
  size_t lineLength = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = session_.stream().Read(buffer, sizeof buffer);
    if (n == 0) {
      failure_ = net::SessionResult::Failure(
          net::SessionError::kClosed,
          std::string(FailureWords(state)) + " The server closed the connection before the end of the reply.");
      return false;
    }
    if (n < 0) {
      FailSocket(net::LastError());
      return false;
    }
    const char* p = buffer;
    const char* const end = buffer + n;
    while (p < end) {
      switch (at) {
        case At::kLineStart:
          lineLength = 0;
          if (*p == '.') {
            at = At::kDot;
            ++p;
            break;
          }
          at = At::kInLine;
          [[fallthrough]];
        case At::kInLine: {
          const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
          if (!lf) {
            text.append(p, static_cast<size_t>(end - p));
            lineLength += static_cast<size_t>(end - p);
            p = end;
            break;
          }
          text.append(p, static_cast<size_t>(lf - p));
          lineLength += static_cast<size_t>(lf - p);
          if (lineLength == 0 || text.back() != '\r') text += '\r';
          text += '\n';
          p = lf + 1;
          at = At::kLineStart;
          break;
        }
        case At::kDot:
          if (*p == '\r') {
            at = At::kDotCr;
            ++p;
          } else if (*p == '\n') {
            return true;  // "." alone (LF only)
          } else {
            at = At::kInLine;  // the stuffed dot is gone; the line goes on
          }
          break;
        case At::kDotCr:
          if (*p == '\n') return true;  // ".\r\n": the end
          text += '\r';
          lineLength = 1;
          at = At::kInLine;
          break;
      }
    }
  }
}

bool CPOP3::OpenMailbox() {
  if (connected_) return true;
  if (HasLineBreakOrNul(userName_) || HasLineBreakOrNul(password_)) {
    failure_ = net::SessionResult::Failure(net::SessionError::kProtocol, "The user name or password holds CR, LF or NUL.");
    return false;
  }
  machine_.Go(State::kConnect);
  if (!machine_.Run(*this, session_, State::kReady, State::kFailed)) {
    session_.Close();
    machine_.Go(State::kClosed);
    return false;
  }
  connected_ = true;
  return true;
}

CPOP3::State CPOP3::DoConnect(const net::Reply&) {
  if (!session_.Connect(server_, static_cast<uint16_t>(port_ & 0xFFFF), 65536)) {
    failure_ = net::SessionResult::Failure(net::SessionError::kConnect, "Unable to connect to server");
    return State::kFailed;
  }
  return State::kGreeting;
}

bool CPOP3::RunCommand(State command) {
  machine_.Go(command);
  const bool ok = machine_.Run(*this, session_, State::kReady, State::kFailed);
  machine_.Go(connected_ ? State::kReady : State::kClosed);
  return ok;
}

int CPOP3::MessageCount() {
  count_ = -1;
  return RunCommand(State::kStat) ? count_ : -1;
}

CPOP3::State CPOP3::OnStat(const net::Reply& reply) {
  if (!Positive(State::kStat, reply)) return State::kFailed;
  count_ = static_cast<int>(FirstNumber(lastReply_));
  return State::kReady;
}

bool CPOP3::RetrieveMessage(int number, CMailMessage& message) {
  argument_ = number;
  message_ = &message;
  const bool ok = RunCommand(State::kRetr);
  message_ = nullptr;
  return ok;
}

CPOP3::State CPOP3::OnRetr(const net::Reply& reply) {
  if (!Positive(State::kRetr, reply)) return State::kFailed;
  const long long size = FirstNumber(lastReply_);
  std::string text;
  if (!ReadMultiline(State::kRetr, text, size > 0 ? static_cast<size_t>(size) : 0)) return State::kFailed;
  CMailMessage& message = *message_;
  // Header and body meet at the first empty line (the very first line when
  // the header is empty); without one, all of it is body.
  if (text.rfind("\r\n", 0) == 0) {
    message.Header.clear();
    text.erase(0, 2);
    message.Body = std::move(text);
  } else if (const size_t split = text.find("\r\n\r\n"); split == std::string::npos) {
    message.Header.clear();
    message.Body = std::move(text);
  } else {
    // The body keeps the text's buffer: a message of megabytes is not copied.
    message.Header = text.substr(0, split);
    text.erase(0, split + 4);
    message.Body = std::move(text);
  }
  message.ParseHeader();
  message.ParseBody();
  return State::kReady;
}

bool CPOP3::DeleteMessage(int number) {
  argument_ = number;
  return RunCommand(State::kDele);
}

bool CPOP3::UniqueIds(std::vector<std::pair<int, std::string>>& ids) {
  ids.clear();
  ids_ = &ids;
  const bool ok = RunCommand(State::kUidl);
  ids_ = nullptr;
  return ok;
}

CPOP3::State CPOP3::OnUidl(const net::Reply& reply) {
  std::string text;
  if (!Positive(State::kUidl, reply) || !ReadMultiline(State::kUidl, text, 0)) return State::kFailed;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const long long number = FirstNumber(line.substr(0, space));
    std::string id = line.substr(space + 1);
    id.erase(id.find_last_not_of(" \t") + 1);
    if (number > 0 && !id.empty()) ids_->emplace_back(static_cast<int>(number), std::move(id));
  }
  return State::kReady;
}

bool CPOP3::CloseMailbox() {
  if (!connected_) return true;
  machine_.Go(State::kQuit);
  const bool ok = machine_.Run(*this, session_, State::kClosed, State::kFailed);
  session_.Close();
  machine_.Go(State::kClosed);
  connected_ = false;
  return ok;
}

}  // namespace zov
