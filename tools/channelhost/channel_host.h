// zovchannelhost's engine: the stand-in for the remote-desktop client on the
// store's PC. It loads channel add-ins, hands each the client's four channel
// functions through VirtualChannelEntry, and serves every channel an add-in
// asks for as the listening end of the local socket of that name
// (platform/vchannel/virtual_channel.h), to which the server end connects.
//
// Per channel, one server end at a time (others wait to be accepted):
//   accept                       init event CONNECTED (the add-in opens)
//   each packet                  open event DATA_RECEIVED, with the packet's
//                                total length and flags (a packet shorter than
//                                its header is dropped)
//   the peer closes              init event DISCONNECTED; the channel closes
//   VirtualChannelWrite          the packets are sent, then WRITE_COMPLETE (or
//                                WRITE_CANCELLED when the peer is gone) with
//                                the write's user data
//   Stop                         init event TERMINATED to every add-in
// Every callback comes on the host's own thread, one at a time; the four
// functions may be called from any thread.
#pragma once

#include <string>
#include <vector>

namespace zov::channelhost {

class ChannelHost {
 public:
  ChannelHost();
  ~ChannelHost();
  ChannelHost(const ChannelHost&) = delete;
  ChannelHost& operator=(const ChannelHost&) = delete;

  // Loads the library and calls its VirtualChannelEntry; false with *error
  // when it cannot be loaded, has no entry, or the entry refused.
  bool LoadAddIn(const std::string& path, std::string* error);
  // Listens on every channel the add-ins asked for and runs the host's
  // thread; false with *error when a channel cannot listen.
  bool Start(std::string* error);
  // Delivers TERMINATED, stops the thread and closes every channel. The
  // add-ins stay loaded until the host is destroyed.
  void Stop();
  // The names of the channels the add-ins asked for.
  std::vector<std::string> ChannelNames() const;
};

}  // namespace zov::channelhost
