// Test support of the dial-up tests, here and in the clients that dial
// through "Wirrow.Ras": a stand-in for pppd (this machine cannot make a PPP
// link), wirrow/dialup/testdata/pppd_stand_in.sh, which plays the lines of
// the peer file it is called for, so each entry is one scenario. ZOV_PPPD
// and ZOV_PPP_PEERS name it while in scope. A test program that includes
// this defines ZOV_DIALUP_TESTDATA as that folder.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/test_support.h"
#include "wirrow/dialup/dialup_provider.h"

namespace zov::testing {

// A file the stand-in wrote.
inline std::string ReadPppdFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stand-in and its peers, named by ZOV_PPPD and ZOV_PPP_PEERS while in
// scope: "office" connects (user officeuser) and stays up until hung up,
// "badpass" fails authentication, "hangsup" loses the line while dialling,
// "quiet" ends at once, "drops" connects and drops after 0.3 s.
class PppdStandIn {
 public:
  PppdStandIn() {
    mkdir(dir_.File("peers").c_str(), 0755);
    Peer("office", "user officeuser\nSerial connection established.\nusing channel 1\n"
                   "Connect: ppp0 <--> /dev/ttyS0\nPAP authentication succeeded\n"
                   "local  IP address 10.0.0.2\nremote IP address 10.0.0.1\nwait\n");
    Peer("badpass", "Serial connection established.\nConnect: ppp0 <--> /dev/ttyS0\n"
                    "PAP authentication failed\nexit 19\n");
    Peer("hangsup", "Serial connection established.\nexit 16\n");
    Peer("quiet", "exit 0\n");
    Peer("drops", "Connect: ppp0 <--> /dev/ttyS0\nlocal  IP address 10.0.0.2\nsleep 0.3\nexit 16\n");
    mkdir(dir_.File("peers/folder").c_str(), 0755);
    Peer(".hidden", "exit 0\n");
    setenv("ZOV_PPPD", kScript, 1);
    setenv("ZOV_PPP_PEERS", dir_.File("peers").c_str(), 1);
  }
  ~PppdStandIn() {
    unsetenv("ZOV_PPPD");
    unsetenv("ZOV_PPP_PEERS");
  }
  void Peer(const std::string& name, const std::string& text) { std::ofstream(dir_.File("peers/" + name)) << text; }
  PppdSettings Settings() const { return {kScript, dir_.File("peers")}; }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  static constexpr const char* kScript = ZOV_DIALUP_TESTDATA "/pppd_stand_in.sh";
  TempDir dir_;
};

}  // namespace zov::testing
