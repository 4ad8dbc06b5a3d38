// The shift writing of ShiftSequences on a station database in process.
#include "ledgrin/station/shift_sequence.h"

#include <gtest/gtest.h>

#include "ledgrin/station/station_test_support.h"

namespace zov::testing {
namespace {

class ShiftSequencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDatabase(dir_.File("station.db"), "station.sql", StandardStationRows("s3"));
    db_ = dao::OpenDatabase(dir_.File("station.db"));
    books_ = std::make_unique<ShiftSequences>(*db_);
  }
  std::string Query(const std::string& sql) {
    books_.reset();
    std::string out = QueryText(dir_.File("station.db"), sql);
    books_ = std::make_unique<ShiftSequences>(*db_);
    return out;
  }
  static OleDateTime At(int y, int m, int d, int h = 0, int mi = 0, int s = 0) { return DateFromParts(y, m, d, h, mi, s); }

  TempDir dir_;
  std::unique_ptr<dao::Database> db_;
  std::unique_ptr<ShiftSequences> books_;
};

TEST_F(ShiftSequencesTest, WriteSequenceAddsOrEditsByStart) {
  const OleDateTime zero{};
  // A new start adds a row with every column set.
  LONG seq = books_->WriteSequence(At(2009, 3, 4, 6, 30, 15), 3, 1, 2, At(1899, 12, 30, 14, 0, 0), 1, 0x101,
                                   "A name longer than fifty characters, which is cut at fifty", "555-1212",
                                   "REG-0123456789-EXTRA");
  EXPECT_EQ(seq, 58);
  EXPECT_EQ(Query("SELECT name FROM t_sequence WHERE seq_no = 58"),
            "A name longer than fifty characters, which is cut ");
  EXPECT_EQ(Query("SELECT reg_no FROM t_sequence WHERE seq_no = 58"), "REG-0123456789-E");
  EXPECT_EQ(Query("SELECT seq_date FROM t_sequence WHERE seq_no = 58"), "3/4/2009");
  EXPECT_EQ(Query("SELECT beg_time FROM t_sequence WHERE seq_no = 58"), "6:30:15 AM");
  EXPECT_EQ(Query("SELECT end_time FROM t_sequence WHERE seq_no = 58"), "2:00:00 PM");
  EXPECT_EQ(Query("SELECT closed & ',' & adjust FROM t_sequence WHERE seq_no = 58"), "1,1");

  // An existing start edits that row: its flags become the ones given.
  seq = books_->WriteSequence(At(2009, 3, 2, 6, 0, 0), 3, 1, 2, zero, 0, 0, "", "", "");
  EXPECT_EQ(seq, 55);
  EXPECT_EQ(Query("SELECT closed FROM t_sequence WHERE seq_no = 55"), "0");
  EXPECT_EQ(Query("SELECT name FROM t_sequence WHERE seq_no = 55"), "<null>");
  EXPECT_EQ(Query("SELECT count(*) FROM t_sequence"), "4");

  // An invalid start or end writes nothing.
  EXPECT_EQ(books_->WriteSequence(OleDateTime::Invalid(), 3, 1, 1, zero, 0, 0, "", "", ""), 0);
  EXPECT_EQ(books_->WriteSequence(At(2010, 1, 1), 3, 1, 1, OleDateTime::Invalid(), 0, 0, "", "", ""), 0);
  EXPECT_EQ(Query("SELECT count(*) FROM t_sequence"), "4");
}

TEST_F(ShiftSequencesTest, AdvanceCurrentColumnMovesOnlyForward) {
  // The month starts at 55 (3/2/2009 06:00).
  const struct {
    const char* what;
    OleDateTime date;
    const char* monthSeq;
    const char* sequences;
  } cases[] = {
      {"earlier start", At(2009, 3, 1), "55", "3"},
      {"same start", At(2009, 3, 2, 6, 0, 0), "55", "3"},
      {"invalid date", OleDateTime::Invalid(), "55", "3"},
      {"an existing later sequence", At(2009, 3, 2, 18, 0, 0), "56", "3"},
      {"a later start without a sequence", At(2009, 3, 10), "58", "4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    books_->AdvanceCurrentColumn("beg_month_seq_no", c.date, 3);
    EXPECT_EQ(Query("SELECT beg_month_seq_no FROM t_current"), c.monthSeq);
    EXPECT_EQ(Query("SELECT count(*) FROM t_sequence"), c.sequences);
  }
  EXPECT_EQ(Query("SELECT shift_no & ',' & num_shifts & ',' & site_no FROM t_sequence WHERE seq_no = 58"), "1,1,3");
  // A Null column names no sequence: nothing moves.
  books_->AdvanceCurrentColumn("beg_prior_year_seq_no", At(2011, 1, 1), 3);
  EXPECT_EQ(Query("SELECT beg_prior_year_seq_no FROM t_current"), "<null>");
}

TEST_F(ShiftSequencesTest, LookupsKeepThePosition) {
  dao::Recordset& rs = books_->Sequences();
  rs.MoveFirst();
  rs.MoveNext();  // 56
  EXPECT_EQ(books_->SequenceDateTime(57).date, At(2009, 3, 3, 6, 0, 0).date);
  EXPECT_EQ(books_->SequenceForDateTime(At(2009, 3, 2, 6, 0, 0).date), 55);
  EXPECT_EQ(books_->SequenceForDateTime(At(2009, 3, 2, 6, 0, 1).date), 0);
  EXPECT_FALSE(books_->SequenceDateTime(99).valid());
  EXPECT_EQ(VariantToLong(rs.GetField("seq_no")), 56);
  rs.MoveLast();
  rs.MoveNext();  // after the end
  books_->SequenceDateTime(55);
  EXPECT_TRUE(rs.IsEOF());
}

}  // namespace
}  // namespace zov::testing
