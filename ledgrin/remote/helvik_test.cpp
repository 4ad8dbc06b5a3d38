// libhelvik.so as its callers load it: programs started with and without
// waiting, status lines and the cancel test on Wirrow's status object, and
// the serial port and modem against a scripted modem on a pseudo-terminal.
#include "ledgrin/remote/helvik/helvik.h"

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <map>
#include <thread>

#include "ledgrin/remote/remote_test_support.h"
#include "platform/com/dispatch_driver.h"

namespace zov {
namespace {

template <class F>
F HelvikFunction(const char* name) {
  void* library = dlopen(ZOV_HELVIK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  auto function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
  EXPECT_NE(function, nullptr) << name;
  return function;
}

class Helvik : public testing::RemoteTest {};

using testing::ScriptedModem;

TEST_F(Helvik, ExecuteCommandLineWaitsWhenAsked) {
  auto execute = HelvikFunction<HelvikExecuteCommandLine>("ExecuteCommandLine");
  std::string line = LaunchProgram() + " 3 /POST";
  EXPECT_EQ(execute(line.data(), Path("work").c_str(), 1), 1);
  auto launches = testing::ReadLaunches(LaunchFile());
  ASSERT_EQ(launches.size(), 1u) << "the program had ended";
  EXPECT_EQ(launches[0].folder, Path("work"));
  EXPECT_EQ(launches[0].arguments, (std::vector<std::string>{LaunchProgram(), "3", "/POST"}));

  // Without waiting: it returns while the program still runs.
  setenv("ZOV_LAUNCH_HOLD", Path("go").c_str(), 1);
  EXPECT_EQ(execute(line.data(), "", 0), 1);
  launches = testing::WaitForLaunches(LaunchFile(), 2);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].folder, std::filesystem::current_path().string());
  std::ofstream(Path("go")) << "";

  std::string missing = "no-such-program-here";
  EXPECT_EQ(execute(missing.data(), "", 1), 0);
  EXPECT_EQ(execute(line.data(), Path("missing").c_str(), 1), 0);
  EXPECT_EQ(execute(nullptr, "", 1), 0);
}

TEST_F(Helvik, StatusLinesAndTheCancelTest) {
  auto show = HelvikFunction<HelvikShowStatus>("ShowStatus");
  auto canceled = HelvikFunction<HelvikCallCanceled>("CallCanceled");
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Wirrow.StdOutStatus", &clsid), S_OK);
  ComPtr<IUnknown> status;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, status.PutVoid()), S_OK);
  IUnknown* member = status.Get();

  // The status object prints its lines on standard output.
  fflush(stdout);
  const int saved = dup(1);
  const int out = open(Path("status.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  close(out);
  show(&member, "Dialing....");
  show(nullptr, "not shown");
  IUnknown* none = nullptr;
  show(&none, "not shown either");
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(testing::ReadWholeFile(Path("status.txt")), "Dialing....\n");

  EXPECT_EQ(canceled(&member), 0);
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(status.As(IID_IDispatch, &dispatch), S_OK);
  DispatchDriver(dispatch).Call("SetCancel", {Variant::FromBool(true)});
  EXPECT_NE(canceled(&member), 0);
  EXPECT_EQ(canceled(nullptr), 0);
  EXPECT_EQ(canceled(&none), 0);
}

TEST_F(Helvik, PortsOpenAsMappedOrFail) {
  auto openPort = HelvikFunction<HelvikOpenPort>("OpenPort");
  auto closePort = HelvikFunction<HelvikClosePort>("ClosePort");
  ScriptedModem modem;
  std::ofstream(Path("plain.txt")) << "x";
  setenv("ZOV_SERIAL_PORTS", ("1=" + modem.device() + ",3=" + Path("missing") + ",4=" + Path("plain.txt")).c_str(), 1);
  const struct {
    int port, baud;
    const char* parity;
    int dataBits, stopBits;
    int error;
  } cases[] = {
      {1, 19200, "NONE", 8, 1, 0},     {1, 9600, "even", 7, 2, 0},     {1, 19200, nullptr, 8, 1, 0},
      {1, 12345, "NONE", 8, 1, EINVAL}, {1, 19200, "LOUD", 8, 1, EINVAL}, {1, 19200, "NONE", 9, 1, EINVAL},
      {3, 19200, "NONE", 8, 1, ENOENT}, {4, 19200, "NONE", 8, 1, ENOTTY},
      {250, 19200, "NONE", 8, 1, ENOENT},  // /dev/ttyS249
  };
  for (const auto& c : cases) {
    HelvikPort* port = openPort(c.port, c.baud, c.parity, c.dataBits, c.stopBits);
    ASSERT_NE(port, nullptr) << c.port;
    // Callers read the error as the block's fourth 32-bit field.
    EXPECT_EQ(reinterpret_cast<const int32_t*>(port)[3], c.error) << c.port << " " << c.baud;
    closePort(port);
  }
  EXPECT_EQ(openPort(0, 19200, "NONE", 8, 1), nullptr);
  closePort(nullptr);
  unsetenv("ZOV_SERIAL_PORTS");
}

TEST_F(Helvik, DialsAScriptedModem) {
  auto openPort = HelvikFunction<HelvikOpenPort>("OpenPort");
  auto dial = HelvikFunction<HelvikDialModem>("DialModem");
  auto hangUp = HelvikFunction<HelvikHangUpModem>("HangUpModem");
  auto closePort = HelvikFunction<HelvikClosePort>("ClosePort");
  const std::string longLine(300, 'x');
  const struct {
    const char* name;
    const char* init;
    const char* number;
    std::map<std::string, std::string> script;
    std::vector<std::string> commands;
    int result;
    std::string message;
  } cases[] = {
      {"connected", "ATZ", "5551234", {{"ATZ", "OK"}, {"ATDT5551234", "CONNECT 9600"}}, {"ATZ", "ATDT5551234"}, 0,
       "CONNECT 9600"},
      {"no init string", "", "1", {{"ATDT1", "CONNECT"}}, {"ATDT1"}, 0, "CONNECT"},
      {"no carrier", "ATZ", "2", {{"ATZ", "OK"}, {"ATDT2", "NO CARRIER"}}, {"ATZ", "ATDT2"}, 1, "NO CARRIER"},
      {"busy", "", "3", {{"ATDT3", "BUSY"}}, {"ATDT3"}, 1, "BUSY"},
      {"no dial tone", "", "4", {{"ATDT4", "NO DIALTONE"}}, {"ATDT4"}, 1, "NO DIALTONE"},
      {"init refused", "AT&Q9", "5", {}, {"AT&Q9"}, 1, "ERROR"},
      {"a long line is cut", "", "6", {{"ATDT6", "CONNECT " + longLine}}, {"ATDT6"}, 0,
       ("CONNECT " + longLine).substr(0, 255)},
  };
  for (const auto& c : cases) {
    ScriptedModem modem;
    setenv("ZOV_SERIAL_PORTS", ("1=" + modem.device()).c_str(), 1);
    HelvikPort* port = openPort(1, 19200, "NONE", 8, 1);
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(port->error, 0) << c.name;
    modem.Run(c.script, c.commands.size());
    char message[HELVIK_MESSAGE_SIZE];
    std::memset(message, '#', sizeof message);
    EXPECT_EQ(dial(port, c.number, c.init, message), c.result) << c.name;
    EXPECT_EQ(std::string(message), c.message) << c.name;
    EXPECT_EQ(modem.Commands(), c.commands) << c.name;
    closePort(port);
  }
  // Hanging up drops the line (a pseudo-terminal has no DTR to drop).
  ScriptedModem modem;
  setenv("ZOV_SERIAL_PORTS", ("1=" + modem.device()).c_str(), 1);
  HelvikPort* port = openPort(1, 19200, "NONE", 8, 1);
  ASSERT_NE(port, nullptr);
  hangUp(port);
  hangUp(nullptr);
  closePort(port);
  char message[HELVIK_MESSAGE_SIZE];
  EXPECT_EQ(dial(nullptr, "1", "", message), 2);
  unsetenv("ZOV_SERIAL_PORTS");
}

}  // namespace
}  // namespace zov
