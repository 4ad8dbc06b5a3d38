// Test support for the network layer and the protocol engines: the test
// certificates made once per test program with the openssl command line, an
// environment variable set for a scope, and a loopback server thread that
// runs a test's own dialogue on each accepted connection. Header only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/test_support.h"
#include "platform/net/socket.h"

#ifndef ZOV_NET_TESTDATA
#error "ZOV_NET_TESTDATA names platform/net/testdata"
#endif

namespace zov::net::testing {

// The certificates of make_test_certs.sh, made at the first call.
class TestCerts {
 public:
  static const TestCerts& Get() {
    static TestCerts certs;
    return certs;
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  bool Ok() const { return ok_; }

 private:
  TestCerts() {
    std::string cmd = std::string(ZOV_NET_TESTDATA) + "/make_test_certs.sh '" + dir_.path() + "'";
    ok_ = system(cmd.c_str()) == 0;
  }
  zov::testing::TempDir dir_;
  bool ok_ = false;
};

// Sets (or with null removes) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Listens on 127.0.0.1 and runs `serve` on a thread for each of the first
// `connections` connections, one after the other. Joined by the destructor.
class LoopbackServer {
 public:
  using Serve = std::function<void(Socket&)>;
  explicit LoopbackServer(Serve serve, int connections = 1) {
    SocketAddress any;
    any.Parse("127.0.0.1", 0);
    listener_.SetTimeoutMs(10000);
    listener_.Listen(any, 8);
    SocketAddress bound;
    listener_.LocalAddress(bound);
    port_ = bound.Port();
    thread_ = std::thread([this, serve, connections] {
      for (int i = 0; i < connections; ++i) {
        Socket s;
        if (!listener_.Accept(nullptr, s)) return;
        s.SetTimeoutMs(10000);
        serve(s);
      }
    });
  }
  ~LoopbackServer() {
    if (thread_.joinable()) thread_.join();
  }
  uint16_t Port() const { return port_; }
  // Waits for the dialogue to finish.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  Listener listener_;
  uint16_t port_ = 0;
  std::thread thread_;
};

// Reads one line (without CR LF) from a test server's socket; false at the end.
inline bool ReadTestLine(Socket& s, std::string& line) {
  line.clear();
  char c;
  for (;;) {
    ssize_t n = s.Receive(&c, 1);
    if (n <= 0) return !line.empty();
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

inline bool SendText(Socket& s, const std::string& text) { return s.SendAll(text.data(), text.size()); }

// The password of a local test account (made by a test with useradd and
// chpasswd), the same for every test program on the machine: programs that
// run at once and set it again never change it under each other. Made at
// random once and kept in an owner-only folder.
inline std::string TestAccountPassword(const std::string& user) {
  const std::string dir = "/tmp/zov-test-accounts-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  const std::string path = dir + "/" + user;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    std::random_device rd;
    const std::string password = "Zv-" + std::to_string(rd()) + "-" + std::to_string(rd());
    const bool written = write(fd, password.data(), password.size()) == static_cast<ssize_t>(password.size());
    close(fd);
    if (!written) unlink(path.c_str());
    return password;
  }
  // Another program made it: wait until its text is there.
  for (int i = 0; i < 500; ++i) {
    char buf[128];
    const int in = open(path.c_str(), O_RDONLY);
    ssize_t n = in >= 0 ? read(in, buf, sizeof buf) : -1;
    if (in >= 0) close(in);
    if (n > 0) return std::string(buf, static_cast<size_t>(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "Zv-unreadable-password";
}

// A free TCP port on 127.0.0.1 (bound once and let go).
inline uint16_t FreeLoopbackPort() {
  SocketAddress any;
  any.Parse("127.0.0.1", 0);
  Listener l;
  if (!l.Listen(any, 1)) return 0;
  SocketAddress bound;
  l.LocalAddress(bound);
  return bound.Port();
}

// A program started by a test with its output in a file; stopped (SIGTERM,
// then SIGKILL) and reaped by the destructor.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& outputFile) {
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        dup2(fd, 0);  // some servers report start-up errors on descriptor 0
        dup2(fd, 1);
        dup2(fd, 2);
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  bool Running() {
    if (pid_ <= 0) return false;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      usleep(10000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Waits until something listens on 127.0.0.1:port (at most `ms`).
inline bool WaitForPort(uint16_t port, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 20) {
    Socket s;
    s.SetTimeoutMs(1000);
    if (s.Connect("127.0.0.1", port)) return true;
    usleep(20000);
  }
  return false;
}

}  // namespace zov::net::testing
