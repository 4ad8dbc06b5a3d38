// The small setup lists.
#include "ledgrin/masterdata/small_lists.h"

#include <cstdio>
#include <string>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/xml_document.h"

namespace zov {
namespace {

constexpr char16_t kEmployeesSource[] = u"Ledgrin.Employees";
constexpr char16_t kRatesSource[] = u"Ledgrin.Rates";
constexpr char16_t kServicesSource[] = u"Ledgrin.Services";
constexpr char16_t kSubdepartmentsSource[] = u"Ledgrin.Subdepartments";
constexpr char16_t kSuppliesFeeSource[] = u"Ledgrin.SuppliesFee";
constexpr char16_t kTaxesSource[] = u"Ledgrin.Taxes";

constexpr char kEmployeesSql[] =
    "SELECT t_contacts.contact_id, t_contacts.contact_name & ' ' & t_contacts.company_name AS name FROM t_contacts "
    "INNER JOIN td_employee_contacts ON t_contacts.contact_id = td_employee_contacts.id WHERE t_contacts.type='E';";
constexpr char kRatesSql[] = "SELECT * FROM t_rates";
constexpr char kServicesSql[] = "SELECT * FROM t_services";
// The subdepartments of t_subdepartments whose department has an account,
// and the department/subdepartment pairs only inventory items use.
constexpr char kSubdepartmentsSql[] =
    "SELECT t_subdepartments.dept_no, t_subdepartments.subdepartment, t_accounts.name AS dept_name, "
    "t_subdepartments.name, td_department_accounts.margin, t_subdepartments.maintain_mgn, "
    "t_subdepartments.subdept_margin, t_subdepartments.mgn_list_last_digit_5_9 FROM (td_department_accounts INNER "
    "JOIN t_subdepartments ON td_department_accounts.dept_no = t_subdepartments.dept_no) INNER JOIN t_accounts ON "
    "td_department_accounts.dept_no = Val(t_accounts.account_no) UNION ALL SELECT t_inv.department, "
    "t_inv.subdepartment, null as dept_name, null as name, 0 as margin, false as maintain_mgn, 0 as "
    "subdept_margin, false as mgn_list_last_digit_5_9 FROM t_inv WHERE NOT EXISTS (SELECT t_subdepartments.dept_no "
    "FROM t_subdepartments WHERE t_subdepartments.dept_no = t_inv.department AND t_subdepartments.subdepartment = "
    "t_inv.subdepartment) GROUP BY t_inv.department, t_inv.subdepartment ORDER BY t_subdepartments.dept_no, "
    "t_subdepartments.subdepartment";
constexpr char kSuppliesFeeSql[] = "SELECT * FROM t_supplies_fee";
constexpr char kTaxesSql[] =
    "SELECT tax_no, description, account_no, unit_tax as tax_rate, amount FROM t_taxes WHERE type = 'S' ORDER BY "
    "tax_no";

// Runs the writing of a new row; when it fails the row is dropped, so that
// the list stands where it stood and no half-made row is read back.
template <class F>
void AddRow(dao::Recordset& rs, F&& write) {
  try {
    rs.AddNew();
    write();
    rs.Update();
  } catch (...) {
    if (rs.GetEditMode() != dao::EditMode::None) rs.CancelUpdate();
    throw;
  }
  rs.SetBookmark(rs.LastModified());
}

std::string DeptCriteria(SHORT dept) { return "dept_no = " + std::to_string(dept); }

// The computed subdepartment columns from their parts: "%d.%02d" of the
// numbers, and "%s %s" of the names ("%s" of the department's name alone
// when the subdepartment has none).
std::string SubdepartmentNumberText(LONG dept, LONG subdepartment) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", static_cast<int>(dept), static_cast<int>(subdepartment));
  return text;
}

std::string SubdepartmentNameText(const std::string& deptName, const std::string& name) {
  return name.empty() ? deptName : deptName + " " + name;
}

}  // namespace

template <class I>
HRESULT CSmallList<I>::Close() {
  const HRESULT hr = GuardMember(this->OwnerProgId(), [&] {
    CloseRecordset(&list_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

// ---- Employees -------------------------------------------------------------------

CEmployees::CEmployees(IUnknown* outer) : CSmallList(outer, kEmployeesSource, IID_IZovEmployees) {}

HRESULT CEmployees::OnOpen(IZovStation*) {
  list_ = CorporateDatabase()->OpenRecordset(kEmployeesSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

// ---- Rates -------------------------------------------------------------------------

CRates::CRates(IUnknown* outer) : CSmallList(outer, kRatesSource, IID_IZovRates) {}

HRESULT CRates::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kRatesSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CRates::FindFirst(BSTR RateID, VARIANT_BOOL* Success) {
  return ListFindFirstValue(Success, list_.get(), "id = ?", Variant::FromString(Utf8FromBstr(RateID)), kRatesSource);
}

HRESULT CRates::FindNext(BSTR RateID, VARIANT_BOOL* Success) {
  return ListFindNextValue(Success, list_.get(), "id = ?", Variant::FromString(Utf8FromBstr(RateID)), kRatesSource);
}

HRESULT CRates::AddRate(BSTR RateID, BSTR Description, double RateAmount) {
  if (!list_) return ReportStationNotSetup();
  return GuardMember(kRatesSource, [&] {
    CheckFinite(RateAmount, "RateAmount");
    AddRow(*list_, [&] {
      list_->SetField("id", Variant::FromString(Utf8FromBstr(RateID)));
      SetTextField(*list_, "description", Utf8FromBstr(Description));
      list_->SetField("rate", Variant::FromDouble(RateAmount));
    });
    return S_OK;
  });
}

HRESULT CRates::FindFirstRateAmount(double RateAmount, VARIANT_BOOL* Success) {
  // The amount is written into the criteria with six decimals, so a rate
  // stored with more decimals is not found by its own value; NaN and the
  // infinities have no such text and are refused.
  return ListFindFirstAmount(Success, list_.get(), "rate = " + DoubleText(RateAmount), RateAmount, "RateAmount",
                             kRatesSource);
}

// ---- Services ----------------------------------------------------------------------

CServices::CServices(IUnknown* outer) : CSmallList(outer, kServicesSource, IID_IZovServices) {}

HRESULT CServices::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kServicesSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CServices::FindFirst(BSTR ServiceID, VARIANT_BOOL* Success) {
  return ListFindFirstValue(Success, list_.get(), "id = ?", Variant::FromString(Utf8FromBstr(ServiceID)),
                            kServicesSource);
}

HRESULT CServices::FindNext(BSTR ServiceID, VARIANT_BOOL* Success) {
  return ListFindNextValue(Success, list_.get(), "id = ?", Variant::FromString(Utf8FromBstr(ServiceID)),
                           kServicesSource);
}

HRESULT CServices::AddService(BSTR ServiceID, SHORT Dept, BSTR RateID, BSTR Description, BSTR Memo) {
  if (!list_) return ReportStationNotSetup();
  return GuardMember(kServicesSource, [&] {
    AddRow(*list_, [&] {
      list_->SetField("id", Variant::FromString(Utf8FromBstr(ServiceID)));
      list_->SetField("dept_no", Variant::FromShort(Dept));
      // The rate id is stored as given: an empty one stays an empty text.
      list_->SetField("rate_id", Variant::FromString(Utf8FromBstr(RateID)));
      SetTextField(*list_, "description", Utf8FromBstr(Description));
      SetTextField(*list_, "memo", Utf8FromBstr(Memo), -1);
    });
    return S_OK;
  });
}

// ---- Subdepartments ------------------------------------------------------------------

CSubdepartments::CSubdepartments(IUnknown* outer)
    : CSmallList(outer, kSubdepartmentsSource, IID_IZovSubdepartments) {}

HRESULT CSubdepartments::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kSubdepartmentsSql, dao::RecordsetType::Snapshot);
  return S_OK;
}

HRESULT CSubdepartments::FindFirst(SHORT Dept, VARIANT_BOOL* Success) {
  return ListFindFirst(Success, list_.get(), DeptCriteria(Dept), kSubdepartmentsSource);
}

HRESULT CSubdepartments::FindNext(SHORT Dept, VARIANT_BOOL* Success) {
  return ListFindNext(Success, list_.get(), DeptCriteria(Dept), kSubdepartmentsSource);
}

HRESULT CSubdepartments::FindID(SHORT Dept, SHORT Subdepartment, VARIANT_BOOL* Success) {
  return ListFindFirst(Success, list_.get(),
                       DeptCriteria(Dept) + " AND subdepartment = " + std::to_string(Subdepartment),
                       kSubdepartmentsSource);
}

HRESULT CSubdepartments::GetFieldValue(BSTR Field, VARIANT* Value) {
  if (!Value) return E_POINTER;
  const bool number = ElementNameEquals(Field, "dept_subdept", true);
  const bool name = !number && ElementNameEquals(Field, "dept_subdept_name", true);
  if (!number && !name) return ListGetFieldValue(list_.get(), Field, Value, kSubdepartmentsSource);
  if (!list_) return ReportStationNotSetup();
  return GuardMember(kSubdepartmentsSource, [&] {
    const std::string text =
        number ? SubdepartmentNumberText(VariantToLong(list_->GetField("dept_no")),
                                         VariantToLong(list_->GetField("subdepartment")))
               : SubdepartmentNameText(VariantToString(list_->GetField("dept_name")),
                                       VariantToString(list_->GetField("name")));
    Variant computed = Variant::FromString(text);
    VariantClear(Value);
    *Value = computed.Detach();
    return S_OK;
  });
}

// ---- Supplies fee and taxes ------------------------------------------------------------

CSuppliesFee::CSuppliesFee(IUnknown* outer) : CSmallList(outer, kSuppliesFeeSource, IID_IZovSuppliesFee) {}

HRESULT CSuppliesFee::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kSuppliesFeeSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

CTaxes::CTaxes(IUnknown* outer) : CSmallList(outer, kTaxesSource, IID_IZovTaxes) {}

HRESULT CTaxes::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kTaxesSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

template class CSmallList<IZovEmployees>;
template class CSmallList<IZovRates>;
template class CSmallList<IZovServices>;
template class CSmallList<IZovSubdepartments>;
template class CSmallList<IZovSuppliesFee>;
template class CSmallList<IZovTaxes>;

HRESULT CreateEmployees(IUnknown* outer, CUnknown** object) { return CreateObject<CEmployees>(outer, object); }
HRESULT CreateRates(IUnknown* outer, CUnknown** object) { return CreateObject<CRates>(outer, object); }
HRESULT CreateServices(IUnknown* outer, CUnknown** object) { return CreateObject<CServices>(outer, object); }
HRESULT CreateSubdepartments(IUnknown* outer, CUnknown** object) {
  return CreateObject<CSubdepartments>(outer, object);
}
HRESULT CreateSuppliesFee(IUnknown* outer, CUnknown** object) { return CreateObject<CSuppliesFee>(outer, object); }
HRESULT CreateTaxes(IUnknown* outer, CUnknown** object) { return CreateObject<CTaxes>(outer, object); }

}  // namespace zov
