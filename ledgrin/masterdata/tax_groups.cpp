// The tax groups, their taxes and the tax-group reader.
#include "ledgrin/masterdata/tax_groups.h"

#include "builders_idl.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/builders/hierarchy_builder_com.h"

namespace zov {
namespace {

constexpr char16_t kGroupsSource[] = u"Ledgrin.TaxGroups";
constexpr char16_t kTaxesSource[] = u"Ledgrin.TaxGroupTaxes";
constexpr char16_t kReaderSource[] = u"Ledgrin.TaxGroupReader";

constexpr char kGroupsSql[] = "SELECT * FROM t_tax_groups ORDER BY id";
// A group without taxes has one row whose tax columns are Null (and whose
// td_tax_groups.id is Null, so it sorts first).
constexpr char kGroupTaxesSql[] =
    "SELECT t_tax_groups.id, t_taxes.tax_no, t_taxes.Description, t_taxes.unit_tax, t_taxes.amount, "
    "t_taxes.account_no FROM (t_tax_groups LEFT JOIN td_tax_groups ON t_tax_groups.id = td_tax_groups.id) LEFT "
    "JOIN t_taxes ON td_tax_groups.tax_no = t_taxes.tax_no ORDER BY td_tax_groups.id, t_taxes.account_no";
// The group's id is a column of both joined tables: the list's "id" is the group's.
constexpr char kGroupTaxesCriteria[] = "t_tax_groups.id = ?";
constexpr char kReaderGroupsSql[] = "SELECT id FROM t_tax_groups;";
constexpr char kReaderAccountsSql[] =
    "SELECT t_taxes.account_no FROM (t_tax_groups LEFT JOIN td_tax_groups ON t_tax_groups.id = td_tax_groups.id) "
    "LEFT JOIN t_taxes ON td_tax_groups.tax_no = t_taxes.tax_no WHERE t_tax_groups.id = ? ORDER BY "
    "td_tax_groups.id, t_taxes.account_no";

Variant GroupKey(BSTR id) { return Variant::FromString(Utf8FromBstr(id)); }

}  // namespace

// ---- Tax groups --------------------------------------------------------------------

CTaxGroups::CTaxGroups(IUnknown* outer) : GenericZovList(outer, kGroupsSource, IID_IZovTaxGroups) {}

CTaxGroups::~CTaxGroups() { CZovStationData::CloseStation(); }

HRESULT CTaxGroups::OnOpen(IZovStation*) {
  groups_ = StationDatabase()->OpenRecordset(kGroupsSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CTaxGroups::Close() {
  const HRESULT hr = GuardMember(kGroupsSource, [&] {
    CloseRecordset(&groups_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

HRESULT CTaxGroups::Find(BSTR TaxGroupID, VARIANT_BOOL* Success) {
  return ListFindFirstValue(Success, groups_.get(), "id = ?", GroupKey(TaxGroupID), kGroupsSource);
}

HRESULT CTaxGroups::TextColumn(const char* column, BSTR* result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!groups_) return ReportStationNotSetup();
  return GuardMember(kGroupsSource, [&] { return GetStringProperty(VariantToString(groups_->GetField(column)), result); });
}

HRESULT CTaxGroups::get_TaxGroupID(BSTR* Result) { return TextColumn("id", Result); }

HRESULT CTaxGroups::get_Description(BSTR* Result) { return TextColumn("description", Result); }

// ---- The taxes of the groups ----------------------------------------------------------

CTaxGroupTaxes::CTaxGroupTaxes(IUnknown* outer) : GenericZovList(outer, kTaxesSource, IID_IZovTaxGroupTaxes) {}

CTaxGroupTaxes::~CTaxGroupTaxes() { CZovStationData::CloseStation(); }

HRESULT CTaxGroupTaxes::OnOpen(IZovStation*) {
  taxes_ = StationDatabase()->OpenRecordset(kGroupTaxesSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CTaxGroupTaxes::Close() {
  const HRESULT hr = GuardMember(kTaxesSource, [&] {
    CloseRecordset(&taxes_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

HRESULT CTaxGroupTaxes::FindFirst(BSTR TaxGroupID, VARIANT_BOOL* Success) {
  return ListFindFirstValue(Success, taxes_.get(), kGroupTaxesCriteria, GroupKey(TaxGroupID), kTaxesSource);
}

HRESULT CTaxGroupTaxes::FindNext(BSTR TaxGroupID, VARIANT_BOOL* Success) {
  return ListFindNextValue(Success, taxes_.get(), kGroupTaxesCriteria, GroupKey(TaxGroupID), kTaxesSource);
}

HRESULT CTaxGroupTaxes::Column(const char* column, bool textOrNull, VARIANT* result) {
  if (!result) return E_POINTER;
  VariantInit(result);
  if (!taxes_) return ReportStationNotSetup();
  return GuardMember(kTaxesSource, [&] {
    Variant value = taxes_->GetField(column);
    if (textOrNull) {
      const std::string text = VariantToString(value);
      value = text.empty() ? Variant::Null() : Variant::FromString(text);
    }
    *result = value.Detach();
    return S_OK;
  });
}

HRESULT CTaxGroupTaxes::get_TaxID(VARIANT* Result) { return Column("tax_no", false, Result); }
HRESULT CTaxGroupTaxes::get_Account(VARIANT* Result) { return Column("account_no", true, Result); }
HRESULT CTaxGroupTaxes::get_TaxRate(VARIANT* Result) { return Column("unit_tax", false, Result); }
HRESULT CTaxGroupTaxes::get_QtyTaxRate(VARIANT* Result) { return Column("amount", false, Result); }
HRESULT CTaxGroupTaxes::get_TaxDescription(VARIANT* Result) { return Column("description", true, Result); }

// ---- The reader ----------------------------------------------------------------------------

CTaxGroupReader::CTaxGroupReader(IUnknown* outer) : GenericZovSite(outer, kReaderSource, IID_IZovTaxGroupReader) {}

CTaxGroupReader::~CTaxGroupReader() { CZovStationData::CloseStation(); }

HRESULT CTaxGroupReader::Build(IUnknown* Builder) {
  if (!Builder) return SetComErrorInfoText(kReaderSource, msg::kBuilderNull, kErrBuilder);
  ComPtr<IZovHierarchyDataBuilder> builder;
  const HRESULT hr = Builder->QueryInterface(IID_IZovHierarchyDataBuilder, builder.PutVoid());
  if (FAILED(hr)) return hr;
  if (!builder) return E_NOINTERFACE;
  dao::Database* db = StationDatabase();
  if (!db) return ReportStationNotSetup();
  // The builder sees no closing Done for an element open when a failure
  // ends the walk; what was sent stays sent.
  return GuardReader(kReaderSource, [&]() -> HRESULT {
    HierarchyDataBuilderComWrapper sender(builder.Get());
    auto groups = db->OpenRecordset(kReaderGroupsSql, dao::RecordsetType::Snapshot);
    for (; !groups->IsEOF(); groups->MoveNext()) {
      const Variant id = groups->GetField("id");
      sender.Create("TaxGroup");  // what the builder answers does not matter here
      sender.AddValueString("id", VariantToString(id));
      auto accounts =
          db->OpenRecordset(kReaderAccountsSql, dao::RecordsetType::Snapshot, 0, std::span<const Variant>(&id, 1));
      for (; !accounts->IsEOF(); accounts->MoveNext()) {
        sender.Create("Detail");
        sender.AddValueString("account_no", VariantToString(accounts->GetField("account_no")));
        sender.Done();
      }
      accounts->Close();
      sender.Done();
      ++numImported_;
    }
    groups->Close();
    return S_OK;
  });
}

HRESULT CTaxGroupReader::get_NumImported(LONG* Value) {
  if (!Value) return E_POINTER;
  *Value = numImported_;
  return S_OK;
}

HRESULT CreateTaxGroups(IUnknown* outer, CUnknown** object) { return CreateObject<CTaxGroups>(outer, object); }
HRESULT CreateTaxGroupTaxes(IUnknown* outer, CUnknown** object) { return CreateObject<CTaxGroupTaxes>(outer, object); }
HRESULT CreateTaxGroupReader(IUnknown* outer, CUnknown** object) {
  return CreateObject<CTaxGroupReader>(outer, object);
}

}  // namespace zov
