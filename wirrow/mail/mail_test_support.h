// Test support of the mail tests: the test account, dovecot (POP3) started
// through testdata/dovecot_loopback.sh with its Maildir, aiosmtpd started
// from testdata/smtp_server.py writing into that Maildir, and a scripted
// server of the test's own for the reply-shape cases, and
// ZOV_NEED_MAIL_SERVERS, the servers' rule (ZOV_NEED_SERVER) for a test
// that needs them. Header only; every other name is in zov::mailtest.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/server_test_support.h"
#include "platform/com/test_support.h"
#include "platform/net/net_test_support.h"

#ifndef ZOV_MAIL_TESTDATA
#error "ZOV_MAIL_TESTDATA names wirrow/mail/testdata"
#endif

namespace zov::mailtest {

using net::testing::ChildProcess;
using net::testing::ScopedEnv;
using net::testing::TestCerts;

inline bool MailServersInstalled() {
  return access("/usr/sbin/dovecot", X_OK) == 0 && access("/usr/bin/python3", X_OK) == 0 &&
         system("/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null") == 0 && geteuid() == 0;
}

}  // namespace zov::mailtest

// The first statement of a test (or its fixture's SetUp) that needs the mail
// servers: without them it skips on a developer's machine and fails under
// CI (ZOV_NEED_SERVER).
#define ZOV_NEED_MAIL_SERVERS() \
  ZOV_NEED_SERVER(::zov::mailtest::MailServersInstalled(), ZOV_MAIL_SERVERS_NEED)
#define ZOV_MAIL_SERVERS_NEED "needs root, dovecot and aiosmtpd (scripts/setup)"

namespace zov::mailtest {

// The account both servers know, with a password new to each run.
struct MailAccount {
  std::string user = "zovmail";
  std::string password;
  static const MailAccount& Get() {
    static const MailAccount account = [] {
      MailAccount a;
      std::random_device rd;
      a.password = "Mx-" + std::to_string(rd()) + "-" + std::to_string(rd());
      return a;
    }();
    return account;
  }
};

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The file names in a folder ("." and ".." left out), sorted.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A further mailbox of a test's own: its user and password.
struct ExtraAccount {
  std::string user;
  std::string password;
};

// dovecot on 127.0.0.1:port (0: a free port; 110 waits while an earlier
// server still holds it), serving the account's Maildir and those of the
// extra accounts.
class DovecotServer {
 public:
  explicit DovecotServer(uint16_t port = 0, std::vector<ExtraAccount> extra = {}) : extra_(std::move(extra)) {
    port_ = port ? port : net::testing::FreeLoopbackPort();
    const MailAccount& a = MailAccount::Get();
    std::string accounts = " " + a.user + " '" + a.password + "'";
    for (const ExtraAccount& e : extra_) accounts += " " + e.user + " '" + e.password + "'";
    ok_ = system(("'" ZOV_MAIL_TESTDATA "/dovecot_loopback.sh' start '" + Folder() + "' " + std::to_string(port_) +
                  accounts)
                     .c_str()) == 0;
  }
  ~DovecotServer() {
    if (system(("'" ZOV_MAIL_TESTDATA "/dovecot_loopback.sh' stop '" + Folder() + "'").c_str()) != 0) {
    }
  }
  DovecotServer(const DovecotServer&) = delete;
  DovecotServer& operator=(const DovecotServer&) = delete;

  bool Ok() const { return ok_; }
  uint16_t Port() const { return port_; }
  std::string Folder() const { return dir_.File("dovecot"); }
  // The Maildir of a user ("": the account's).
  std::string Maildir(const std::string& user = "") const {
    return Folder() + "/mail/" + (user.empty() ? MailAccount::Get().user : user);
  }

  // Puts a message file into a Maildir as delivered mail; `order` keeps
  // several in the order given.
  void Deliver(const std::string& text, const std::string& user = "") {
    static int order = 0;
    ++order;
    char name[64];
    snprintf(name, sizeof name, "%010d.M%dP%d.test", 1700000000 + order, order, getpid());
    const std::string tmp = Maildir(user) + "/tmp/" + name;
    WriteFileText(tmp, text);
    if (chown(tmp.c_str(), uid(), gid()) != 0) {
    }
    rename(tmp.c_str(), (Maildir(user) + "/new/" + name).c_str());
  }
  // The messages in a Maildir (new and cur).
  size_t MessageCount(const std::string& user = "") const {
    return FolderEntries(Maildir(user) + "/new").size() + FolderEntries(Maildir(user) + "/cur").size();
  }
  // Removes every message of every mailbox (between tests; no session may be open).
  void Clear() {
    std::vector<std::string> users = {""};
    for (const ExtraAccount& e : extra_) users.push_back(e.user);
    for (const std::string& user : users)
      for (const char* sub : {"/new/", "/cur/"})
        for (const std::string& name : FolderEntries(Maildir(user) + sub)) unlink((Maildir(user) + sub + name).c_str());
  }
  // The texts of a mailbox's messages, oldest first.
  std::vector<std::string> Messages(const std::string& user = "") const {
    std::vector<std::string> names;
    for (const char* sub : {"/new/", "/cur/"})
      for (const std::string& name : FolderEntries(Maildir(user) + sub)) names.push_back(Maildir(user) + sub + name);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return a.substr(a.rfind('/')) < b.substr(b.rfind('/'));
    });
    std::vector<std::string> texts;
    for (const std::string& n : names) texts.push_back(ReadFileText(n));
    return texts;
  }
  static uid_t uid() { return 65534; }
  static gid_t gid() { return 65534; }

 private:
  zov::testing::TempDir dir_;
  std::vector<ExtraAccount> extra_;
  uint16_t port_ = 0;
  bool ok_ = false;
};

// A recipient address whose messages go into a Maildir of its own.
struct MailRoute {
  std::string address;
  std::string maildir;
};

// aiosmtpd on 127.0.0.1:port writing into `maildir` (and one envelope line
// per message into the folder above it), or into a route's Maildir for a
// message to its address: STARTTLS with a certificate of make_test_certs.sh
// ("" for none) and AUTH for the account when `auth`.
class SmtpServer {
 public:
  SmtpServer(const std::string& maildir, const std::string& cert = "server", bool auth = true, uint16_t port = 0,
             const std::vector<MailRoute>& routes = {})
      : maildir_(maildir) {
    port_ = port ? port : net::testing::FreeLoopbackPort();
    const MailAccount& a = MailAccount::Get();
    WriteFileText(dir_.File("password"), a.password);
    std::vector<std::string> argv = {"/usr/bin/python3", ZOV_MAIL_TESTDATA "/smtp_server.py", "--port",
                                     std::to_string(port_), "--maildir", maildir,
                                     "--uid", std::to_string(DovecotServer::uid()), "--gid",
                                     std::to_string(DovecotServer::gid())};
    if (!cert.empty()) {
      const TestCerts& certs = TestCerts::Get();
      argv.insert(argv.end(), {"--cert", certs.File(cert + ".pem"), "--key", certs.File(cert + ".key")});
    }
    if (auth) argv.insert(argv.end(), {"--user", a.user, "--password-file", dir_.File("password")});
    for (const MailRoute& r : routes) argv.insert(argv.end(), {"--route", r.address + "=" + r.maildir});
    child_ = std::make_unique<ChildProcess>(argv, dir_.File("smtp.out"));
    ok_ = net::testing::WaitForPort(port_, 15000);
  }
  bool Ok() const { return ok_; }
  uint16_t Port() const { return port_; }
  // "FROM <a> TO <b> <c>" per message accepted.
  std::string Envelopes() const {
    const std::string parent = maildir_.substr(0, maildir_.rfind('/'));
    return ReadFileText(parent + "/envelopes.log");
  }
  std::string Output() const { return ReadFileText(dir_.File("smtp.out")); }

 private:
  zov::testing::TempDir dir_;
  std::string maildir_;
  uint16_t port_ = 0;
  bool ok_ = false;
  std::unique_ptr<ChildProcess> child_;
};

// dovecot and aiosmtpd (STARTTLS with the test CA's "server" certificate,
// AUTH for the account) sharing one Maildir.
struct MailServers {
  explicit MailServers(uint16_t pop3Port) : dovecot(pop3Port), smtp(dovecot.Maildir()) {}
  bool Ok() const { return dovecot.Ok() && smtp.Ok(); }
  DovecotServer dovecot;
  SmtpServer smtp;
};

// One pair of servers for the whole test program, started at the first call
// (with dovecot on pop3Port, 0 for a free one) and stopped at exit.
inline MailServers& SharedMailServers(uint16_t pop3Port) {
  static MailServers servers(pop3Port);
  return servers;
}

// Reads one SMTP DATA section (up to its "." line) from a scripted server's socket.
inline std::string ReadDataSection(net::Socket& s) {
  std::string data, line;
  while (net::testing::ReadTestLine(s, line) && line != ".") data += line + "\r\n";
  return data;
}

}  // namespace zov::mailtest
