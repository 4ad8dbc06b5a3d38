// The shift sequences of a station database.
#include "ledgrin/station/shift_sequence.h"

#include "ledgrin/base/db_helpers.h"

namespace zov {

ShiftSequences::ShiftSequences(dao::Database& db)
    : sequences_(db.OpenRecordset("SELECT * FROM t_sequence ORDER BY seq_dttm", dao::RecordsetType::Dynaset)),
      current_(db.OpenRecordset("SELECT * FROM t_current", dao::RecordsetType::Dynaset)) {}

ShiftSequences::~ShiftSequences() {
  try {
    Close();
  } catch (const dao::DaoException&) {
  }
}

void ShiftSequences::Close() {
  CloseRecordset(&current_);
  CloseRecordset(&sequences_);
}

std::string ShiftSequences::SeqCriteria(LONG seq) { return "seq_no = " + std::to_string(seq); }

std::string ShiftSequences::DateTimeCriteria(DATE start) { return "seq_dttm = " + JetDateTimeLiteral(start); }

template <class F>
auto ShiftSequences::KeepingPosition(F&& f) {
  dao::Recordset& rs = *sequences_;
  const bool atEnd = rs.IsEOF(), atStart = rs.IsBOF();
  const dao::Bookmark mark = atEnd || atStart ? dao::Bookmark() : rs.GetBookmark();
  auto result = f();
  if (mark.IsValid()) {
    rs.SetBookmark(mark);
  } else if (atEnd && !atStart) {
    rs.MoveLast();
    rs.MoveNext();
  } else if (atStart && !atEnd) {
    rs.MoveFirst();
    rs.MovePrevious();
  }
  return result;
}

LONG ShiftSequences::CurrentColumn(std::string_view column) { return VariantToLong(current_->GetField(column)); }

OleDateTime ShiftSequences::SequenceDateTime(LONG seq) {
  return KeepingPosition([&] {
    if (!sequences_->FindFirst(SeqCriteria(seq))) return OleDateTime::Invalid();
    Variant start = sequences_->GetField("seq_dttm");
    if (start.Type() == VT_NULL) return OleDateTime{0, OleDateTime::Status::Null};
    return VariantToDate(start);
  });
}

LONG ShiftSequences::SequenceForDateTime(DATE date) {
  return KeepingPosition([&]() -> LONG {
    if (!sequences_->FindFirst(DateTimeCriteria(date))) return 0;
    return VariantToLong(sequences_->GetField("seq_no"));
  });
}

LONG ShiftSequences::WriteSequence(const OleDateTime& start, SHORT site, SHORT shift, SHORT shiftCount,
                                   const OleDateTime& end, int closed, int adjust, std::string_view name,
                                   std::string_view phone, std::string_view registerNo) {
  if (!start.valid() || !end.valid()) return 0;
  dao::Recordset& rs = *sequences_;
  if (rs.FindFirst(DateTimeCriteria(start.date))) {
    rs.Edit();
  } else {
    rs.AddNew();
    rs.SetField("seq_dttm", Variant::FromDate(start.date));
  }
  rs.SetField("site_no", Variant::FromShort(site));
  rs.SetField("shift_no", Variant::FromShort(shift));
  rs.SetField("seq_date", Variant::FromDate(DatePart(start).date));
  SetTextField(rs, "name", name);
  SetTextField(rs, "ph1", phone);
  SetTextField(rs, "reg_no", registerNo);
  rs.SetField("beg_time", Variant::FromDate(TimeOfDay(start).date));
  rs.SetField("end_time", Variant::FromDate(TimeOfDay(end).date));
  rs.SetField("num_shifts", Variant::FromShort(shiftCount));
  rs.SetField("closed", Variant::FromShort(static_cast<unsigned char>(closed)));
  rs.SetField("adjust", Variant::FromShort(static_cast<unsigned char>(adjust)));
  const LONG seq = VariantToLong(rs.GetField("seq_no"));
  rs.Update();
  return seq;
}

void ShiftSequences::AdvanceCurrentColumn(std::string_view column, const OleDateTime& date, SHORT stationNumber) {
  if (!date.valid()) return;
  const OleDateTime now = SequenceDateTime(CurrentColumn(column));
  if (!now.valid() || !(now.date < date.date)) return;
  LONG seq = SequenceForDateTime(date.date);
  if (seq == 0) seq = WriteSequence(date, stationNumber, 1, 1, OleDateTime{}, 0, 0, "", "", "");
  if (seq == 0) return;
  current_->Edit();
  current_->SetField(column, Variant::FromLong(seq));
  current_->Update();
}

}  // namespace zov
