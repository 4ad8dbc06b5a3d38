// Test support of the SSH tests: OpenSSH's sshd started on a free loopback
// port through testdata/sshd_loopback.sh with a local test account of the
// test program's own (a password made per process), a known-hosts file that
// keeps the server's key, and files read and written whole. Header only.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/test_support.h"

#ifndef ZOV_SSH_TESTDATA
#error "ZOV_SSH_TESTDATA names platform/ssh/testdata"
#endif

namespace zov::ssh::testing {

inline bool SshdInstalled() { return access("/usr/sbin/sshd", X_OK) == 0 && geteuid() == 0; }

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// `size` random bytes.
inline std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(gen());
  return data;
}

// A TCP port on 127.0.0.1 that nothing listens on (bound once and let go).
inline uint16_t FreeSshPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// The password of a test account, one per account and process.
inline const std::string& AccountPassword(const std::string& user) {
  static std::map<std::string, std::string> passwords;
  auto it = passwords.find(user);
  if (it == passwords.end()) {
    std::random_device rd;
    it = passwords.emplace(user, "Zs-" + std::to_string(rd()) + "-" + std::to_string(rd())).first;
  }
  return it->second;
}

// sshd on a free loopback port, logging in the local account `user`.
class SshdServer {
 public:
  explicit SshdServer(const std::string& user) : user_(user) {
    port_ = FreeSshPort();
    std::string cmd = std::string(ZOV_SSH_TESTDATA) + "/sshd_loopback.sh start '" + dir_.path() + "' " +
                      std::to_string(port_) + " " + user + " '" + AccountPassword(user) + "'";
    ok_ = system(cmd.c_str()) == 0;
    if (const passwd* pw = getpwnam(user.c_str())) home_ = pw->pw_dir;
  }
  ~SshdServer() {
    std::string cmd = std::string(ZOV_SSH_TESTDATA) + "/sshd_loopback.sh stop '" + dir_.path() + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  SshdServer(const SshdServer&) = delete;
  SshdServer& operator=(const SshdServer&) = delete;

  bool Ok() const { return ok_; }
  uint16_t Port() const { return port_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return AccountPassword(user_); }
  const std::string& Home() const { return home_; }
  std::string Log() const { return ReadWholeFile(dir_.File("sshd.log")); }

  // The known-hosts line that keeps this server's key for 127.0.0.1.
  std::string KnownHostsLine() const {
    std::string pub = ReadWholeFile(dir_.File("host_key.pub"));
    std::istringstream in(pub);
    std::string type, key;
    in >> type >> key;
    return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + key + "\n";
  }

  // Ends the sessions the server runs (every process below the listener),
  // as a server that goes away in the middle of a transfer.
  void CutSessions() const {
    pid_t listener = static_cast<pid_t>(atoi(ReadWholeFile(dir_.File("sshd.pid")).c_str()));
    if (listener <= 0) return;
    std::map<pid_t, pid_t> parents;
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (dirent* e = readdir(proc)) {
      pid_t pid = static_cast<pid_t>(atoi(e->d_name));
      if (pid <= 0) continue;
      std::string stat = ReadWholeFile("/proc/" + std::string(e->d_name) + "/stat");
      size_t close = stat.rfind(')');
      if (close == std::string::npos || close + 2 > stat.size()) continue;
      std::istringstream rest(stat.substr(close + 2));
      char state;
      pid_t parent = 0;
      rest >> state >> parent;
      parents[pid] = parent;
    }
    closedir(proc);
    for (const auto& [pid, parent] : parents) {
      for (pid_t up = parent; up > 1; up = parents.count(up) ? parents[up] : 0) {
        if (up == listener) {
          kill(pid, SIGKILL);
          break;
        }
      }
    }
  }

 private:
  zov::testing::TempDir dir_;
  std::string user_;
  std::string home_;
  uint16_t port_ = 0;
  bool ok_ = false;
};

// A folder of the test account's own under its home, removed at the end.
class SshRemoteFolder {
 public:
  SshRemoteFolder(const SshdServer& server, const std::string& name) {
    relative_ = name + "-" + std::to_string(getpid());
    path_ = server.Home() + "/" + relative_;
    std::string cmd =
        "rm -rf '" + path_ + "' && mkdir -p '" + path_ + "' && chown " + server.User() + ": '" + path_ + "'";
    ok_ = !server.Home().empty() && system(cmd.c_str()) == 0;
  }
  ~SshRemoteFolder() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (!path_.empty() && system(cmd.c_str()) != 0) {
    }
  }
  bool Ok() const { return ok_; }
  // The path the SFTP session names it by (relative to the home folder).
  const std::string& Relative() const { return relative_; }
  // The path on this machine.
  const std::string& Path() const { return path_; }

 private:
  std::string relative_;
  std::string path_;
  bool ok_ = false;
};

}  // namespace zov::ssh::testing
