// "Ledgrin.CreditCardVerificationTemp": the object, the state of one report
// line and the release-time chargeback allocation.
#include "ledgrin/posting/card_verify.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/posting/sale_internal.h"

namespace zov {
namespace {

constexpr char16_t kVerifySource[] = u"Ledgrin.CreditCardVerificationTemp";
constexpr double kHalfCentWindow = 0.005;

// A report number: its text read as a decimal number; text that is not a
// number reads as 0.
double ReportNumber(const std::string& text) {
  const std::string trimmed = sale::Trimmed(text);
  if (trimmed.empty()) return 0;
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  if (end == trimmed.c_str() || !std::isfinite(value)) return 0;
  return value;
}

std::string WithoutApostrophes(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\'') out += c;
  return sale::Trimmed(out);
}

// A criterion with its bound values; terms joined with " AND ".
struct Criteria {
  std::string text;
  std::vector<Variant> params;

  void Add(const Criteria& term) {
    if (term.text.empty()) return;
    if (!text.empty()) text += " AND ";
    text += term.text;
    params.insert(params.end(), term.params.begin(), term.params.end());
  }
  static Criteria Join(std::initializer_list<const Criteria*> terms) {
    Criteria all;
    for (const Criteria* term : terms) all.Add(*term);
    return all;
  }
};

// An amount matched to the cent.
Criteria AmountCriterion(double amount) {
  return {"(amount > ? AND amount < ?)",
          {Variant::FromDouble(amount - kHalfCentWindow), Variant::FromDouble(amount + kHalfCentWindow)}};
}

Criteria BatchCriterion(const std::string& batch) { return {"(batch_no = ?)", {Variant::FromString(batch)}}; }

Criteria SiteCriterion(LONG site) { return {"(site_no = ?)", {Variant::FromLong(site)}}; }

// The text cut to its column, Null when empty.
Variant ReportText(const std::string& text, size_t width) {
  return text.empty() ? Variant::Null() : Variant::FromString(CutToCharacters(text, width));
}

// The values of a report line by name (the first of a name counts).
class CCVerifyStringMap : public HierarchyDataBuilderStateStringMap {};

// One report line ("Verify").
class CCVerifyState final : public CCVerifyStringMap {
 public:
  explicit CCVerifyState(CreditCardVerificationTempImp* builder) : builder_(builder) {}

  // Never throws: a failure is handed to the builder, which reports it once
  // the line is closed (so that the next line can still open).
  void Done() override;

 private:
  void DoneWork();
  // Finds the first row of the criteria, preferring one this run did not
  // verify yet; false when none matches.
  bool FindDeposit(dao::Recordset& verify, const Criteria& criteria);
  void WriteReportRow(bool matched, bool exception, const std::string& batch, const std::string& mappedSite,
                      double amount, double chargeback, double net);

  CreditCardVerificationTempImp* builder_;
};

bool CCVerifyState::FindDeposit(dao::Recordset& verify, const Criteria& criteria) {
  CCreditCardVerificationTemp* owner = builder_->Owner();
  if (!verify.FindFirst(criteria.text, criteria.params)) return false;
  const dao::Bookmark first = verify.GetBookmark();
  for (bool found = true; found; found = verify.FindNext(criteria.text, criteria.params))
    if (!owner->VerifiedThisRun(verify.GetBookmark())) return true;
  // Only rows of this run match: a re-run of the same report still finds one.
  verify.SetBookmark(first);
  return true;
}

void CCVerifyState::Done() {
  try {
    DoneWork();
  } catch (...) {
    builder_->SetLineFailure(std::current_exception());
  }
}

void CCVerifyState::DoneWork() {
  CCreditCardVerificationTemp* owner = builder_->Owner();
  dao::Recordset* verify = owner->VerifySet();
  dao::Recordset* report = owner->ReportSet();
  if (!verify || !report) throw MessageException(msg::kStationNotSetup);

  const std::string station = sale::Trimmed(GetValue("Station"));
  const std::string eft = sale::Trimmed(GetValue("EFTAmount"));
  const std::string invDate = sale::Trimmed(GetValue("InvDate"));
  const std::string invAmount = sale::Trimmed(GetValue("InvAmount"));
  const std::string batch = WithoutApostrophes(GetValue("Batch"));
  const double chargeback = ReportNumber(GetValue("Chargeback"));
  const double amount = ReportNumber(invAmount);
  char netText[64];
  std::snprintf(netText, sizeof netText, "%f", amount - chargeback);
  const double net = ReportNumber(netText);

  // Date: none, UNKNOWN (month/day/year that does not parse too), or the day
  // with the tolerance.
  bool hasDate = !invDate.empty();
  bool unknownDate = false;
  DATE day = 0;
  Criteria date;
  if (hasDate) {
    OleDateTime parsed = OleDateTime::Invalid();
    if (invDate != "UNKNOWN") {
      try {
        parsed = VariantToDate(Variant::FromString(invDate));
      } catch (const VariantConversionError&) {
        // Any other text: the date is unknown.
      }
    }
    if (!parsed.valid()) {
      unknownDate = true;
    } else {
      day = DatePart(parsed).date;
      const LONG range = builder_->InvDateNumDaysRange();
      if (range != 0)
        date = {"([date] >= ? AND [date] <= ?)", {Variant::FromDate(day - range), Variant::FromDate(day + range)}};
      else
        date = {"([date] = ?)", {Variant::FromDate(day)}};
    }
  }
  Criteria batchTerm, amountTerm;
  if (!batch.empty()) batchTerm = BatchCriterion(batch);
  if (!invAmount.empty()) amountTerm = AmountCriterion(amount);

  // Site: the mapper's answer for the Station as received.
  std::string mappedSite;
  if (IZovStringBuilder* mapper = owner->Mapper()) {
    Bstr source(GetValue("Station")), destination;
    const HRESULT hr = mapper->Lookup(source.Get(), destination.Put());
    if (FAILED(hr)) throw MessageException("StringMapper usage failed.");
    if (hr == S_OK) mappedSite = destination.Utf8();
  }
  const LONG site = mappedSite.empty() ? 0 : LeadingInteger(mappedSite);

  bool matched = false, exception = false;
  if (hasDate && !batch.empty() && !invAmount.empty() && owner->CurrentShift() != 0) {
    const Criteria noDate;
    const Criteria& dateTerm = unknownDate ? noDate : date;
    Criteria siteTerm;
    if (!mappedSite.empty()) siteTerm = SiteCriterion(site);
    const Criteria f = Criteria::Join({&dateTerm, &batchTerm, &amountTerm, &siteTerm});
    const Criteria e = Criteria::Join({&dateTerm, &amountTerm, &siteTerm});
    const Criteria d = Criteria::Join({&batchTerm, &amountTerm, &siteTerm});
    const Criteria c = Criteria::Join({&dateTerm, &batchTerm, &siteTerm});
    if (FindDeposit(*verify, f) || FindDeposit(*verify, e) || FindDeposit(*verify, d)) {
      const double fee = calc::RoundTo(chargeback, 2);
      verify->Edit();
      verify->SetField("verified_seq_no", Variant::FromLong(owner->CurrentShift()));
      verify->SetField("fee", Variant::FromDouble(fee));
      verify->SetField("net", Variant::FromDouble(calc::RoundTo(calc::RoundTo(amount, 2) - fee, 2)));
      verify->SetField("changed", Variant::FromShort(-1));
      verify->SetField("verified", Variant::FromShort(-1));
      verify->Update();
      owner->NoteVerified(verify->GetBookmark());
      matched = true;
    } else if (verify->FindFirst(c.text, c.params)) {
      exception = true;
    }
  }
  const TransferKey key{station, eft};
  if (!eft.empty() && chargeback != 0) builder_->AddChargeback(key, chargeback);
  if (matched) {
    if (!eft.empty()) builder_->AddVerifiedDeposit(key, {amount, batch, unknownDate ? 0 : day, site});
    exception = false;
  }
  WriteReportRow(matched, exception, batch, mappedSite, amount, chargeback, net);
}

void CCVerifyState::WriteReportRow(bool matched, bool exception, const std::string& batch,
                                   const std::string& mappedSite, double amount, double chargeback, double net) {
  dao::Recordset& report = *builder_->Owner()->ReportSet();
  report.AddNew();
  report.SetField("imported", Variant::FromShort(matched ? -1 : 0));
  report.SetField("exception", Variant::FromShort(!matched && exception ? -1 : 0));
  report.SetField("inv_date", ReportText(sale::Trimmed(GetValue("InvDate")), 255));
  report.SetField("batch", ReportText(batch, 255));
  report.SetField("location", ReportText(sale::Trimmed(GetValue("Station")), 255));
  report.SetField("marlix_mapped_site", ReportText(mappedSite, 5));
  report.SetField("inv_amount", Variant::FromDouble(amount));
  report.SetField("fee", Variant::FromDouble(chargeback));
  report.SetField("net", Variant::FromDouble(net));
  report.Update();
}

}  // namespace

// ---- The builder -------------------------------------------------------------------

bool CreditCardVerificationTempImp::Create(const char* name) {
  if (Depth() != 0) throw MessageException("");
  if (!NameIs(name, "Verify")) return false;
  Push(std::make_unique<CCVerifyState>(this));
  return true;
}

void CreditCardVerificationTempImp::Done() {
  lineFailure_ = nullptr;
  HierarchyDataBuilder::Done();
  if (lineFailure_) {
    std::exception_ptr failure = std::move(lineFailure_);
    lineFailure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

void CreditCardVerificationTempImp::AllocateChargebacks() {
  const auto chargebacks = std::move(chargebacks_);
  const auto deposits = std::move(deposits_);
  chargebacks_.clear();
  deposits_.clear();
  dao::Recordset* verify = owner_->VerifySet();
  dao::Recordset* report = owner_->ReportSet();
  if (!verify || !report) return;
  WriteLevel level(*owner_->WorkDatabase());
  // The deposit row again: by batch and amount, else by amount and site.
  const auto findDeposit = [&](const VerifiedDeposit& deposit) {
    const Criteria amount = AmountCriterion(calc::RoundTo(deposit.amount, 2));
    Criteria batch, site;
    if (!deposit.batch.empty()) batch = BatchCriterion(deposit.batch);
    if (deposit.site != 0) site = SiteCriterion(deposit.site);
    const Criteria c = Criteria::Join({&batch, &amount});
    const Criteria b = Criteria::Join({&amount, &site});
    return verify->FindFirst(c.text, c.params) || verify->FindFirst(b.text, b.params);
  };
  // The report line of a chargeback: its location and fee (to the cent), not
  // yet imported.
  const auto markReportRow = [&](const std::string& location, double chargeback) {
    const Variant params[] = {Variant::FromString(location), Variant::FromDouble(chargeback - kHalfCentWindow),
                              Variant::FromDouble(chargeback + kHalfCentWindow)};
    if (!report->FindFirst("location = ? AND (fee > ? AND fee < ?) AND imported = False", params)) return;
    report->Edit();
    report->SetField("imported", Variant::FromShort(-1));
    report->SetField("exception", Variant::FromShort(0));
    report->Update();
  };
  for (const auto& [key, amounts] : chargebacks) {
    const auto matched = deposits.find(key);
    if (matched == deposits.end()) continue;
    const std::vector<VerifiedDeposit>& list = matched->second;
    Money leftOver;
    size_t paired = 0;
    for (double b : amounts) {
      if (paired < list.size()) {
        const VerifiedDeposit& deposit = list[paired++];
        if (findDeposit(deposit)) {
          const double fee = calc::RoundTo(b, 2);
          verify->Edit();
          verify->SetField("fee", Variant::FromDouble(fee));
          verify->SetField("net", Variant::FromDouble(calc::RoundTo(calc::RoundTo(deposit.amount, 2) - fee, 2)));
          verify->Update();
          markReportRow(key.first, b);
        }
      } else {
        leftOver += Money::Of(b);
        markReportRow(key.first, b);
      }
    }
    if (leftOver.IsZero() || paired == 0) continue;
    const VerifiedDeposit& last = list[paired - 1];
    if (std::fabs(last.amount) < kHalfCentWindow || !findDeposit(last)) continue;
    const double fee = calc::RoundTo(VariantToDouble(verify->GetField("fee")) + leftOver.ToDouble(), 2);
    verify->Edit();
    verify->SetField("fee", Variant::FromDouble(fee));
    verify->SetField("net", Variant::FromDouble(calc::RoundTo(calc::RoundTo(last.amount, 2) - fee, 2)));
    verify->Update();
  }
  level.Commit();
}

CreditCardVerificationTempImp::~CreditCardVerificationTempImp() {
  // No exception leaves a release: a failure takes the allocation back and is
  // left as the thread's error info.
  try {
    AllocateChargebacks();
  } catch (const dao::DaoException& e) {
    SetComErrorFromDaoException(e, kVerifySource);
  } catch (const std::exception& e) {
    SetComErrorInfoText(kVerifySource, e.what(), kErrBuilder);
  }
}

// ---- The object --------------------------------------------------------------------

CCreditCardVerificationTemp::CCreditCardVerificationTemp(IUnknown* outer)
    : GenericZovSite(outer, kVerifySource, IID_IZovCreditCardVerificationTemp), builder_(kVerifySource) {}

CCreditCardVerificationTemp::~CCreditCardVerificationTemp() {
  // The builder goes first: its allocation still needs the work sets.
  builder_.SetBuilder(nullptr);
  try {
    CloseRecordset(&verify_);
    CloseRecordset(&report_);
    CloseDatabase(&work_);
  } catch (const std::exception&) {
    verify_.reset();
    report_.reset();
    work_.reset();
  }
  CZovStationData::CloseStation();
}

HRESULT CCreditCardVerificationTemp::Init() {
  const HRESULT hr = GenericZovSite::Init();
  if (FAILED(hr)) return hr;
  builder_.SetBuilder(std::make_unique<CreditCardVerificationTempImp>(this));
  return S_OK;
}

bool CCreditCardVerificationTemp::VerifiedThisRun(const dao::Bookmark& row) const {
  return std::find(verifiedThisRun_.begin(), verifiedThisRun_.end(), row) != verifiedThisRun_.end();
}

HRESULT CCreditCardVerificationTemp::OnOpen(IZovStation*) {
  // The work database stays with the object: a second Open reopens it.
  CloseRecordset(&verify_);
  CloseRecordset(&report_);
  CloseDatabase(&work_);
  verifiedThisRun_.clear();
  std::string error;
  work_ = OpenDaoDatabase(location_, &error);
  if (!work_)
    return SetComErrorInfoText(kVerifySource, msg::kUnableToOpen + location_ + ". " + error, kErrUnableToOpen);
  verify_ = work_->OpenRecordset("SELECT * FROM t_verify_temp", dao::RecordsetType::Dynaset);
  report_ = work_->OpenRecordset("SELECT * FROM t_temp_credit_card_verify_report", dao::RecordsetType::Dynaset);
  currentShift_ = 0;
  try {
    currentShift_ = GetCurrentSeqNo(*StationDatabase());
  } catch (const dao::DaoException&) {
    // No current shift: lines are reported unmatched.
  }
  return S_OK;
}

HRESULT CCreditCardVerificationTemp::Create(BSTR ObjectName, VARIANT_BOOL* Result) {
  // An element inside a line is refused with an empty description.
  if (ObjectName && Result && builder_.GetBuilder() && builder_.GetBuilder()->Depth() != 0)
    return SetComErrorInfoText(kVerifySource, "", kErrBuilder);
  return builder_.Create(ObjectName, Result);
}

HRESULT CCreditCardVerificationTemp::AddValue(BSTR Parameter, BSTR Value) {
  return builder_.AddValue(Parameter, Value);
}

HRESULT CCreditCardVerificationTemp::Done() {
  // A database failure inside a line is the engine's error.
  try {
    return builder_.Done();
  } catch (const dao::DaoException& e) {
    return SetComErrorFromDaoException(e, kVerifySource);
  }
}

HRESULT CCreditCardVerificationTemp::get_Location(BSTR* Data) { return GetStringProperty(location_, Data); }

HRESULT CCreditCardVerificationTemp::put_Location(BSTR Data) {
  if (!Data) return E_POINTER;
  return PutStringProperty(Data, &location_);
}

HRESULT CCreditCardVerificationTemp::SetStringMapper(IUnknown* StringMapper) {
  if (!StringMapper) return E_POINTER;
  mapper_.Reset();
  if (FAILED(StringMapper->QueryInterface(IID_IZovStringBuilder, mapper_.PutVoid())) || !mapper_) {
    mapper_.Reset();
    return SetComErrorInfoText(kVerifySource, msg::kUnableToSetStringMapper, kErrBuilder);
  }
  return S_OK;
}

HRESULT CCreditCardVerificationTemp::get_InvDateNumDaysRange(LONG* Value) {
  if (!Value) return E_POINTER;
  auto* imp = static_cast<CreditCardVerificationTempImp*>(builder_.GetBuilder());
  *Value = imp ? imp->InvDateNumDaysRange() : 0;
  return S_OK;
}

HRESULT CCreditCardVerificationTemp::put_InvDateNumDaysRange(LONG newVal) {
  auto* imp = static_cast<CreditCardVerificationTempImp*>(builder_.GetBuilder());
  if (imp) imp->SetInvDateNumDaysRange(newVal);
  return S_OK;
}

HRESULT CreateCreditCardVerificationTemp(IUnknown* outer, CUnknown** object) {
  return CreateObject<CCreditCardVerificationTemp>(outer, object);
}

}  // namespace zov
