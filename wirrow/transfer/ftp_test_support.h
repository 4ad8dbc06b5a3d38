// Test support of the FTP tests: a scripted FTP server on loopback that
// answers each command through the test's own handler (with data
// connections in both modes), and vsftpd started on a free loopback port
// through testdata/vsftpd_loopback.sh with a test account. Header only.
#pragma once

#include <unistd.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/test_support.h"
#include "platform/net/net_test_support.h"
#include "platform/net/socket.h"

#ifndef ZOV_TRANSFER_TESTDATA
#error "ZOV_TRANSFER_TESTDATA names wirrow/transfer/testdata"
#endif

namespace zov::ftptest {

using net::Socket;
using net::testing::ReadTestLine;
using net::testing::SendText;

// One control connection of the scripted server, as the handler sees it.
class ScriptContext {
 public:
  explicit ScriptContext(Socket& control) : control_(control) {}
  // Writes raw text on the control connection.
  void Send(const std::string& text) { SendText(control_, text); }
  // Opens a data listener and returns a 227 reply that names `announced`
  // (four numbers, e.g. "10,0,0,5") with the listener's port.
  std::string Passive(const std::string& announced = "127,0,0,1") {
    net::SocketAddress any;
    any.Parse("127.0.0.1", 0);
    listener_ = std::make_unique<net::Listener>();
    listener_->SetTimeoutMs(5000);
    listener_->Listen(any, 1);
    net::SocketAddress bound;
    listener_->LocalAddress(bound);
    return "227 Entering Passive Mode (" + announced + "," + std::to_string(bound.Port() / 256) + "," +
           std::to_string(bound.Port() % 256) + ").\r\n";
  }
  // Takes a PORT argument ("h1,h2,h3,h4,p1,p2") for the next data connection.
  void Port(const std::string& argument) {
    int n[6] = {};
    sscanf(argument.c_str(), "%d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]);
    activeHost_ = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." +
                  std::to_string(n[3]);
    activePort_ = static_cast<uint16_t>(n[4] * 256 + n[5]);
    listener_.reset();
  }
  // The data connection of the mode last chosen.
  Socket Data() {
    Socket s;
    s.SetTimeoutMs(5000);
    if (listener_) {
      listener_->Accept(nullptr, s);
      listener_.reset();
    } else {
      s.Connect(activeHost_, activePort_);
    }
    s.SetTimeoutMs(5000);
    return s;
  }
  // Receives everything the client sends on a data connection.
  static std::string ReceiveAll(Socket& s) {
    std::string all;
    char buf[16384];
    for (ssize_t n; (n = s.Receive(buf, sizeof buf)) > 0;) all.append(buf, n);
    return all;
  }
  Socket& control() { return control_; }
  bool quit = false;  // set by the handler to end the dialogue

 private:
  Socket& control_;
  std::unique_ptr<net::Listener> listener_;
  std::string activeHost_;
  uint16_t activePort_ = 0;
};

// The handler: the command line received (without CR LF) and the context;
// returns the reply text to write (CR LF included; empty writes nothing).
using ScriptHandler = std::function<std::string(const std::string& command, ScriptContext& ctx)>;

// Answers "USER"/"PASS" with 331/230 and "TYPE", "QUIT" and the rest with 200/221.
inline std::string DefaultReply(const std::string& command, ScriptContext& ctx) {
  if (command.rfind("USER", 0) == 0) return "331 Password required.\r\n";
  if (command.rfind("PASS", 0) == 0) return "230 Logged in.\r\n";
  if (command.rfind("PASV", 0) == 0) return ctx.Passive();
  if (command.rfind("PORT ", 0) == 0) {
    ctx.Port(command.substr(5));
    return "200 PORT command successful.\r\n";
  }
  if (command == "QUIT") {
    ctx.quit = true;
    return "221 Goodbye.\r\n";
  }
  return "200 OK.\r\n";
}

// A scripted FTP server: greets each of `connections` control connections
// with `greeting` and answers every command through `handler`. The commands
// received are kept in order.
class ScriptedFtpServer {
 public:
  ScriptedFtpServer(std::string greeting, ScriptHandler handler, int connections = 1)
      : server_(
            [this, greeting, handler](Socket& control) {
              control.SetTimeoutMs(5000);
              ScriptContext ctx(control);
              if (!greeting.empty()) ctx.Send(greeting);
              std::string line;
              while (!ctx.quit && ReadTestLine(control, line)) {
                {
                  std::lock_guard<std::mutex> lock(mutex_);
                  commands_.push_back(line);
                }
                std::string reply = handler(line, ctx);
                if (!reply.empty()) ctx.Send(reply);
              }
            },
            connections) {}
  uint16_t Port() const { return server_.Port(); }
  void Join() { server_.Join(); }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> commands_;
  net::testing::LoopbackServer server_;
};

// ---- vsftpd ----

inline bool VsftpdInstalled() { return access("/usr/sbin/vsftpd", X_OK) == 0; }

// The test account vsftpd logs in.
struct FtpAccount {
  std::string user = "zovftptest";
  std::string password;
  std::string home = "/home/zovftptest";
  static const FtpAccount& Get() {
    static FtpAccount account = [] {
      FtpAccount a;
      a.password = net::testing::TestAccountPassword(a.user);
      return a;
    }();
    return account;
  }
};

// vsftpd on a free loopback port, with FTPS offered when `cert` is given
// ("server", "wrong", "expired": a certificate of make_test_certs.sh).
class VsftpdServer {
 public:
  explicit VsftpdServer(const std::string& cert = "") {
    const FtpAccount& a = FtpAccount::Get();
    port_ = net::testing::FreeLoopbackPort();
    std::string cmd = std::string(ZOV_TRANSFER_TESTDATA) + "/vsftpd_loopback.sh start '" + dir_.path() + "' " +
                      std::to_string(port_) + " " + a.user + " '" + a.password + "'";
    if (!cert.empty()) {
      const auto& certs = net::testing::TestCerts::Get();
      cmd += " '" + certs.File(cert + ".pem") + "' '" + certs.File(cert + ".key") + "'";
    }
    ok_ = system(cmd.c_str()) == 0;
  }
  ~VsftpdServer() {
    std::string cmd = std::string(ZOV_TRANSFER_TESTDATA) + "/vsftpd_loopback.sh stop '" + dir_.path() + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  VsftpdServer(const VsftpdServer&) = delete;
  VsftpdServer& operator=(const VsftpdServer&) = delete;
  bool Ok() const { return ok_; }
  uint16_t Port() const { return port_; }
  // The protocol log: every command and reply.
  std::string Log() const {
    std::ifstream f(dir_.File("vsftpd.log"));
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  zov::testing::TempDir dir_;
  uint16_t port_ = 0;
  bool ok_ = false;
};

// A folder of the test account's own under its home, removed at the end.
class RemoteFolder {
 public:
  explicit RemoteFolder(const std::string& name) {
    const FtpAccount& a = FtpAccount::Get();
    relative_ = name + "-" + std::to_string(getpid());
    path_ = a.home + "/" + relative_;
    std::string cmd = "rm -rf '" + path_ + "' && mkdir -p '" + path_ + "' && chown " + a.user + ": '" + path_ + "'";
    ok_ = system(cmd.c_str()) == 0;
  }
  ~RemoteFolder() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  bool Ok() const { return ok_; }
  // The path the FTP session names it by (relative to the home folder).
  const std::string& Relative() const { return relative_; }
  // The path on this machine.
  const std::string& Path() const { return path_; }

 private:
  std::string relative_;
  std::string path_;
  bool ok_ = false;
};

// Writes `size` random bytes to `path` and returns them.
inline std::string WriteRandomFile(const std::string& path, size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(gen());
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  return data;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace zov::ftptest
