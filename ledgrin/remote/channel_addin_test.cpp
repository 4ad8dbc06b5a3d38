// The channel add-in in process against a client the test plays: entry,
// opening on connect, chunk reassembly (the edge cases as a table), replies
// written once and their copies freed, and the close at unload.
#include "ledgrin/remote/channel_addin.h"

#include <gtest/gtest.h>

#include "ledgrin/remote/remote_test_support.h"

namespace zov {
namespace {

using testing::CapturedErrors;
using testing::FakeClient;

class ChannelAddin : public testing::RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    CreateChannelRegistry();
  }
  void TearDown() override {
    client_.CompleteWrites();
    ExitChannelAddin();
    DestroyChannelRegistry();
    RemoteTest::TearDown();
  }

  // The entry, then a connect: the channel is open.
  void EnterAndConnect() {
    CHANNEL_ENTRY_POINTS points = client_.EntryPoints();
    ASSERT_EQ(ChannelEntry(&points), TRUE);
    client_.InitEvent(CHANNEL_EVENT_CONNECTED);
    ASSERT_EQ(client_.opened.size(), 1u);
  }

  WTSVirtualChannel* Channel() {
    return dynamic_cast<WTSVirtualChannel*>(CurrentChannelRegistry() ? CurrentChannelRegistry()->Find("zov") : nullptr);
  }

  // The reply of the n-th write as a message.
  ComPtr<IZovSoftwareMessage> Reply(size_t n) {
    if (n >= client_.writes.size()) return {};
    return testing::MessageFromBytes(client_.writes[n].bytes);
  }

  FakeClient client_;
};

TEST_F(ChannelAddin, EntryRegistersZovOpensOnConnectAndAnswers) {
  EnterAndConnect();
  ASSERT_EQ(client_.channels.size(), 1u);
  EXPECT_STREQ(client_.channels[0].name, "ZOV");
  EXPECT_EQ(client_.channels[0].options, 0x40200000u);
  EXPECT_EQ(client_.version, 1u);
  EXPECT_EQ(client_.opened[0], "ZOV");
  EXPECT_NE(IncomingQueue(), nullptr);
  EXPECT_NE(OutgoingQueue(), nullptr);

  // A one-chunk PING is answered at once, in one write of 2N bytes.
  const std::string ping = testing::MessageBytes(testing::NewMessage("ping").Get());
  client_.Chunk(static_cast<uint32_t>(ping.size()), CHANNEL_FLAG_FIRST | CHANNEL_FLAG_LAST, ping);
  ASSERT_EQ(client_.writes.size(), 1u);
  EXPECT_EQ(client_.writes[0].handle, 7u);
  EXPECT_EQ(testing::TypeOf(Reply(0).Get()), "PONG");
  Bstr text;
  Reply(0)->get_Message(text.Put());
  EXPECT_EQ(client_.writes[0].bytes.size(), 2u * text.Length());
  // The write's copy is the add-in's and is freed when reported (the leak
  // checker sees one that is not); a report for an unknown handle is ignored.
  client_.CompleteWrites();
  client_.OpenEvent(99, CHANNEL_EVENT_DATA_RECEIVED, ping, static_cast<uint32_t>(ping.size()), 3);
  EXPECT_EQ(client_.writes.size(), 1u);

  // A type it does not know has no reply.
  const std::string other = testing::MessageBytes(testing::NewMessage("REBOOT").Get());
  client_.Chunk(static_cast<uint32_t>(other.size()), 3, other);
  EXPECT_EQ(client_.writes.size(), 1u);

  // Disconnected, the channel keeps its handle; the next connect gives a new one.
  client_.InitEvent(CHANNEL_EVENT_DISCONNECTED);
  EXPECT_EQ(Channel()->OpenHandle(), 7u);
  client_.InitEvent(CHANNEL_EVENT_CONNECTED);
  EXPECT_EQ(Channel()->OpenHandle(), 8u);
  client_.Chunk(static_cast<uint32_t>(ping.size()), 3, ping);
  ASSERT_EQ(client_.writes.size(), 2u);
  EXPECT_EQ(client_.writes[1].handle, 8u);

  // At unload the open channel is closed.
  client_.CompleteWrites();
  ExitChannelAddin();
  DestroyChannelRegistry();
  EXPECT_EQ(client_.closed, std::vector<uint32_t>{8u});
}

TEST_F(ChannelAddin, ChunksAreJoinedIntoWholeMessagesOnly) {
  EnterAndConnect();
  const std::string ping = testing::MessageBytes(testing::NewMessage("PING").Get());
  const uint32_t total = static_cast<uint32_t>(ping.size());
  const std::string half = ping.substr(0, total / 2), rest = ping.substr(total / 2);
  struct Step {
    uint32_t total, flags;
    std::string body;
  };
  const struct {
    const char* name;
    std::vector<Step> chunks;
    size_t replies;
    bool reported;  // an incomplete message was reported
  } cases[] = {
      {"one chunk", {{total, 3, ping}}, 1, false},
      {"three chunks", {{total, 1, ping.substr(0, 10)}, {total, 0, ping.substr(10, 20)}, {total, 2, ping.substr(30)}}, 1,
       false},
      {"a continuation without its start", {{total, 0, rest}, {total, 2, rest}}, 0, false},
      {"bytes past the total are cut", {{total, 1, half}, {total, 2, rest + "garbage"}}, 1, false},
      {"a last chunk before the total", {{total, 1, half}, {total, 2, rest.substr(0, 4)}}, 0, true},
      // A connection lost midway: the next message starts afresh and is
      // answered, once.
      {"an unfinished message is dropped by the next", {{total, 1, half}, {total, 3, ping}}, 1, false},
      {"an empty message", {{0, 3, ""}}, 0, false},
      {"a total below the data", {{4, 3, ping}}, 0, false},
      {"text that is not XML", {{6, 3, std::string("a\0b\0c\0", 6)}}, 0, false},
      {"an odd length", {{total + 1, 3, ping + "x"}}, 1, false},
  };
  for (const auto& c : cases) {
    client_.writes.clear();
    client_.reported = 0;
    CapturedErrors errors(Path("errors.txt"));
    for (const Step& s : c.chunks) client_.Chunk(s.total, s.flags, s.body);
    client_.CompleteWrites();
    const std::string text = errors.Text();
    EXPECT_EQ(client_.writes.size(), c.replies) << c.name;
    if (c.replies) {
      EXPECT_EQ(testing::TypeOf(Reply(0).Get()), "PONG") << c.name;
    }
    EXPECT_EQ(text.find("Incomplete message dropped") != std::string::npos, c.reported) << c.name << ": " << text;
    // Nothing is left over to come before the next message.
    client_.Chunk(total, 3, ping);
    EXPECT_EQ(client_.writes.size(), c.replies + 1) << c.name;
    client_.CompleteWrites();
    EXPECT_EQ(Channel()->PendingCount(), 0u) << c.name;
  }
}

TEST_F(ChannelAddin, RefusedClientsAndWrites) {
  // The client refuses the channel: FALSE, the queues are opened all the same.
  client_.initResult = CHANNEL_RC_TOO_MANY_CHANNELS;
  CHANNEL_ENTRY_POINTS points = client_.EntryPoints();
  EXPECT_EQ(ChannelEntry(&points), FALSE);
  EXPECT_NE(IncomingQueue(), nullptr);
  ExitChannelAddin();
  DestroyChannelRegistry();
  CreateChannelRegistry();

  // A reply the client will not take is reported and its copy freed.
  client_.initResult = CHANNEL_RC_OK;
  EnterAndConnect();
  client_.writeResult = CHANNEL_RC_NOT_CONNECTED;
  CapturedErrors errors(Path("errors.txt"));
  const std::string ping = testing::MessageBytes(testing::NewMessage("PING").Get());
  client_.Chunk(static_cast<uint32_t>(ping.size()), 3, ping);
  EXPECT_EQ(errors.Text(), "Error: Unable to send result message back.\n");

  // A channel without a manager or an open handle writes nothing; a name
  // keeps 7 characters.
  WTSVirtualChannel detached(nullptr);
  detached.SetName("TENCHARSXY");
  EXPECT_EQ(detached.GetName(), "TENCHAR");
  EXPECT_FALSE(detached.Write("x", 1, false));
  WTSVirtualChannel closed(WTSVirtualChannelsCom::Current());
  EXPECT_FALSE(closed.Write("x", 1, false));
}

}  // namespace
}  // namespace zov
