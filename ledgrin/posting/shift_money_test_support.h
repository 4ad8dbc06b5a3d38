// Test support of the deposits, payroll, register-total and promotion-total
// objects: the standard stations of the station tests (station 3, shift 57
// open since 3 March 2009 06:00, TableVersion 12) with two current assets
// (1010 marked for the transfer to the corporate books, 1020 not), an
// object of the server opened on station 3, readers of the rows left, and a
// clock that tests fix.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "ledgrin/base/clock.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/station_test_support.h"
#include "posting_idl.h"

namespace zov::testing {

// "Now" fixed at a local date and time (the machine's zone taken as UTC).
class ShiftMoneyClock final : public Clock {
 public:
  explicit ShiftMoneyClock(DATE localNow)
      : now_(std::chrono::system_clock::time_point(std::chrono::seconds(
            static_cast<long long>(std::llround((localNow - 25569.0) * 86400.0))))) {}
  TimePoint Now() const override { return now_; }
  std::chrono::seconds MachineUtcOffset(TimePoint) const override { return std::chrono::seconds(0); }

 private:
  TimePoint now_;
};

// Makes a clock the registered libledgrin.so's while in scope.
class ShiftMoneyServerClock {
 public:
  explicit ShiftMoneyServerClock(const Clock* clock)
      : set_(Export<void (*)(const Clock*)>(ZOV_LEDGRIN_LIBRARY, "LedgrinSetClockForTesting")) {
    EXPECT_NE(set_, nullptr);
    if (set_) set_(clock);
  }
  ~ShiftMoneyServerClock() {
    if (set_) set_(nullptr);
  }
  ShiftMoneyServerClock(const ShiftMoneyServerClock&) = delete;
  ShiftMoneyServerClock& operator=(const ShiftMoneyServerClock&) = delete;

 private:
  void (*set_)(const Clock*);
};

// A date of the tests.
inline DATE MoneyDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return DateFromParts(year, month, day, hour, minute, second).date;
}

// The standard stations, station 3 open, with an object of type I created
// by progId and opened on it.
template <class I>
class ShiftMoneyFixture : public StationTest {
 protected:
  ShiftMoneyFixture(const char16_t* progId, const IID& iid) : progId_(progId), iid_(iid) {}

  void SetUp() override {
    StationTest::SetUp();
    // The DOM document of the XML members.
    auto registerXml = Export<HRESULT (*)()>(ZOV_XML_LIBRARY, "DllRegisterServer");
    ASSERT_NE(registerXml, nullptr);
    ASSERT_EQ(registerXml(), S_OK);
    for (const char* db : {"s3/station.db", "s7/station.db"}) {
      RunOn(db, {"INSERT INTO t_accounts (account_no, name, type, auto_corp_transfer) VALUES ('1010', 'Bank', 'CA', -1)",
                 "INSERT INTO t_accounts (account_no, name, type, auto_corp_transfer) VALUES ('1020', 'Safe', 'CB', 0)"});
    }
    Reopen();
  }
  void TearDown() override {
    CloseAll();
    StationTest::TearDown();
  }

  void CloseAll() {
    if (object_) object_->CloseStation();
    object_.Reset();
    if (station_) station_->CloseStation();
    station_.Reset();
  }
  // (Re)opens station site and the object on it.
  void Reopen(SHORT site = 3) {
    CloseAll();
    station_ = OpenStation(site);
    object_ = Create<I>(progId_, iid_);
    const HRESULT hr = object_->Open(station_.Get());
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  }
  // Sets station 3's TableVersion and opens the object again.
  void UseTableVersion(int version) {
    CloseAll();
    Run({"UPDATE t_settings SET data = '" + std::to_string(version) + "' WHERE key_setting = 'TableVersion'"});
    Reopen();
  }

  void RunOn(const char* file, const std::vector<std::string>& statements) {
    auto db = dao::OpenDatabase(Path(file));
    for (const std::string& sql : statements) db->Execute(sql);
    db->Close();
  }
  void Run(const std::vector<std::string>& statements) { RunOn("s3/station.db", statements); }
  // SQLite's own SQL on station 3's books (triggers).
  void Raw(const std::string& sql) {
    RunSqlite(Path("s3/station.db"), sql);
  }
  // Every row of a query on a station's books, columns joined by "|", rows
  // by ";" ("<null>" for Null).
  std::string RowsOn(const char* file, const std::string& sql) { return QueryRows(Path(file), sql); }
  std::string Rows(const std::string& sql) { return RowsOn("s3/station.db", sql); }
  long Count(const std::string& table, const char* file = "s3/station.db") {
    return std::atol(QueryText(Path(file), "SELECT COUNT(*) FROM " + table).c_str());
  }
  // A failing call's error as "0xHRESULT source: description".
  static std::string Failure(HRESULT hr) {
    const CallError e = ErrorOf(hr);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.hr));
    return std::string(code) + " " + e.source + ": " + e.description;
  }

  const char16_t* progId_;
  const IID& iid_;
  ComPtr<IZovStation> station_;
  ComPtr<I> object_;
};

}  // namespace zov::testing
