// The channel "ZOV" end to end: 2,000 PING round trips, and one FILETRANSFER
// of 5 MB (written as it came, OUTPUT "UNICODE"), from a server end through
// zovchannelhost and libledgrin.so's add-in (reassembly, the software
// message, the command, the reply), against a raw SOCK_SEQPACKET echo of
// the same packets between two processes. Aims: at most 3x for the round
// trips, 4x for the transfer. Prints both ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_summary.h"
#include "ledgrin/remote/wirrow_classes.h"
#include "platform/com/ptr.h"
#include "platform/vchannel/virtual_channel.h"
#include "remote_peers_idl.h"

extern char** environ;

namespace {

using zov::bench::SummaryReporter;

constexpr int kPings = 2000;
constexpr size_t kTransferBytes = 5 * 1024 * 1024;

// The registry, the channel folder and the host of the whole run.
struct Setup {
  std::string folder;
  pid_t host = -1;
  std::vector<std::string> pingPackets;
  std::vector<std::string> transferPackets;
  std::string error;

  Setup() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovbench-XXXXXX").string();
    folder = mkdtemp(pattern.data()) ? pattern : "";
    setenv("ZOV_REGISTRY", (folder + "/registry.db").c_str(), 1);
    setenv("ZOV_CHANNEL_DIR", (folder + "/channels").c_str(), 1);
    for (const char* library : {ZOV_LEDGRIN_LIBRARY, ZOV_WIRROW_LIBRARY}) {
      void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
      auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
      if (!reg || reg() != S_OK) error = std::string("cannot register ") + library;
    }
    pingPackets = Packets("PING", {});
    const std::string data(kTransferBytes, 'd');
    transferPackets = Packets("FILETRANSFER", {{"DESTINATION", folder + "/transfer.bin"}, {"OUTPUT", "UNICODE"}},
                              &data);

    std::vector<std::string> args = {ZOVCHANNELHOST_PROGRAM, ZOV_LEDGRIN_LIBRARY};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/host.err").c_str(), O_WRONLY | O_CREAT, 0600);
    if (posix_spawn(&host, argv[0], &actions, nullptr, argv.data(), environ) != 0) error = "cannot start the host";
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(folder + "/channels/ZOV") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Setup() {
    if (host > 0) {
      kill(host, SIGTERM);
      waitpid(host, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // A message's packets as the server end writes them.
  static std::vector<std::string> Packets(const char* type,
                                          std::vector<std::pair<const char*, std::string>> parameters,
                                          const std::string* data = nullptr) {
    zov::ComPtr<IZovSoftwareMessage> message;
    if (FAILED(CoCreateInstance(zov::kClsidSoftwareMessage, nullptr, CLSCTX_INPROC_SERVER, IID_IZovSoftwareMessage,
                                message.PutVoid())))
      return {};
    for (auto& [name, value] : parameters) message->put_Parameter(zov::Bstr(name).Get(), zov::Bstr(value).Get());
    if (data) {
      zov::Bstr bytes = zov::Bstr::Attach(SysAllocStringByteLen(data->data(), static_cast<UINT>(data->size())));
      message->put_BinaryParameter(zov::Bstr("SOURCEDATA").Get(), bytes.Get());
    }
    message->put_Type(zov::Bstr(type).Get());
    zov::Bstr text;
    message->get_Message(text.Put());
    return zov::vchannel::EncodeMessage(text.Get(), SysStringByteLen(text.Get()));
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// Sends the packets and reads one whole reply; false on a failure.
bool RoundTrip(zov::vchannel::ChannelEnd& end, const std::vector<std::string>& packets) {
  for (const std::string& packet : packets)
    if (!end.WritePacket(packet)) return false;
  zov::vchannel::Chunk chunk;
  do {
    if (end.ReadChunk(&chunk, 60000) != 1) return false;
  } while (!(chunk.flags & zov::vchannel::kFlagLast));
  return true;
}

void Through(benchmark::State& state, const std::vector<std::string>& packets, int times) {
  Setup& setup = TheSetup();
  if (!setup.error.empty()) return state.SkipWithError(setup.error.c_str());
  zov::vchannel::ChannelEnd end;
  if (!end.Connect("ZOV")) return state.SkipWithError("no channel host");
  for (auto _ : state)
    for (int i = 0; i < times; ++i)
      if (!RoundTrip(end, packets)) return state.SkipWithError("a round trip failed");
}

// The echo: a child process returns every packet as it came.
void Echoed(benchmark::State& state, const std::vector<std::string>& packets, int times) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return state.SkipWithError("no socket pair");
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    char buffer[zov::vchannel::kMaxPacket];
    for (;;) {
      const ssize_t n = recv(fds[1], buffer, sizeof buffer, 0);
      if (n <= 0 || send(fds[1], buffer, static_cast<size_t>(n), 0) != n) _exit(0);
    }
  }
  close(fds[1]);
  zov::vchannel::ChannelEnd end(fds[0]);
  std::string echo;
  for (auto _ : state) {
    for (int i = 0; i < times && packets.size() == 1; ++i)
      if (!end.WritePacket(packets[0]) || end.ReadPacket(&echo, 60000) != 1) return state.SkipWithError("no echo");
    // Many packets: the sender and the reader of the echoes run side by
    // side, as a socket holds only so much.
    for (int i = 0; i < times && packets.size() > 1; ++i) {
      std::thread reader([&] {
        std::string packet;
        for (size_t got = 0; got < packets.size(); ++got)
          if (end.ReadPacket(&packet, 60000) != 1) return;
      });
      for (const std::string& packet : packets) end.WritePacket(packet);
      reader.join();
    }
  }
  end.Close();
  waitpid(child, nullptr, 0);
}

void BM_PingThroughAddIn(benchmark::State& state) { Through(state, TheSetup().pingPackets, kPings); }
BENCHMARK(BM_PingThroughAddIn)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PingRawEcho(benchmark::State& state) { Echoed(state, TheSetup().pingPackets, kPings); }
BENCHMARK(BM_PingRawEcho)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TransferThroughAddIn(benchmark::State& state) { Through(state, TheSetup().transferPackets, 1); }
BENCHMARK(BM_TransferThroughAddIn)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TransferRawEcho(benchmark::State& state) { Echoed(state, TheSetup().transferPackets, 1); }
BENCHMARK(BM_TransferRawEcho)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  zov::bench::PrintRatio(t, "2,000 PING round trips through the add-in / raw echo",
                         "BM_PingThroughAddIn/iterations:5", "BM_PingRawEcho/iterations:5", "aim: at most 3x");
  zov::bench::PrintRatio(t, "FILETRANSFER of 5 MB through the add-in / raw echo",
                         "BM_TransferThroughAddIn/iterations:5", "BM_TransferRawEcho/iterations:5",
                         "aim: at most 4x");
  benchmark::Shutdown();
  return 0;
}
