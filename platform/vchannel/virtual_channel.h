// The remote-desktop virtual channel between a program on the server (the
// server end, "Wirrow.TerminalServerChannel") and the channel add-in of the
// client, as local sockets.
//
//   zov::vchannel::ChannelListener client;            // the add-in's end
//   client.Listen("ZOV");
//   zov::vchannel::ChannelEnd server;                 // the program's end
//   server.Connect("ZOV");
//   zov::vchannel::ChannelEnd peer = client.Accept(1000);
//   server.WriteMessage(bytes, length);
//   zov::vchannel::Chunk chunk;
//   peer.ReadChunk(&chunk, 1000);                      // first chunk of it
//
// Where. The client end listens on $ZOV_CHANNEL_DIR/<name> (default the folder
// zov-channels in $XDG_RUNTIME_DIR, else /tmp/zov-channels-<uid>; made 0700
// by the listener). A name is cut to its first 7 characters; names that are
// empty or could leave the folder ("/", ".", "..") name no channel. Each end
// checks that its peer runs as the same user (SO_PEERCRED).
//
// Framing. AF_UNIX SOCK_SEQPACKET, in both directions: one packet is one
// chunk, an 8-byte CHANNEL_PDU_HEADER (UINT32 total length of the whole
// message, UINT32 flags: FIRST 1 on its first chunk, LAST 2 on its last;
// little-endian) followed by at most 1600 bytes of the message. A message
// is its sender's bytes (a software message's UTF-16LE text without a
// terminator); the receiver joins the bodies from a FIRST chunk to a LAST one.
//
// Errors are errno values: ECONNREFUSED or ENOENT when nobody listens, EPIPE
// when the peer has gone, EACCES for a peer of another user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zov::vchannel {

constexpr size_t kHeaderSize = 8;
constexpr size_t kChunkBody = 1600;
constexpr size_t kMaxPacket = kHeaderSize + kChunkBody;
constexpr uint32_t kFlagFirst = 0x01;
constexpr uint32_t kFlagLast = 0x02;
constexpr size_t kMaxNameLength = 7;

// One received chunk.
struct Chunk {
  uint32_t totalLength = 0;
  uint32_t flags = 0;
  std::string body;
};

// The packets of one message, in order (one packet with both flags for an
// empty message).
std::vector<std::string> EncodeMessage(const void* data, size_t length);

// The socket path of a channel name; "" with *error set for a name that
// names no channel or a folder that cannot be used. `make` creates the
// folder (the listener does).
std::string ChannelPath(std::string_view name, bool make, int* error);

// One connected end of a channel.
class ChannelEnd {
 public:
  ChannelEnd() = default;
  explicit ChannelEnd(int fd) : fd_(fd) {}
  ChannelEnd(ChannelEnd&& other) noexcept;
  ChannelEnd& operator=(ChannelEnd&& other) noexcept;
  ChannelEnd(const ChannelEnd&) = delete;
  ChannelEnd& operator=(const ChannelEnd&) = delete;
  ~ChannelEnd() { Close(); }

  // Connects to the listening client end of the channel.
  bool Connect(std::string_view name, int* error = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  // Sends the message as chunks. A peer that takes nothing for 30 seconds
  // fails the write (EAGAIN).
  bool WriteMessage(const void* data, size_t length, int* error = nullptr);
  // Sends one packet as it is (tests use it to send malformed packets).
  bool WritePacket(std::string_view packet, int* error = nullptr);
  // Reads one packet, waiting up to timeoutMs (0: not at all). 1 with the
  // packet's bytes (at most kMaxPacket), 0 when none arrived, -1 on error
  // (EPIPE when the peer has closed its end).
  int ReadPacket(std::string* packet, int timeoutMs, int* error = nullptr);
  // ReadPacket decoded: a packet of at most 8 bytes gives an empty body and
  // flags 0.
  int ReadChunk(Chunk* chunk, int timeoutMs, int* error = nullptr);
  void Close();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// The client end's listening socket.
class ChannelListener {
 public:
  ChannelListener() = default;
  ChannelListener(const ChannelListener&) = delete;
  ChannelListener& operator=(const ChannelListener&) = delete;
  ~ChannelListener() { Close(); }

  bool Listen(std::string_view name, int* error = nullptr);
  // A connected end, or a closed one when nobody connected within
  // timeoutMs or the peer is another user's.
  ChannelEnd Accept(int timeoutMs);
  // Stops listening and removes the socket file.
  void Close();
  // The listening socket, for a caller's own poll loop (-1 when closed).
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace zov::vchannel
