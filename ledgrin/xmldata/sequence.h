// "Ledgrin.Sequence": the station's shift sequences as a list object. It
// browses t_sequence in start order, answers the open shift and the first
// shifts of the month, year and prior year from t_current, and finds a
// sequence by number or by start. Its errors carry the source
// "Ledgrin.CurrentShift". Its XML members (also its IZovXML part) write the
// shift header as the skeleton of the ZOVDATA document and read it back.
#pragma once

#include <memory>

#include "ledgrin/station/shift_sequence.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

class CSequence final : public ZovXMLObject<GenericZovList<IZovSequence>> {
 public:
  explicit CSequence(IUnknown* outer);
  ~CSequence() override;

  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  HRESULT STDMETHODCALLTYPE FindFirst(LONG Seq, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE get_CurrentSeq(LONG* Seq) override;
  HRESULT STDMETHODCALLTYPE get_BeginMonthSeq(LONG* Seq) override;
  HRESULT STDMETHODCALLTYPE get_BeginYearSeq(LONG* Seq) override;
  HRESULT STDMETHODCALLTYPE get_BeginPriorYearSeq(LONG* Seq) override;
  HRESULT STDMETHODCALLTYPE FindDateTime(DATE SeqDateTime, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE GetHeaderDate(DATE* HeaderDate) override;

 protected:
  // Opens both record sets; 8210 when the open shift has no sequence row.
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return books_ ? &books_->Sequences() : nullptr; }

 private:
  // A column of the t_current row as long.
  HRESULT CurrentColumn(const char* column, LONG* seq);

  std::unique_ptr<ShiftSequences> books_;
  OleDateTime headerDate_ = OleDateTime::Invalid();  // start of the open shift, read at open
};

HRESULT CreateSequence(IUnknown* outer, CUnknown** object);

}  // namespace zov
