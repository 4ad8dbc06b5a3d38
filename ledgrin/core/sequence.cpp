// "Ledgrin.Sequence".
#include "ledgrin/core/sequence.h"

#include "ledgrin/core/db_helpers.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.CurrentShift";

HRESULT Unimplemented() {
  SetComErrorInfoText(kSource, msg::kUnimplemented, kErrGeneral);
  return E_NOTIMPL;
}

}  // namespace

CSequence::CSequence(IUnknown* outer) : GenericZovList(outer, kSource, IID_IZovSequence) {}

CSequence::~CSequence() { CZovStationData::CloseStation(); }

HRESULT CSequence::OnOpen(IZovStation*) {
  auto books = std::make_unique<ShiftSequences>(*StationDatabase());
  dao::Recordset& current = books->Current();
  if (current.IsEOF() && current.IsBOF())
    return SetComErrorInfoText(kSource, msg::kNoSequenceRecordForCurrent, kErrSequenceNotFound);
  const OleDateTime start = books->SequenceDateTime(books->CurrentColumn("seq_no"));
  if (start.status == OleDateTime::Status::Invalid)
    return SetComErrorInfoText(kSource, msg::kNoSequenceRecordForCurrent, kErrSequenceNotFound);
  headerDate_ = start;
  books_ = std::move(books);
  return S_OK;
}

HRESULT CSequence::Close() {
  headerDate_ = OleDateTime::Invalid();
  const HRESULT hr = GuardDatabase(kSource, [&] {
    std::unique_ptr<ShiftSequences> books = std::move(books_);
    if (books) books->Close();
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

HRESULT CSequence::get_XMLText(BSTR* Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  return Unimplemented();
}

HRESULT CSequence::put_XMLText(BSTR) { return Unimplemented(); }

HRESULT CSequence::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  return Unimplemented();
}

HRESULT CSequence::putref_XML(IUnknown*) { return Unimplemented(); }

HRESULT CSequence::get_XMLOption(BSTR, VARIANT* Value) {
  if (!Value) return E_POINTER;
  return Unimplemented();
}

HRESULT CSequence::put_XMLOption(BSTR, VARIANT) { return Unimplemented(); }

HRESULT CSequence::ClearXMLOptions() { return Unimplemented(); }

HRESULT CSequence::FindFirst(LONG Seq, VARIANT_BOOL* Success) {
  return ListFindFirst(Success, MainRecordset(), ShiftSequences::SeqCriteria(Seq), kSource);
}

HRESULT CSequence::FindDateTime(DATE SeqDateTime, VARIANT_BOOL* Success) {
  return ListFindFirst(Success, MainRecordset(), ShiftSequences::DateTimeCriteria(SeqDateTime), kSource);
}

HRESULT CSequence::CurrentColumn(const char* column, LONG* seq) {
  if (!seq) return E_POINTER;
  *seq = 0;
  if (!books_) return ReportStationNotSetup();
  Variant value;
  const HRESULT hr = GetListFieldValue(column, value.Put(), &books_->Current(), kSource);
  if (FAILED(hr)) return hr;
  return GuardDatabase(kSource, [&] {
    *seq = VariantToLong(value);
    return S_OK;
  });
}

HRESULT CSequence::get_CurrentSeq(LONG* Seq) { return CurrentColumn("seq_no", Seq); }
HRESULT CSequence::get_BeginMonthSeq(LONG* Seq) { return CurrentColumn("beg_month_seq_no", Seq); }
HRESULT CSequence::get_BeginYearSeq(LONG* Seq) { return CurrentColumn("beg_year_seq_no", Seq); }
HRESULT CSequence::get_BeginPriorYearSeq(LONG* Seq) { return CurrentColumn("beg_prior_year_seq_no", Seq); }

HRESULT CSequence::GetHeaderDate(DATE* HeaderDate) {
  if (!HeaderDate) return E_POINTER;
  const OleDateTime day = DatePart(headerDate_);
  *HeaderDate = day.valid() ? day.date : 0;
  return S_OK;
}

HRESULT CreateSequence(IUnknown* outer, CUnknown** object) { return zov::CreateObject<CSequence>(outer, object); }

}  // namespace zov
