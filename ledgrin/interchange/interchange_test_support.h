// Test support of the interchange builders: the demo station (site 101,
// shift 1003 open, made by make_database from the schema and the demo's
// rows) opened through the registered libledgrin.so, a Marlix builder on
// it, days sent to it as trace text, value maps of the test's own, and the
// station's rows read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interchange_idl.h"
#include "ledgrin/base/com_test_support.h"
#include "ledgrin/station/station_test_support.h"
#include "platform/comserver/com_error.h"
#include "tools/tracebuilder/trace_replay.h"
#include "zovstringmap_idl.h"

namespace zov::testing {

// A value map of the test's own: the pairs given; "fail" as a source makes
// Lookup fail with error info ("Test map", "The map is broken.").
class TestMap final : public TestObject<IZovStringBuilder> {
 public:
  explicit TestMap(std::map<std::string, std::string> pairs)
      : TestObject(IID_IZovStringBuilder), pairs_(std::move(pairs)) {}
  HRESULT STDMETHODCALLTYPE Add(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Lookup(BSTR Source, BSTR* Destination) override {
    *Destination = nullptr;
    const std::string source = Utf8FromBstr(Source);
    if (source == "fail") return SetComErrorInfoText(u"Test map", "The map is broken.", 0);
    auto it = pairs_.find(source);
    if (it == pairs_.end()) return S_FALSE;
    *Destination = Bstr(it->second).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LookupAll(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAll(VARIANT*, VARIANT*) override { return E_NOTIMPL; }

 private:
  std::map<std::string, std::string> pairs_;
};

// What a replay or a call left: its HRESULT and error text.
struct Outcome {
  HRESULT hr = S_OK;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  char hr[16];
  std::snprintf(hr, sizeof hr, "0x%08X", static_cast<unsigned>(o.hr));
  return os << hr << " " << o.error;
}

// The call's outcome with the thread's error text.
inline Outcome Result(HRESULT hr) { return Outcome{hr, FAILED(hr) ? ErrorOf(hr).description : std::string()}; }

// The demo station with a Marlix builder on it.
class MarlixFixture : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    // Each demo file as scripts/demo makes it.
    ASSERT_TRUE(MakeDemo("setup.db", "setup.sql", {"setup_rows.sql"}));
    ASSERT_TRUE(MakeDemo("DATA/S101/STATION.DB", "station.sql",
                         {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql",
                          "sales_rows.sql", "fuel_rows.sql", "purchase_rows.sql"}));
    ASSERT_TRUE(MakeDemo("DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
    station_ = OpenDemoStation();
    builder_ = NewBuilder();
  }
  void TearDown() override {
    builder_.Reset();
    if (station_) station_->CloseStation();
    station_.Reset();
    ServersTest::TearDown();
  }

  bool MakeDemo(const std::string& file, const char* schema, std::initializer_list<const char*> rows) {
    std::filesystem::create_directories(std::filesystem::path(Path(file)).parent_path());
    std::string command = "'" MAKE_DATABASE_PROGRAM "' '" + Path(file) + "' '" ZOV_SCHEMA_DIR "/" + schema + "'";
    for (const char* r : rows) command += std::string(" '" ZOV_EXAMPLES_DIR "/demo/") + r + "'";
    return std::system(command.c_str()) == 0;
  }

  ComPtr<IZovStation> OpenDemoStation() {
    auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    auto overrider = VornOverrider();
    EXPECT_EQ(station->putref_DriveOverrides(overrider.Get()), S_OK);
    const HRESULT hr = station->OpenStation(Bstr(Path("setup.db")).Get(), 101);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return station;
  }

  // A new builder on the station.
  ComPtr<IMarlixBuilder> NewBuilder() {
    auto builder = Create<IMarlixBuilder>(u"Ledgrin.MarlixBuilder", IID_IMarlixBuilder);
    if (builder) {
      EXPECT_EQ(builder->putref_StationObject(station_.Get()), S_OK);
    }
    return builder;
  }

  // Sends the trace text's calls to the builder (lines named "day").
  Outcome Send(const std::string& text, IMarlixBuilder* builder = nullptr) {
    Outcome o;
    o.hr = trace::ReplayTrace(text, "day", builder ? builder : builder_.Get(), &o.error);
    return o;
  }

  // Registers a map of the test's own under type; it lives as long as the
  // test.
  void AddMap(const char* type, std::map<std::string, std::string> pairs, IMarlixBuilder* builder = nullptr) {
    maps_.push_back(std::make_unique<TestMap>(std::move(pairs)));
    EXPECT_EQ((builder ? builder : builder_.Get())->AddMap(Bstr(type).Get(), maps_.back().get()), S_OK);
  }

  // Rows of the station's books (committed rows only: another connection).
  std::string Rows(const std::string& sql) { return QueryRows(Path("DATA/S101/STATION.DB"), sql); }

  ComPtr<IZovStation> station_;
  ComPtr<IMarlixBuilder> builder_;
  std::vector<std::unique_ptr<TestMap>> maps_;
};

// The Outcome of a success.
inline const Outcome kPosted{};

}  // namespace zov::testing
