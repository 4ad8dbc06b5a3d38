// Test support of the time-zone and category-manager tests: a clock that
// stands still with the machine in a chosen zone, installed in the process
// or in the registered libledgrin.so, and the category-manager rows of a
// setup database.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "ledgrin/base/clock.h"
#include "ledgrin/station/station_test_support.h"
#include "ledgrin/station/time_zone.h"

namespace zov::testing {

// An instant given in UTC.
inline Clock::TimePoint Utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0,
                            int millis = 0) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second} +
         milliseconds{millis};
}

// Drops a table from a database file, bypassing the Jet dialect (which has
// no DROP), to make a database that lacks it.
inline void DropTable(const std::string& path, const std::string& table) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "DROP TABLE " + table;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// "Now" fixed at one instant, the machine in a zone named by its identifier
// ("America/New_York").
class FixedClock final : public Clock {
 public:
  FixedClock(TimePoint now, std::string machineZone) : now_(now), machineZone_(std::move(machineZone)) {}

  TimePoint Now() const override { return now_; }
  std::chrono::seconds MachineUtcOffset(TimePoint at) const override {
    const auto offset = ZoneUtcOffset(machineZone_, at);
    EXPECT_TRUE(offset.has_value()) << "no zone " << machineZone_;
    return offset.value_or(std::chrono::seconds(0));
  }

 private:
  TimePoint now_;
  std::string machineZone_;
};

// Makes a clock the clock of the registered libledgrin.so while in scope.
class ScopedServerClock {
 public:
  explicit ScopedServerClock(const Clock* clock) : set_(Export<void (*)(const Clock*)>(ZOV_LEDGRIN_LIBRARY,
                                                                                       "LedgrinSetClockForTesting")) {
    EXPECT_NE(set_, nullptr);
    if (set_) set_(clock);
  }
  ~ScopedServerClock() {
    if (set_) set_(nullptr);
  }
  ScopedServerClock(const ScopedServerClock&) = delete;
  ScopedServerClock& operator=(const ScopedServerClock&) = delete;

 private:
  void (*set_)(const Clock*);
};

// The category managers of the standard setup database (sites 3, 7, 9):
//   zones 10 (sites 3 and 7), 20 (site 3), 30 (site 9), and 40 without sites;
//   user 1 "Ann" manages departments 12 and 3 in zone 10 and 3 and 5 in
//   zone 20 (and has a department row for zone 30, which is not hers);
//   user 2 "Bob" manages 40 in zone 30; user 3 O'Neil "Jr" (both quote
//   characters) 41 and 42 in zone 30; user 4 "Dee" has zone 10 without
//   departments; user 5 "Eve" has no rows at all.
inline std::vector<std::string> CategoryManagerRows() {
  return {
      "INSERT INTO t_user (uid, user_name) VALUES (1, 'Ann')",
      "INSERT INTO t_user (uid, user_name) VALUES (2, 'Bob')",
      "INSERT INTO t_user (uid, user_name) VALUES (3, 'O''Neil \"Jr\"')",
      "INSERT INTO t_user (uid, user_name) VALUES (4, 'Dee')",
      "INSERT INTO t_user (uid, user_name) VALUES (5, 'Eve')",
      "INSERT INTO t_zones (zone_num) VALUES (10)",
      "INSERT INTO t_zones (zone_num) VALUES (20)",
      "INSERT INTO t_zones (zone_num) VALUES (30)",
      "INSERT INTO t_zones (zone_num) VALUES (40)",
      "INSERT INTO td_zones (zone_num, site_no) VALUES (10, 3)",
      "INSERT INTO td_zones (zone_num, site_no) VALUES (10, 7)",
      "INSERT INTO td_zones (zone_num, site_no) VALUES (20, 3)",
      "INSERT INTO td_zones (zone_num, site_no) VALUES (30, 9)",
      "INSERT INTO t_category_manager (user_id, zone_id) VALUES (1, 10)",
      "INSERT INTO t_category_manager (user_id, zone_id) VALUES (1, 20)",
      "INSERT INTO t_category_manager (user_id, zone_id) VALUES (2, 30)",
      "INSERT INTO t_category_manager (user_id, zone_id) VALUES (3, 30)",
      "INSERT INTO t_category_manager (user_id, zone_id) VALUES (4, 10)",
      "INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (1, 10, 12)",
      "INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (1, 10, 3)",
      "INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (1, 20, 3)",
      "INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (1, 20, 5)",
      "INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (1, 30, 99)",
      "INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (2, 30, 40)",
      "INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (3, 30, 42)",
      "INSERT INTO td_category_manager_departments (user_id, zone_id, dept_no) VALUES (3, 30, 41)",
  };
}

}  // namespace zov::testing
