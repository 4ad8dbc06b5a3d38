// station_bench: OpenStation and CloseStation of "Ledgrin.Station" repeated,
// through the registered server as a client calls them: the setup database's
// site query, the station and corporate databases opened and closed, and
// the engine's use taken and given back each time.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "station_idl.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

namespace {

using zov::Bstr;
using zov::ComPtr;

// A registry, a setup database with one site and its two databases, and the
// server registered; made once for the program.
struct Station {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  std::string setup = dir.File("setup.db");

  Station() {
    const std::string schema = ZOV_SCHEMA_DIR;
    zov::dao::CreateDatabaseFromSchema(setup, schema + "/setup.sql");
    zov::dao::CreateDatabaseFromSchema(dir.File("station.db"), schema + "/station.sql");
    zov::dao::CreateDatabaseFromSchema(dir.File("corp.db"), schema + "/station.sql");
    auto db = zov::dao::OpenDatabase(setup);
    db->Execute("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
    db->Execute("INSERT INTO t_corp (corp_no, name, corp_data_location, corp_site_no) VALUES (1, 'C', '" +
                dir.File("corp.db") + "', 3)");
    db->Execute("INSERT INTO t_sites (site_no, location_num, data_location, corp_no) VALUES (3, 'L-3', '" +
                dir.File("station.db") + "', 1)");
    db->Close();
    void* library = dlopen(ZOV_LEDGRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = library ? reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) std::fprintf(stderr, "station_bench: cannot register %s\n", ZOV_LEDGRIN_LIBRARY);
  }
};

Station& TheStation() {
  static Station station;
  return station;
}

void BM_OpenCloseStation(benchmark::State& state) {
  Station& s = TheStation();
  CLSID clsid{};
  ComPtr<IZovStation> station;
  if (FAILED(CLSIDFromProgID(u"Ledgrin.Station", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovStation, station.PutVoid()))) {
    state.SkipWithError("Ledgrin.Station cannot be created");
    return;
  }
  Bstr setup(s.setup);
  for (auto _ : state) {
    if (FAILED(station->OpenStation(setup.Get(), 3))) {
      state.SkipWithError("OpenStation failed");
      return;
    }
    station->CloseStation();
  }
}
BENCHMARK(BM_OpenCloseStation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
