// Test support of the file-system library and the engine: libwirrow.so
// registered once per test program in a registry of its own, the library's
// reports kept, vsftpd and sshd on loopback with accounts of the program's
// own (through the servers' loopback scripts), a known-hosts file that keeps
// sshd's key, and small file helpers. Header only; for tests.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <utime.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/test_support.h"
#include "platform/ssh/ssh_test_support.h"
#include "quorvane/filesystem/report.h"

#ifndef ZOV_TRANSFER_TESTDATA
#error "ZOV_TRANSFER_TESTDATA names wirrow/transfer/testdata"
#endif

namespace zov::quorvane::testing {

// libwirrow.so registered (once) in a registry of the program's own, which
// ZOV_REGISTRY then names.
inline bool RegisterWirrow() {
  static zov::testing::TempDir dir;
  static const bool registered = [] {
    setenv("ZOV_REGISTRY", dir.File("registry.db").c_str(), 1);
    void* library = dlopen(ZOV_WIRROW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
    return reg && reg() == S_OK;
  }();
  setenv("ZOV_REGISTRY", dir.File("registry.db").c_str(), 1);
  return registered;
}

// The library's reports, kept for the scope.
class KeptReports : public Reporter {
 public:
  KeptReports() : previous_(SetReporter(this)) {}
  ~KeptReports() override { SetReporter(previous_); }
  void Report(ReportSink sink, const std::string& text) override { lines.emplace_back(sink, text); }
  std::vector<std::string> Of(ReportSink sink) const {
    std::vector<std::string> texts;
    for (const auto& [s, text] : lines)
      if (s == sink) texts.push_back(text);
    return texts;
  }
  std::vector<std::pair<ReportSink, std::string>> lines;

 private:
  Reporter* previous_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets a file's modification time (seconds since 1970, UTC).
inline void SetModified(const std::string& path, time_t when) {
  struct utimbuf times {
    when, when
  };
  utime(path.c_str(), &times);
}

// TZ fixed for the scope (the local-time rules of the tests).
class FixedTimeZone {
 public:
  explicit FixedTimeZone(const char* zone) {
    if (const char* old = getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~FixedTimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// sshd on loopback for the account `user`, with a known-hosts file that
// keeps its key named by ZOV_SSH_KNOWN_HOSTS for the scope.
class KnownSshd {
 public:
  explicit KnownSshd(const std::string& user) : server(user) {
    WriteFile(dir_.File("known_hosts"), server.KnownHostsLine());
    setenv("ZOV_SSH_KNOWN_HOSTS", dir_.File("known_hosts").c_str(), 1);
  }
  ~KnownSshd() { unsetenv("ZOV_SSH_KNOWN_HOSTS"); }
  bool Ok() const { return server.Ok(); }
  // Forgets the server's key: a server of unknown identity.
  void ForgetKey() { WriteFile(dir_.File("known_hosts"), ""); }
  zov::ssh::testing::SshdServer server;

 private:
  zov::testing::TempDir dir_;
};

// vsftpd on loopback for the account `user` (its password one of the
// process's own), through the server's loopback script.
class LoopbackVsftpd {
 public:
  explicit LoopbackVsftpd(const std::string& user) : user_(user) {
    port_ = zov::ssh::testing::FreeSshPort();
    const std::string command = std::string(ZOV_TRANSFER_TESTDATA) + "/vsftpd_loopback.sh start '" + dir_.path() +
                                "' " + std::to_string(port_) + " " + user + " '" + Password() + "'";
    ok_ = Installed() && system(command.c_str()) == 0;
  }
  // Whether it can run here: vsftpd installed, and root.
  static bool Installed() { return access("/usr/sbin/vsftpd", X_OK) == 0 && geteuid() == 0; }
  ~LoopbackVsftpd() {
    const std::string command = std::string(ZOV_TRANSFER_TESTDATA) + "/vsftpd_loopback.sh stop '" + dir_.path() + "'";
    if (system(command.c_str()) != 0) {
    }
  }
  LoopbackVsftpd(const LoopbackVsftpd&) = delete;
  LoopbackVsftpd& operator=(const LoopbackVsftpd&) = delete;
  bool Ok() const { return ok_; }
  uint16_t Port() const { return port_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return zov::ssh::testing::AccountPassword(user_); }
  std::string Home() const { return "/home/" + user_; }

 private:
  zov::testing::TempDir dir_;
  std::string user_;
  uint16_t port_ = 0;
  bool ok_ = false;
};

// A folder of an account's own under its home, removed at the end.
class AccountFolder {
 public:
  AccountFolder(const std::string& user, const std::string& home, const std::string& name) : user_(user) {
    relative_ = name + "-" + std::to_string(getpid());
    path_ = home + "/" + relative_;
    const std::string command = "rm -rf '" + path_ + "' && mkdir -p '" + path_ + "' && chown " + user + ": '" + path_ + "'";
    ok_ = !home.empty() && system(command.c_str()) == 0;
  }
  ~AccountFolder() {
    const std::string command = "rm -rf '" + path_ + "'";
    if (system(command.c_str()) != 0) {
    }
  }
  AccountFolder(const AccountFolder&) = delete;
  AccountFolder& operator=(const AccountFolder&) = delete;
  bool Ok() const { return ok_; }
  // Gives what the test made inside back to the account.
  void GiveToAccount() const {
    const std::string command = "chown -R " + user_ + ": '" + path_ + "'";
    if (system(command.c_str()) != 0) {
    }
  }
  // The path the server's sessions name it by (relative to the home folder).
  const std::string& Relative() const { return relative_; }
  // The path on this machine, with a trailing "/".
  std::string Path() const { return path_ + "/"; }

 private:
  std::string user_;
  std::string relative_;
  std::string path_;
  bool ok_ = false;
};

}  // namespace zov::quorvane::testing
