// zovchannelhost [LIBRARY...]: stands in for the remote-desktop client on the
// store's PC. Loads each channel add-in (without arguments, those the
// add-in keys of HKEY_CURRENT_USER name), serves their channels until
// SIGTERM or SIGINT, then tells them so (TERMINATED) and exits 0. Exit 1
// when no add-in could be loaded or a channel cannot listen, 2 for a bad
// command line.
#include <signal.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tools/channelhost/addin_libraries.h"
#include "tools/channelhost/channel_host.h"

int main(int argc, char** argv) {
  using namespace zov::channelhost;
  std::vector<std::string> libraries;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      fprintf(stdout, "usage: zovchannelhost [LIBRARY...]\n");
      return 0;
    }
    if (!arg.empty() && arg[0] == '-') {
      fprintf(stderr, "zovchannelhost: unknown option %s\nusage: zovchannelhost [LIBRARY...]\n", arg.c_str());
      return 2;
    }
    libraries.push_back(arg);
  }
  if (libraries.empty()) {
    for (const std::string& name : RegisteredAddInNames()) {
      const std::string path = FindAddInLibrary(name);
      if (path.empty())
        fprintf(stderr, "zovchannelhost: add-in %s not found beside the registered servers\n", name.c_str());
      else
        libraries.push_back(path);
    }
  }

  // The signals are taken here, by sigwait; every thread started from now
  // on (the host's, the add-ins') keeps them blocked.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  ChannelHost host;
  size_t loaded = 0;
  for (const std::string& library : libraries) {
    std::string error;
    if (host.LoadAddIn(library, &error))
      ++loaded;
    else
      fprintf(stderr, "zovchannelhost: %s\n", error.c_str());
  }
  if (loaded == 0) {
    fprintf(stderr, "zovchannelhost: no channel add-in loaded\n");
    return 1;
  }
  std::string error;
  if (!host.Start(&error)) {
    fprintf(stderr, "zovchannelhost: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& name : host.ChannelNames()) fprintf(stderr, "zovchannelhost: serving channel %s\n", name.c_str());

  int signal = 0;
  sigwait(&stop, &signal);
  host.Stop();
  return 0;
}
