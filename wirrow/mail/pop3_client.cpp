// The POP3 logon state machine and the mailbox commands.
#include "wirrow/mail/pop3_client.h"

#include <errno.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

namespace zov {

namespace {

// The opening words of each step's error text.
const char* const kPop3StepText[] = {
    "Server didn't connect.",
    "Bad user name.",
    "Invalid username/password combination.",
    "STATus couldn't be retrieved.",
    "RETRieve failed.",
    "Could not DELEte message.",
    "Error while QUITting.",
    "Unique ids couldn't be retrieved.",
};

const char* StepText(int step) { return step >= 0 && step <= 7 ? kPop3StepText[step] : ""; }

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

}  // namespace

CPOP3::CPOP3(std::string server, int port, std::string userName, std::string password)
    : port_(port), server_(std::move(server)), userName_(std::move(userName)), password_(std::move(password)) {}

CPOP3::~CPOP3() {
  if (connected_) CloseMailbox();
}

void CPOP3::FailStream(int step) {
  int number = net::LastError();
  if (number == 0) number = EIO;
  lastError_ = SocketErrorText(number);
}

bool CPOP3::SendCommand(std::string_view command) {
  if (!conn_.socket().IsOpen()) {
    lastError_ = SocketErrorText(ENOTCONN);
    return false;
  }
  if (conn_.SendLine(command)) return true;
  FailStream(-1);
  return false;
}

bool CPOP3::ReadPop3Reply(int step) {
  std::string line;
  switch (conn_.ReadLine(line)) {
    case net::LineStatus::kLine:
      break;
    case net::LineStatus::kEnd:
      lastError_ = std::string(StepText(step)) + " The server closed the connection.";
      return false;
    case net::LineStatus::kFailed:
    default:
      FailStream(step);
      return false;
  }
  lastReply_ = line;
  if (line.rfind("-ERR", 0) == 0) {
    std::string rest = line.substr(4);
    rest.erase(rest.find_last_not_of(" \t\r\n\v\f") + 1);
    // A server that echoes the password does not put it into the error text.
    if (!password_.empty())
      for (size_t at = rest.find(password_); at != std::string::npos; at = rest.find(password_, at + 8))
        rest.replace(at, password_.size(), "********");
    lastError_ = StepText(step) + rest;
    return false;
  }
  return true;
}

bool CPOP3::ReadMultiline(int step, std::string& text, size_t sizeHint) {
  text.clear();
  text.reserve(std::min<size_t>(sizeHint, size_t{64} << 20) + 1024);
  // Read in large pieces and walk them line by line: a line that begins
  // with '.' loses it (it was sent with one more), the line "." ends the
  // reply, and every line ends with CR LF here.
  enum class At { kLineStart, kInLine, kDot, kDotCr } at = At::kLineStart;
  size_t lineLength = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = conn_.Read(buffer, sizeof buffer);
    if (n == 0) {
      lastError_ = std::string(StepText(step)) + " The server closed the connection before the end of the reply.";
      return false;
    }
    if (n < 0) {
      FailStream(step);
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

void CPOP3::CloseSocket() {
  if (conn_.socket().IsOpen()) conn_.socket().Shutdown(SHUT_WR);
  conn_.Close();
}

bool CPOP3::OpenMailbox() {
  if (connected_) return true;
  if (HasLineBreakOrNul(userName_) || HasLineBreakOrNul(password_)) {
    lastError_ = "The user name or password holds CR, LF or NUL.";
    return false;
  }
  State state = State::kConnect;
  while (state != State::kLoggedOn && state != State::kFailed) state = StepLogon(state);
  if (state == State::kFailed) {
    CloseSocket();
    return false;
  }
  connected_ = true;
  return true;
}

CPOP3::State CPOP3::StepLogon(State state) {
  switch (state) {
    case State::kConnect:
      conn_.Close();
      conn_.SetReceiveSize(65536);
      if (!conn_.socket().Connect(server_, static_cast<uint16_t>(port_ & 0xFFFF))) {
        lastError_ = "Unable to connect to server";
        return State::kFailed;
      }
      // Commands are short: each goes out at once.
      conn_.socket().SetNoDelay(true);
      return State::kGreeting;
    case State::kGreeting:
      return ReadPop3Reply(kStepGreeting) ? State::kUser : State::kFailed;
    case State::kUser:
      return SendCommand("USER " + userName_) && ReadPop3Reply(kStepUser) ? State::kPass : State::kFailed;
    case State::kPass:
      return SendCommand("PASS " + password_) && ReadPop3Reply(kStepPass) ? State::kLoggedOn : State::kFailed;
    default:
      return State::kFailed;
  }
}

int CPOP3::MessageCount() {
  if (!SendCommand("STAT") || !ReadPop3Reply(kStepStat)) return -1;
  return static_cast<int>(FirstNumber(lastReply_));
}

bool CPOP3::RetrieveMessage(int number, CMailMessage& message) {
  if (!SendCommand("RETR " + std::to_string(number)) || !ReadPop3Reply(kStepRetr)) return false;
  const long long size = FirstNumber(lastReply_);
  std::string text;
  if (!ReadMultiline(kStepRetr, text, size > 0 ? static_cast<size_t>(size) : 0)) return false;
  // Header and body meet at the first empty line (the very first line when
  // the header is empty); without one, all of it is body.
  if (text.rfind("\r\n", 0) == 0) {
    message.Header.clear();
    text.erase(0, 2);
    message.Body = std::move(text);
    message.ParseHeader();
    message.ParseBody();
    return true;
  }
  const size_t split = text.find("\r\n\r\n");
  if (split == std::string::npos) {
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
  return true;
}

bool CPOP3::DeleteMessage(int number) {
  return SendCommand("DELE " + std::to_string(number)) && ReadPop3Reply(kStepDele);
}

bool CPOP3::UniqueIds(std::vector<std::pair<int, std::string>>& ids) {
  ids.clear();
  std::string text;
  if (!SendCommand("UIDL") || !ReadPop3Reply(kStepUidl) || !ReadMultiline(kStepUidl, text, 0)) return false;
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
    if (number > 0 && !id.empty()) ids.emplace_back(static_cast<int>(number), std::move(id));
  }
  return true;
}

bool CPOP3::CloseMailbox() {
  if (!connected_) return true;
  const bool ok = SendCommand("QUIT") && ReadPop3Reply(kStepQuit);
  CloseSocket();
  connected_ = false;
  return ok;
}

}  // namespace zov
