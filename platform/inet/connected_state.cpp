// Whether the machine is online: a default route (IPv4 or IPv6) through an
// interface other than loopback, and whether that interface is a dial-up link.
#include <fstream>
#include <sstream>

#include "platform/inet/inet.h"

namespace zov::inet {

namespace {

constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;
constexpr int kArpHardwarePpp = 512;

bool IsModem(const NetworkPaths& paths, const std::string& iface) {
  std::ifstream type(paths.interfaces + "/" + iface + "/type");
  int number = 0;
  if (type >> number) return number == kArpHardwarePpp;
  return iface.rfind("ppp", 0) == 0;
}

// The interfaces that default routes leave through.
std::vector<std::string> DefaultRouteInterfaces(const NetworkPaths& paths) {
  std::vector<std::string> found;
  std::ifstream v4(paths.ipv4Routes);
  std::string line;
  std::getline(v4, line);  // the column names
  while (std::getline(v4, line)) {
    std::istringstream in(line);
    std::string iface, destination, gateway, flags, refCount, use, metric, mask;
    if (!(in >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
    unsigned long f = std::stoul(flags, nullptr, 16);
    if (destination == "00000000" && mask == "00000000" && (f & kRouteUp) && !(f & kRouteReject)) found.push_back(iface);
  }
  std::ifstream v6(paths.ipv6Routes);
  while (std::getline(v6, line)) {
    std::istringstream in(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, iface;
    if (!(in >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount >> use >> flags >>
          iface))
      continue;
    unsigned long f = std::stoul(flags, nullptr, 16);
    if (destination == std::string(32, '0') && prefix == "00" && (f & kRouteUp) && !(f & kRouteReject))
      found.push_back(iface);
  }
  return found;
}

}  // namespace

bool GetConnectedState(uint32_t* flags, const NetworkPaths& paths) {
  *flags = 0;
  bool connected = false;
  try {
    for (const std::string& iface : DefaultRouteInterfaces(paths)) {
      if (iface == "lo") continue;
      connected = true;
      *flags |= IsModem(paths, iface) ? kConnectionModem : kConnectionLan;
    }
  } catch (const std::exception&) {  // a flags column that is no number
    *flags = 0;
    return false;
  }
  return connected;
}

}  // namespace zov::inet
