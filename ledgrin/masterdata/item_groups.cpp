// Item groups, their members, promotions and the groups of promotions.
#include "ledgrin/masterdata/item_groups.h"

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"

namespace zov {
namespace {

constexpr char16_t kGroupSource[] = u"Ledgrin.ItemGroup";
constexpr char16_t kItemsSource[] = u"Ledgrin.ItemGroupItems";
constexpr char16_t kPromoSource[] = u"Ledgrin.Promo";
constexpr char16_t kPromoGroupsSource[] = u"Ledgrin.PromoItemGroups";

constexpr char kGroupsSql[] = "SELECT * FROM t_item_group ORDER BY item_group_id";
constexpr char kPromosSql[] = "SELECT * FROM t_promotion ORDER BY promotion_id";
constexpr char kPromoGroupsSql[] = "SELECT * FROM td_promotion ORDER BY promotion_id, item_group_id";
// The members whose item and pack size are in t_inv, with the item's data;
// the restriction to mapped groups goes between the two.
constexpr char kMembersSelect[] =
    "SELECT td_item_group.item_group_id, t_inv.UPC_code, t_inv.UPC_pack_size,  t_inv.id, t_inv.pack_size, "
    "t_inv.department FROM td_item_group INNER JOIN t_inv ON td_item_group.id = t_inv.id AND td_item_group.pack_size "
    "= t_inv.pack_size";
constexpr char kMembersOrder[] = " ORDER BY td_item_group.item_group_id, t_inv.id, t_inv.pack_size";

constexpr char kGroupCriteria[] = "item_group_id = ?";
constexpr char kMemberGroupCriteria[] = "td_item_group.item_group_id = ?";
constexpr char kMemberItemCriteria[] = "t_inv.id = ? AND t_inv.pack_size = ?";
constexpr char kPromoCriteria[] = "promotion_id = ?";
constexpr char kAddMemberSql[] = "INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES (?, ?, ?)";
constexpr char kClearGroupSql[] = "DELETE FROM td_item_group WHERE item_group_id = ?";

Variant IdValue(BSTR id) { return Variant::FromString(Utf8FromBstr(id)); }

}  // namespace

// ---- The shared list -----------------------------------------------------------------

template <class I>
HRESULT CGroupList<I>::Close() {
  const HRESULT hr = GuardMember(this->OwnerProgId(), [&] {
    CloseRecordset(&list_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

template <class I>
HRESULT CGroupList<I>::FindId(bool first, const char* criteria, BSTR id, VARIANT_BOOL* success) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!Ready()) return this->ReportStationNotSetup();
  return (first ? ListFindFirstValue : ListFindNextValue)(success, list_.get(), criteria, IdValue(id),
                                                         this->OwnerProgId());
}

template <class I>
HRESULT CGroupList<I>::TextColumn(const char* column, BSTR* result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!Ready()) return this->ReportStationNotSetup();
  return GuardMember(this->OwnerProgId(),
                       [&] { return GetStringProperty(VariantToString(list_->GetField(column)), result); });
}

template <class I>
HRESULT CGroupList<I>::PutChangeFlag(BSTR flag) {
  if (!Ready()) return this->ReportStationNotSetup();
  const HRESULT hr =
      SetListFieldValue("change_flag", *Variant::FromString(Utf8FromBstr(flag)).Get(), list_.get(), this->OwnerProgId());
  if (FAILED(hr)) CancelPendingEdit(list_.get());
  return hr;
}

template class CGroupList<IZovItemGroup>;
template class CGroupList<IZovItemGroupItems>;
template class CGroupList<IZovPromo>;
template class CGroupList<IZovPromoItemGroups>;

// ---- Item groups ---------------------------------------------------------------------

CItemGroup::CItemGroup(IUnknown* outer) : CGroupList(outer, kGroupSource, IID_IZovItemGroup) {}

HRESULT CItemGroup::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kGroupsSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CItemGroup::Find(BSTR ID, VARIANT_BOOL* Success) { return FindId(true, kGroupCriteria, ID, Success); }
HRESULT CItemGroup::get_ItemGroupID(BSTR* Result) { return TextColumn("item_group_id", Result); }
HRESULT CItemGroup::get_Description(BSTR* Result) { return TextColumn("description", Result); }
HRESULT CItemGroup::get_ChangeFlag(BSTR* Data) { return TextColumn("change_flag", Data); }
HRESULT CItemGroup::put_ChangeFlag(BSTR Data) { return PutChangeFlag(Data); }

HRESULT CItemGroup::Delete() {
  if (!list_) return ReportStationNotSetup();
  return GuardMember(kGroupSource, [&] {
    list_->Delete();
    if (list_->RecordCount() > 0) list_->MoveFirst();
    return S_OK;
  });
}

HRESULT CItemGroup::Create(BSTR ItemGroupID, BSTR Description) {
  if (!Ready()) return ReportStationNotSetup();
  return GuardMember(kGroupSource, [&] {
    try {
      list_->AddNew();
      SetTextField(*list_, "item_group_id", Utf8FromBstr(ItemGroupID));
      SetTextField(*list_, "description", Utf8FromBstr(Description));
      list_->Update();
    } catch (...) {
      CancelPendingEdit(list_.get());
      throw;
    }
    return S_OK;
  });
}

// ---- The members of the groups -----------------------------------------------------------

CItemGroupItems::CItemGroupItems(IUnknown* outer) : CGroupList(outer, kItemsSource, IID_IZovItemGroupItems) {}

void CItemGroupItems::OpenList() {
  if (!restricted_) {
    list_ = StationDatabase()->OpenRecordset(std::string(kMembersSelect) + kMembersOrder, dao::RecordsetType::Dynaset);
    return;
  }
  // Each mapped id is a bound value of the IN list.
  std::string sql = std::string(kMembersSelect) + " WHERE td_item_group.item_group_id IN (";
  std::vector<Variant> params;
  for (const std::string& id : mapped_) {
    sql += params.empty() ? "?" : ", ?";
    params.push_back(Variant::FromString(id));
  }
  sql += std::string(")") + kMembersOrder;
  list_ = StationDatabase()->OpenRecordset(sql, dao::RecordsetType::Dynaset, 0, params);
}

HRESULT CItemGroupItems::OnOpen(IZovStation*) {
  restricted_ = false;
  mapped_.clear();
  OpenList();
  return S_OK;
}

HRESULT CItemGroupItems::Close() {
  restricted_ = false;
  mapped_.clear();
  return CGroupList::Close();
}

HRESULT CItemGroupItems::FindFirst(BSTR ID, VARIANT_BOOL* Success) {
  return FindId(true, kMemberGroupCriteria, ID, Success);
}

HRESULT CItemGroupItems::FindNext(BSTR ID, VARIANT_BOOL* Success) {
  return FindId(false, kMemberGroupCriteria, ID, Success);
}

HRESULT CItemGroupItems::AddItem(BSTR ItemGroupID, BSTR ID, SHORT PackSize) {
  if (!Ready()) return ReportStationNotSetup();
  return GuardMember(kItemsSource, [&] {
    const Variant values[] = {IdValue(ItemGroupID), IdValue(ID), Variant::FromShort(PackSize)};
    StationDatabase()->Execute(kAddMemberSql, values);
    list_->Requery();
    return S_OK;
  });
}

HRESULT CItemGroupItems::Clear(BSTR InvSortingID) {
  if (!Ready()) return ReportStationNotSetup();
  return GuardMember(kItemsSource, [&] {
    const Variant group = IdValue(InvSortingID);
    StationDatabase()->Execute(kClearGroupSql, std::span<const Variant>(&group, 1));
    list_->Requery();
    return S_OK;
  });
}

HRESULT CItemGroupItems::FindGroupOfItem(bool first, BSTR plu, SHORT packSize, BSTR* result) {
  if (!result) return E_POINTER;
  if (!Ready()) return ReportStationNotSetup();
  return GuardMember(kItemsSource, [&] {
    const Variant key[] = {IdValue(plu), Variant::FromShort(packSize)};
    const bool found = first ? list_->FindFirst(kMemberItemCriteria, key) : list_->FindNext(kMemberItemCriteria, key);
    // Not found: the caller's value stays, which is how a client walking an
    // item's groups sees the end.
    if (!found) return S_OK;
    return GetStringProperty(VariantToString(list_->GetField("item_group_id")), result);
  });
}

HRESULT CItemGroupItems::FindItemGroup(BSTR PLU, SHORT PackSize, BSTR* Result) {
  return FindGroupOfItem(true, PLU, PackSize, Result);
}

HRESULT CItemGroupItems::FindNextItemGroup(BSTR PLU, SHORT PackSize, BSTR* Result) {
  return FindGroupOfItem(false, PLU, PackSize, Result);
}

HRESULT CItemGroupItems::put_MappedItemGroups(BSTR newVal) {
  if (!StationDatabase()) return ReportStationNotSetup();
  return GuardMember(kItemsSource, [&] {
    // The list in force goes first: after a text that is no list the
    // object has none.
    CloseRecordset(&list_);
    const std::string text = Utf8FromBstr(newVal);
    std::vector<std::string> ids;
    if (!ParseQuotedIdList(text, &ids))
      throw dao::DaoException(dao::kJetSyntaxError,
                              "Syntax error in the list of item groups '" + text + "': quoted ids separated by commas are expected.");
    mapped_ = std::move(ids);
    restricted_ = true;
    OpenList();
    return S_OK;
  });
}

// ---- Promotions -------------------------------------------------------------------------------

CPromo::CPromo(IUnknown* outer) : CGroupList(outer, kPromoSource, IID_IZovPromo) {}

HRESULT CPromo::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kPromosSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CPromo::Find(BSTR ID, VARIANT_BOOL* Success) { return FindId(true, kPromoCriteria, ID, Success); }
HRESULT CPromo::get_PromoID(BSTR* Result) { return TextColumn("promotion_id", Result); }
HRESULT CPromo::get_Description(BSTR* Result) { return TextColumn("description", Result); }
HRESULT CPromo::get_ChangeFlag(BSTR* Data) { return TextColumn("change_flag", Data); }
HRESULT CPromo::put_ChangeFlag(BSTR Data) { return PutChangeFlag(Data); }

CPromoItemGroups::CPromoItemGroups(IUnknown* outer)
    : CGroupList(outer, kPromoGroupsSource, IID_IZovPromoItemGroups) {}

HRESULT CPromoItemGroups::OnOpen(IZovStation*) {
  list_ = StationDatabase()->OpenRecordset(kPromoGroupsSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CPromoItemGroups::FindFirst(BSTR ID, VARIANT_BOOL* Success) {
  return FindId(true, kPromoCriteria, ID, Success);
}

HRESULT CPromoItemGroups::FindNext(BSTR ID, VARIANT_BOOL* Success) {
  return FindId(false, kPromoCriteria, ID, Success);
}

HRESULT CreateItemGroup(IUnknown* outer, CUnknown** object) { return CreateObject<CItemGroup>(outer, object); }
HRESULT CreateItemGroupItems(IUnknown* outer, CUnknown** object) {
  return CreateObject<CItemGroupItems>(outer, object);
}
HRESULT CreatePromo(IUnknown* outer, CUnknown** object) { return CreateObject<CPromo>(outer, object); }
HRESULT CreatePromoItemGroups(IUnknown* outer, CUnknown** object) {
  return CreateObject<CPromoItemGroups>(outer, object);
}

}  // namespace zov
