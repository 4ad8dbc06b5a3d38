// The channel host: add-ins, their channels, the client's four functions and
// the host thread that turns socket activity into the add-ins' events.
#include "tools/channelhost/channel_host.h"

#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/vchannel/channel_api.h"
#include "platform/vchannel/virtual_channel.h"

namespace zov::channelhost {

namespace {

struct AddIn {
  std::string path;
  void* library = nullptr;
  PCHANNEL_INIT_EVENT_FN initEvent = nullptr;
};

struct Channel {
  AddIn* addIn = nullptr;
  std::string name;
  uint32_t options = 0;
  vchannel::ChannelListener listener;
  vchannel::ChannelEnd end;       // the connected server end, when there is one
  std::mutex writeLock;           // one write's packets stay together
  uint32_t openHandle = 0;        // 0: not open
  PCHANNEL_OPEN_EVENT_FN openEvent = nullptr;
};

// A write's report, made on the host thread outside the state lock.
struct WriteReport {
  PCHANNEL_OPEN_EVENT_FN report;
  uint32_t openHandle;
  uint32_t event;
  void* userData;
};

// The one host of the process (the client's functions carry no context).
struct HostState {
  std::mutex lock;
  std::vector<std::unique_ptr<AddIn>> addIns;
  std::vector<std::unique_ptr<Channel>> channels;
  AddIn* entering = nullptr;  // the add-in inside its VirtualChannelEntry
  uint32_t nextHandle = 1;
  std::deque<WriteReport> reports;  // waiting for the host thread
  int wake = -1;
  std::thread::id hostThread;
  bool stopping = false;
  std::thread thread;
};

HostState* g_host = nullptr;

void Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(g_host->wake, &one, sizeof one);
}

// Under the lock.
Channel* ChannelOfHandle(uint32_t handle) {
  if (!handle) return nullptr;
  for (auto& channel : g_host->channels)
    if (channel->openHandle == handle) return channel.get();
  return nullptr;
}

void PutLe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The message as chunks of the framing (vchannel::EncodeMessage's packets),
// built in one buffer; false when the peer did not take them all.
bool SendChunks(int fd, const char* data, uint32_t length) {
  char packet[vchannel::kMaxPacket];
  uint32_t at = 0;
  do {
    const uint32_t n = std::min<uint32_t>(vchannel::kChunkBody, length - at);
    PutLe32(packet, length);
    PutLe32(packet + 4, (at == 0 ? vchannel::kFlagFirst : 0) | (at + n == length ? vchannel::kFlagLast : 0));
    std::memcpy(packet + vchannel::kHeaderSize, data + at, n);
    ssize_t sent;
    do {
      sent = send(fd, packet, vchannel::kHeaderSize + n, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(vchannel::kHeaderSize + n)) return false;
    at += n;
  } while (at < length);
  return true;
}

uint32_t VirtualChannelInit(void** initHandle, PCHANNEL_DEF channels, int32_t channelCount, uint32_t,
                            PCHANNEL_INIT_EVENT_FN initEvent) {
  std::lock_guard<std::mutex> guard(g_host->lock);
  AddIn* addIn = g_host->entering;
  if (!addIn) return CHANNEL_RC_NOT_IN_VIRTUALCHANNELENTRY;
  if (addIn->initEvent) return CHANNEL_RC_ALREADY_INITIALIZED;
  if (!initHandle || !initEvent) return CHANNEL_RC_BAD_PROC;
  if (channelCount < 0 || (channelCount > 0 && !channels)) return CHANNEL_RC_BAD_CHANNEL;
  for (int32_t i = 0; i < channelCount; ++i) {
    const std::string name(channels[i].name, strnlen(channels[i].name, CHANNEL_NAME_LEN));
    if (name.empty()) return CHANNEL_RC_BAD_CHANNEL;
    for (auto& existing : g_host->channels)
      if (strcasecmp(existing->name.c_str(), name.c_str()) == 0) return CHANNEL_RC_BAD_CHANNEL;
  }
  for (int32_t i = 0; i < channelCount; ++i) {
    auto channel = std::make_unique<Channel>();
    channel->addIn = addIn;
    channel->name.assign(channels[i].name, strnlen(channels[i].name, CHANNEL_NAME_LEN));
    channel->options = channels[i].options;
    g_host->channels.push_back(std::move(channel));
  }
  addIn->initEvent = initEvent;
  *initHandle = addIn;
  return CHANNEL_RC_OK;
}

uint32_t VirtualChannelOpen(void* initHandle, uint32_t* openHandle, const char* channelName,
                            PCHANNEL_OPEN_EVENT_FN openEvent) {
  std::lock_guard<std::mutex> guard(g_host->lock);
  if (!openHandle || !channelName || !openEvent) return CHANNEL_RC_BAD_PROC;
  for (auto& channel : g_host->channels) {
    if (channel->addIn != initHandle) continue;
    if (strcasecmp(channel->name.c_str(), std::string(channelName, strnlen(channelName, CHANNEL_NAME_LEN)).c_str()) != 0)
      continue;
    if (channel->openHandle) return CHANNEL_RC_ALREADY_OPEN;
    if (!channel->end.IsOpen()) return CHANNEL_RC_NOT_CONNECTED;
    channel->openHandle = g_host->nextHandle++;
    channel->openEvent = openEvent;
    *openHandle = channel->openHandle;
    return CHANNEL_RC_OK;
  }
  for (auto& addIn : g_host->addIns)
    if (addIn.get() == initHandle) return CHANNEL_RC_UNKNOWN_CHANNEL_NAME;
  return CHANNEL_RC_BAD_INIT_HANDLE;
}

uint32_t VirtualChannelClose(uint32_t openHandle) {
  std::lock_guard<std::mutex> guard(g_host->lock);
  Channel* channel = ChannelOfHandle(openHandle);
  if (!channel) return CHANNEL_RC_BAD_CHANNEL_HANDLE;
  channel->openHandle = 0;
  channel->openEvent = nullptr;
  return CHANNEL_RC_OK;
}

uint32_t VirtualChannelWrite(uint32_t openHandle, void* data, uint32_t dataLength, void* userData) {
  std::unique_lock<std::mutex> guard(g_host->lock);
  Channel* channel = ChannelOfHandle(openHandle);
  if (!channel) return CHANNEL_RC_BAD_CHANNEL_HANDLE;
  if (!data) return CHANNEL_RC_NULL_DATA;
  if (dataLength == 0) return CHANNEL_RC_ZERO_LENGTH;
  const int fd = channel->end.fd();
  PCHANNEL_OPEN_EVENT_FN report = channel->openEvent;
  std::unique_lock<std::mutex> writing(channel->writeLock);
  guard.unlock();
  // Sent on the caller's thread (the socket holds what the peer has not read
  // yet); the report comes on the host thread afterwards.
  const bool sent = fd >= 0 && SendChunks(fd, static_cast<const char*>(data), dataLength);
  writing.unlock();
  guard.lock();
  g_host->reports.push_back(
      {report, openHandle, sent ? uint32_t{CHANNEL_EVENT_WRITE_COMPLETE} : uint32_t{CHANNEL_EVENT_WRITE_CANCELLED}, userData});
  // The host thread itself delivers the report after its callback returns.
  if (std::this_thread::get_id() != g_host->hostThread) Wake();
  return CHANNEL_RC_OK;
}

CHANNEL_ENTRY_POINTS EntryPoints() {
  CHANNEL_ENTRY_POINTS points{};
  points.cbSize = sizeof points;
  points.protocolVersion = VIRTUAL_CHANNEL_VERSION_WIN2000;
  points.pVirtualChannelInit = VirtualChannelInit;
  points.pVirtualChannelOpen = VirtualChannelOpen;
  points.pVirtualChannelClose = VirtualChannelClose;
  points.pVirtualChannelWrite = VirtualChannelWrite;
  return points;
}

uint32_t ReadLe32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// Makes the queued write reports.
void DeliverEvents() {
  for (;;) {
    WriteReport r;
    {
      std::lock_guard<std::mutex> guard(g_host->lock);
      if (g_host->reports.empty()) return;
      r = g_host->reports.front();
      g_host->reports.pop_front();
    }
    if (r.report) r.report(r.openHandle, r.event, r.userData, sizeof(void*), sizeof(void*), 0);
  }
}

void InitEvent(AddIn* addIn, uint32_t event) {
  if (addIn->initEvent) addIn->initEvent(addIn, event, nullptr, 0);
}

// The channel's peer has gone: the channel closes.
void Disconnect(Channel* channel) {
  {
    std::lock_guard<std::mutex> guard(g_host->lock);
    std::lock_guard<std::mutex> writing(channel->writeLock);
    channel->end.Close();
    channel->openHandle = 0;
    channel->openEvent = nullptr;
  }
  InitEvent(channel->addIn, CHANNEL_EVENT_DISCONNECTED);
}

void Accept(Channel* channel) {
  vchannel::ChannelEnd end = channel->listener.Accept(0);
  if (!end.IsOpen()) return;
  // A peer that takes nothing for 30 seconds fails the write.
  timeval timeout{30, 0};
  setsockopt(end.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  {
    std::lock_guard<std::mutex> guard(g_host->lock);
    std::lock_guard<std::mutex> writing(channel->writeLock);
    channel->end = std::move(end);
  }
  InitEvent(channel->addIn, CHANNEL_EVENT_CONNECTED);
}

void Receive(Channel* channel) {
  char packet[vchannel::kMaxPacket];
  ssize_t size;
  do {
    size = recv(channel->end.fd(), packet, sizeof packet, MSG_DONTWAIT);
  } while (size < 0 && errno == EINTR);
  if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (size <= 0) return Disconnect(channel);  // closed (no packet is ever empty) or failed
  if (static_cast<size_t>(size) < vchannel::kHeaderSize) return;  // not even a header
  PCHANNEL_OPEN_EVENT_FN report;
  uint32_t handle;
  {
    std::lock_guard<std::mutex> guard(g_host->lock);
    report = channel->openEvent;
    handle = channel->openHandle;
  }
  if (!report) return;  // the add-in has not opened the channel
  const uint32_t total = ReadLe32(packet);
  const uint32_t flags = ReadLe32(packet + 4);
  report(handle, CHANNEL_EVENT_DATA_RECEIVED, packet + vchannel::kHeaderSize,
         static_cast<uint32_t>(size - static_cast<ssize_t>(vchannel::kHeaderSize)), total, flags);
}

void Run() {
  std::vector<pollfd> fds;
  std::vector<std::pair<Channel*, bool>> owners;  // the channel of each fd after the first; true: its end
  for (;;) {
    DeliverEvents();
    fds.assign(1, pollfd{g_host->wake, POLLIN, 0});
    owners.clear();
    {
      std::lock_guard<std::mutex> guard(g_host->lock);
      if (g_host->stopping) break;
      for (auto& channel : g_host->channels) {
        if (channel->end.IsOpen()) {
          fds.push_back(pollfd{channel->end.fd(), POLLIN, 0});
          owners.emplace_back(channel.get(), true);
        } else if (channel->listener.fd() >= 0) {
          fds.push_back(pollfd{channel->listener.fd(), POLLIN, 0});
          owners.emplace_back(channel.get(), false);
        }
      }
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] ssize_t n = read(g_host->wake, &count, sizeof count);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto [channel, isEnd] = owners[i - 1];
      if (isEnd)
        Receive(channel);
      else
        Accept(channel);
      DeliverEvents();
    }
  }
  for (auto& addIn : g_host->addIns) InitEvent(addIn.get(), CHANNEL_EVENT_TERMINATED);
  DeliverEvents();
}

}  // namespace

ChannelHost::ChannelHost() {
  g_host = new HostState();
  g_host->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ChannelHost::~ChannelHost() {
  Stop();
  // The add-ins go in the reverse order of their loading; an add-in that
  // closes its channels on the way out finds the functions still there.
  for (auto it = g_host->addIns.rbegin(); it != g_host->addIns.rend(); ++it)
    if ((*it)->library) dlclose((*it)->library);
  if (g_host->wake >= 0) close(g_host->wake);
  delete g_host;
  g_host = nullptr;
}

bool ChannelHost::LoadAddIn(const std::string& path, std::string* error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* text = dlerror();
    *error = text ? text : "cannot be loaded";
    return false;
  }
  auto entry = reinterpret_cast<PVIRTUALCHANNELENTRY>(dlsym(library, "VirtualChannelEntry"));
  if (!entry) {
    *error = path + " has no VirtualChannelEntry";
    dlclose(library);
    return false;
  }
  auto addIn = std::make_unique<AddIn>();
  addIn->path = path;
  addIn->library = library;
  AddIn* raw = addIn.get();
  {
    std::lock_guard<std::mutex> guard(g_host->lock);
    g_host->addIns.push_back(std::move(addIn));
    g_host->entering = raw;
  }
  CHANNEL_ENTRY_POINTS points = EntryPoints();
  const int32_t kept = entry(&points);
  std::lock_guard<std::mutex> guard(g_host->lock);
  g_host->entering = nullptr;
  if (!kept) {
    *error = path + ": VirtualChannelEntry refused to start";
    // Its channels go with it; the library stays loaded until the host ends,
    // as the add-in may have left threads or objects behind.
    std::erase_if(g_host->channels, [raw](const auto& channel) { return channel->addIn == raw; });
    raw->initEvent = nullptr;
    return false;
  }
  return true;
}

bool ChannelHost::Start(std::string* error) {
  {
    std::lock_guard<std::mutex> guard(g_host->lock);
    for (auto& channel : g_host->channels) {
      int code = 0;
      if (!channel->listener.Listen(channel->name, &code)) {
        *error = "channel " + channel->name + ": " + strerror(code);
        return false;
      }
    }
  }
  for (auto& addIn : g_host->addIns) InitEvent(addIn.get(), CHANNEL_EVENT_INITIALIZED);
  std::lock_guard<std::mutex> guard(g_host->lock);
  g_host->thread = std::thread(Run);
  g_host->hostThread = g_host->thread.get_id();
  return true;
}

void ChannelHost::Stop() {
  if (!g_host->thread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(g_host->lock);
    g_host->stopping = true;
    Wake();
  }
  g_host->thread.join();
  std::lock_guard<std::mutex> guard(g_host->lock);
  for (auto& channel : g_host->channels) {
    std::lock_guard<std::mutex> writing(channel->writeLock);
    channel->end.Close();
    channel->listener.Close();
  }
}

std::vector<std::string> ChannelHost::ChannelNames() const {
  std::lock_guard<std::mutex> guard(g_host->lock);
  std::vector<std::string> names;
  for (auto& channel : g_host->channels) names.push_back(channel->name);
  return names;
}

}  // namespace zov::channelhost
