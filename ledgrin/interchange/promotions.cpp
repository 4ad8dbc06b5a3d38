// "Ledgrin.Promotions": the station's promotions for the point of sale.
#include <cstdio>

#include "ledgrin/base/module.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/interchange/export_values.h"
#include "ledgrin/interchange/product_readers.h"
#include "platform/comserver/com_error.h"

namespace zov {

namespace {

constexpr char16_t kSource[] = u"Ledgrin.Promotions";

constexpr char kInactiveSql[] = "SELECT * FROM t_promotion WHERE active = FALSE;";
constexpr char kChangedSql[] =
    "SELECT change_flag, promotion_id, description, begin, end, pricing_scheme, discount_scheme, price, "
    "discount_type FROM t_promotion WHERE change_flag <> '0' AND active = TRUE;";
constexpr char kActiveSql[] =
    "SELECT change_flag, promotion_id, description, begin, end, pricing_scheme, discount_scheme, price, "
    "discount_type FROM t_promotion WHERE active = TRUE;";
constexpr char kDetailsSql[] =
    "SELECT item_group_id, item_group_quantity, discount_type, amount FROM td_promotion WHERE promotion_id = ?";
// A group's members with their items' list prices: a member whose item is
// missing still counts, one with an empty id does not.
constexpr char kMembersSql[] =
    "SELECT td_item_group.id, t_inv.unit_list FROM td_item_group LEFT JOIN t_inv ON (td_item_group.id = t_inv.id) "
    "AND (td_item_group.pack_size = t_inv.pack_size) WHERE td_item_group.item_group_id = ?";

// The average list price of the group's members, "%f".
std::string AverageList(dao::Database& db, const Variant& groupId) {
  auto members = OpenSnapshot(db, kMembersSql, groupId);
  long count = 0;
  double sum = 0;
  for (; !members->IsEOF(); members->MoveNext()) {
    if (VariantToString(members->GetField("id")).empty()) continue;
    ++count;
    sum += VariantToDouble(members->GetField("unit_list"));
  }
  char text[64];
  std::snprintf(text, sizeof text, "%f", count ? sum / count : 0.0);
  return text;
}

// "promotion_type" from discount_type, left out for a station whose
// t_promotion has no such column (the inactive rows are read with *). A
// value there that cannot be read, like any other failure, ends the walk:
// dropped, the point of sale would keep a promotion of the wrong type.
void SendPromotionType(HierarchyDataBuilder& out, const dao::Recordset& row) {
  if (!row.HasField("discount_type")) return;
  out.AddValueString("promotion_type", ColumnText(row.GetField("discount_type")));
}

}  // namespace

CPromotions::CPromotions(IUnknown* outer) : ModifiedFlagsReader(outer, kSource, IID_IZovPromotions) {}

HRESULT CPromotions::Build(IUnknown* Builder) {
  return RunBuild(Builder, nullptr, [&](ExportWalk& walk) { Walk(walk); });
}

void CPromotions::Walk(ExportWalk& walk) {
  HierarchyDataBuilder& out = walk.builder;
  // Every change of this build in one level, kept only when the walk ends
  // normally.
  WriteLevel level(walk.station);
  const bool flip = !dontFlip_;

  auto inactive = OpenUpdatable(walk.station, kInactiveSql);
  while (!inactive->IsEOF()) {
    const Variant id = inactive->GetField("promotion_id");
    out.Create("Promotion");
    out.AddValueString("delete", ColumnText(id));
    SendPromotionType(out, *inactive);
    out.Done();
    ++numDeleted_;
    if (flip) {
      walk.station.Execute("DELETE FROM td_promotion WHERE promotion_id = ?", std::span<const Variant>(&id, 1));
      inactive->Delete();
    }
    inactive->MoveNext();
  }
  inactive.reset();

  auto promotions = OpenUpdatable(walk.station, importModified_ ? kChangedSql : kActiveSql);
  for (; !promotions->IsEOF(); promotions->MoveNext()) {
    if (!importModified_ && VariantToString(promotions->GetField("change_flag")) == "0" &&
        Expired(VariantToDate(promotions->GetField("end")).date))
      continue;
    const Variant id = promotions->GetField("promotion_id");
    out.Create("Promotion");
    out.AddValueString("promotion_id", ColumnText(id));
    out.AddValueString("description", ColumnText(promotions->GetField("description")));
    out.AddValueString("begin", DateText(promotions->GetField("begin")));
    out.AddValueString("end", DateText(promotions->GetField("end")));
    out.AddValueString("pricing_scheme", ColumnText(promotions->GetField("pricing_scheme")));
    out.AddValueString("discount_scheme", ColumnText(promotions->GetField("discount_scheme")));
    out.AddValueString("price", ColumnText(promotions->GetField("price")));
    SendPromotionType(out, *promotions);
    if (flip) {
      promotions->Edit();
      promotions->SetField("change_flag", Variant::FromString("0"));
      promotions->Update();
    }
    bool anyDetail = false;
    auto details = OpenSnapshot(walk.station, kDetailsSql, id);
    for (; !details->IsEOF(); details->MoveNext()) {
      const Variant group = details->GetField("item_group_id");
      out.Create("Detail");
      out.AddValueString("item_group_id", ColumnText(group));
      out.AddValueString("item_group_ave_list", AverageList(walk.station, group));
      out.AddValueString("item_group_quantity", ColumnText(details->GetField("item_group_quantity")));
      out.AddValueString("discount_type", ColumnText(details->GetField("discount_type")));
      out.AddValueString("amount", ColumnText(details->GetField("amount")));
      out.Done();
      anyDetail = true;
    }
    out.Done();
    if (anyDetail) ++numImported_;
  }
  promotions.reset();
  level.Commit();
}

bool CPromotions::Expired(DATE end) {
  IZovStation* station = Station();
  if (!station) return false;
  ComPtr<IZovTimeZoneSetup> timeZone;
  DATE now = 0;
  if (FAILED(CreateLedgrinObject(CLSID_ZovTimeZoneSetup, IID_IZovTimeZoneSetup, timeZone.PutVoid())) ||
      FAILED(timeZone->Open(station)) || FAILED(timeZone->CurrentAdjustedDateTime(&now)))
    return false;
  return end < now;
}

HRESULT CreatePromotions(IUnknown* outer, CUnknown** object) { return CreateObject<CPromotions>(outer, object); }

}  // namespace zov
