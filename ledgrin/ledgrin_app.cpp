// Ledgrin's application object: work done when the library is loaded and
// unloaded, and the export through which the remote-desktop client loads
// Ledgrin as its channel add-in.
#include "ledgrin/remote/channel_addin.h"
#include "platform/comserver/com_frame.h"

namespace zov {
namespace {

class CLedgrinApp {
 public:
  // The channel add-in's registry exists from load to unload.
  CLedgrinApp() {
    CreateChannelRegistry();
    InitInstance();
  }
  ~CLedgrinApp() {
    ExitInstance();
    DestroyChannelRegistry();
  }

 private:
  // The shared VARIANT constants are made by static initialisation, before
  // this object, so there is nothing left to prepare here.
  void InitInstance() {}
  // The add-in's manager and its two queues go before the registry, whose
  // channels close with it.
  void ExitInstance() { ExitChannelAddin(); }
};

CLedgrinApp theApp;

}  // namespace
}  // namespace zov

// The remote-desktop client's entry into the add-in.
ZOV_EXPORT int32_t VirtualChannelEntry(PCHANNEL_ENTRY_POINTS entryPoints) {
  return ::zov::ChannelEntry(entryPoints);
}
