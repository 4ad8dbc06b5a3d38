// RasSession: the dial-up object's algorithms over the provider.
#include "wirrow/dialup/ras_session.h"

#include <cstdio>
#include <thread>

namespace zov {

namespace {

// Cuts UTF-8 text to at most `bytes` bytes without splitting a character.
std::string Cut(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

const char* StatusText(uint32_t state) {
  switch (state) {
    case ras::kOpenPort:
      return "Opening port....";
    case ras::kConnectDevice:
      return "Connecting....";
    case ras::kAuthenticate:
      return "Authenticating....";
    case ras::kAuthenticated:
      return "Authenticated.";
    case ras::kPrepareForCallback:
      return "Preparing for callback....";
    default:
      return nullptr;
  }
}

}  // namespace

// The state of one dial, shared with the provider's event thread. Whoever
// unregisters it (the event of its end, a cancel, a dial that failed at
// once) finishes it, exactly once.
struct RasSession::DialWait {
  std::mutex m;
  std::condition_variable cv;
  bool registered = true;
  bool finished = false;
  bool cancelRequested = false;
  bool handleCleared = false;
  uint32_t endCode = 0;
  ConnHandle handle = 0;
  StatusCallback status;

  void Finish(uint32_t code) {
    std::lock_guard<std::mutex> lock(m);
    endCode = code;
    finished = true;
    cv.notify_all();
  }
  // Takes the dial out of the registered state; false when someone else did.
  bool Unregister() {
    std::lock_guard<std::mutex> lock(m);
    if (!registered) return false;
    registered = false;
    return true;
  }
  void ClearHandle() {
    std::lock_guard<std::mutex> lock(m);
    handle = 0;
    handleCleared = true;
  }
};

RasSession::RasSession(std::unique_ptr<DialUpProvider> provider) : RasSession(std::move(provider), Options()) {}

RasSession::RasSession(std::unique_ptr<DialUpProvider> provider, Options options)
    : provider_(std::move(provider)), options_(options) {}

RasSession::~RasSession() {
  if (held_ && provider_->Installed()) HangUpAndWait(held_);
}

bool RasSession::Installed() { return provider_->Installed(); }

const char* RasSession::GetFirstEntry(std::string* entry, long* result) {
  *result = ras::kNotLoaded;
  entry->clear();
  if (!provider_->Installed()) return kNotFound;
  entries_.clear();
  nextEntry_ = 0;
  *result = static_cast<long>(provider_->EnumEntries(&entries_));
  if (*result == 0 && !entries_.empty()) {
    *entry = entries_[0];
    nextEntry_ = 1;
  } else {
    entries_.clear();
  }
  return nullptr;
}

const char* RasSession::GetNextEntry(std::string* entry, long* result) {
  *result = ras::kNotLoaded;
  entry->clear();
  if (!provider_->Installed()) return kNotFound;
  *result = 0;
  if (nextEntry_ < entries_.size()) *entry = entries_[nextEntry_++];
  return nullptr;
}

const char* RasSession::GetFirstConnection(std::string* connection, long* result) {
  *result = ras::kNotLoaded;
  connection->clear();
  if (!provider_->Installed()) return kNotFound;
  connections_.clear();
  nextConnection_ = 0;
  *result = static_cast<long>(provider_->EnumConnections(&connections_));
  if (*result == 0 && !connections_.empty()) {
    *connection = connections_[0];
    nextConnection_ = 1;
  } else {
    connections_.clear();
  }
  return nullptr;
}

const char* RasSession::GetNextConnection(std::string* connection, long* result) {
  *result = ras::kNotLoaded;
  connection->clear();
  if (!provider_->Installed()) return kNotFound;
  *result = 0;
  if (nextConnection_ < connections_.size()) *connection = connections_[nextConnection_++];
  return nullptr;
}

uint32_t RasSession::HangUpAndWait(ConnHandle handle) {
  uint32_t state = 0, error = 0;
  uint32_t result = 0;
  if (provider_->GetConnectStatus(handle, &state, &error) != ras::kInvalidHandle) result = provider_->HangUp(handle);
  // Wait until the provider no longer knows the connection; other answers
  // are waited out too, but only up to the bound.
  const auto deadline = std::chrono::steady_clock::now() + options_.hangUpBound;
  while (provider_->GetConnectStatus(handle, &state, &error) != ras::kInvalidHandle) {
    if (std::chrono::steady_clock::now() >= deadline) return result ? result : ras::kRequestTimeout;
    std::this_thread::sleep_for(options_.pollInterval);
  }
  return result;
}

const char* RasSession::Dial(DialParams params, long* result, StatusCallback status) {
  *result = ras::kNotLoaded;
  if (!provider_->Installed()) return kNotFound;
  if (params.userName.empty() && params.password.empty()) {
    DialParams stored;
    if (provider_->GetEntryDialParams(params.entry, &stored) == 0) {
      if (!stored.userName.empty()) params.userName = stored.userName;
      if (!stored.password.empty()) params.password = stored.password;
    }
  }
  params.entry = Cut(params.entry, 256);
  params.phoneNumber = Cut(params.phoneNumber, 128);
  params.callbackNumber = Cut(params.callbackNumber, 128);
  params.userName = Cut(params.userName, 256);
  params.password = Cut(params.password, 256);
  params.domain = Cut(params.domain, 15);

  auto wait = std::make_shared<DialWait>();
  wait->status = std::move(status);
  {
    std::lock_guard<std::mutex> lock(dialMutex_);
    activeDial_ = wait;
  }
  RasSession* self = this;
  DialEvent events = [wait, self](ConnHandle handle, uint32_t state, uint32_t error) {
    {
      std::lock_guard<std::mutex> lock(wait->m);
      if (!wait->registered) return;
    }
    if (error != 0) {
      if (!wait->Unregister()) return;
      if (handle) self->HangUpAndWait(handle);
      wait->ClearHandle();
      std::this_thread::sleep_for(self->options_.errorPause);
      wait->Finish(error);
      return;
    }
    if (state == ras::kConnected) {
      if (wait->Unregister()) wait->Finish(0);
      return;
    }
    if (state == ras::kDisconnected) {
      if (!wait->Unregister()) return;
      wait->ClearHandle();
      wait->Finish(2);
      return;
    }
    const char* text = StatusText(state);
    if (text && wait->status && !wait->status(text)) {
      std::lock_guard<std::mutex> lock(wait->m);
      wait->cancelRequested = true;
      wait->cv.notify_all();
    }
  };

  ConnHandle handle = 0;
  const uint32_t started = provider_->Dial(params, events, &handle);
  {
    std::lock_guard<std::mutex> lock(wait->m);
    if (!wait->handleCleared) wait->handle = handle;
  }
  if (started != 0) {
    // The dial did not start: its handle, if any, stays held for HangUp.
    wait->Unregister();
    wait->Finish(started);
  }
  std::unique_lock<std::mutex> lock(wait->m);
  for (;;) {
    wait->cv.wait(lock, [&] { return wait->finished || wait->cancelRequested; });
    if (wait->finished) break;
    wait->cancelRequested = false;
    if (!wait->registered) continue;  // a pending finish ends the dial
    wait->registered = false;
    const ConnHandle toHangUp = wait->handle;
    lock.unlock();
    if (toHangUp) HangUpAndWait(toHangUp);
    wait->ClearHandle();
    wait->Finish(2);
    lock.lock();
  }
  *result = static_cast<long>(wait->endCode);
  held_ = wait->handle;
  lock.unlock();
  std::lock_guard<std::mutex> guard(dialMutex_);
  activeDial_.reset();
  return nullptr;
}

void RasSession::CancelDial() {
  std::lock_guard<std::mutex> guard(dialMutex_);
  if (!activeDial_) return;
  std::lock_guard<std::mutex> lock(activeDial_->m);
  activeDial_->cancelRequested = true;
  activeDial_->cv.notify_all();
}

const char* RasSession::HangUp(long* result) {
  *result = ras::kNotLoaded;
  if (!provider_->Installed()) return kNotFound;
  if (!held_) {
    *result = 0;
    return nullptr;
  }
  const uint32_t code = HangUpAndWait(held_);
  // A connection that would not go stays held, so a later call can retry.
  if (code != ras::kRequestTimeout) held_ = 0;
  *result = static_cast<long>(code);
  return nullptr;
}

const char* RasSession::ConnectionNotification(long fd, bool onConnect, bool onDisconnect) {
  if (!provider_->Installed()) return kNotFound;
  uint32_t flags = 0;
  if (onConnect) flags |= ras::kNotifyConnection;
  if (onDisconnect) flags |= ras::kNotifyDisconnection;
  provider_->ConnectionNotification(held_, static_cast<int>(fd), flags);
  return nullptr;
}

// The held connection's state; false-ish (no state) when none or the call failed.
const char* RasSession::Status(uint32_t* state) {
  *state = ras::kDisconnected + 1;  // no state
  if (!provider_->Installed()) return kNotFound;
  uint32_t s = 0, error = 0;
  if (held_ && provider_->GetConnectStatus(held_, &s, &error) == 0) *state = s;
  return nullptr;
}

const char* RasSession::Connected(bool* value) {
  *value = false;
  uint32_t state;
  if (const char* e = Status(&state)) return e;
  *value = state == ras::kConnected;
  return nullptr;
}

const char* RasSession::Connecting(bool* value) {
  *value = false;
  uint32_t state;
  if (const char* e = Status(&state)) return e;
  *value = state != ras::kDisconnected + 1 && state != ras::kConnected && state != ras::kDisconnected;
  return nullptr;
}

const char* RasSession::Disconnected(bool* value) {
  *value = true;
  uint32_t state;
  if (const char* e = Status(&state)) return e;
  *value = state == ras::kDisconnected + 1 || state == ras::kDisconnected;
  return nullptr;
}

const char* RasSession::GetResultString(long code, std::string* text) {
  text->clear();
  if (!provider_->Installed()) {
    *text = kNotFound;
    return kNotFound;
  }
  if (code >= 600 && code <= 868) {
    *text = RasErrorText(static_cast<uint32_t>(code));
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Unknown RAS error %ld.", code);
    *text = buffer;
  }
  return nullptr;
}

}  // namespace zov
