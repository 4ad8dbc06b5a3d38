// The registry of channels, one static channel and its reassembly of chunks.
#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "ledgrin/remote/channel_addin.h"
#include "ledgrin/remote/message_box.h"

namespace zov {

namespace {
// Memory reserved at a message's first chunk at most; the rest grows as the
// bytes arrive.
constexpr uint32_t kInitialReserve = 1 << 20;
}  // namespace

void MessageBuffer::Append(const void* data, uint32_t length) {
  if (!data || bytes.size() >= capacity) return;
  const size_t take = std::min<size_t>(length, capacity - bytes.size());
  bytes.append(static_cast<const char*>(data), take);
}

// ---- InterProcessDataChannels ---------------------------------------------------

void InterProcessDataChannels::Add(InterProcessDataChannel* channel) {
  if (channel) channels_.push_front(channel);
}

InterProcessDataChannel* InterProcessDataChannels::Find(const std::string& name) const {
  for (InterProcessDataChannel* channel : channels_)
    if (strcasecmp(channel->GetName().c_str(), name.c_str()) == 0) return channel;
  return nullptr;
}

InterProcessDataChannel* InterProcessDataChannels::GetAt(size_t index) const {
  return index < channels_.size() ? channels_[index] : nullptr;
}

InterProcessDataChannels::~InterProcessDataChannels() {
  for (InterProcessDataChannel* channel : channels_) delete channel;
}

// ---- WTSVirtualChannel ---------------------------------------------------------------

WTSVirtualChannel::~WTSVirtualChannel() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    messages_.clear();
  }
  if (manager_ && openHandle_) WTSVirtualChannels::CloseChannel(openHandle_);
}

void WTSVirtualChannel::SetName(const std::string& name) { name_ = name.substr(0, CHANNEL_NAME_LEN); }

bool WTSVirtualChannel::Write(const void* data, uint32_t length, bool noCopy) {
  if (!manager_ || !openHandle_) return false;
  return manager_->Write(GetName(), data, length, noCopy);
}

bool WTSVirtualChannel::TakeMessage(std::string* message) {
  std::lock_guard<std::mutex> guard(lock_);
  if (messages_.empty() || !messages_.front()->Complete()) {
    message->clear();
    return false;
  }
  *message = std::move(messages_.front()->bytes);
  messages_.pop_front();
  return true;
}

size_t WTSVirtualChannel::PendingCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return messages_.size();
}

void WTSVirtualChannel::OnOpenEvent(uint32_t event, const void* data, uint32_t dataLength, uint32_t totalLength,
                                    uint32_t flags) {
  if (event != CHANNEL_EVENT_DATA_RECEIVED) return;
  CountedPtr<MessageBuffer> buffer;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (flags & CHANNEL_FLAG_FIRST) {
      // A message whose last chunk never came (a connection lost midway)
      // would otherwise stand before every later one.
      messages_.clear();
      buffer = std::make_shared<MessageBuffer>(totalLength);
      buffer->bytes.reserve(std::min(totalLength, kInitialReserve));
      messages_.push_back(buffer);
    } else if (!messages_.empty()) {
      buffer = messages_.back();
    }
  }
  if (!buffer) return;  // a continuation without its start
  buffer->Append(data, dataLength);
  if (!(flags & CHANNEL_FLAG_LAST)) return;
  if (!buffer->Complete()) {
    const uint32_t received = static_cast<uint32_t>(buffer->bytes.size());
    {
      std::lock_guard<std::mutex> guard(lock_);
      messages_.erase(std::remove(messages_.begin(), messages_.end(), buffer), messages_.end());
    }
    OnIncompleteMessage(received, buffer->capacity);
    return;
  }
  OnMessageComplete();
}

void WTSVirtualChannel::OnIncompleteMessage(uint32_t received, uint32_t total) {
  char text[128];
  std::snprintf(text, sizeof text, "Incomplete message dropped: %u of %u bytes arrived.", received, total);
  ShowMessageBox("Tessan64.VornSoftwareMessageChannel Error", text);
}

}  // namespace zov
