// The dial-up layer: what "Wirrow.Ras" asks of the system's dial-up service
// (phone-book entries, active connections, an asynchronous dial reporting
// states and an end code, an entry's stored credentials, hang-up, status,
// notification and result texts), and the providers that give it.
//
//   auto provider = zov::MakeDialUpProviderFromEnvironment();
//   if (provider->Installed()) provider->EnumEntries(&names);
//
// Providers. "pppd" (the default): entries are the peer files of a folder
// ($ZOV_PPP_PEERS, default /etc/ppp/peers); a dial runs
// `pppd call ENTRY nodetach` ($ZOV_PPPD, default /usr/sbin/pppd) with its
// messages on a pipe, read into states, and its exit status turned into a
// result code (one table); a user name and password given to the dial reach
// pppd through an options file on a pipe, never its command line; hang-up
// ends pppd with SIGTERM; installed when pppd can be run. "none"
// ($ZOV_DIALUP=none): no dial-up at all, as where the service is absent.
//
// Codes are the dial-up service's numbers: 0 success, 6 for a connection
// handle that is no longer valid, 600 to 868 the service's own errors (the
// ones the providers give have texts in RasErrorText).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zov {

using ConnHandle = uint64_t;  // 0: none

namespace ras {
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kPortAlreadyOpen = 602;
constexpr uint32_t kDeviceDoesNotExist = 608;
constexpr uint32_t kPortDisconnected = 619;
constexpr uint32_t kCannotOpenPhonebook = 621;
constexpr uint32_t kCannotFindPhonebookEntry = 623;
constexpr uint32_t kCorruptPhonebook = 625;
constexpr uint32_t kDisconnection = 628;
constexpr uint32_t kUserDisconnection = 631;
constexpr uint32_t kPortNotAvailable = 633;
constexpr uint32_t kUnknown = 635;
constexpr uint32_t kRequestTimeout = 638;
constexpr uint32_t kFromDevice = 651;
constexpr uint32_t kAuthenticationFailure = 691;
constexpr uint32_t kPppTimeout = 718;
constexpr uint32_t kPppNoProtocols = 720;
constexpr uint32_t kPppLoopback = 737;
constexpr uint32_t kNotLoaded = 869;  // the preset result of every call

// Connection states reported during a dial and by the status call.
constexpr uint32_t kOpenPort = 0;
constexpr uint32_t kConnectDevice = 2;
constexpr uint32_t kAuthenticate = 5;
constexpr uint32_t kAuthenticated = 14;
constexpr uint32_t kPrepareForCallback = 15;
constexpr uint32_t kConnected = 0x2000;
constexpr uint32_t kDisconnected = 0x2001;

// Notification flags.
constexpr uint32_t kNotifyConnection = 1;
constexpr uint32_t kNotifyDisconnection = 2;
}  // namespace ras

// The text of a result code from 600 to 868 ("Remote access error N." for
// those without a text of their own).
std::string RasErrorText(uint32_t code);

struct DialParams {
  std::string entry;
  std::string phoneNumber;
  std::string callbackNumber;
  std::string userName;
  std::string password;
  std::string domain;
};

// A dial's report: the connection, a state, and an error (0 while the dial
// goes well). Called on a thread of the provider.
using DialEvent = std::function<void(ConnHandle handle, uint32_t state, uint32_t error)>;

class DialUpProvider {
 public:
  virtual ~DialUpProvider() = default;
  // The service can be used (tried again on every call).
  virtual bool Installed() = 0;
  virtual uint32_t EnumEntries(std::vector<std::string>* names) = 0;
  // Entry names of the active connections.
  virtual uint32_t EnumConnections(std::vector<std::string>* names) = 0;
  // The user name and password stored with an entry (either may be empty).
  virtual uint32_t GetEntryDialParams(const std::string& entry, DialParams* stored) = 0;
  // Starts a dial; `events` reports states until Connected, Disconnected or
  // an error. *handle is the new connection (set before any event names it);
  // a non-zero result means the dial did not start (the handle, if set,
  // still needs a hang-up).
  virtual uint32_t Dial(const DialParams& params, DialEvent events, ConnHandle* handle) = 0;
  // Starts ending a connection; it is gone once the status call gives 6.
  virtual uint32_t HangUp(ConnHandle handle) = 0;
  // 0 with the state and its error, or 6 for a connection that is gone.
  virtual uint32_t GetConnectStatus(ConnHandle handle, uint32_t* state, uint32_t* error) = 0;
  // Signals the descriptor (an eventfd or a pipe: an 8-byte count of 1 is
  // written) when the connection (0: any connection) comes up or goes down,
  // as the flags ask. The descriptor is duplicated.
  virtual uint32_t ConnectionNotification(ConnHandle handle, int fd, uint32_t flags) = 0;
};

struct PppdSettings {
  std::string program = "/usr/sbin/pppd";
  std::string peersFolder = "/etc/ppp/peers";
};

std::unique_ptr<DialUpProvider> MakeNoDialUpProvider();
std::unique_ptr<DialUpProvider> MakePppdProvider(const PppdSettings& settings);
// $ZOV_DIALUP "none" gives no dial-up; otherwise pppd with $ZOV_PPPD and
// $ZOV_PPP_PEERS where set.
std::unique_ptr<DialUpProvider> MakeDialUpProviderFromEnvironment();

}  // namespace zov
