// A first-in, first-out queue of texts in a named shared-memory section that
// several processes open by one name (the engine of "Wirrow.GlobalQueue").
//
// Layout (an interface other programs read and write byte for byte): 0x20000
// bytes; int32 Count at 0, int32 UsedBytes at 4, int32 Limit (131060, the
// size less 12, written by the creator) at 8, then the entries from offset 12,
// oldest first, each UTF-16LE text followed by one 16-bit zero. Integers are
// little-endian.
//
// Names: the section is "Visibility\Name" (only "Name" when Visibility is
// empty), its mutex that text followed by "Mutex"; both map to owner-only
// objects through platform/ipc. Every use of the header happens under the
// mutex and is checked first: a header that is not sound (a Limit other than
// 131060, UsedBytes outside 0..Limit or odd, a Count below 0 or above what the
// bytes can hold, an entry without its terminator inside UsedBytes) is an
// error, never a length to copy. The last object to let go of a section
// removes it, so its entries live as long as some process holds the queue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ipc/ipc.h"

namespace zov {

class SharedQueue {
 public:
  static constexpr size_t kSectionSize = 0x20000;
  static constexpr int32_t kLimit = kSectionSize - 12;

  SharedQueue() = default;
  SharedQueue(const SharedQueue&) = delete;
  SharedQueue& operator=(const SharedQueue&) = delete;
  ~SharedQueue() { Release(); }

  // Binds to the section and mutex of the names on first use (later calls
  // reuse them whatever the names say); false with the error text.
  bool Open(std::string_view visibility, std::string_view name, std::string* error);
  // Under the mutex: whether the queue holds no entry.
  bool Empty(bool* empty, std::string* error);
  // Appends the text up to its first zero character; "Queue is full!" when
  // UsedBytes + its bytes + 2 would not stay below Limit.
  bool Add(std::u16string_view text, std::string* error);
  // Takes the oldest entry; *taken false (and "") when the queue is empty.
  bool Remove(std::u16string* text, bool* taken, std::string* error);
  // Lets go of the section, removing it when no other holder remains.
  void Release();

 private:
  bool CheckHeader(std::string* error) const;

  ipc::NamedLock mutex_;
  ipc::SharedSection section_;
};

}  // namespace zov
