// SharedQueue: the shared-memory queue, its names, lock and sound-header checks.
#include "wirrow/channel/global_queue.h"

#include <cstdio>
#include <cstring>

#include "wirrow/util/text_helpers.h"

namespace zov {

namespace {

constexpr size_t kCount = 0, kUsed = 4, kLimitAt = 8, kEntries = 12;
constexpr char kCorrupt[] = "Queue is corrupt!";

int32_t Get32(const unsigned char* base, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | base[at + i];
  return static_cast<int32_t>(v);
}

void Put32(unsigned char* base, size_t at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) base[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

bool SharedQueue::Open(std::string_view visibility, std::string_view name, std::string* error) {
  if (name.empty()) {
    *error = "Specify a name for the queue before using it.";
    return false;
  }
  const std::string sectionName =
      visibility.empty() ? std::string(name) : std::string(visibility) + "\\" + std::string(name);
  if (!mutex_.IsOpen()) {
    int code = 0;
    const std::string path = ipc::LockPath(sectionName + "Mutex", &code);
    if (path.empty() || !mutex_.Open(path, &code)) {
      *error = "Unable to create memory map mutex.  " + SystemMessageText(code);
      return false;
    }
  }
  if (!section_.IsOpen()) {
    // Opening and the first header happen under the mutex, so nobody sees a
    // section that is being made or removed.
    ipc::NamedLockGuard lock(mutex_);
    bool created = false;
    int code = 0;
    if (!section_.OpenOrCreate(ipc::SectionName(sectionName), kSectionSize, &created, &code)) {
      char text[64];
      std::snprintf(text, sizeof text, ". Error %x", static_cast<unsigned>(code));
      *error = "Unable to allocate memory map " + sectionName + text;
      return false;
    }
    if (created) {
      Put32(section_.data(), kLimitAt, kLimit);
      Put32(section_.data(), kCount, 0);
      Put32(section_.data(), kUsed, 0);
    }
  }
  return true;
}

bool SharedQueue::CheckHeader(std::string* error) const {
  const unsigned char* base = section_.data();
  const int32_t count = Get32(base, kCount), used = Get32(base, kUsed), limit = Get32(base, kLimitAt);
  const bool sound = limit == kLimit && used >= 0 && used <= limit && used % 2 == 0 && count >= 0 &&
                     count <= used / 2 && (count == 0) == (used == 0);
  if (!sound) *error = kCorrupt;
  return sound;
}

bool SharedQueue::Empty(bool* empty, std::string* error) {
  ipc::NamedLockGuard lock(mutex_);
  if (!CheckHeader(error)) return false;
  *empty = Get32(section_.data(), kCount) <= 0;
  return true;
}

bool SharedQueue::Add(std::u16string_view text, std::string* error) {
  text = text.substr(0, text.find(u'\0'));
  ipc::NamedLockGuard lock(mutex_);
  if (!CheckHeader(error)) return false;
  unsigned char* base = section_.data();
  const int32_t used = Get32(base, kUsed);
  const int64_t n = static_cast<int64_t>(text.size()) * 2 + 2;
  if (used + n >= Get32(base, kLimitAt)) {
    *error = "Queue is full!";
    return false;
  }
  unsigned char* at = base + kEntries + used;
  for (char16_t c : text) {
    *at++ = static_cast<unsigned char>(c & 0xFF);
    *at++ = static_cast<unsigned char>(c >> 8);
  }
  *at++ = 0;
  *at = 0;
  Put32(base, kUsed, static_cast<int32_t>(used + n));
  Put32(base, kCount, Get32(base, kCount) + 1);
  return true;
}

bool SharedQueue::Remove(std::u16string* text, bool* taken, std::string* error) {
  text->clear();
  *taken = false;
  ipc::NamedLockGuard lock(mutex_);
  if (!CheckHeader(error)) return false;
  unsigned char* base = section_.data();
  const int32_t count = Get32(base, kCount), used = Get32(base, kUsed);
  if (count <= 0) return true;
  const unsigned char* entries = base + kEntries;
  int32_t end = 0;
  while (end + 1 < used && (entries[end] | entries[end + 1]) != 0) end += 2;
  if (end + 1 >= used) {
    *error = kCorrupt;
    return false;
  }
  text->reserve(static_cast<size_t>(end / 2));
  for (int32_t i = 0; i < end; i += 2) text->push_back(static_cast<char16_t>(entries[i] | (entries[i + 1] << 8)));
  const int32_t entryBytes = end + 2;
  std::memmove(base + kEntries, base + kEntries + entryBytes, static_cast<size_t>(used - entryBytes));
  Put32(base, kUsed, used - entryBytes);
  Put32(base, kCount, count - 1);
  *taken = true;
  return true;
}

void SharedQueue::Release() {
  if (section_.IsOpen() && mutex_.IsOpen()) {
    ipc::NamedLockGuard lock(mutex_);
    if (section_.TryBecomeSoleHolder()) {
      section_.Unlink();
      mutex_.RemoveWhileLocked();
    }
    section_.Close();
  }
  section_.Close();
  mutex_.Close();
}

}  // namespace zov
