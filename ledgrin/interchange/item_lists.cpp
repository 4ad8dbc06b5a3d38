// "Ledgrin.ItemLists": the station's item groups for the point of sale.
#include <cstdlib>

#include "ledgrin/base/module.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/interchange/export_values.h"
#include "ledgrin/interchange/product_readers.h"
#include "platform/comserver/com_error.h"

namespace zov {

namespace {

constexpr char16_t kSource[] = u"Ledgrin.ItemLists";

// Half a second, in days: an end this close to now still counts as running.
constexpr double kHalfSecond = 5.787037037037037e-6;

constexpr char kInactiveSql[] = "SELECT * FROM t_item_group WHERE active = FALSE;";
constexpr char kChangedSql[] =
    "SELECT change_flag, item_group_id, description FROM t_item_group WHERE change_flag <> '0' AND active = TRUE;";
constexpr char kActiveSql[] = "SELECT change_flag, item_group_id, description FROM t_item_group WHERE active = TRUE;";
// No ORDER BY: the promotions are examined in the engine's order.
constexpr char kPromotionsSql[] =
    "SELECT t_promotion.begin, t_promotion.end, t_promotion.active FROM t_promotion INNER JOIN td_promotion ON "
    "t_promotion.promotion_id = td_promotion.promotion_id WHERE td_promotion.item_group_id = ?";
// A yes/no column left Null by a writer reads as FALSE, as Jet's never is Null.
constexpr char kItemsSql[] =
    "SELECT t_inv.UPC_code, t_inv.UPC_pack_size, t_inv.id, t_inv.pack_size FROM td_item_group INNER JOIN t_inv ON "
    "(td_item_group.id = t_inv.id) AND (td_item_group.pack_size = t_inv.pack_size) WHERE "
    "td_item_group.item_group_id = ? AND t_inv.active = TRUE AND (t_inv.no_send = FALSE OR t_inv.no_send IS NULL)";

// "1" when the item is sent by its item id: a short id with a leading
// number above 0 that differs from its UPC, or whose pack sizes differ.
std::string UsePlu(const std::string& id, const std::string& upc, const Variant& packSize,
                   const Variant& upcPackSize) {
  const bool plu = id.size() < 6 && std::atol(id.c_str()) > 0 &&
                   (id != upc || VariantToLong(packSize) != VariantToLong(upcPackSize));
  return plu ? "1" : "0";
}

}  // namespace

std::unique_ptr<dao::Recordset> OpenUpdatable(dao::Database& db, const char* sql) {
  auto set = db.OpenRecordset(sql, dao::RecordsetType::Dynaset);
  if (!set->IsEOF()) {
    set->MoveLast();
    set->MoveFirst();
  }
  return set;
}

CItemLists::CItemLists(IUnknown* outer) : ModifiedFlagsReader(outer, kSource, IID_IZovItemLists) {}

HRESULT CItemLists::OnOpen(IZovStation* station) {
  if (!station) return E_POINTER;
  ComPtr<IZovTimeZoneSetup> timeZone;
  HRESULT hr = CreateLedgrinObject(CLSID_ZovTimeZoneSetup, IID_IZovTimeZoneSetup, timeZone.PutVoid());
  if (SUCCEEDED(hr)) hr = timeZone->Open(station);
  if (FAILED(hr)) return hr;
  timeZone_ = std::move(timeZone);
  return S_OK;
}

HRESULT CItemLists::Close() {
  timeZone_.Reset();
  return ModifiedFlagsReader::Close();
}

HRESULT CItemLists::Build(IUnknown* Builder) {
  ComPtr<IZovInventory> inventory;
  inventory_.Reset();
  if (FAILED(CreateLedgrinObject(CLSID_ZovInventory, IID_IZovInventory, inventory.PutVoid())))
    return SetComErrorInfoText(kSource, "Unable to Create Ledgrin.Inventory object.", kErrBuilder);
  inventory->put_Version(Version());
  if (!Station() || FAILED(inventory->Open(Station())))
    return SetComErrorInfoText(kSource, "Unable to Open Ledgrin.Inventory object.", kErrBuilder);
  inventory_ = std::move(inventory);
  return RunBuild(Builder, nullptr, [&](ExportWalk& walk) { Walk(walk); });
}

void CItemLists::Walk(ExportWalk& walk) {
  HierarchyDataBuilder& out = walk.builder;
  // Every change of this build in one level, kept only when the walk ends
  // normally.
  WriteLevel level(walk.station);
  const bool flip = !dontFlip_;

  auto inactive = OpenUpdatable(walk.station, kInactiveSql);
  while (!inactive->IsEOF()) {
    const Variant id = inactive->GetField("item_group_id");
    out.Create("List");
    out.AddValueString("delete", ColumnText(id));
    out.Done();
    ++numDeleted_;
    if (flip) {
      walk.station.Execute("DELETE FROM td_item_group WHERE item_group_id = ?", std::span<const Variant>(&id, 1));
      inactive->Delete();
    }
    inactive->MoveNext();
  }
  inactive.reset();

  auto groups = OpenUpdatable(walk.station, importModified_ ? kChangedSql : kActiveSql);
  for (; !groups->IsEOF(); groups->MoveNext()) {
    const Variant id = groups->GetField("item_group_id");
    DATE now = 0;
    if (!timeZone_ || FAILED(timeZone_->CurrentAdjustedDateTime(&now))) now = 0;
    if (!UsedByCurrentPromotion(walk.station, id, now)) continue;

    out.Create("List");
    out.AddValueString("item_group_id", ColumnText(id));
    out.AddValueString("description", ColumnText(groups->GetField("description")));
    if (changeModified_ && flip) {
      groups->Edit();
      groups->SetField("change_flag", Variant::FromString("0"));
      groups->Update();
    }
    auto items = OpenSnapshot(walk.station, kItemsSql, id);
    for (; !items->IsEOF(); items->MoveNext()) {
      const std::string upc = ColumnText(items->GetField("UPC_code"));
      const Variant upcPackSize = items->GetField("UPC_pack_size");
      const std::string itemId = ColumnText(items->GetField("id"));
      const Variant packSize = items->GetField("pack_size");
      out.Create("Detail");
      out.AddValueString("id", upc);
      out.AddValueString("pack_size", ColumnText(upcPackSize));
      out.AddValueString("plu_id", itemId);
      out.AddValueString("plu_pack_size", ColumnText(packSize));
      out.AddValueString("use_plu", UsePlu(itemId, upc, packSize, upcPackSize));
      out.AddValueString("department", std::to_string(Department(upc, upcPackSize, itemId, packSize)));
      out.Done();
    }
    out.Done();
    ++numImported_;
  }
  groups.reset();
  level.Commit();
}

bool CItemLists::UsedByCurrentPromotion(dao::Database& db, const Variant& groupId, DATE now) {
  auto promotions = OpenSnapshot(db, kPromotionsSql, groupId);
  for (; !promotions->IsEOF(); promotions->MoveNext()) {
    if (VariantToLong(promotions->GetField("active")) == 0) return false;
    const DATE end = VariantToDate(promotions->GetField("end")).date;
    if (end > now || std::abs(end - now) < kHalfSecond) return true;
  }
  return false;
}

long CItemLists::Department(const std::string& upc, const Variant& upcPackSize, const std::string& id,
                            const Variant& packSize) {
  VARIANT_BOOL found = VARIANT_FALSE;
  HRESULT hr;
  if (!upc.empty())
    hr = inventory_->FindUPC(Bstr(upc).Get(), static_cast<short>(VariantToLong(upcPackSize)), &found);
  else
    hr = inventory_->FindID(Bstr(id).Get(), static_cast<short>(VariantToLong(packSize)), &found);
  if (FAILED(hr) || !found) return 0;
  Variant department;
  if (FAILED(inventory_->GetFieldValue(Bstr("department").Get(), department.Put()))) return 0;
  return VariantToLong(department);
}

HRESULT CreateItemLists(IUnknown* outer, CUnknown** object) { return CreateObject<CItemLists>(outer, object); }

}  // namespace zov
