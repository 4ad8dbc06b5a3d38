// station_bench: OpenStation and CloseStation of "Ledgrin.Station" repeated,
// through the registered server as a client calls them: the setup database's
// site query, the station and corporate databases opened and closed, and
// the engine's use taken and given back each time. Run on a setup database
// of one site and of 10,000 sites; the sites are found by their indexed
// number, so the larger setup should cost about the same (the ratio is
// printed at the end).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "station_idl.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

namespace {

using zov::Bstr;
using zov::ComPtr;

// A registry with the server registered, and one station's two databases;
// made once for the program.
struct Station {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  std::map<long, std::string> setups;  // by number of sites

  Station() {
    const std::string schema = ZOV_SCHEMA_DIR;
    zov::dao::CreateDatabaseFromSchema(dir.File("station.db"), schema + "/station.sql");
    zov::dao::CreateDatabaseFromSchema(dir.File("corp.db"), schema + "/station.sql");
    void* library = dlopen(ZOV_LEDGRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = library ? reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) std::fprintf(stderr, "station_bench: cannot register %s\n", ZOV_LEDGRIN_LIBRARY);
  }

  // A setup database of `sites` sites, site 3 among them (in the middle).
  const std::string& Setup(long sites) {
    auto it = setups.find(sites);
    if (it != setups.end()) return it->second;
    std::string path = dir.File("setup" + std::to_string(sites) + ".db");
    zov::dao::CreateDatabaseFromSchema(path, std::string(ZOV_SCHEMA_DIR) + "/setup.sql");
    auto db = zov::dao::OpenDatabase(path);
    db->Execute("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
    db->Execute("INSERT INTO t_corp (corp_no, name, corp_data_location, corp_site_no) VALUES (1, 'C', '" +
                dir.File("corp.db") + "', 3)");
    db->BeginTrans();
    for (long i = 0; i < sites; ++i) {
      long site = i == sites / 2 ? 3 : 100 + i;
      std::vector<zov::Variant> row{zov::Variant::FromLong(site), zov::Variant::FromString("L-" + std::to_string(site)),
                                    zov::Variant::FromString(dir.File("station.db"))};
      db->Execute("INSERT INTO t_sites (site_no, location_num, data_location, corp_no) VALUES (?, ?, ?, 1)", row);
    }
    db->CommitTrans();
    db->Close();
    return setups.emplace(sites, path).first->second;
  }
};

Station& TheStation() {
  static Station station;
  return station;
}

void BM_OpenCloseStation(benchmark::State& state) {
  Station& s = TheStation();
  Bstr setup(s.Setup(state.range(0)));
  CLSID clsid{};
  ComPtr<IZovStation> station;
  if (FAILED(CLSIDFromProgID(u"Ledgrin.Station", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovStation, station.PutVoid()))) {
    state.SkipWithError("Ledgrin.Station cannot be created");
    return;
  }
  for (auto _ : state) {
    if (FAILED(station->OpenStation(setup.Get(), 3))) {
      state.SkipWithError("OpenStation failed");
      return;
    }
    station->CloseStation();
  }
}
BENCHMARK(BM_OpenCloseStation)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// Keeps the fastest repetition of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      double t = r.GetAdjustedCPUTime();
      auto [it, added] = times.try_emplace(r.run_name.str(), t);
      if (!added && t < it->second) it->second = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  const std::string one = "BM_OpenCloseStation/1/repeats:3", many = "BM_OpenCloseStation/10000/repeats:3";
  if (t.count(one) && t.count(many) && t[one] > 0)
    std::printf("\nOpenStation among 10,000 sites / among one site: %.2fx (CPU time, fastest runs; aim: about the same)\n",
                t[many] / t[one]);
  benchmark::Shutdown();
  return 0;
}
