// For tests of the channel's two ends: the 8-byte header of a chunk as the
// framing writes it, and a channel folder of the test's own.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <string>

#include "platform/com/test_support.h"

namespace zov::testing {

// An 8-byte chunk header: the message's total length and the chunk's flags,
// each little-endian.
inline std::string ChunkHeader(uint32_t total, uint32_t flags) {
  std::string h;
  for (uint32_t v : {total, flags})
    for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
  return h;
}

// $ZOV_CHANNEL_DIR set to a folder of a temporary directory while in scope.
class ChannelDir {
 public:
  ChannelDir() { setenv("ZOV_CHANNEL_DIR", Folder().c_str(), 1); }
  ~ChannelDir() { unsetenv("ZOV_CHANNEL_DIR"); }
  ChannelDir(const ChannelDir&) = delete;
  ChannelDir& operator=(const ChannelDir&) = delete;
  std::string Folder() const { return dir_.File("channels"); }

 private:
  TempDir dir_;
};

}  // namespace zov::testing
