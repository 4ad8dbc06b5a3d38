// The virtual channel layer: framing, channel names, and the ends of one
// channel talking and closing.
#include "platform/vchannel/virtual_channel.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/vchannel/vchannel_test_support.h"

namespace zov {
namespace {

using testing::ChannelDir;
using testing::ChunkHeader;
using vchannel::ChannelEnd;
using vchannel::ChannelListener;
using vchannel::Chunk;

TEST(VirtualChannel, Framing) {
  std::string message(3000, 'x');
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i % 251);
  auto packets = vchannel::EncodeMessage(message.data(), message.size());
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], ChunkHeader(3000, 1) + message.substr(0, 1600));
  EXPECT_EQ(packets[1], ChunkHeader(3000, 2) + message.substr(1600));
  packets = vchannel::EncodeMessage(message.data(), 1600);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].substr(0, 8), ChunkHeader(1600, 3));
  const std::string longer(3201, 'y');
  packets = vchannel::EncodeMessage(longer.data(), longer.size());
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[1].substr(0, 8), ChunkHeader(3201, 0));
  EXPECT_EQ(packets[2].size(), 9u);
  packets = vchannel::EncodeMessage(nullptr, 0);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], ChunkHeader(0, 3));
}

TEST(VirtualChannel, NamesAndPeers) {
  ChannelDir dir;
  int error = 0;
  for (const char* bad : {"", ".", "..", "a/b", "/"}) {
    EXPECT_EQ(vchannel::ChannelPath(bad, false, &error), "") << bad;
    EXPECT_EQ(error, EINVAL);
  }
  EXPECT_EQ(vchannel::ChannelPath("ZOVCHANNEL", false, &error), dir.Folder() + "/ZOVCHAN");
  // Only the name's first 7 characters count: "a/b" past them does not matter.
  EXPECT_EQ(vchannel::ChannelPath("ZOVCHANa/b", false, &error), dir.Folder() + "/ZOVCHAN");

  ChannelEnd end;
  EXPECT_FALSE(end.Connect("ZOV", &error));
  EXPECT_TRUE(error == ENOENT || error == ECONNREFUSED) << error;

  ChannelListener listener;
  ASSERT_TRUE(listener.Listen("ZOV", &error)) << error;
  struct stat st;
  ASSERT_EQ(stat(dir.Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(end.Connect("ZOV", &error)) << error;
  ChannelEnd peer = listener.Accept(2000);
  ASSERT_TRUE(peer.IsOpen());
  ASSERT_TRUE(end.WriteMessage("hi", 2));
  Chunk chunk;
  ASSERT_EQ(peer.ReadChunk(&chunk, 2000), 1);
  EXPECT_EQ(chunk.totalLength, 2u);
  EXPECT_EQ(chunk.flags, 3u);
  EXPECT_EQ(chunk.body, "hi");
  EXPECT_EQ(peer.ReadChunk(&chunk, 0), 0);
  peer.Close();
  EXPECT_EQ(end.ReadChunk(&chunk, 0, &error), -1);
  EXPECT_EQ(error, EPIPE);
  EXPECT_FALSE(end.WriteMessage("x", 1, &error));
  EXPECT_EQ(error, EPIPE);
  listener.Close();
  EXPECT_NE(stat((dir.Folder() + "/ZOV").c_str(), &st), 0) << "the socket file stays";
}

}  // namespace
}  // namespace zov
