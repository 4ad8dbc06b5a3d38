// "Ledgrin.Deposits": opening on the current shift, AddDeposit with its
// account totals, and the shift's deposits as the "DEPOSITS" collection of
// ZOVDATA (export, and import with the corporate transfer).
#include "ledgrin/posting/deposits.h"

#include <cmath>
#include <cstdio>

#include "ledgrin/base/clock.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/shift_replacer.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/station/station.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_process.h"
#include "ledgrin/xmldata/zovdata_names.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Deposits";
constexpr char kAdditionsSql[] = "SELECT * FROM tx_current_asset_addition";
constexpr char kTotalsSql[] = "SELECT seq_no, account_no, type, add, paid FROM tx_account_totals";
// A site's shift imported again replaces what its earlier import wrote.
constexpr char kDeleteTransferredSql[] =
    "DELETE FROM tx_current_asset_addition WHERE site_no = ? AND transferred_seq_no = ?";
constexpr size_t kAccountWidth = 16;

bool IsCash(std::string_view account) { return FoldedKey(account) == "CASH"; }

// The local calendar day of a date; false for a value that has none.
bool CalendarDay(DATE date, int* year, int* month, int* day) {
  SYSTEMTIME parts{};
  if (!std::isfinite(date) || !DateToParts(date, &parts)) return false;
  *year = parts.wYear;
  *month = parts.wMonth;
  *day = parts.wDay;
  return true;
}

bool IsToday(DATE date) {
  int y1, m1, d1, y2, m2, d2;
  if (!CalendarDay(date, &y1, &m1, &d1)) return false;
  if (!CalendarDay(MachineLocalNow(CurrentClock()), &y2, &m2, &d2)) return false;
  return y1 == y2 && m1 == m2 && d1 == d2;
}

// Whether the site's "CURRENTASSETS" marks the account for the automatic
// transfer to the corporate books.
bool MarkedForTransfer(IXMLDOMNode* currentAssets, const std::string& account) {
  if (!currentAssets) return false;
  const std::string key = FoldedKey(account);
  for (ComPtr<IXMLDOMNode> asset = SelectChild(currentAssets, ZovName(Zd::kCURRENTASSET)); asset;
       asset = NextSiblingNamed(asset.Get(), ZovName(Zd::kCURRENTASSET))) {
    if (FoldedKey(GetChildText(asset.Get(), ZovName(Zd::kACCOUNT))) != key) continue;
    if (GetChildBool(asset.Get(), ZovName(Zd::kAUTOCORPTRANSFER), false)) return true;
  }
  return false;
}

}  // namespace

CDeposits::CDeposits(IUnknown* outer) : ZovXMLObject(outer, kSource, IID_ILedgrinDeposits) {}

CDeposits::~CDeposits() { CZovStationData::CloseStation(); }

// ---- Opening and closing ---------------------------------------------------------

HRESULT CDeposits::OnOpen(IZovStation* station) {
  ComPtr<IZovSequence> sequence;
  HRESULT hr = CreateLedgrinObject(CLSID_ZovSequence, IID_IZovSequence, sequence.PutVoid());
  if (FAILED(hr)) return hr;
  sequence->put_Version(Version());
  sequence->Open(station);
  Variant seq, shift;
  {
    Bstr column("seq_no");
    sequence->GetFieldValue(column.Get(), seq.Put());
  }
  {
    Bstr column("shift_no");
    sequence->GetFieldValue(column.Get(), shift.Put());
  }
  hr = GuardMember(kSource, [&] {
    seqNumber_ = seq.Type() == VT_EMPTY || seq.Type() == VT_NULL ? 0 : VariantToLong(seq);
    currentShift_ =
        static_cast<SHORT>(shift.Type() == VT_EMPTY || shift.Type() == VT_NULL ? 0 : VariantToLong(shift));
    OpenSets();
    return S_OK;
  });
  if (FAILED(hr)) {
    sequence->CloseStation();
    CloseSets();
    CZovStationData::Close();
    return hr;
  }
  sequence_ = std::move(sequence);
  return S_OK;
}

void CDeposits::OnReset() {
  ClearStationNumber();
  seqNumber_ = 0;
  currentShift_ = 0;
}

void CDeposits::OpenSets() {
  dao::Database& db = *StationDatabase();
  auto additions = db.OpenRecordset(kAdditionsSql, dao::RecordsetType::Dynaset);
  auto totals = db.OpenRecordset(kTotalsSql, dao::RecordsetType::Dynaset);
  CloseSets();
  additions_ = std::move(additions);
  totals_ = std::move(totals);
}

void CDeposits::CloseSets() {
  for (auto* set : {&additions_, &totals_}) {
    try {
      CloseRecordset(set);
    } catch (const std::exception&) {
      set->reset();
    }
  }
}

HRESULT CDeposits::Close() {
  if (sequence_) {
    sequence_->CloseStation();
    sequence_.Reset();
  }
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&additions_);
    CloseRecordset(&totals_);
    // The current assets' and over/short totals are worked out again.
    if (StationDatabase()) FlagTotalsForUpdate(*StationDatabase(), kUpdateTotalAssets | kUpdateTotalOverShort);
    return S_OK;
  });
  CloseSets();
  CZovStationData::Close();
  return hr;
}

HRESULT CDeposits::OpenStation(BSTR ZovSetup, SHORT Station) {
  OnReset();
  ComPtr<IZovStation> station;
  const HRESULT hr = OpenStationObject(Utf8FromBstr(ZovSetup), Station, Version(), &station, kSource);
  if (FAILED(hr)) return hr;
  // The object's open keeps its own reference to the station.
  return CZovStationData::Open(station.Get());
}

void CDeposits::AfterFailedWrite() {
  for (auto* set : {&additions_, &totals_}) {
    if (!*set) continue;
    CancelPendingEdit(set->get());
    try {
      (*set)->Requery();
    } catch (const std::exception&) {
    }
  }
}

// ---- Properties --------------------------------------------------------------------

HRESULT CDeposits::get_CurrentShift(SHORT* pShift) {
  if (!pShift) return E_POINTER;
  *pShift = currentShift_;
  return S_OK;
}

HRESULT CDeposits::get_SeqNumber(LONG* Data) {
  if (!Data) return E_POINTER;
  *Data = seqNumber_;
  return S_OK;
}

HRESULT CDeposits::put_SeqNumber(LONG Data) {
  // Before the open there are no sets to reopen: the number is kept until
  // the open sets the station's current shift.
  seqNumber_ = Data;
  if (!StationDatabase()) return S_OK;
  return GuardMember(kSource, [&] {
    OpenSets();
    return S_OK;
  });
}

// ---- Writing a deposit ----------------------------------------------------------------

void CDeposits::WriteAddition(const DepositRow& row, bool postTotals) {
  // Money drops to an account that is not configured (empty) are passed over.
  if (row.account.empty()) return;
  if (CutToCharacters(row.account, kAccountWidth) != row.account)
    throw DepositInputError("Account " + row.account + " is longer than 16 characters.");
  int year, month, day;
  if (!CalendarDay(row.date, &year, &month, &day)) throw DepositInputError("The deposit's date is not a date.");
  Money::Of(row.amount, "The deposit's amount");
  Money::Of(row.fee, "The deposit's fee");
  const int tableVersion = GetTableVersion();
  dao::Recordset& set = *additions_;
  set.AddNew();
  set.SetField("seq_no", Variant::FromLong(row.seq));
  set.SetField("account_no", Variant::FromString(row.account));
  set.SetField("[date]", Variant::FromDate(row.date));
  set.SetField("shift", Variant::FromShort(row.shift));
  SetTextField(set, "batch_no", row.batch);
  set.SetField("amount", Variant::FromDouble(row.amount));
  set.SetField("fee", Variant::FromDouble(row.fee));
  if (tableVersion >= 8) set.SetField("site_no", Variant::FromShort(row.site));
  set.SetField("verified", Variant::FromShort(row.verified ? -1 : 0));
  if (row.verified) set.SetField("verified_seq_no", Variant::FromLong(row.seq));
  if (tableVersion >= 10 && row.transferredSeq != 0)
    set.SetField("transferred_seq_no", Variant::FromLong(row.transferredSeq));
  set.Update();
  if (postTotals) PostAccountTotals(row.seq, row.account, row.amount);
}

void CDeposits::PostAccountTotals(LONG seq, const std::string& account, double amount) {
  dao::Recordset& totals = *totals_;
  const Money moved = Money::Of(amount, "The deposit's amount");
  const Variant params[] = {Variant::FromString(account), Variant::FromLong(seq)};
  if (totals.FindFirst("account_no = ? AND seq_no = ?", params)) {
    const Money add = Money::Of(VariantToDouble(totals.GetField("add")), "The account's total") + moved;
    totals.Edit();
    totals.SetField("add", Variant::FromDouble(add.Stored()));
  } else {
    totals.AddNew();
    totals.SetField("seq_no", Variant::FromLong(seq));
    totals.SetField("account_no", Variant::FromString(account));
    totals.SetField("type", Variant::FromString("CA"));
    totals.SetField("paid", Variant::FromDouble(0));
    totals.SetField("add", Variant::FromDouble(moved.Stored()));
  }
  totals.Update();

  const Variant shift[] = {Variant::FromLong(seq)};
  if (totals.FindFirst("type = 'EO' AND seq_no = ?", shift)) {
    const Money paid = Money::Of(VariantToDouble(totals.GetField("paid")), "The shift's payments") - moved;
    totals.Edit();
    totals.SetField("paid", Variant::FromDouble(paid.Stored()));
  } else {
    totals.AddNew();
    totals.SetField("seq_no", Variant::FromLong(seq));
    totals.SetField("account_no", Variant::FromString("9999"));
    totals.SetField("type", Variant::FromString("EO"));
    totals.SetField("add", Variant::FromDouble(0));
    totals.SetField("paid", Variant::FromDouble((Money() - moved).Stored()));
  }
  totals.Update();
}

HRESULT CDeposits::AddDeposit(BSTR Account, DATE DepositDate, SHORT Shift, BSTR Batch, DOUBLE Amount) {
  if (!additions_ || !totals_) return ReportStationNotSetup();
  DepositRow row;
  row.account = Utf8FromBstr(Account);
  if (IsCash(row.account)) return SetComErrorInfoText(kSource, msg::kCashAdditionsNotAllowed, kErrGeneral);
  row.date = DepositDate;
  if (IsToday(DepositDate) && sequence_) {
    DATE header = 0;
    if (SUCCEEDED(sequence_->GetHeaderDate(&header))) row.date = header;
  }
  row.seq = seqNumber_;
  row.shift = Shift;
  row.batch = Utf8FromBstr(Batch);
  row.amount = Amount;
  row.site = StationNumber();
  const HRESULT hr = GuardMember(kSource, [&] {
    WriteLevel level(*StationDatabase());
    WriteAddition(row, true);
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

// ---- XML -------------------------------------------------------------------------------

void CDeposits::AppendDeposits(IXMLDOMDocument* document, LONG seq) {
  ComPtr<IXMLDOMNode> collection = AppendShiftCollection(document, ZovName(Zd::kDEPOSITS));
  if (!collection) return;
  const bool siteColumn = GetTableVersion() >= 8;
  const SHORT station = StationNumber();
  // A set of the shift's rows of its own: the object's set stays where the
  // client's last deposit left it.
  const Variant params[] = {Variant::FromLong(seq)};
  auto rows = StationDatabase()->OpenRecordset("SELECT * FROM tx_current_asset_addition WHERE seq_no = ? ORDER BY id",
                                               dao::RecordsetType::Snapshot, 0, params);
  for (; !rows->IsEOF(); rows->MoveNext()) {
    ComPtr<IXMLDOMNode> item = AppendElement(document, collection.Get(), ZovName(Zd::kDEPOSIT));
    AppendRecordsetFields(document, item.Get(), *rows, XMLMapDeposit);
    if (!siteColumn) {
      AppendTextElement(document, item.Get(), ZovName(Zd::kSITE), std::to_string(station));
    } else {
      const Variant site = rows->GetField("site_no");
      // A row without a site is written with its (empty) value: it is no
      // row of this station's own.
      if (site.Type() == VT_NULL || site.Type() == VT_EMPTY || VariantToLong(site) != station)
        AppendVariantElement(document, item.Get(), ZovName(Zd::kSITE), *site.Get(), VT_I2, false);
    }
  }
  rows->Close();
}

HRESULT CDeposits::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!additions_ || !sequence_) return ReportStationNotSetup();
  ObjectXMLWriter writer;
  writer.appendShift = [&](IXMLDOMDocument* document, LONG seq) { AppendDeposits(document, seq); };
  // The shift is chosen and read through a sequence object of the write's
  // own: this object's sequence stays on the current shift.
  return WriteObjectXML(kSource, Station(), Version(), Options(), writer, Data);
}

void CDeposits::ImportDeposits(IXMLDOMDocument* document) {
  const bool corpImport = XMLOptionBool(Options(), kXmlOptionCorpImport, false);
  dao::Database& db = *StationDatabase();
  const SHORT station = StationNumber();
  // A shift in several blocks is replaced once, at its first block.
  ShiftReplacer replacer;
  for (ComPtr<IXMLDOMNode> site = DocumentSiteData(document); site;
       site = NextSiblingNamed(site.Get(), ZovName(Zd::kSITEDATA))) {
    const SHORT siteNo = static_cast<SHORT>(GetChildLong(site.Get(), ZovName(Zd::kSITE)));
    if (siteNo < 1 || !(corpImport || siteNo == station)) continue;
    ComPtr<IXMLDOMNode> currentAssets = SelectChild(site.Get(), ZovName(Zd::kCURRENTASSETS));
    for (ComPtr<IXMLDOMNode> shift = FindShiftData(site.Get()); shift;
         shift = NextSiblingNamed(shift.Get(), ZovName(Zd::kSHIFTDATA))) {
      const SHORT shiftNo = static_cast<SHORT>(GetChildLong(shift.Get(), ZovName(Zd::kSHIFT)));
      LONG target = seqNumber_;
      if (!corpImport) {
        target = SeqForShiftStart(shift.Get(), Station());
        if (target == 0) target = seqNumber_;
      }
      ComPtr<IXMLDOMNode> deposits = SelectChild(shift.Get(), ZovName(Zd::kDEPOSITS));
      if (!deposits) continue;
      const LONG sourceSeq = GetChildLong(shift.Get(), ZovName(Zd::kSEQ));
      if (sourceSeq != 0)
        replacer.ReplaceOrRefuse(siteNo, sourceSeq, [&](LONG siteNumber, LONG seq) {
          const Variant params[] = {Variant::FromShort(static_cast<SHORT>(siteNumber)), Variant::FromLong(seq)};
          db.Execute(kDeleteTransferredSql, params);
          return true;
        });
      for (ComPtr<IXMLDOMNode> deposit = SelectChild(deposits.Get(), ZovName(Zd::kDEPOSIT)); deposit;
           deposit = NextSiblingNamed(deposit.Get(), ZovName(Zd::kDEPOSIT))) {
        DepositRow row;
        row.account = GetChildText(deposit.Get(), ZovName(Zd::kACCOUNT));
        if (IsCash(row.account)) continue;
        if (corpImport && !MarkedForTransfer(currentAssets.Get(), row.account)) continue;
        row.seq = target;
        row.batch = GetChildText(deposit.Get(), ZovName(Zd::kBATCH));
        row.amount = GetChildDouble(deposit.Get(), ZovName(Zd::kAMOUNT));
        row.fee = GetChildDouble(deposit.Get(), ZovName(Zd::kFEE));
        row.shift = static_cast<SHORT>(GetChildLong(deposit.Get(), ZovName(Zd::kSHIFT)));
        if (row.shift == 0) row.shift = shiftNo;
        row.site = static_cast<SHORT>(GetChildLong(deposit.Get(), ZovName(Zd::kSITE)));
        if (row.site == 0) row.site = siteNo;
        OleDateTime date;
        const Variant given = GetChildValue(deposit.Get(), ZovName(Zd::kDATE));
        if (given.Type() == VT_EMPTY) {
          Variant shiftDate;
          Bstr column("seq_date");
          sequence_->GetFieldValue(column.Get(), shiftDate.Put());
          date = VariantToDate(shiftDate);
        } else {
          date = VariantToDate(given);
          if (!date.valid())
            throw DepositInputError("The deposit's date " + VariantToString(given) + " is not a date.");
        }
        row.date = date.valid() ? date.date : 0;
        row.verified = corpImport ? false : GetChildBool(deposit.Get(), ZovName(Zd::kVERIFIED), false);
        row.transferredSeq = sourceSeq;
        WriteAddition(row, false);
      }
    }
  }
}

HRESULT CDeposits::putref_XML(IUnknown* Data) {
  if (!additions_ || !totals_ || !sequence_ || !Station()) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  // The import is one unit: a deposit that fails takes back every row the
  // document wrote, the replaced ones come back.
  HRESULT hr = GuardMember(kSource, [&] {
    WriteLevel level(*StationDatabase());
    ImportDeposits(document.Get());
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) {
    AfterFailedWrite();
    return hr;
  }
  // Rows deleted by statement leave the object's set; it is read again.
  return GuardMember(kSource, [&] {
    additions_->Requery();
    return S_OK;
  });
}

HRESULT CreateDeposits(IUnknown* outer, CUnknown** object) { return CreateObject<CDeposits>(outer, object); }

}  // namespace zov
