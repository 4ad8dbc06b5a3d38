// "Ledgrin.Redemptions" and "Ledgrin.RedemptionList".
#include "ledgrin/masterdata/redemptions.h"

#include <span>
#include <string>

#include "builders_idl.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/builders/hierarchy_builder_com.h"
#include "ledgrin/xmldata/xml_document.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Redemptions";
constexpr char16_t kListSource[] = u"Ledgrin.RedemptionList";

constexpr char kRedemptionsSql[] = "SELECT * FROM t_crv ORDER BY crv_id";
constexpr char kNumberCriteria[] = "crv_id = ?";
constexpr char kRedemptionSql[] = "SELECT * FROM t_crv WHERE crv_id = ?";

}  // namespace

CRedemptions::CRedemptions(IUnknown* outer) : GenericZovList(outer, kSource, IID_IZovRedemptions) {}

CRedemptions::~CRedemptions() { CZovStationData::CloseStation(); }

HRESULT CRedemptions::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kRedemptionsSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CRedemptions::Close() {
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&list_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

HRESULT CRedemptions::GetLinkedID(INT RedemptionID, BSTR* Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!list_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    std::string id;
    if (FindFirstValue(*list_, kNumberCriteria, Variant::FromLong(RedemptionID)))
      id = VariantToString(list_->GetField("inv_id"));
    return GetStringProperty(id, Data);
  });
}

HRESULT CRedemptions::GetAmount(INT RedemptionID, double* Data) {
  if (!Data) return E_POINTER;
  *Data = 0.0;
  if (!list_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    if (FindFirstValue(*list_, kNumberCriteria, Variant::FromLong(RedemptionID)))
      *Data = VariantToDouble(list_->GetField("amount"));
    return S_OK;
  });
}

HRESULT CRedemptions::FindID(LONG RedemptionID, VARIANT_BOOL* Success) {
  return ListFindFirstValue(Success, list_.get(), kNumberCriteria, Variant::FromLong(RedemptionID), kSource);
}

HRESULT CRedemptions::FindAmount(double Amount, VARIANT_BOOL* Success) {
  return ListFindFirstAmount(Success, list_.get(), "amount = " + DoubleText(Amount), Amount, "Amount", kSource);
}

HRESULT CRedemptions::FindLinkedID(BSTR LinkedID, VARIANT_BOOL* Success) {
  return ListFindFirstValue(Success, list_.get(), "inv_id = ?", Variant::FromString(Utf8FromBstr(LinkedID)), kSource);
}

HRESULT CRedemptions::AddRedemption(BSTR Name, double Amount, BSTR InvID) {
  if (!list_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    CheckFinite(Amount, "Amount");
    try {
      list_->AddNew();
      const LONG next = VariantToLong(LookupSingleValue(*StationDatabase(), "MAX(crv_id)", "t_crv", "")) + 1;
      list_->SetField("crv_id", Variant::FromLong(next));
      SetTextField(*list_, "name", Utf8FromBstr(Name));
      list_->SetField("amount", Variant::FromDouble(Amount));
      SetTextField(*list_, "inv_id", Utf8FromBstr(InvID));
      list_->Update();
    } catch (...) {
      CancelPendingEdit(list_.get());
      throw;
    }
    list_->SetBookmark(list_->LastModified());
    return S_OK;
  });
}

HRESULT CRedemptions::get_ID(LONG* Value) {
  if (!Value) return E_POINTER;
  *Value = 0;
  if (!list_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    *Value = VariantToLong(list_->GetField("crv_id"));
    return S_OK;
  });
}

// ---- The redemption list --------------------------------------------------------------

CRedemptionList::CRedemptionList(IUnknown* outer) : GenericZovSite(outer, kListSource, IID_IZovRedemptionList) {}

CRedemptionList::~CRedemptionList() { CZovStationData::CloseStation(); }

HRESULT CRedemptionList::put_CRVID(LONG newVal) {
  crvId_ = newVal;
  return S_OK;
}

HRESULT CRedemptionList::Build(IUnknown* Builder) {
  if (!Builder) return SetComErrorInfoText(kListSource, msg::kBuilderNull, kErrBuilder);
  ComPtr<IZovHierarchyDataBuilder> builder;
  const HRESULT hr = Builder->QueryInterface(IID_IZovHierarchyDataBuilder, builder.PutVoid());
  if (FAILED(hr)) return hr;
  if (!builder) return E_NOINTERFACE;
  dao::Database* db = StationDatabase();
  if (!db) return ReportStationNotSetup();
  return GuardReader(kListSource, [&]() -> HRESULT {
    const Variant number = Variant::FromLong(crvId_);
    auto redemption = db->OpenRecordset(kRedemptionSql, dao::RecordsetType::Snapshot, 0,
                                        std::span<const Variant>(&number, 1));
    if (redemption->IsEOF()) return S_OK;
    const std::string name = VariantToString(redemption->GetField("name"));
    const std::string linked = VariantToString(redemption->GetField("inv_id"));
    redemption->Close();
    HierarchyDataBuilderComWrapper sender(builder.Get());
    sender.Create("List");  // what the builder answers does not matter here
    sender.AddValueString("item_group_id", "MARLIX_REDEMPTION_" + std::to_string(crvId_));
    sender.AddValueString("description", name);
    sender.Create("Detail");
    sender.AddValueString("use_plu", "0");
    sender.AddValueString("id", linked);
    sender.AddValueString("pack_size", "1");
    sender.AddValueString("department", "-1");
    sender.Done();
    sender.Done();
    return S_OK;
  });
}

HRESULT CreateRedemptions(IUnknown* outer, CUnknown** object) { return CreateObject<CRedemptions>(outer, object); }
HRESULT CreateRedemptionList(IUnknown* outer, CUnknown** object) {
  return CreateObject<CRedemptionList>(outer, object);
}

}  // namespace zov
