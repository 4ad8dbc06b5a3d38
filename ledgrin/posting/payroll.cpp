// "Ledgrin.Payroll" and "Ledgrin.PayrollCheck".
#include "ledgrin/posting/payroll.h"

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/station/station.h"

namespace zov {
namespace {

constexpr char16_t kPayrollSource[] = u"Ledgrin.Payroll";
constexpr char16_t kCheckSource[] = u"Ledgrin.PayrollCheck";

}  // namespace

// ---- Payroll -----------------------------------------------------------------------------

CPayroll::CPayroll(IUnknown* outer) : GenericZovSite(outer, kPayrollSource, IID_ILedgrinPayroll) {}

CPayroll::~CPayroll() { CZovStationData::CloseStation(); }

HRESULT CPayroll::OnOpen(IZovStation*) {
  return GuardMember(kPayrollSource, [&] {
    times_ = StationDatabase()->OpenRecordset("SELECT * FROM t_contact_times", dao::RecordsetType::Dynaset);
    return S_OK;
  });
}

HRESULT CPayroll::Close() {
  const HRESULT hr = GuardMember(kPayrollSource, [&] {
    CloseRecordset(&times_);
    return S_OK;
  });
  times_.reset();
  CZovStationData::Close();
  return hr;
}

HRESULT CPayroll::OpenStation(BSTR ZovSetup, SHORT Station) {
  OnReset();
  ComPtr<IZovStation> station;
  const HRESULT hr = OpenStationObject(Utf8FromBstr(ZovSetup), Station, Version(), &station, kPayrollSource);
  if (FAILED(hr)) return hr;
  return CZovStationData::Open(station.Get());
}

HRESULT CPayroll::AddPayroll(BSTR ContactID, DATE Start, DATE End) {
  if (!times_) return ReportStationNotSetup();
  const std::string contact = Utf8FromBstr(ContactID);
  try {
    times_->AddNew();
    times_->SetField("schedule_type", Variant::FromString("HW"));
    times_->SetField("contact_id", Variant::FromString(contact));
    times_->SetField("contact_type", Variant::FromString("E"));
    times_->SetField("StartDateTime", Variant::FromDate(Start));
    times_->SetField("EndDateTime", Variant::FromDate(End));
    times_->Update();
    return S_OK;
  } catch (const dao::DaoException& e) {
    CancelPendingEdit(times_.get());
    // The period is already stored: posting the same hours twice is no error.
    if (e.jetError() == dao::kJetDuplicateKey) return S_OK;
    return SetComErrorFromDaoException(e, kPayrollSource);
  } catch (const std::exception& e) {
    CancelPendingEdit(times_.get());
    return SetComErrorFromException(e, kPayrollSource);
  }
}

HRESULT CreatePayroll(IUnknown* outer, CUnknown** object) { return CreateObject<CPayroll>(outer, object); }

// ---- Payroll check -------------------------------------------------------------------------

CPayrollCheck::CPayrollCheck(IUnknown* outer)
    : GenericDispatchObject(outer, g_ledgrinModule, kCheckSource, IID_IZovPayrollCheck) {}

HRESULT CreatePayrollCheck(IUnknown* outer, CUnknown** object) { return CreateObject<CPayrollCheck>(outer, object); }

}  // namespace zov
