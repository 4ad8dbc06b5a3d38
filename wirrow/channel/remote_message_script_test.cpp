// End to end: examples/remote_message.vbs run by the real zovscript, with
// Wirrow registered by zovreg in a registry of the test's own, as
// scripts/demo runs it: the log it writes and what arrives through the queue.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/test_support.h"

namespace zov::testing {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RemoteMessageScript, TheExampleLogsAndPassesAMessageThroughAQueue) {
  TempDir dir;
  auto shell = [&](const std::string& command, std::string* out) {
    const std::string file = dir.File("out.txt");
    const std::string line = "ZOV_REGISTRY='" + dir.File("registry.db") + "' ZOV_LOCK_DIR='" + dir.File("locks") +
                             "' ZOV_QUEUE_DIR='" + dir.File("queues") + "' " + command + " >'" + file + "' 2>&1";
    const int status = std::system(line.c_str());
    *out = ReadAll(file);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  std::string out;
  ASSERT_TRUE(shell("'" ZOVREG_PROGRAM "' -q '" ZOV_WIRROW_LIBRARY "'", &out)) << out;
  ASSERT_TRUE(shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/remote_message.vbs' '" + dir.path() + "/'", &out))
      << out;
  for (const char* line : {
           "A new message's type: UNKNOWN\n",
           "Sending: <VORNSOFTWAREMESSAGE><COMMAND>notepad.exe C:\\VORN\\POLL.LOG</COMMAND>",
           "Queue empty before sending: True\n",
           "Queue empty after sending: False\n",
           "Arrived: True RUNCOMMAND\n",
           "  COMMAND: notepad.exe C:\\VORN\\POLL.LOG\n",
           "  PROGRAMDIR: C:\\VORN\n",
           "  SOURCEDATA: abc (base64 YQBiAGMA)\n",
           "A second Remove: False []\n",
           "Lines logged: 3 - log empty: False\n",
           "Logs in the folder: 1\n",
           "Add without a name: 8004201E Specify a name for the queue before using it.\n",
           "A parameter named 'not a name': 80040000 The name 'not a name' is not a valid element name.\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  const std::string log = ReadAll(dir.File("REMOTE.LOG"));
  EXPECT_EQ(log.rfind("Site # Date       Time          Message\r\n" + std::string(79, '-') + "\r\n", 0), 0u) << log;
  for (const char* message :
       {" Building a RUNCOMMAND message\r\n", " Sent RUNCOMMAND through the queue\r\n", " Received RUNCOMMAND from the queue\r\n"})
    EXPECT_NE(log.find(message), std::string::npos) << message;
  EXPECT_NE(log.find("\r\n101    "), std::string::npos);
}

}  // namespace
}  // namespace zov::testing
