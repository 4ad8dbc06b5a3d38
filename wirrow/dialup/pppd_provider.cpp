// The pppd dial-up provider: peer files as entries, one pppd process per
// connection watched by a thread that turns its messages into states and its
// exit status into a result code.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ipc/process.h"
#include "wirrow/dialup/dialup_provider.h"

namespace zov {

namespace {

// pppd's exit status and the result code it stands for.
struct ExitCode {
  int status;
  uint32_t code;
};
constexpr ExitCode kExitCodes[] = {
    {1, ras::kUnknown},                  // fatal error
    {2, ras::kCorruptPhonebook},         // options in the peer file are not valid
    {3, ras::kUnknown},                  // pppd lacks the privileges it needs
    {4, ras::kDeviceDoesNotExist},       // the kernel has no PPP
    {5, ras::kUserDisconnection},        // ended by a signal (hang-up)
    {6, ras::kPortAlreadyOpen},          // the serial port is locked by another
    {7, ras::kPortNotAvailable},         // the serial port could not be opened
    {8, ras::kFromDevice},               // the connect script failed
    {9, ras::kFromDevice},               // the pty command failed
    {10, ras::kPppNoProtocols},          // IP could not be negotiated
    {11, ras::kAuthenticationFailure},   // the peer failed to authenticate
    {12, ras::kDisconnection},           // idle time-out
    {13, ras::kDisconnection},           // connect-time limit
    {14, ras::kDisconnection},           // callback negotiated
    {15, ras::kPppTimeout},              // the peer stopped answering
    {16, ras::kPortDisconnected},        // the modem hung up
    {17, ras::kPppLoopback},             // the line loops back
    {18, ras::kFromDevice},              // the init script failed
    {19, ras::kAuthenticationFailure},   // we failed to authenticate
};

uint32_t CodeOfExit(int status) {
  for (const ExitCode& e : kExitCodes)
    if (e.status == status) return e.code;
  return ras::kUnknown;
}

// pppd's messages that mark a state, in the order a dial passes them.
struct MessageState {
  const char* text;
  uint32_t state;
};
constexpr MessageState kMessages[] = {
    {"Serial connection established", ras::kConnectDevice},
    {"Connect: ", ras::kAuthenticate},
    {"authentication succeeded", ras::kAuthenticated},
    {"local  IP address", ras::kConnected},
    {"local LL address", ras::kConnected},
};

struct Connection {
  std::string entry;
  pid_t pid = -1;
  uint32_t state = ras::kOpenPort;
  uint32_t error = 0;
  bool connected = false;
  bool exited = false;
  bool hangUpRequested = false;
  std::vector<std::pair<int, uint32_t>> notify;  // duplicated descriptors and their flags
  DialEvent events;
};

// Every connection of the process, so that any object sees them all.
struct Registry {
  std::mutex m;
  std::map<ConnHandle, std::shared_ptr<Connection>> connections;
  std::vector<std::pair<int, uint32_t>> anyNotify;
  ConnHandle next = 1;
};

Registry& TheRegistry() {
  // Never destroyed: watch threads may outlive the statics at exit.
  static Registry* registry = new Registry;
  return *registry;
}

void Signal(const std::vector<std::pair<int, uint32_t>>& list, uint32_t flag) {
  const uint64_t one = 1;
  for (const auto& [fd, flags] : list)
    if (flags & flag) (void)!write(fd, &one, sizeof one);
}

// Records a state (or an error) and reports it, outside the registry lock.
void Report(ConnHandle handle, const std::shared_ptr<Connection>& c, uint32_t state, uint32_t error) {
  Registry& r = TheRegistry();
  DialEvent events;
  {
    std::lock_guard<std::mutex> lock(r.m);
    c->state = state;
    c->error = error;
    if (state == ras::kConnected && !c->connected) {
      c->connected = true;
      Signal(c->notify, ras::kNotifyConnection);
      Signal(r.anyNotify, ras::kNotifyConnection);
    }
    events = c->events;
  }
  if (events) events(handle, state, error);
}

void Watch(ConnHandle handle, std::shared_ptr<Connection> c, int out) {
  Report(handle, c, ras::kOpenPort, 0);
  std::string pending;
  bool authFailed = false, exited = false;
  int status = 0;
  char buffer[1024];
  for (bool open = true; open || !exited;) {
    if (!exited) {
      pid_t r = waitpid(c->pid, &status, WNOHANG);
      exited = r == c->pid || (r < 0 && errno == ECHILD);
    }
    pollfd p{out, POLLIN, 0};
    if (open && poll(&p, 1, exited ? 0 : 100) > 0) {
      ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) {
        open = false;
      } else {
        pending.append(buffer, static_cast<size_t>(n));
      }
    } else if (exited) {
      open = false;  // the process is gone: what is left unread does not matter
    } else if (!open) {
      usleep(50000);
    }
    for (size_t lf; (lf = pending.find('\n')) != std::string::npos; pending.erase(0, lf + 1)) {
      const std::string line = pending.substr(0, lf);
      if (line.find("authentication failed") != std::string::npos) authFailed = true;
      for (const MessageState& m : kMessages) {
        if (line.find(m.text) == std::string::npos) continue;
        bool connected;
        {
          std::lock_guard<std::mutex> lock(TheRegistry().m);
          connected = c->connected;
        }
        if (!connected) Report(handle, c, m.state, 0);
        break;
      }
    }
  }
  close(out);
  uint32_t code = 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) code = CodeOfExit(WEXITSTATUS(status));
  if (!WIFEXITED(status)) code = ras::kUnknown;
  if (authFailed && code != ras::kUserDisconnection) code = ras::kAuthenticationFailure;
  Registry& r = TheRegistry();
  bool wasConnected, hungUp;
  {
    std::lock_guard<std::mutex> lock(r.m);
    c->exited = true;
    wasConnected = c->connected;
    hungUp = c->hangUpRequested;
    if (wasConnected) {
      Signal(c->notify, ras::kNotifyDisconnection);
      Signal(r.anyNotify, ras::kNotifyDisconnection);
    }
  }
  // Before the link came up a clean end is a disconnection, anything else an
  // error of the dial; afterwards the connection is simply down.
  if (wasConnected || code == 0 || hungUp)
    Report(handle, c, ras::kDisconnected, 0);
  else
    Report(handle, c, ras::kDisconnected, code);
  std::lock_guard<std::mutex> lock(r.m);
  c->events = nullptr;
  c->error = wasConnected ? 0 : code;
}

// An entry name that names a file in the peers folder and cannot say more.
bool IsEntryName(const std::string& name) {
  return !name.empty() && name[0] != '-' && name[0] != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// A word of a pppd options file: quoted, with its backslashes and quotes escaped.
std::string OptionWord(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '\r' || ch == '\n') continue;
    if (ch == '\\' || ch == '"') out += '\\';
    out += ch;
  }
  return out + "\"";
}

class PppdProvider final : public DialUpProvider {
 public:
  explicit PppdProvider(PppdSettings settings) : settings_(std::move(settings)) {}

  bool Installed() override { return access(settings_.program.c_str(), X_OK) == 0; }

  uint32_t EnumEntries(std::vector<std::string>* names) override {
    names->clear();
    DIR* dir = opendir(settings_.peersFolder.c_str());
    if (!dir) return errno == ENOENT ? 0 : ras::kCannotOpenPhonebook;
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (IsEntryName(name) && name.back() != '~' && IsPeerFile(name)) names->push_back(name);
    }
    closedir(dir);
    std::sort(names->begin(), names->end());
    return 0;
  }

  uint32_t EnumConnections(std::vector<std::string>* names) override {
    names->clear();
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.m);
    for (const auto& [handle, c] : r.connections)
      if (c->connected && !c->exited) names->push_back(c->entry);
    return 0;
  }

  uint32_t GetEntryDialParams(const std::string& entry, DialParams* stored) override {
    *stored = DialParams();
    if (!IsEntryName(entry) || !IsPeerFile(entry)) return ras::kCannotFindPhonebookEntry;
    // The user name of the peer file; its password stays in pppd's secrets.
    std::ifstream in(settings_.peersFolder + "/" + entry);
    for (std::string line; std::getline(in, line);) {
      size_t at = line.find_first_not_of(" \t");
      if (at == std::string::npos || line.compare(at, 5, "user ") != 0) continue;
      std::string value = line.substr(at + 5);
      value.erase(0, value.find_first_not_of(" \t"));
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      stored->userName = value;
    }
    return 0;
  }

  uint32_t Dial(const DialParams& params, DialEvent events, ConnHandle* handle) override {
    *handle = 0;
    if (!IsEntryName(params.entry) || !IsPeerFile(params.entry)) return ras::kCannotFindPhonebookEntry;
    int out[2], options[2] = {-1, -1};
    if (ipc::MakePipe(out) != 0) return ras::kUnknown;
    const bool credentials = !params.userName.empty() || !params.password.empty();
    if (credentials && ipc::MakePipe(options) != 0) {
      close(out[0]);
      close(out[1]);
      return ras::kUnknown;
    }
    std::vector<std::string> args = {settings_.program, "call", params.entry, "nodetach"};
    ipc::ChildSetup setup;
    setup.input = ipc::kNullStream;
    setup.output = out[1];
    setup.error = out[1];
    if (credentials) {
      // The credentials reach pppd as an options file on descriptor 3.
      args.push_back("file");
      args.push_back("/dev/fd/3");
      setup.passed = {options[0]};
    }
    pid_t pid = -1;
    const int spawned = ipc::StartProgram(settings_.program, args, setup, &pid);
    close(out[1]);
    if (credentials) {
      close(options[0]);
      if (spawned == 0) {
        std::string text;
        if (!params.userName.empty()) text += "user " + OptionWord(params.userName) + "\n";
        if (!params.password.empty()) text += "password " + OptionWord(params.password) + "\n";
        (void)!write(options[1], text.data(), text.size());
      }
      close(options[1]);
    }
    if (spawned != 0) {
      close(out[0]);
      return ras::kPortNotAvailable;
    }
    auto c = std::make_shared<Connection>();
    c->entry = params.entry;
    c->pid = pid;
    c->events = std::move(events);
    Registry& r = TheRegistry();
    {
      std::lock_guard<std::mutex> lock(r.m);
      *handle = r.next++;
      r.connections[*handle] = c;
    }
    std::thread(Watch, *handle, c, out[0]).detach();
    return 0;
  }

  uint32_t HangUp(ConnHandle handle) override {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.connections.find(handle);
    if (it == r.connections.end()) return ras::kInvalidHandle;
    Connection& c = *it->second;
    c.hangUpRequested = true;
    if (!c.exited) kill(c.pid, SIGTERM);
    return 0;
  }

  uint32_t GetConnectStatus(ConnHandle handle, uint32_t* state, uint32_t* error) override {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.connections.find(handle);
    if (it == r.connections.end()) return ras::kInvalidHandle;
    Connection& c = *it->second;
    if (c.exited && c.hangUpRequested) {
      for (const auto& [fd, flags] : c.notify) close(fd);
      r.connections.erase(it);
      return ras::kInvalidHandle;
    }
    *state = c.exited ? ras::kDisconnected : c.state;
    *error = c.error;
    return 0;
  }

  uint32_t ConnectionNotification(ConnHandle handle, int fd, uint32_t flags) override {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return ras::kInvalidHandle;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.m);
    if (handle == 0) {
      r.anyNotify.emplace_back(copy, flags);
      return 0;
    }
    auto it = r.connections.find(handle);
    if (it == r.connections.end()) {
      close(copy);
      return ras::kInvalidHandle;
    }
    it->second->notify.emplace_back(copy, flags);
    return 0;
  }

 private:
  bool IsPeerFile(const std::string& name) const {
    struct stat st;
    return stat((settings_.peersFolder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  PppdSettings settings_;
};

}  // namespace

std::unique_ptr<DialUpProvider> MakePppdProvider(const PppdSettings& settings) {
  return std::make_unique<PppdProvider>(settings);
}

}  // namespace zov
