// The server-end object against a client end listening on the socket, as the
// channel add-in does.
#include "platform/vchannel/virtual_channel.h"

#include <errno.h>
#include <sys/stat.h>

#include "platform/vchannel/vchannel_test_support.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

using testing::ChannelDir;
using testing::ChunkHeader;
using vchannel::ChannelEnd;
using vchannel::ChannelListener;

class ChannelObject : public testing::RegisteredWirrow {
 protected:
  void SetUp() override {
    RegisteredWirrow::SetUp();
    channel_ = Create<IZovTerminalServerChannel>(u"Wirrow.TerminalServerChannel", IID_IZovTerminalServerChannel);
    ASSERT_TRUE(channel_);
  }

  // Opens the object on a listening client end and accepts it.
  void Connect(const char* name = "ZOV") {
    ASSERT_TRUE(listener_.Listen(name));
    ASSERT_EQ(channel_->put_Channel(Bstr(name).Get()), S_OK);
    ASSERT_EQ(channel_->Open(), S_OK) << ErrorText();
    peer_ = listener_.Accept(2000);
    ASSERT_TRUE(peer_.IsOpen());
  }

  std::string Packet() {
    std::string packet;
    EXPECT_EQ(peer_.ReadPacket(&packet, 2000), 1);
    return packet;
  }

  // Expects an 8222 error with the text.
  void ExpectError(HRESULT hr, const std::string& text) {
    EXPECT_EQ(hr, static_cast<HRESULT>(0x8004201E));
    std::string source;
    EXPECT_EQ(ErrorText(&source), text);
    EXPECT_EQ(source, "Wirrow.TerminalServerChannel");
  }

  ChannelDir dir_;
  ChannelListener listener_;
  ChannelEnd peer_;
  ComPtr<IZovTerminalServerChannel> channel_;
};

TEST_F(ChannelObject, WritesLeaveAsFramedChunks) {
  ASSERT_TRUE(listener_.Listen("TENCHAR"));
  ASSERT_EQ(channel_->put_Channel(Bstr("TENCHARSXY").Get()), S_OK);
  ASSERT_EQ(channel_->Open(), S_OK) << ErrorText();
  peer_ = listener_.Accept(2000);
  ASSERT_TRUE(peer_.IsOpen()) << "a 10-character name opens the channel of its first 7";
  Bstr name;
  EXPECT_EQ(channel_->get_Channel(name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), "TENCHARSXY");

  EXPECT_EQ(channel_->WriteString(Bstr("AB").Get()), S_OK);
  EXPECT_EQ(Packet(), ChunkHeader(4, 3) + std::string("A\0B\0", 4));
  // A Length beyond the data writes only the data; none or less writes nothing.
  EXPECT_EQ(channel_->WriteData(Bstr("AB").Get(), 100), S_OK);
  EXPECT_EQ(Packet(), ChunkHeader(4, 3) + std::string("A\0B\0", 4));
  EXPECT_EQ(channel_->WriteData(Bstr("AB").Get(), 3), S_OK);
  EXPECT_EQ(Packet(), ChunkHeader(3, 3) + std::string("A\0B", 3));
  for (LONG length : {0, -1, -2147483647 - 1}) EXPECT_EQ(channel_->WriteData(Bstr("AB").Get(), length), S_OK);
  EXPECT_EQ(channel_->WriteData(nullptr, 10), S_OK);
  EXPECT_EQ(channel_->WriteString(nullptr), S_OK);
  std::string packet;
  EXPECT_EQ(peer_.ReadPacket(&packet, 100), 0) << "an empty write sent a packet";

  // A long text is cut into 1600-byte chunks of one message.
  const std::u16string text(2000, u'z');
  Bstr big(text);
  EXPECT_EQ(channel_->WriteString(big.Get()), S_OK);
  EXPECT_EQ(Packet().substr(0, 8), ChunkHeader(4000, 1));
  EXPECT_EQ(Packet().substr(0, 8), ChunkHeader(4000, 0));
  std::string tail;
  for (int i = 0; i < 400; ++i) tail += std::string("z\0", 2);
  EXPECT_EQ(Packet(), ChunkHeader(4000, 2) + tail);

  // A peer that has gone: the write fails with the system's error.
  peer_.Close();
  ExpectError(channel_->WriteString(Bstr("AB").Get()), "Unable to write data to virtual channel. Error 32. Broken pipe");
}

TEST_F(ChannelObject, ReceivedChunksOneAtATime) {
  Connect();
  LONG length = -1;
  Bstr data;
  EXPECT_EQ(channel_->ReceiveData(&length, data.Put()), S_OK);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(data.Utf8(), "");
  ASSERT_NE(data.Get(), nullptr);

  std::string message(3000, '\0');
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(peer_.WriteMessage(message.data(), message.size()));
  VARIANT_BOOL first = 0, last = 0;
  std::string joined;
  for (auto [size, isFirst, isLast] : {std::tuple{1600, VARIANT_TRUE, VARIANT_FALSE},
                                       std::tuple{1400, VARIANT_FALSE, VARIANT_TRUE}}) {
    for (int wait = 0; wait < 200 && length <= 0; ++wait) {
      ASSERT_EQ(channel_->ReceiveData(&length, data.Put()), S_OK);
      if (length == 0) usleep(5000);
    }
    EXPECT_EQ(length, size);
    EXPECT_EQ(SysStringByteLen(data.Get()), static_cast<UINT>(size));
    joined.append(reinterpret_cast<const char*>(data.Get()), SysStringByteLen(data.Get()));
    channel_->get_First(&first);
    channel_->get_Last(&last);
    EXPECT_EQ(first, isFirst);
    EXPECT_EQ(last, isLast);
    length = 0;
  }
  EXPECT_EQ(joined, message);
  EXPECT_EQ(channel_->ReceiveData(&length, data.Put()), S_OK);
  EXPECT_EQ(length, 0);

  // A packet of 8 bytes or fewer gives nothing and keeps the flags.
  ASSERT_TRUE(peer_.WritePacket(ChunkHeader(0, 1)));
  usleep(20000);
  EXPECT_EQ(channel_->ReceiveData(&length, data.Put()), S_OK);
  EXPECT_EQ(length, 0);
  channel_->get_Last(&last);
  EXPECT_EQ(last, VARIANT_TRUE);

  EXPECT_EQ(channel_->ReceiveData(nullptr, data.Put()), E_POINTER);
  EXPECT_EQ(channel_->ReceiveData(&length, nullptr), E_POINTER);
  EXPECT_EQ(channel_->get_First(nullptr), E_POINTER);

  // The peer closes: an error, Length 0 and an empty Data.
  peer_.Close();
  length = 5;
  ExpectError(channel_->ReceiveData(&length, data.Put()), "Unable to read data from virtual channel.");
  EXPECT_EQ(length, 0);
  EXPECT_EQ(data.Utf8(), "");
}

TEST_F(ChannelObject, OpenAndNotOpenErrors) {
  ExpectError(channel_->Open(), "You must specify a channel before you can open it.");
  ASSERT_EQ(channel_->put_Channel(Bstr("NOBODY").Get()), S_OK);
  ExpectError(channel_->Open(), "Unable to open virtual channel.");
  ASSERT_EQ(channel_->put_Channel(Bstr("..").Get()), S_OK);
  ExpectError(channel_->Open(), "Unable to open virtual channel.");
  ExpectError(channel_->WriteString(Bstr("AB").Get()), "Channel not open.");
  LONG length = 3;
  Bstr data;
  ExpectError(channel_->ReceiveData(&length, data.Put()), "Channel not open.");
  EXPECT_EQ(length, 0);
  EXPECT_EQ(data.Utf8(), "");
  EXPECT_EQ(channel_->Close(), S_OK);
  Connect();
  EXPECT_EQ(channel_->Close(), S_OK);
  EXPECT_EQ(channel_->Close(), S_OK);
  ExpectError(channel_->WriteString(Bstr("AB").Get()), "Channel not open.");
}

}  // namespace
}  // namespace zov
