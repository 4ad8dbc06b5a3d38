// One unit of work over a station's two databases: a nested level on the
// station database and, when the corporate database is another file, on
// that one too, inside whatever the client has open. Without Commit both
// levels are rolled back (the corporate one first).
//
//   BothDatabasesLevel level(*StationDatabase(), *CorporateDatabase());
//   ... rows written in either database ...
//   level.Commit();
#pragma once

#include <optional>

#include "ledgrin/base/write_level.h"

namespace zov {

class BothDatabasesLevel {
 public:
  BothDatabasesLevel(dao::Database& station, dao::Database& corporate) : station_(station) {
    if (&corporate != &station) corporate_.emplace(corporate);
  }
  ~BothDatabasesLevel() {
    // Members are destroyed in reverse order: the corporate level is undone
    // before the station's; made explicit here for the reader.
    corporate_.reset();
  }
  BothDatabasesLevel(const BothDatabasesLevel&) = delete;
  BothDatabasesLevel& operator=(const BothDatabasesLevel&) = delete;

  void Commit() {
    if (corporate_) corporate_->Commit();
    station_.Commit();
  }

 private:
  WriteLevel station_;
  std::optional<WriteLevel> corporate_;
};

}  // namespace zov
