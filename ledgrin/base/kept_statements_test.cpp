// Kept statements read a row's texts as the station's record sets read
// their fields: a value stored in another class than text goes through the
// column's declared type first (a date as a date, a flag as True or False).
// Numbers stored as numbers are taken as stored.
#include "ledgrin/base/kept_statements.h"

#include <gtest/gtest.h>

#include "ledgrin/base/db_test_support.h"
#include "ledgrin/base/variant_helpers.h"

namespace zov::testing {
namespace {

constexpr char kSchema[] = R"sql(
CREATE TABLE t_values (
  id LONG, amount CURRENCY, stamp DATETIME, flag BIT, small SHORT, name TEXT(10) COLLATE NOCASE
);
INSERT INTO t_values VALUES (1, 1.23456, 36527.5, 1, 7, 'abc');
INSERT INTO t_values VALUES (2, 2, 36527, 0, 12, 5);
INSERT INTO t_values VALUES (3, NULL, NULL, NULL, NULL, NULL);
)sql";

// What a read gives, or "<throws>" when it throws.
template <class F>
std::string Outcome(F read) {
  try {
    return read();
  } catch (const std::exception&) {
    return "<throws>";
  }
}

TEST(KeptRun, ReadsTextsAsTheRecordSetReadsItsFields) {
  TempDir dir;
  dao::CreateDatabaseFromSql(dir.File("t.db"), kSchema);
  auto db = dao::OpenDatabase(dir.File("t.db"));
  KeptStatements kept;
  kept.Bind(db.get());
  constexpr char kSql[] = "SELECT amount, stamp, flag, small, name FROM t_values WHERE id = ?";
  for (int id : {1, 2, 3}) {
    auto rs = db->OpenRecordset("SELECT amount, stamp, flag, small, name FROM t_values WHERE id = " +
                                    std::to_string(id),
                                dao::RecordsetType::Snapshot);
    KeptRun run(kept, kSql);
    run.Long(1, id);
    ASSERT_TRUE(run.Step());
    for (int col = 0; col < 5; ++col) {
      const Variant field = rs->GetField(col);
      const bool null = field.Type() == VT_NULL;
      SCOPED_TRACE("row " + std::to_string(id) + ", column " + std::to_string(col));
      if (col == 4 && !null) {  // text read as a number: "abc" fails both ways
        EXPECT_EQ(Outcome([&] { return std::to_string(run.NumberAt(col)); }),
                  Outcome([&] { return std::to_string(VariantToDouble(field)); }));
      }
      EXPECT_EQ(Outcome([&] { return run.TextAt(col); }),
                Outcome([&] { return null ? std::string() : VariantToString(field); }));
    }
  }
}

}  // namespace
}  // namespace zov::testing
