// The manager of the client's channel functions, its callbacks, the entry
// and the library's add-in state (registry, manager, queues).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ledgrin/remote/channel_addin.h"
#include "ledgrin/remote/message_handler.h"
#include "ledgrin/remote/wirrow_classes.h"
#include "platform/com/ptr.h"
#include "remote_peers_idl.h"

namespace zov {

namespace {

// Process-wide state, written by the entry and at initialisation and read by
// the client's callbacks without a lock.
InterProcessDataChannels* g_registry = nullptr;         // the global registry
InterProcessDataChannels* g_currentRegistry = nullptr;  // the one the manager works on
WTSVirtualChannelsCom* g_manager = nullptr;
PVIRTUALCHANNELINIT g_init = nullptr;
PVIRTUALCHANNELOPEN g_open = nullptr;
PVIRTUALCHANNELCLOSE g_close = nullptr;
PVIRTUALCHANNELWRITE g_write = nullptr;
void* g_initHandle = nullptr;

IZovGlobalQueue* g_incoming = nullptr;
IZovGlobalQueue* g_outgoing = nullptr;

std::mutex g_messageClassLock;
IClassFactory* g_messageClass = nullptr;

void InitEventCallback(void* initHandle, uint32_t event, void* data, uint32_t dataLength) {
  if (WTSVirtualChannelsCom* manager = WTSVirtualChannelsCom::Current())
    manager->OnInitEvent(initHandle, event, data, dataLength);
}

void OpenEventCallback(uint32_t openHandle, uint32_t event, void* data, uint32_t dataLength, uint32_t totalLength,
                       uint32_t flags) {
  if (WTSVirtualChannelsCom* manager = WTSVirtualChannelsCom::Current())
    manager->OnOpenEvent(openHandle, event, data, dataLength, totalLength, flags);
}

// The registered channels that are static channels of the client, in
// registry order.
std::vector<WTSVirtualChannel*> RegisteredChannels() {
  std::vector<WTSVirtualChannel*> channels;
  if (!g_currentRegistry) return channels;
  for (size_t i = 0; i < g_currentRegistry->Count(); ++i)
    if (auto* channel = dynamic_cast<WTSVirtualChannel*>(g_currentRegistry->GetAt(i))) channels.push_back(channel);
  return channels;
}

// "Wirrow.GlobalQueue" in process, Visibility "Local" and the name; null
// when it cannot be created (the puts' results are not looked at).
IZovGlobalQueue* OpenQueue(const char* name) {
  try {
    ComPtr<IZovGlobalQueue> queue;
    if (FAILED(CoCreateInstance(kClsidGlobalQueue, nullptr, CLSCTX_INPROC_SERVER, IID_IZovGlobalQueue,
                                queue.PutVoid())))
      return nullptr;
    Bstr local("Local"), queueName(name);
    queue->put_Visibility(local.Get());
    queue->put_Name(queueName.Get());
    return queue.Detach();
  } catch (...) {
    return nullptr;
  }
}

void ReleaseQueue(IZovGlobalQueue** queue) {
  if (*queue) (*queue)->Release();
  *queue = nullptr;
}

}  // namespace

// ---- WTSVirtualChannels ------------------------------------------------------------

bool WTSVirtualChannels::Initialize(const CHANNEL_ENTRY_POINTS* entryPoints) {
  g_init = entryPoints ? entryPoints->pVirtualChannelInit : nullptr;
  g_open = entryPoints ? entryPoints->pVirtualChannelOpen : nullptr;
  g_close = entryPoints ? entryPoints->pVirtualChannelClose : nullptr;
  g_write = entryPoints ? entryPoints->pVirtualChannelWrite : nullptr;
  if (!g_currentRegistry || !g_init) return false;
  std::vector<CHANNEL_DEF> definitions;
  for (WTSVirtualChannel* channel : RegisteredChannels()) {
    CHANNEL_DEF definition{};
    const std::string name = channel->GetName();
    std::memcpy(definition.name, name.c_str(), name.size() + 1);
    definition.options = channel->Options();
    definitions.push_back(definition);
  }
  return g_init(&g_initHandle, definitions.data(), static_cast<int32_t>(definitions.size()),
                VIRTUAL_CHANNEL_VERSION_WIN2000, InitEventCallback) == CHANNEL_RC_OK;
}

bool WTSVirtualChannels::Write(const std::string& name, const void* data, uint32_t length, bool noCopy) {
  if (!g_write || !data || !g_currentRegistry) return false;
  auto* channel = dynamic_cast<WTSVirtualChannel*>(g_currentRegistry->Find(name));
  if (!channel || !channel->OpenHandle()) return false;
  void* buffer = const_cast<void*>(data);
  if (!noCopy) {
    buffer = std::malloc(length ? length : 1);
    if (!buffer) return false;
    if (length) std::memcpy(buffer, data, length);
    std::lock_guard<std::mutex> guard(copiesLock_);
    copies_.insert(buffer);
  }
  if (g_write(channel->OpenHandle(), buffer, length, buffer) == CHANNEL_RC_OK) return true;
  if (!noCopy) {
    std::lock_guard<std::mutex> guard(copiesLock_);
    // The client may already have reported it; free it only once.
    if (copies_.erase(buffer)) std::free(buffer);
  }
  return false;
}

WTSVirtualChannels::~WTSVirtualChannels() {
  std::lock_guard<std::mutex> guard(copiesLock_);
  for (void* copy : copies_) std::free(copy);
  copies_.clear();
}

void WTSVirtualChannels::OnInitEvent(void* initHandle, uint32_t event, void* data, uint32_t dataLength) {
  if (event != CHANNEL_EVENT_CONNECTED || !g_open) return;
  for (WTSVirtualChannel* channel : RegisteredChannels()) {
    uint32_t handle = 0;
    const std::string name = channel->GetName();
    if (g_open(g_initHandle, &handle, name.c_str(), OpenEventCallback) == CHANNEL_RC_OK) channel->SetOpenHandle(handle);
  }
}

void WTSVirtualChannels::OnOpenEvent(uint32_t openHandle, uint32_t event, void* data, uint32_t dataLength,
                                     uint32_t totalLength, uint32_t flags) {
  if (event == CHANNEL_EVENT_WRITE_COMPLETE || event == CHANNEL_EVENT_WRITE_CANCELLED) {
    std::lock_guard<std::mutex> guard(copiesLock_);
    if (copies_.erase(data)) std::free(data);
  }
  if (!g_currentRegistry) return;
  for (size_t i = 0; i < g_currentRegistry->Count(); ++i) {
    auto* channel = dynamic_cast<WTSVirtualChannel*>(g_currentRegistry->GetAt(i));
    if (channel && channel->OpenHandle() == openHandle) {
      channel->OnOpenEvent(event, data, dataLength, totalLength, flags);
      return;
    }
  }
}

void WTSVirtualChannels::CloseChannel(uint32_t openHandle) {
  if (g_close) g_close(openHandle);
}

// ---- WTSVirtualChannelsCom --------------------------------------------------------

WTSVirtualChannelsCom* WTSVirtualChannelsCom::Instance() {
  if (!g_manager) {
    g_manager = new (std::nothrow) WTSVirtualChannelsCom();
    if (g_manager) {
      const HRESULT hr = CoInitialize(nullptr);
      g_manager->comInitialized_ = hr == S_OK || hr == S_FALSE;
    }
  }
  return g_manager;
}

void WTSVirtualChannelsCom::DeleteInstance() {
  delete g_manager;
  g_manager = nullptr;
}

WTSVirtualChannelsCom* WTSVirtualChannelsCom::Current() { return g_manager; }

void WTSVirtualChannelsCom::OnInitEvent(void* initHandle, uint32_t event, void* data, uint32_t dataLength) {
  WTSVirtualChannels::OnInitEvent(initHandle, event, data, dataLength);
  if (event == CHANNEL_EVENT_DISCONNECTED && comInitialized_) {
    CoUninitialize();
    comInitialized_ = false;
  }
}

// ---- The library's add-in state ----------------------------------------------------

void CreateChannelRegistry() {
  if (!g_registry) g_registry = new InterProcessDataChannels();
}

void DestroyChannelRegistry() {
  if (g_currentRegistry == g_registry) g_currentRegistry = nullptr;
  delete g_registry;
  g_registry = nullptr;
}

InterProcessDataChannels* CurrentChannelRegistry() { return g_currentRegistry; }

int32_t ChannelEntry(PCHANNEL_ENTRY_POINTS entryPoints) {
  WTSVirtualChannelsCom* manager = WTSVirtualChannelsCom::Instance();
  if (!manager) return FALSE;
  g_currentRegistry = g_registry;

  if (g_currentRegistry) {
    auto* channel = new VornSoftwareMessageChannel(manager, new ZovSoftwareMessageHandler());
    channel->SetName("ZOV");
    channel->SetOptions(WTSVirtualChannel::kDefaultOptions);
    g_currentRegistry->Add(channel);
  }
  const bool result = manager->Initialize(entryPoints);

  // The queues are opened whatever the client answered; either may stay
  // absent, and the commands that use it then do without.
  if (!g_incoming) g_incoming = OpenQueue("ZovMessageQueue");
  if (!g_outgoing) g_outgoing = OpenQueue("MitchellMessageQueue");
  return result ? TRUE : FALSE;
}

void ExitChannelAddin() {
  WTSVirtualChannelsCom::DeleteInstance();
  ReleaseQueue(&g_incoming);
  ReleaseQueue(&g_outgoing);
  std::lock_guard<std::mutex> guard(g_messageClassLock);
  if (g_messageClass) g_messageClass->Release();
  g_messageClass = nullptr;
}

HRESULT NewSoftwareMessage(IZovSoftwareMessage** message) {
  if (!message) return E_POINTER;
  *message = nullptr;
  ComPtr<IClassFactory> factory;
  {
    std::lock_guard<std::mutex> guard(g_messageClassLock);
    if (!g_messageClass) {
      const HRESULT hr = CoGetClassObject(kClsidSoftwareMessage, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                          reinterpret_cast<void**>(&g_messageClass));
      if (FAILED(hr)) return hr;
    }
    factory = ComPtr<IClassFactory>(g_messageClass);
  }
  return factory->CreateInstance(nullptr, IID_IZovSoftwareMessage, reinterpret_cast<void**>(message));
}

IZovGlobalQueue* IncomingQueue() { return g_incoming; }
IZovGlobalQueue* OutgoingQueue() { return g_outgoing; }

}  // namespace zov
