// libhelvik.so: starting programs, status lines, the cancel test and the
// serial port with its modem (helvik.h).
#include "ledgrin/remote/helvik/helvik.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "ledgrin/remote/command_line.h"
#include "platform/com/dispatch_driver.h"

#define HELVIK_EXPORT extern "C" __attribute__((visibility("default")))

namespace zov::helvik {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kInitWait(10);
constexpr std::chrono::seconds kDialWait(60);
constexpr std::chrono::milliseconds kDtrDrop(500);
constexpr size_t kMaxLine = HELVIK_MESSAGE_SIZE - 1;

// The caller's status object, late-bound; null when there is none.
ComPtr<IDispatch> StatusObject(void* context) {
  if (!context) return {};
  IUnknown* unknown = *static_cast<IUnknown**>(context);
  ComPtr<IDispatch> status;
  if (!unknown || FAILED(unknown->QueryInterface(IID_IDispatch, status.PutVoid()))) return {};
  return status;
}

// The device of a port number: its entry in ZOV_SERIAL_PORTS, else
// /dev/ttyS<port - 1>.
std::string PortDevice(int32_t port) {
  if (const char* map = getenv("ZOV_SERIAL_PORTS")) {
    std::string_view entries(map);
    while (!entries.empty()) {
      const size_t comma = entries.find(',');
      const std::string_view entry = entries.substr(0, comma);
      const size_t equals = entry.find('=');
      if (equals != std::string_view::npos && std::string(entry.substr(0, equals)) == std::to_string(port))
        return std::string(entry.substr(equals + 1));
      if (comma == std::string_view::npos) break;
      entries.remove_prefix(comma + 1);
    }
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool BaudSpeed(int32_t baud, speed_t* speed) {
  static const struct {
    int32_t baud;
    speed_t speed;
  } kSpeeds[] = {{300, B300},     {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
                 {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};
  for (const auto& s : kSpeeds)
    if (s.baud == baud) {
      *speed = s.speed;
      return true;
    }
  return false;
}

// Raw 8-bit line settings for the port; false (errno set) for a setting the
// port cannot take.
bool Configure(int fd, int32_t baud, const char* parity, int32_t dataBits, int32_t stopBits) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  speed_t speed;
  if (!BaudSpeed(baud, &speed)) {
    errno = EINVAL;
    return false;
  }
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CREAD | HUPCL;
  switch (dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: errno = EINVAL; return false;
  }
  const std::string_view p = parity && *parity ? parity : "NONE";
  if (strcasecmp(p.data(), "EVEN") == 0) t.c_cflag |= PARENB;
  else if (strcasecmp(p.data(), "ODD") == 0) t.c_cflag |= PARENB | PARODD;
  else if (strcasecmp(p.data(), "MARK") == 0) t.c_cflag |= PARENB | PARODD | CMSPAR;
  else if (strcasecmp(p.data(), "SPACE") == 0) t.c_cflag |= PARENB | CMSPAR;
  else if (strcasecmp(p.data(), "NONE") != 0) {
    errno = EINVAL;
    return false;
  }
  if (stopBits == 2) t.c_cflag |= CSTOPB;
  else if (stopBits != 1) {
    errno = EINVAL;
    return false;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

enum class Answer { kConnected, kRefused, kOk, kNone };

// The meaning of one line the modem sent.
Answer Classify(std::string_view line) {
  if (line.rfind("CONNECT", 0) == 0) return Answer::kConnected;
  for (const char* refusal : {"NO CARRIER", "BUSY", "NO DIALTONE", "NO DIAL TONE", "ERROR", "NO ANSWER"})
    if (line.rfind(refusal, 0) == 0) return Answer::kRefused;
  if (line == "OK") return Answer::kOk;
  return Answer::kNone;  // the echo of the command, or other chatter
}

// Reads the modem's lines until one answers (CONNECT or a refusal, and OK
// when okEnds) or the time is up (kNone); *last is the last line read and
// *failed tells a port that failed from one that stayed silent.
Answer AwaitAnswer(int fd, Clock::duration wait, bool okEnds, std::string* last, bool* failed) {
  const Clock::time_point deadline = Clock::now() + wait;
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Answer::kNone;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (r > 0 && !(p.revents & POLLIN))) {
      *failed = true;
      return Answer::kNone;
    }
    if (r == 0) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      *failed = true;
      return Answer::kNone;
    }
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c != '\r' && c != '\n') {
        if (line.size() < kMaxLine) line += c;
        continue;
      }
      if (line.empty()) continue;
      *last = line;
      const Answer answer = Classify(line);
      line.clear();
      if (answer == Answer::kConnected || answer == Answer::kRefused || (okEnds && answer == Answer::kOk))
        return answer;
    }
  }
}

void CopyMessage(const std::string& text, char* message) {
  if (!message) return;
  const size_t n = std::min(text.size(), kMaxLine);
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
}

}  // namespace

}  // namespace zov::helvik

using namespace zov::helvik;

HELVIK_EXPORT int32_t ExecuteCommandLine(char* commandLine, const char* folder, unsigned char wait) {
  if (!commandLine) return 0;
  pid_t pid = 0;
  if (zov::StartCommandLine(commandLine, folder ? folder : "", &pid) != 0) return 0;
  if (wait)
    zov::WaitForExit(pid);
  else
    zov::ReapWhenDone(pid);
  return 1;
}

HELVIK_EXPORT void ShowStatus(void* statusContext, const char* text) {
  zov::ComPtr<IDispatch> status = StatusObject(statusContext);
  if (!status) return;
  try {
    zov::DispatchDriver(status).Call("Status", {zov::Variant::FromString(text ? text : "")});
  } catch (const std::exception&) {
    // A status line that cannot be shown never fails the work.
  }
}

HELVIK_EXPORT unsigned char CallCanceled(void* statusContext) {
  zov::ComPtr<IDispatch> status = StatusObject(statusContext);
  if (!status) return 0;
  try {
    zov::Variant result = zov::DispatchDriver(status).Call("CallCanceled");
    if (FAILED(result.ChangeType(VT_BOOL))) return 0;
    return result.Get()->boolVal ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

HELVIK_EXPORT HelvikPort* OpenPort(int32_t port, int32_t baud, const char* parity, int32_t dataBits,
                                   int32_t stopBits) {
  if (port < 1) return nullptr;
  auto* block = new (std::nothrow) HelvikPort{sizeof(HelvikPort), port, baud, 0, -1};
  if (!block) return nullptr;
  const std::string device = PortDevice(port);
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    block->error = errno;
    return block;
  }
  if (!isatty(fd) || !Configure(fd, baud, parity, dataBits, stopBits)) {
    block->error = errno ? errno : ENOTTY;
    close(fd);
    return block;
  }
  tcflush(fd, TCIOFLUSH);
  block->fd = fd;
  return block;
}

HELVIK_EXPORT int32_t DialModem(HelvikPort* port, const char* phoneNumber, const char* initString, char* message) {
  CopyMessage("", message);
  if (!port || port->fd < 0) return 2;
  std::string last;
  bool failed = false;
  tcflush(port->fd, TCIFLUSH);
  if (initString && *initString) {
    if (!WriteAll(port->fd, std::string(initString) + "\r")) {
      CopyMessage(strerror(errno), message);
      return 2;
    }
    const Answer answer = AwaitAnswer(port->fd, kInitWait, true, &last, &failed);
    if (answer != Answer::kOk) {
      CopyMessage(answer == Answer::kNone && last.empty() ? "No answer from the modem." : last, message);
      return answer == Answer::kNone ? 2 : 1;
    }
  }
  if (!WriteAll(port->fd, std::string("ATDT") + (phoneNumber ? phoneNumber : "") + "\r")) {
    CopyMessage(strerror(errno), message);
    return 2;
  }
  last.clear();
  const Answer answer = AwaitAnswer(port->fd, kDialWait, false, &last, &failed);
  CopyMessage(answer == Answer::kNone && last.empty() ? "No answer from the modem." : last, message);
  if (answer == Answer::kConnected) return 0;
  return answer == Answer::kRefused ? 1 : 2;
}

HELVIK_EXPORT void HangUpModem(HelvikPort* port) {
  if (!port || port->fd < 0) return;
  int dtr = TIOCM_DTR;
  if (ioctl(port->fd, TIOCMBIC, &dtr) == 0) {
    std::this_thread::sleep_for(kDtrDrop);
    ioctl(port->fd, TIOCMBIS, &dtr);
    return;
  }
  // A line without modem controls (a pseudo-terminal): speed 0 is the
  // hang-up request of the terminal interface.
  termios saved{};
  if (tcgetattr(port->fd, &saved) != 0) return;
  termios dropped = saved;
  cfsetospeed(&dropped, B0);
  tcsetattr(port->fd, TCSANOW, &dropped);
  std::this_thread::sleep_for(kDtrDrop);
  tcsetattr(port->fd, TCSANOW, &saved);
}

HELVIK_EXPORT void ClosePort(HelvikPort* port) {
  if (!port) return;
  if (port->fd >= 0) {
    tcflush(port->fd, TCIOFLUSH);
    close(port->fd);
  }
  delete port;
}
