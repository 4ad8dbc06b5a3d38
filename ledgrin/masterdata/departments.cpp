// "Ledgrin.Departments".
#include "ledgrin/masterdata/departments.h"

#include <string>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/money.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/masterdata/department_xml.h"
#include "ledgrin/xmldata/xml_process.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Departments";

// The departments in dept_no order. The detail table's own account_no is
// selected last so that a department added through the list gets it too
// (the list's "account_no" is t_accounts').
constexpr char kDepartmentsSql[] =
    "SELECT dept_no, name, margin, added_included, tax1_no, tax2_no, tax3_no, tax4_no, group_no, "
    "t_accounts.account_no, gl, gl_cogs, gl_inventory, t_accounts.type, t_accounts.sort, inventory_item, "
    "td_department_accounts.account_no "
    "FROM t_accounts INNER JOIN td_department_accounts ON t_accounts.account_no = td_department_accounts.account_no "
    "WHERE (((t_accounts.type)='DE')) ORDER BY dept_no;";
constexpr char kTaxesSql[] = "SELECT * FROM t_taxes";

// The department number is bound, so the find's statement is the same for
// every department (prepared once).
constexpr char kDeptCriteria[] = "dept_no = ?";

}  // namespace

CDepartments::CDepartments(IUnknown* outer) : ZovXMLObject(outer, kSource, IID_IZovDepartments) {}

CDepartments::~CDepartments() { CZovStationData::CloseStation(); }

HRESULT CDepartments::OnOpen(IZovStation*) {
  departments_ = StationDatabase()->OpenRecordset(kDepartmentsSql, dao::RecordsetType::Dynaset);
  taxes_ = StationDatabase()->OpenRecordset(kTaxesSql, dao::RecordsetType::Dynaset, dao::kReadOnly);
  return S_OK;
}

HRESULT CDepartments::Close() {
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&departments_);
    CloseRecordset(&taxes_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

HRESULT CDepartments::FindFirst(SHORT Dept, VARIANT_BOOL* Success) {
  return ListFindFirstValue(Success, departments_.get(), kDeptCriteria, Variant::FromShort(Dept), kSource);
}

HRESULT CDepartments::FindNext(SHORT Dept, VARIANT_BOOL* Success) {
  return ListFindNextValue(Success, departments_.get(), kDeptCriteria, Variant::FromShort(Dept), kSource);
}

HRESULT CDepartments::WorkOutIncludedTax(double list, double qty, double* out) {
  if (!out) return E_POINTER;
  *out = 0;
  if (!departments_ || !taxes_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    CheckFinite(list, "List");
    CheckFinite(qty, "Qty");
    // Only "I" itself: a lower-case i, empty or Null adds the taxes.
    if (VariantToString(departments_->GetField("added_included")) != "I") return S_OK;
    if (GetTableVersion() < 12)
      *out = calc::DeptIncludedTax(*departments_, *taxes_, list);
    else
      *out = calc::DeptIncludedTaxQty(*departments_, *taxes_, list, qty);
    return S_OK;
  });
}

HRESULT CDepartments::GetIncludedTaxAmount(double List, double* IncludedTax) {
  return WorkOutIncludedTax(List, 0.0, IncludedTax);
}

HRESULT CDepartments::GetIncludedTaxAmount2(double List, double Qty, double* IncludedTax) {
  return WorkOutIncludedTax(List, Qty, IncludedTax);
}

HRESULT CDepartments::GetCostAmount(double List, double* Cost) {
  if (!Cost) return E_POINTER;
  *Cost = 0;
  if (!departments_ || !taxes_) return ReportStationNotSetup();
  double tax = 0;
  const HRESULT hr = GetIncludedTaxAmount(List, &tax);
  if (FAILED(hr)) return hr;
  return GuardMember(kSource, [&] {
    const double margin = VariantToDouble(departments_->GetField("margin"));
    *Cost = calc::CostFromMargin(List, tax, margin / 100.0);
    return S_OK;
  });
}

HRESULT CDepartments::get_XML(IDispatch** Data) {
  // The out pointer holds nothing on entry: it is only written.
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!departments_ || !Station()) return ReportStationNotSetup();
  dao::Database& db = *StationDatabase();
  ObjectXMLWriter writer;
  writer.appendSetup = [&](IXMLDOMDocument* document) { AppendDepartmentSetup(document, db, *departments_); };
  writer.appendShift = [&](IXMLDOMDocument* document, LONG seq) {
    AppendDepartmentTotals(document, db, *departments_, seq);
  };
  return WriteObjectXML(kSource, Station(), Version(), Options(), writer, Data);
}

HRESULT CDepartments::putref_XML(IUnknown* Data) {
  if (!departments_) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  return GuardMember(kSource, [&]() -> HRESULT {
    ZovXMLProcess walk(document.Get(), Options(), StationNumber(), Station());
    if (!ImportDepartments(walk, *StationDatabase(), *departments_))
      return SetComErrorInfoText(kSource, msg::kSequenceForDateMissing, kErrSequenceForDate);
    return S_OK;
  });
}

HRESULT CreateDepartments(IUnknown* outer, CUnknown** object) { return CreateObject<CDepartments>(outer, object); }

}  // namespace zov
