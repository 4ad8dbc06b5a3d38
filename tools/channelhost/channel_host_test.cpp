// The channel host in process with a recording add-in, driven from server
// ends on its socket: a malformed packet is dropped and the channel goes on,
// a peer of another user is refused before the add-in hears of it, and
// add-ins that cannot be loaded, have no entry or refuse leave nothing
// behind.
#include "tools/channelhost/channel_host.h"

#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/test_support.h"
#include "platform/vchannel/virtual_channel.h"

namespace zov::channelhost {
namespace {

using zov::testing::TempDir;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZOV_CHANNEL_DIR", Folder().c_str(), 1); }
  void TearDown() override { unsetenv("ZOV_CHANNEL_DIR"); }

  std::string Folder() const { return dir_.File("channels"); }

  // The recording add-in's events, one a line.
  std::string Events() {
    void* library = dlopen(ZOV_TEST_ADDIN, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr);
    if (!library) return {};
    auto read = reinterpret_cast<void (*)(std::string*)>(dlsym(library, "RecordedEvents"));
    std::string events;
    if (read) read(&events);
    dlclose(library);
    return events;
  }

  // Waits until the add-in has recorded `lines` events (the host delivers on
  // its own thread); the events then.
  std::string EventsOnceThere(size_t lines) {
    std::string events;
    for (int i = 0; i < 2000; ++i) {
      events = Events();
      if (static_cast<size_t>(std::count(events.begin(), events.end(), '\n')) >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return events;
  }

  void StartHost() {
    std::string error;
    ASSERT_TRUE(host_.LoadAddIn(ZOV_TEST_ADDIN, &error)) << error;
    ASSERT_TRUE(host_.Start(&error)) << error;
  }

  TempDir dir_;
  ChannelHost host_;
};

TEST_F(HostTest, MalformedPacketIsDroppedAndTheChannelGoesOn) {
  StartHost();
  vchannel::ChannelEnd end;
  int error = 0;
  ASSERT_TRUE(end.Connect("TST", &error)) << error;
  ASSERT_EQ(EventsOnceThere(1), "connected 0\n");
  // Shorter than a chunk's header: nothing reaches the add-in.
  ASSERT_TRUE(end.WritePacket("abc"));
  ASSERT_TRUE(end.WriteMessage("hi", 2));
  EXPECT_EQ(EventsOnceThere(2), "connected 0\ndata hi 2 3\n");
  end.Close();
  EXPECT_EQ(EventsOnceThere(3), "connected 0\ndata hi 2 3\ndisconnected\n");
}

TEST_F(HostTest, PeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "changing the user needs root";
  StartHost();
  // Let the other user reach the socket, so that only the host's own check
  // stands in its way.
  for (std::string path : {dir_.path(), Folder()}) ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  const std::string socketPath = Folder() + "/TST";
  ASSERT_EQ(chmod(socketPath.c_str(), 0777), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // nobody: connects, sends a message, and must see the host close it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(11);
    const std::string packet = std::string("\x02\0\0\0\x03\0\0\0", 8) + "no";
    // The host may have closed it already (EPIPE).
    if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(packet.size()))
      _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 12);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) _exit(13);  // never closed
    // Closed: the end of the stream, or a reset since the message was unread.
    char byte;
    const ssize_t got = recv(fd, &byte, 1, 0);
    _exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10-12: the child could not connect; 13, 14: the host kept the connection";

  // The channel still serves its own user, and the add-in heard only of it.
  vchannel::ChannelEnd end;
  int error = 0;
  ASSERT_TRUE(end.Connect("TST", &error)) << error;
  ASSERT_TRUE(end.WriteMessage("ok", 2));
  EXPECT_EQ(EventsOnceThere(2), "connected 0\ndata ok 2 3\n");
}

TEST_F(HostTest, AddInsThatFailToLoad) {
  struct Case {
    std::string path;
    std::string error;  // the end of the error text
  };
  const Case cases[] = {
      {dir_.File("missing.so"), "No such file or directory"},
      {"libm.so.6", "libm.so.6 has no VirtualChannelEntry"},
      {ZOV_REFUSING_ADDIN, ": VirtualChannelEntry refused to start"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(host_.LoadAddIn(c.path, &error)) << c.path;
    EXPECT_TRUE(error.size() >= c.error.size() && error.compare(error.size() - c.error.size(), c.error.size(), c.error) == 0)
        << c.path << ": " << error;
  }
  // The refusing add-in's channel went with it: the good one may ask for the
  // same name, and only its channel is served.
  StartHost();
  EXPECT_EQ(host_.ChannelNames(), std::vector<std::string>{"TST"});
  vchannel::ChannelEnd end;
  int error = 0;
  ASSERT_TRUE(end.Connect("TST", &error)) << error;
  EXPECT_EQ(EventsOnceThere(1), "connected 0\n");
}

}  // namespace
}  // namespace zov::channelhost
