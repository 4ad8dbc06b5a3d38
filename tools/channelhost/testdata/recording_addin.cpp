// A channel add-in for zovchannelhost's tests: asks for the channel "TST",
// opens it on every CONNECTED and records what the host delivers, which the
// test reads through RecordedEvents. Built a second time with
// ZOV_ADDIN_REFUSES, whose entry refuses to start.
#include <mutex>
#include <string>
#include <vector>

#include "platform/vchannel/channel_api.h"

namespace {

CHANNEL_ENTRY_POINTS g_points;
void* g_init = nullptr;
std::mutex g_lock;
std::vector<std::string> g_events;

void Record(std::string event) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_events.push_back(std::move(event));
}

void OnOpen(uint32_t, uint32_t event, void* data, uint32_t dataLength, uint32_t totalLength, uint32_t flags) {
  if (event == CHANNEL_EVENT_DATA_RECEIVED)
    Record("data " + std::string(static_cast<const char*>(data), dataLength) + " " + std::to_string(totalLength) + " " +
           std::to_string(flags));
}

void OnInit(void* init, uint32_t event, void*, uint32_t) {
  if (event == CHANNEL_EVENT_CONNECTED) {
    uint32_t handle = 0;
    const uint32_t rc = g_points.pVirtualChannelOpen(init, &handle, "TST", OnOpen);
    Record("connected " + std::to_string(rc));
  } else if (event == CHANNEL_EVENT_DISCONNECTED) {
    Record("disconnected");
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t VirtualChannelEntry(PCHANNEL_ENTRY_POINTS entry) {
  g_points = *entry;
  {
    // A library stays loaded between tests: each load records afresh.
    std::lock_guard<std::mutex> guard(g_lock);
    g_events.clear();
  }
  CHANNEL_DEF def{};
  def.name[0] = 'T';
  def.name[1] = 'S';
  def.name[2] = 'T';
  if (entry->pVirtualChannelInit(&g_init, &def, 1, VIRTUAL_CHANNEL_VERSION_WIN2000, OnInit) != CHANNEL_RC_OK) return 0;
#ifdef ZOV_ADDIN_REFUSES
  return 0;
#else
  return 1;
#endif
}

// The events so far, oldest first, one a line.
extern "C" __attribute__((visibility("default"))) void RecordedEvents(std::string* out) {
  std::lock_guard<std::mutex> guard(g_lock);
  out->clear();
  for (const std::string& event : g_events) *out += event + "\n";
}
