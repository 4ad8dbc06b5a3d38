// Test support of the day-data export: the station of
// testdata/export_station.sql (site 101, closed shifts 11 to 13, shift 14
// open) opened through the registered libledgrin.so with the DOM class
// registered too, and a builder of the test's own that writes what it
// receives as trace lines (tools/tracebuilder/trace_format.h), refusing the
// elements it is told to (every one of a name, or only its n-th) and
// failing at a chosen call.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "builders_idl.h"
#include "interchange_idl.h"
#include "ledgrin/base/com_test_support.h"
#include "ledgrin/station/station_test_support.h"
#include "platform/comserver/com_error.h"
#include "tools/tracebuilder/trace_format.h"

namespace zov::testing {

class TraceRecorder final : public TestObject<IZovHierarchyDataBuilder> {
 public:
  TraceRecorder() : TestObject(IID_IZovHierarchyDataBuilder) {}

  HRESULT STDMETHODCALLTYPE Create(BSTR ObjectName, VARIANT_BOOL* Result) override {
    if (Fails()) return Failure();
    const std::string name = Utf8FromBstr(ObjectName);
    const int nth = ++seen_[name];
    auto it = refused_.find(name);
    const bool refuse = it != refused_.end() && (it->second.count(0) || it->second.count(nth));
    writer_.Add({refuse ? trace::TraceCall::Kind::kRefused : trace::TraceCall::Kind::kCreate, name, ""});
    *Result = refuse ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddValue(BSTR Parameter, BSTR Value) override {
    if (Fails()) return Failure();
    writer_.Add({trace::TraceCall::Kind::kValue, Utf8FromBstr(Parameter), Utf8FromBstr(Value)});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Done() override {
    if (Fails()) return Failure();
    writer_.Add({trace::TraceCall::Kind::kDone, "", ""});
    return S_OK;
  }

  // Refuses the nth Create of the name (counting from 1), or every one with 0.
  void Refuse(const std::string& name, int nth = 0) { refused_[name].insert(nth); }
  const std::string& Text() const { return writer_.Text(); }
  int failAt = 0;

 private:
  bool Fails() { return ++calls_ == failAt; }
  HRESULT Failure() { return SetComErrorInfoText(u"Recorder", "The recorder is full.", 0); }

  trace::TraceWriter writer_;
  std::map<std::string, std::set<int>> refused_;
  std::map<std::string, int> seen_;
  int calls_ = 0;
};

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// DATE of a local date and time.
inline DATE OleDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return DateFromParts(year, month, day, hour, minute, second).date;
}

// The DOM class registered too, for the NAXML writer's document.
inline void RegisterDomServer() {
  auto reg = Export<HRESULT (*)()>(ZOV_XML_LIBRARY, "DllRegisterServer");
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg(), S_OK);
}

class ExportFixture : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(RegisterDomServer());
    ASSERT_TRUE(Make("setup.db", "setup.sql", ZOV_EXAMPLES_DIR "/demo/setup_rows.sql"));
    ASSERT_TRUE(Make(kBooks, "station.sql", ZOV_INTERCHANGE_TESTDATA "/export_station.sql"));
    ASSERT_TRUE(Make("DATA/CORP/CORP.DB", "station.sql", nullptr));
    station_ = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    auto overrider = VornOverrider();
    ASSERT_EQ(station_->putref_DriveOverrides(overrider.Get()), S_OK);
    const HRESULT hr = station_->OpenStation(Bstr(Path("setup.db")).Get(), 101);
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  }
  void TearDown() override {
    if (station_) station_->CloseStation();
    station_.Reset();
    ServersTest::TearDown();
  }

  bool Make(const std::string& file, const char* schema, const char* rows) {
    std::filesystem::create_directories(std::filesystem::path(Path(file)).parent_path());
    std::string command = "'" MAKE_DATABASE_PROGRAM "' '" + Path(file) + "' '" ZOV_SCHEMA_DIR "/" + schema + "'";
    if (rows) command += std::string(" '") + rows + "'";
    return std::system(command.c_str()) == 0;
  }

  // A reader opened on the station, with these process types on.
  ComPtr<IMarlixReader> NewReader(std::initializer_list<const char*> types = {}) {
    auto reader = Create<IMarlixReader>(u"Ledgrin.MarlixReader", IID_IMarlixReader);
    if (!reader) return reader;
    EXPECT_EQ(reader->Open(station_.Get()), S_OK);
    for (const char* type : types) EXPECT_EQ(reader->put_ProcessType(Bstr(type).Get(), Bstr("TRUE").Get()), S_OK);
    return reader;
  }

  // Rows of the station's books (another connection).
  std::string Rows(const std::string& sql) { return QueryRows(Path(kBooks), sql); }

  static constexpr char kBooks[] = "DATA/S101/STATION.DB";
  ComPtr<IZovStation> station_;
};

}  // namespace zov::testing
