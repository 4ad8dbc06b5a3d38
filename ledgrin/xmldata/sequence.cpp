// "Ledgrin.Sequence".
#include "ledgrin/xmldata/sequence.h"

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/xmldata/sequence_xml.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.CurrentShift";

}  // namespace

CSequence::CSequence(IUnknown* outer) : ZovXMLObject(outer, kSource, IID_IZovSequence) {}

CSequence::~CSequence() { CZovStationData::CloseStation(); }

HRESULT CSequence::OnOpen(IZovStation*) {
  auto books = std::make_unique<ShiftSequences>(*StationDatabase());
  dao::Recordset& current = books->Current();
  if (current.IsEOF() && current.IsBOF())
    return SetComErrorInfoText(kSource, msg::kNoSequenceRecordForCurrent, kErrSequenceNotFound);
  const LONG open = books->CurrentColumn("seq_no");
  const OleDateTime start = books->SequenceDateTime(open);
  if (start.status == OleDateTime::Status::Invalid)
    return SetComErrorInfoText(kSource, msg::kNoSequenceRecordForCurrent, kErrSequenceNotFound);
  // The list stands on the open shift, which XML get writes by default.
  books->Sequences().FindFirst(ShiftSequences::SeqCriteria(open));
  headerDate_ = start;
  books_ = std::move(books);
  return S_OK;
}

HRESULT CSequence::Close() {
  headerDate_ = OleDateTime::Invalid();
  const HRESULT hr = GuardMember(kSource, [&] {
    std::unique_ptr<ShiftSequences> books = std::move(books_);
    if (books) books->Close();
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

// The shift named by the option "Seq", else the one the list stands on.
// A "Seq" without a row gives S_OK and no document.
HRESULT CSequence::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!books_) return ReportStationNotSetup();
  return GuardMember(kSource, [&]() -> HRESULT {
    const LONG seq = SeqOption(Options());
    if (seq != 0) {
      VARIANT_BOOL found = VARIANT_FALSE;
      const HRESULT hr = FindFirst(seq, &found);
      if (FAILED(hr) || !found) return hr;
    }
    ComPtr<IXMLDOMDocument> document = WriteSequenceDocument(*books_, StationNumber());
    if (!document) return S_OK;
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Data));
  });
}

HRESULT CSequence::putref_XML(IUnknown* Data) {
  if (!books_) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  return GuardMember(kSource, [&]() -> HRESULT {
    ComPtr<IXMLDOMDocument> document;
    const HRESULT hr = Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid());
    if (FAILED(hr) || !document) {
      SetComErrorInfoText(kSource, "The object given is not an XML document.", kErrGeneral);
      return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    ReadSequenceDocument(*books_, document.Get(), StationNumber(), SeqOption(Options()));
    return S_OK;
  });
}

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
  return GuardMember(kSource, [&] {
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
