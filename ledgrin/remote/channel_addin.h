// Ledgrin as a channel add-in of the remote-desktop client (the client end of
// the channel "ZOV"): the client calls VirtualChannelEntry, the add-in
// registers the channel, reassembles the chunks the server end writes into
// whole messages, turns each into a "Wirrow.SoftwareMessage", hands it to
// its handler and writes the handler's reply back. At entry it also opens
// the two shared-memory queues of the commands.
//
// Objects and who owns them:
//   InterProcessDataChannels  the process-wide registry of channels (owns
//                             them); made at library load, destroyed at
//                             unload (CreateChannelRegistry and
//                             DestroyChannelRegistry, from the library's
//                             application object)
//   WTSVirtualChannelsCom     the manager of the client's functions, a
//                             singleton made by the entry, deleted at exit
//   WTSVirtualChannel         one static channel: name, options, open
//                             handle, the messages being assembled
//   VornSoftwareMessageChannel  a channel that carries software messages to
//                             its handler (owned) and writes the replies
//
// Reassembly. A chunk flagged FIRST starts a new message of the announced
// total length (an unfinished one before it is dropped); further chunks are
// appended, cut at the total; the chunk flagged LAST completes it. A message
// is handed on only when its bytes reached the total: one whose LAST chunk
// came early is dropped and reported. So a connection lost mid-message never
// delays or corrupts the next one.
//
// Threads. The entry runs on the client's loading thread, the callbacks on
// the client's own thread(s). Each channel's lock guards its list of
// messages; a complete message is processed on the thread that delivered
// its last chunk, COM initialised around it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/vchannel/channel_api.h"

struct IZovGlobalQueue;
struct IZovSoftwareMessage;

namespace zov {

// ---- Channels and their registry -------------------------------------------

// One incoming message being assembled. Its bytes grow as chunks arrive, so
// a peer's announced total reserves no memory it does not send.
struct MessageBuffer {
  explicit MessageBuffer(uint32_t total) : capacity(total) {}
  // Appends at most the bytes still missing to the total.
  void Append(const void* data, uint32_t length);
  bool Complete() const { return bytes.size() == capacity; }

  std::string bytes;
  uint32_t capacity;  // the total announced by the message's first chunk
};

template <class T>
using CountedPtr = std::shared_ptr<T>;

// An abstract data channel between this process and another.
class InterProcessDataChannel {
 public:
  virtual std::string GetName() const = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual bool Write(const void* data, uint32_t length, bool noCopy) = 0;
  // The oldest complete message into *message; false when there is none.
  virtual bool TakeMessage(std::string* message) = 0;
  virtual void OnMessageComplete() = 0;
  virtual ~InterProcessDataChannel() = default;
};

// The registry of channels, newest first; deletes them when destroyed.
class InterProcessDataChannels {
 public:
  InterProcessDataChannels() = default;
  InterProcessDataChannels(const InterProcessDataChannels&) = delete;
  InterProcessDataChannels& operator=(const InterProcessDataChannels&) = delete;

  // Takes ownership; null is ignored.
  virtual void Add(InterProcessDataChannel* channel);
  virtual size_t Count() const { return channels_.size(); }
  // The first channel whose name equals `name` ignoring case; null when none.
  virtual InterProcessDataChannel* Find(const std::string& name) const;
  // 0-based from the newest; null past the end.
  virtual InterProcessDataChannel* GetAt(size_t index) const;
  virtual ~InterProcessDataChannels();

 private:
  std::deque<InterProcessDataChannel*> channels_;
};

class WTSVirtualChannels;

// One static channel of the remote-desktop client.
class WTSVirtualChannel : public InterProcessDataChannel {
 public:
  // Options of a channel that carries framed chunks.
  static constexpr uint32_t kDefaultOptions = CHANNEL_OPTION_ENCRYPT_RDP | CHANNEL_OPTION_SHOW_PROTOCOL;

  explicit WTSVirtualChannel(WTSVirtualChannels* manager) : manager_(manager) {}
  ~WTSVirtualChannel() override;

  std::string GetName() const override { return name_; }
  // Keeps the first 7 characters.
  void SetName(const std::string& name) override;
  // FALSE when the channel has no manager or is not open.
  bool Write(const void* data, uint32_t length, bool noCopy) override;
  bool TakeMessage(std::string* message) override;
  void OnMessageComplete() override {}
  // The client's report for this channel: chunks are reassembled, other
  // events ignored.
  virtual void OnOpenEvent(uint32_t event, const void* data, uint32_t dataLength, uint32_t totalLength,
                           uint32_t flags);

  uint32_t OpenHandle() const { return openHandle_; }
  void SetOpenHandle(uint32_t handle) { openHandle_ = handle; }
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t options) { options_ = options; }
  WTSVirtualChannels* Manager() const { return manager_; }
  // Messages still waiting in the list (complete or being assembled).
  size_t PendingCount();

 protected:
  // A message dropped because its last chunk came before its total.
  virtual void OnIncompleteMessage(uint32_t received, uint32_t total);

 private:
  WTSVirtualChannels* manager_;  // not owned; null: detached
  uint32_t openHandle_ = 0;      // 0: not open
  std::string name_;
  uint32_t options_ = 0;
  std::mutex lock_;
  std::deque<CountedPtr<MessageBuffer>> messages_;  // oldest first
};

// ---- The handler of software messages ----------------------------------------

class VornSoftwareMessageHandler {
 public:
  // The reply to the message (a new reference), or null for no reply.
  virtual IZovSoftwareMessage* HandleMessage(IZovSoftwareMessage* message) = 0;
  virtual ~VornSoftwareMessageHandler() = default;
};

// A channel whose messages are software messages for its handler.
class VornSoftwareMessageChannel : public WTSVirtualChannel {
 public:
  // Takes ownership of the handler (null: messages are reported, not handled).
  VornSoftwareMessageChannel(WTSVirtualChannels* manager, VornSoftwareMessageHandler* handler)
      : WTSVirtualChannel(manager), handler_(handler) {}
  ~VornSoftwareMessageChannel() override;

  void OnMessageComplete() override;
  // Writes the reply's XML text (UTF-16 bytes, no terminator) in one write.
  virtual void SendReply(IZovSoftwareMessage* reply);
  // Reads the bytes as UTF-16 text, loads it into a new software message and
  // has the handler answer it.
  virtual void ProcessReceivedMessage(const std::string& bytes);

 private:
  VornSoftwareMessageHandler* handler_;
};

// ---- The manager of the client's functions ------------------------------------

class WTSVirtualChannels {
 public:
  WTSVirtualChannels() = default;
  WTSVirtualChannels(const WTSVirtualChannels&) = delete;
  WTSVirtualChannels& operator=(const WTSVirtualChannels&) = delete;

  // Keeps the client's functions and registers every channel of the current
  // registry with the client; true when the client accepted them.
  virtual bool Initialize(const CHANNEL_ENTRY_POINTS* entryPoints);
  // Writes to the open channel of that name, through a copy of the bytes
  // unless noCopy (then the caller keeps them until the write is reported).
  virtual bool Write(const std::string& name, const void* data, uint32_t length, bool noCopy);
  // Frees the copies of writes never reported.
  virtual ~WTSVirtualChannels();
  // On CONNECTED every channel is opened and keeps its new handle.
  virtual void OnInitEvent(void* initHandle, uint32_t event, void* data, uint32_t dataLength);
  // Frees the copy of a reported write, and passes the event to the channel
  // of that handle (an unknown handle is ignored).
  virtual void OnOpenEvent(uint32_t openHandle, uint32_t event, void* data, uint32_t dataLength,
                           uint32_t totalLength, uint32_t flags);

  // The client's close function, which a channel calls when deleted.
  static void CloseChannel(uint32_t openHandle);

 private:
  std::mutex copiesLock_;
  std::set<void*> copies_;  // write copies the client has not reported yet
};

// The singleton manager: made by the entry (initialising COM on that thread),
// deleted by the library's exit.
class WTSVirtualChannelsCom : public WTSVirtualChannels {
 public:
  static WTSVirtualChannelsCom* Instance();
  static void DeleteInstance();
  static WTSVirtualChannelsCom* Current();

  ~WTSVirtualChannelsCom() override = default;
  // Also uninitialises COM once on the first DISCONNECTED.
  void OnInitEvent(void* initHandle, uint32_t event, void* data, uint32_t dataLength) override;

 private:
  WTSVirtualChannelsCom() = default;
  bool comInitialized_ = false;
};

// ---- The library's add-in state -------------------------------------------------

// The global registry, made empty at library load and destroyed (with every
// channel in it) at unload.
void CreateChannelRegistry();
void DestroyChannelRegistry();
// The registry the manager works on: set to the global one by the entry.
InterProcessDataChannels* CurrentChannelRegistry();

// The entry's work: the manager, the "ZOV" channel, the client's
// registration and the two queues. TRUE when the client took the channel.
int32_t ChannelEntry(PCHANNEL_ENTRY_POINTS entryPoints);
// The library's exit: deletes the manager and releases the queues.
void ExitChannelAddin();

// A new "Wirrow.SoftwareMessage", made in process through its class object,
// which the add-in looks up once (each message and reply needs one) and
// lets go of at exit.
HRESULT NewSoftwareMessage(IZovSoftwareMessage** message);

// The two queues the entry opened ("ZovMessageQueue" incoming,
// "MitchellMessageQueue" outgoing); null when absent. Borrowed.
IZovGlobalQueue* IncomingQueue();
IZovGlobalQueue* OutgoingQueue();

}  // namespace zov
