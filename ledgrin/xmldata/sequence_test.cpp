// "Ledgrin.Sequence" on an open station through the registered
// libledgrin.so: the open shift, the period starts, finds by number and by
// start, and a station whose open shift has no sequence.
#include <gtest/gtest.h>

#include "ledgrin/station/station_test_support.h"

namespace zov::testing {
namespace {

DATE SequenceDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  OleDateTime d = DateFromParts(year, month, day, hour, minute, second);
  EXPECT_TRUE(d.valid());
  return d.date;
}

class SequenceTest : public StationTest {
 protected:
  ComPtr<IZovSequence> OpenSequence(IZovStation* station) {
    auto sequence = Create<IZovSequence>(u"Ledgrin.Sequence", IID_IZovSequence);
    const HRESULT hr = sequence->Open(station);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return sequence;
  }
};

TEST_F(SequenceTest, TheOpenShiftAndThePeriodStarts) {
  auto station = OpenStation(3);
  auto sequence = OpenSequence(station.Get());
  const struct {
    HRESULT (STDMETHODCALLTYPE IZovSequence::*getter)(LONG*);
    LONG expected;
  } cases[] = {
      {&IZovSequence::get_CurrentSeq, 57},
      {&IZovSequence::get_BeginMonthSeq, 55},
      {&IZovSequence::get_BeginYearSeq, 55},
      {&IZovSequence::get_BeginPriorYearSeq, 0},  // Null
  };
  for (const auto& c : cases) {
    LONG seq = -1;
    EXPECT_EQ((sequence.Get()->*c.getter)(&seq), S_OK);
    EXPECT_EQ(seq, c.expected);
  }
  DATE header = 0;
  ASSERT_EQ(sequence->GetHeaderDate(&header), S_OK);
  EXPECT_EQ(header, SequenceDate(2009, 3, 3));
  sequence->CloseStation();
  LONG seq = 0;
  CallError e = ErrorOf(sequence->get_CurrentSeq(&seq));
  EXPECT_EQ(e.hr, E_POINTER);
  EXPECT_EQ(e.description, "Station not setup.");
  EXPECT_EQ(e.source, "Ledgrin.CurrentShift");
}

TEST_F(SequenceTest, FindsBySequenceAndByStartToTheSecond) {
  auto station = OpenStation(3);
  auto sequence = OpenSequence(station.Get());
  const struct {
    const char* what;
    DATE start;
    bool found;
  } cases[] = {
      {"exact", SequenceDate(2009, 3, 2, 18, 0, 0), true},
      {"a second later", SequenceDate(2009, 3, 2, 18, 0, 1), false},
      {"a second earlier", SequenceDate(2009, 3, 2, 17, 59, 59), false},
  };
  Bstr field("seq_no");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VARIANT_BOOL found = VARIANT_FALSE;
    ASSERT_EQ(sequence->FindDateTime(c.start, &found), S_OK);
    EXPECT_EQ(found == VARIANT_TRUE, c.found);
  }
  Variant seq;
  ASSERT_EQ(sequence->GetFieldValue(field.Get(), seq.Put()), S_OK);
  EXPECT_EQ(VariantToLong(seq), 56) << "a failed find keeps the row";

  VARIANT_BOOL found = VARIANT_FALSE;
  ASSERT_EQ(sequence->FindFirst(55, &found), S_OK);
  EXPECT_EQ(found, VARIANT_TRUE);
  ASSERT_EQ(sequence->FindFirst(99, &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);

  // The list is in start order.
  std::vector<LONG> order;
  for (sequence->MoveFirst(&found); found; sequence->MoveNext(&found)) {
    sequence->GetFieldValue(field.Get(), seq.Put());
    order.push_back(VariantToLong(seq));
  }
  EXPECT_EQ(order, (std::vector<LONG>{55, 56, 57}));
  sequence->CloseStation();
}

TEST_F(SequenceTest, NoSequenceForTheOpenShiftMeansNoOpen) {
  const struct {
    const char* what;
    const char* sql;
  } cases[] = {
      {"no t_current row", "DELETE FROM t_current"},
      {"no row for its seq_no", "UPDATE t_current SET seq_no = 99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto db = dao::OpenDatabase(Path("s7/station.db"));
    db->Execute(c.sql);
    db->Close();
    auto station = OpenStation(7);
    auto sequence = Create<IZovSequence>(u"Ledgrin.Sequence", IID_IZovSequence);
    CallError e = ErrorOf(sequence->Open(station.Get()));
    EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042012)) << e;
    EXPECT_EQ(e.description, "No sequence record found for current seq #!");
    EXPECT_EQ(e.source, "Ledgrin.CurrentShift");
    VARIANT_BOOL found = VARIANT_TRUE;
    EXPECT_EQ(sequence->MoveFirst(&found), E_POINTER);
    sequence->CloseStation();
  }
}

}  // namespace
}  // namespace zov::testing
