// Test support of remote operation: Ledgrin and Wirrow registered in a
// registry of the test's own with a channel folder of its own, software
// messages built and read through "Wirrow.SoftwareMessage", the records the
// launch stand-in leaves, zovchannelhost as a child process, a server end
// that exchanges messages with it, and a scripted modem on a
// pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ledgrin/remote/channel_addin.h"
#include "ledgrin/remote/wirrow_classes.h"
#include "ledgrin/station/station_test_support.h"
#include "platform/vchannel/vchannel_test_support.h"
#include "platform/vchannel/virtual_channel.h"
#include "remote_peers_idl.h"

extern char** environ;

namespace zov::testing {

// Waits (up to 20 s) until the condition holds; false when it never did.
template <class F>
bool Eventually(F&& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- Software messages -------------------------------------------------------

struct MessageParameter {
  const char* name;
  std::string value;
  bool binary = false;
};

// A new "Wirrow.SoftwareMessage" of the type with the parameters.
inline ComPtr<IZovSoftwareMessage> NewMessage(const char* type, std::initializer_list<MessageParameter> parameters = {}) {
  ComPtr<IZovSoftwareMessage> message;
  EXPECT_EQ(CoCreateInstance(kClsidSoftwareMessage, nullptr, CLSCTX_INPROC_SERVER, IID_IZovSoftwareMessage,
                             message.PutVoid()),
            S_OK);
  if (!message) return message;
  for (const MessageParameter& p : parameters) {
    Bstr name(p.name), value(p.value);
    if (p.binary)
      EXPECT_EQ(message->put_BinaryParameter(name.Get(), value.Get()), S_OK);
    else
      EXPECT_EQ(message->put_Parameter(name.Get(), value.Get()), S_OK);
  }
  Bstr typeText(type);
  EXPECT_EQ(message->put_Type(typeText.Get()), S_OK);
  return message;
}

// The message's XML text as the channel carries it: UTF-16LE bytes.
inline std::string MessageBytes(IZovSoftwareMessage* message) {
  Bstr text;
  EXPECT_EQ(message->get_Message(text.Put()), S_OK);
  return std::string(reinterpret_cast<const char*>(text.Get()), SysStringByteLen(text.Get()));
}

inline std::string TypeOf(IZovSoftwareMessage* message) {
  Bstr type;
  if (!message || FAILED(message->get_Type(type.Put()))) return "<none>";
  return type.Utf8();
}

inline std::string ParameterOf(IZovSoftwareMessage* message, const char* name) {
  Bstr key(name), value;
  if (!message || FAILED(message->get_Parameter(key.Get(), value.Put()))) return "<failed>";
  return value.Utf8();
}

// A message read back from UTF-16LE bytes; null when they are not one.
inline ComPtr<IZovSoftwareMessage> MessageFromBytes(const std::string& bytes) {
  ComPtr<IZovSoftwareMessage> message = NewMessage("UNKNOWN");
  Bstr text = Bstr::Attach(SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size())));
  if (!message || FAILED(message->put_Message(text.Get()))) return {};
  return message;
}

// ---- The launch stand-in ----------------------------------------------------------

struct Launch {
  std::string folder;
  std::vector<std::string> arguments;  // the program's name first
};

inline std::vector<Launch> ReadLaunches(const std::string& file) {
  std::vector<Launch> launches;
  std::istringstream in(ReadWholeFile(file));
  std::string line;
  Launch current;
  while (std::getline(in, line)) {
    if (line.rfind("cwd=", 0) == 0) {
      current = Launch{line.substr(4), {}};
    } else if (line.rfind("arg=", 0) == 0) {
      current.arguments.push_back(line.substr(4));
    } else if (line == "end") {
      launches.push_back(current);
    }
  }
  return launches;
}

// The launches once there are `count` of them (fewer after 20 s).
inline std::vector<Launch> WaitForLaunches(const std::string& file, size_t count) {
  Eventually([&] { return ReadLaunches(file).size() >= count; });
  return ReadLaunches(file);
}

// ---- Servers and channels -------------------------------------------------------

// A channel folder, lock and queue folders, a launch record and the utility
// library of a test's own folder, in the environment while in scope (a
// launched program and a host started meanwhile inherit them).
class RemoteEnvironment {
 public:
  explicit RemoteEnvironment(const TempDir& dir) {
    setenv("ZOV_CHANNEL_DIR", dir.File("channels").c_str(), 1);
    setenv("ZOV_LOCK_DIR", dir.File("locks").c_str(), 1);
    setenv("ZOV_QUEUE_DIR", dir.File("queues").c_str(), 1);
    setenv("ZOV_LAUNCH_RECORD", dir.File("launches.txt").c_str(), 1);
    setenv("ZOV_HELVIK_LIBRARY", ZOV_HELVIK_LIBRARY, 1);
    std::filesystem::create_directories(dir.File("work"));
  }
  ~RemoteEnvironment() {
    for (const char* name : {"ZOV_CHANNEL_DIR", "ZOV_LOCK_DIR", "ZOV_QUEUE_DIR", "ZOV_LAUNCH_RECORD", "ZOV_LAUNCH_HOLD",
                             "ZOV_HELVIK_LIBRARY"})
      unsetenv(name);
  }
  RemoteEnvironment(const RemoteEnvironment&) = delete;
  RemoteEnvironment& operator=(const RemoteEnvironment&) = delete;

  // The launch stand-in, by its absolute path.
  static std::string LaunchProgram() { return ZOV_RECORD_LAUNCH_PROGRAM; }

  // Registers the BWAccess stand-in under the runner's class ID.
  static void RegisterBWAccessStub() {
    ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{73D75284-649E-4B7E-BFE5-382AED1C4AEE}\\InprocServer32", "",
                           ZOV_BWACCESS_STUB_LIBRARY),
              ERROR_SUCCESS);
  }
};

// Ledgrin and Wirrow registered, in a remote environment of the test's own.
class RemoteTest : public ServersTest {
 protected:
  static std::string LaunchProgram() { return RemoteEnvironment::LaunchProgram(); }
  std::string LaunchFile() const { return Path("launches.txt"); }
  static void RegisterBWAccessStub() { RemoteEnvironment::RegisterBWAccessStub(); }

  RemoteEnvironment environment_{dir_};
};

// zovchannelhost as a child process, its standard error in a file; stopped
// with SIGTERM when it goes out of scope.
class HostProcess {
 public:
  HostProcess() = default;
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;
  ~HostProcess() {
    if (pid_ > 0) Stop();
  }

  // Starts the host with the arguments and waits until it serves "ZOV".
  bool Start(const std::vector<std::string>& arguments, const std::string& errorFile) {
    errorFile_ = errorFile;
    std::vector<std::string> all = {ZOVCHANNELHOST_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int r = posix_spawn(&pid_, all[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return false;
    return Eventually([&] { return Errors().find("serving channel ZOV") != std::string::npos || Exited(); }) &&
           !Exited();
  }

  // SIGTERM, then the exit status (-1 when it did not exit normally).
  int Stop() {
    if (pid_ <= 0) return exitCode_;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
  }

  // Whether the host has ended (by itself).
  bool Exited() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }

  std::string Errors() const { return ReadWholeFile(errorFile_); }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int exitCode_ = -1;
  std::string errorFile_;
};

// The server end of "ZOV" as the tests drive it: whole messages out, whole
// replies in (chunks joined from FIRST to LAST).
class ServerEnd {
 public:
  bool Connect() { return end_.Connect("ZOV"); }
  bool Send(IZovSoftwareMessage* message) {
    const std::string bytes = MessageBytes(message);
    return end_.WriteMessage(bytes.data(), bytes.size());
  }
  bool SendPacket(const std::string& packet) { return end_.WritePacket(packet); }
  // The next whole reply's bytes; false when none came within waitMs.
  bool ReceiveBytes(std::string* bytes, int waitMs = 20000) {
    bytes->clear();
    for (;;) {
      vchannel::Chunk chunk;
      if (end_.ReadChunk(&chunk, waitMs) != 1) return false;
      if (chunk.flags & vchannel::kFlagFirst) bytes->clear();
      *bytes += chunk.body;
      if (chunk.flags & vchannel::kFlagLast) return true;
    }
  }
  // The next reply as a message; null when none came within waitMs.
  ComPtr<IZovSoftwareMessage> Receive(int waitMs = 20000) {
    std::string bytes;
    if (!ReceiveBytes(&bytes, waitMs)) return {};
    return MessageFromBytes(bytes);
  }
  ComPtr<IZovSoftwareMessage> Exchange(IZovSoftwareMessage* message) {
    if (!Send(message)) return {};
    return Receive();
  }
  void Close() { end_.Close(); }

 private:
  vchannel::ChannelEnd end_;
};

// ---- The add-in in process ---------------------------------------------------------

// The remote-desktop client's four functions as a test plays them: it
// records what the add-in asks for and writes, and delivers events.
class FakeClient {
 public:
  struct Write {
    uint32_t handle;
    std::string bytes;
    void* userData;
  };

  FakeClient() { current_ = this; }
  ~FakeClient() { current_ = nullptr; }
  FakeClient(const FakeClient&) = delete;
  FakeClient& operator=(const FakeClient&) = delete;

  CHANNEL_ENTRY_POINTS EntryPoints() {
    CHANNEL_ENTRY_POINTS points{};
    points.cbSize = sizeof points;
    points.protocolVersion = VIRTUAL_CHANNEL_VERSION_WIN2000;
    points.pVirtualChannelInit = Init;
    points.pVirtualChannelOpen = Open;
    points.pVirtualChannelClose = Close;
    points.pVirtualChannelWrite = WriteData;
    return points;
  }

  void InitEvent(uint32_t event) { initEvent(this, event, nullptr, 0); }
  void OpenEvent(uint32_t handle, uint32_t event, const std::string& data, uint32_t total, uint32_t flags) {
    openEvent(handle, event, const_cast<char*>(data.data()), static_cast<uint32_t>(data.size()), total, flags);
  }
  // One chunk to the open channel.
  void Chunk(uint32_t total, uint32_t flags, const std::string& body) {
    OpenEvent(lastHandle, CHANNEL_EVENT_DATA_RECEIVED, body, total, flags);
  }
  // Reports every write so far complete.
  void CompleteWrites() {
    for (; reported < writes.size(); ++reported)
      openEvent(writes[reported].handle, CHANNEL_EVENT_WRITE_COMPLETE, writes[reported].userData, 0, 0, 0);
  }

  // What the add-in asked for.
  std::vector<CHANNEL_DEF> channels;
  uint32_t version = 0;
  PCHANNEL_INIT_EVENT_FN initEvent = nullptr;
  PCHANNEL_OPEN_EVENT_FN openEvent = nullptr;
  std::vector<std::string> opened;
  std::vector<uint32_t> closed;
  std::vector<Write> writes;
  size_t reported = 0;
  uint32_t lastHandle = 0;
  // What the client answers.
  uint32_t initResult = CHANNEL_RC_OK;
  uint32_t writeResult = CHANNEL_RC_OK;
  uint32_t nextHandle = 7;

 private:
  static uint32_t Init(void** initHandle, PCHANNEL_DEF defs, int32_t count, uint32_t version,
                       PCHANNEL_INIT_EVENT_FN event) {
    current_->channels.assign(defs, defs + count);
    current_->version = version;
    current_->initEvent = event;
    *initHandle = current_;
    return current_->initResult;
  }
  static uint32_t Open(void* initHandle, uint32_t* handle, const char* name, PCHANNEL_OPEN_EVENT_FN event) {
    EXPECT_EQ(initHandle, current_);
    current_->opened.push_back(name);
    current_->openEvent = event;
    *handle = current_->lastHandle = current_->nextHandle++;
    return CHANNEL_RC_OK;
  }
  static uint32_t Close(uint32_t handle) {
    current_->closed.push_back(handle);
    return CHANNEL_RC_OK;
  }
  static uint32_t WriteData(uint32_t handle, void* data, uint32_t length, void* userData) {
    if (current_->writeResult != CHANNEL_RC_OK) return current_->writeResult;
    current_->writes.push_back({handle, std::string(static_cast<const char*>(data), length), userData});
    return CHANNEL_RC_OK;
  }

  static inline FakeClient* current_ = nullptr;
};

// Standard error into a file while in scope (message boxes are lines there).
class CapturedErrors {
 public:
  explicit CapturedErrors(const std::string& file) : file_(file) {
    fflush(stderr);
    saved_ = dup(2);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedErrors() { Restore(); }
  // The text written so far (restores standard error first).
  std::string Text() {
    Restore();
    return ReadWholeFile(file_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string file_;
  int saved_ = -1;
};

// ---- The modem ---------------------------------------------------------------------

// A modem on the master side of a pseudo-terminal: answers each command
// line (up to CR) with the script's line, after echoing the command.
class ScriptedModem {
 public:
  ScriptedModem() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    device_ = ptsname(master_);
  }
  ~ScriptedModem() {
    if (thread_.joinable()) thread_.join();
    close(master_);
  }
  const std::string& device() const { return device_; }

  // Answers `count` commands, then stops.
  void Run(std::map<std::string, std::string> script, size_t count) {
    thread_ = std::thread([this, script = std::move(script), count] {
      std::string line;
      while (commands_.size() < count) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) return;
        char c;
        if (read(master_, &c, 1) != 1) return;
        if (c != '\r') {
          line += c;
          continue;
        }
        commands_.push_back(line);
        auto it = script.find(line);
        const std::string answer = line + "\r\r\n" + (it == script.end() ? std::string("ERROR") : it->second) + "\r\n";
        [[maybe_unused]] ssize_t n = write(master_, answer.data(), answer.size());
        line.clear();
      }
    });
  }
  std::vector<std::string> Commands() {
    if (thread_.joinable()) thread_.join();
    return commands_;
  }

 private:
  int master_ = -1;
  std::string device_;
  std::thread thread_;
  std::vector<std::string> commands_;
};

}  // namespace zov::testing
