// The shift sequences of a station database as plain C++: the t_sequence
// rows in start order and the t_current row that points at the open shift
// and at the first shifts of the month, year and prior year. The sequence
// object of the ZOVDATA layer browses them; its document reader writes
// shifts and advances t_current through WriteSequence and
// AdvanceCurrentColumn.
// Database failures are DaoExceptions.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ledgrin/base/variant_helpers.h"
#include "platform/dao/dao.h"

namespace zov {

class ShiftSequences {
 public:
  // Opens "SELECT * FROM t_sequence ORDER BY seq_dttm" and
  // "SELECT * FROM t_current" as dynasets on the station database.
  explicit ShiftSequences(dao::Database& db);
  ~ShiftSequences();
  ShiftSequences(const ShiftSequences&) = delete;
  ShiftSequences& operator=(const ShiftSequences&) = delete;

  dao::Recordset& Sequences() { return *sequences_; }
  dao::Recordset& Current() { return *current_; }
  // Closes both record sets (later use throws).
  void Close();

  // Criteria finding a sequence by number, and by start to the second.
  static std::string SeqCriteria(LONG seq);
  static std::string DateTimeCriteria(DATE start);

  // The t_current column's value (0 for Null); throws 3021 when t_current is empty.
  LONG CurrentColumn(std::string_view column);
  // The start of sequence seq; invalid when there is none. The position of
  // the sequences is kept.
  OleDateTime SequenceDateTime(LONG seq);
  // The sequence starting at date to the second; 0 when none. The position
  // of the sequences is kept.
  LONG SequenceForDateTime(DATE date);

  // Writes the shift starting at start: edits the sequence with that start,
  // or adds one. Sets its site, shift, date, name (50), phone (50), register
  // (16), begin and end times of day, shift count and the low bytes of the
  // two flags; returns its seq_no. 0 and nothing written when start or end is
  // not valid.
  LONG WriteSequence(const OleDateTime& start, SHORT site, SHORT shift, SHORT shiftCount, const OleDateTime& end,
                     int closed, int adjust, std::string_view name, std::string_view phone,
                     std::string_view registerNo);
  // Moves a period column of t_current ("beg_month_seq_no", ...) forward to
  // the sequence starting at date, when date is valid and later than the
  // start of the sequence the column names now; a missing sequence is
  // written as a one-shift sequence of the station.
  void AdvanceCurrentColumn(std::string_view column, const OleDateTime& date, SHORT stationNumber);

 private:
  // Runs f with the position of the sequences saved and restored.
  template <class F>
  auto KeepingPosition(F&& f);

  std::unique_ptr<dao::Recordset> sequences_;
  std::unique_ptr<dao::Recordset> current_;
};

}  // namespace zov
