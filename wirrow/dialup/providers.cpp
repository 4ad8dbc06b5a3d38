// The result texts, the "none" provider and the choice of provider.
#include <stdlib.h>

#include <cstdio>

#include "wirrow/dialup/dialup_provider.h"

namespace zov {

namespace {

struct CodeText {
  uint32_t code;
  const char* text;
};
constexpr CodeText kTexts[] = {
    {ras::kPortAlreadyOpen, "The port is already in use."},
    {ras::kDeviceDoesNotExist, "The device does not exist (the system has no PPP support)."},
    {ras::kPortDisconnected, "The port was disconnected (the modem hung up)."},
    {ras::kCannotOpenPhonebook, "Cannot open the phone book."},
    {ras::kCannotFindPhonebookEntry, "Cannot find the phone-book entry."},
    {ras::kCorruptPhonebook, "The phone-book entry holds options that are not valid."},
    {ras::kDisconnection, "The connection was closed."},
    {ras::kUserDisconnection, "The connection was ended on request."},
    {ras::kPortNotAvailable, "The port could not be opened."},
    {ras::kUnknown, "An unknown error occurred."},
    {ras::kRequestTimeout, "The request timed out."},
    {ras::kFromDevice, "The modem or its connect script reported an error."},
    {ras::kAuthenticationFailure, "Access was denied because the user name or password is not valid."},
    {ras::kPppTimeout, "The remote computer did not answer in time."},
    {ras::kPppNoProtocols, "No network protocol could be agreed with the remote computer."},
    {ras::kPppLoopback, "The line loops back to this computer."},
};

class NoDialUpProvider final : public DialUpProvider {
 public:
  bool Installed() override { return false; }
  uint32_t EnumEntries(std::vector<std::string>*) override { return ras::kNotLoaded; }
  uint32_t EnumConnections(std::vector<std::string>*) override { return ras::kNotLoaded; }
  uint32_t GetEntryDialParams(const std::string&, DialParams*) override { return ras::kNotLoaded; }
  uint32_t Dial(const DialParams&, DialEvent, ConnHandle*) override { return ras::kNotLoaded; }
  uint32_t HangUp(ConnHandle) override { return ras::kInvalidHandle; }
  uint32_t GetConnectStatus(ConnHandle, uint32_t*, uint32_t*) override { return ras::kInvalidHandle; }
  uint32_t ConnectionNotification(ConnHandle, int, uint32_t) override { return ras::kNotLoaded; }
};

}  // namespace

std::string RasErrorText(uint32_t code) {
  for (const CodeText& t : kTexts)
    if (t.code == code) return t.text;
  char text[48];
  std::snprintf(text, sizeof text, "Remote access error %u.", code);
  return text;
}

std::unique_ptr<DialUpProvider> MakeNoDialUpProvider() { return std::make_unique<NoDialUpProvider>(); }

std::unique_ptr<DialUpProvider> MakeDialUpProviderFromEnvironment() {
  const char* kind = getenv("ZOV_DIALUP");
  if (kind && std::string(kind) == "none") return MakeNoDialUpProvider();
  PppdSettings settings;
  if (const char* program = getenv("ZOV_PPPD"); program && *program) settings.program = program;
  if (const char* peers = getenv("ZOV_PPP_PEERS"); peers && *peers) settings.peersFolder = peers;
  return MakePppdProvider(settings);
}

}  // namespace zov
