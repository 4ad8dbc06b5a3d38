// The paid-out writer: items bought on a paid-out. An item is found in the
// station's inventory (by UPC, then by id), its department, description,
// list price and type taken from there, the vendor's own item code looked
// up, the purchase cost compared with the item's unit cost (the line's
// change mark), and the line written; with ExpandLinkedItems a kit is
// bought as its components instead. The inventory item itself is not
// changed.
#include <vector>

#include "ledgrin/calc/calc.h"
#include "ledgrin/base/module.h"
#include "ledgrin/masterdata/linked_item_expander.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/purchasing/paidout_writer.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/base/variant_helpers.h"

namespace zov {

namespace {

// The item as the inventory object finds it (its list in id order, the
// first match), with the vendor's code as its GetVendorItem reads it (the
// vendor's first row of the item). A UPC is looked for without the order
// first (no sort): only when two items share it is the first in id order
// asked for. An id and pack size are unique.
constexpr char kItemByUpcSql[] =
    "SELECT id, pack_size, department, subdepartment, description, unit_list, unit_cost, inv_type, (SELECT TOP 1 "
    "vendor_item FROM t_inv_vendors WHERE t_inv_vendors.id = t_inv.id AND t_inv_vendors.pack_size = t_inv.pack_size "
    "AND vendor_id = ? ORDER BY t_inv_vendors.id, vendor_id, t_inv_vendors.pack_size, t_inv_vendors.rowid) AS "
    "vendor_item FROM t_inv "
    "WHERE UPC_code = ? AND UPC_pack_size = ?";
constexpr char kFirstItemByUpcSql[] =
    "SELECT id, pack_size, department, subdepartment, description, unit_list, unit_cost, inv_type, (SELECT TOP 1 "
    "vendor_item FROM t_inv_vendors WHERE t_inv_vendors.id = t_inv.id AND t_inv_vendors.pack_size = t_inv.pack_size "
    "AND vendor_id = ? ORDER BY t_inv_vendors.id, vendor_id, t_inv_vendors.pack_size, t_inv_vendors.rowid) AS "
    "vendor_item FROM t_inv "
    "WHERE UPC_code = ? AND UPC_pack_size = ? ORDER BY id, pack_size, t_inv.rowid";
constexpr char kItemByIdSql[] =
    "SELECT id, pack_size, department, subdepartment, description, unit_list, unit_cost, inv_type, (SELECT TOP 1 "
    "vendor_item FROM t_inv_vendors WHERE t_inv_vendors.id = t_inv.id AND t_inv_vendors.pack_size = t_inv.pack_size "
    "AND vendor_id = ? ORDER BY t_inv_vendors.id, vendor_id, t_inv_vendors.pack_size, t_inv_vendors.rowid) AS "
    "vendor_item FROM t_inv "
    "WHERE id = ? AND pack_size = ?";

// The item columns a purchase reads, made once.
struct ItemColumns {
  Bstr id{"id"};
  Bstr packSize{"pack_size"};
  Bstr department{"department"};
  Bstr subdepartment{"subdepartment"};
  Bstr description{"description"};
  Bstr unitList{"unit_list"};
  Bstr unitCost{"unit_cost"};
  Bstr invType{"inv_type"};
};

const ItemColumns& Columns() {
  static const ItemColumns columns;
  return columns;
}

Variant ItemField(IZovInventory* inventory, const Bstr& column) {
  Variant value;
  if (FAILED(inventory->GetFieldValue(column.Get(), value.Put()))) return Variant();
  return value;
}

// The line's mark for a purchase cost against the item's unit cost, both to
// the cent: "+" dearer, "-" cheaper, blank the same.
std::string CostChangeMark(double unitCost, double cost) {
  const double was = calc::RoundTo(unitCost, 2);
  const double now = calc::RoundTo(cost, 2);
  if (was < now) return "+";
  if (was > now) return "-";
  return " ";
}

bool IsInventoryType(const std::string& type) { return FoldedKey(type) == "I"; }

}  // namespace

IZovInventory* PaidoutWriter::Inventory() {
  if (inventory_) return inventory_.Get();
  if (!station_) return nullptr;
  ComPtr<IZovInventory> inventory;
  if (FAILED(CreateLedgrinObject(CLSID_ZovInventory, IID_IZovInventory, inventory.PutVoid())) || !inventory)
    return nullptr;
  inventory->put_Version(version_);
  inventoryOpen_ = SUCCEEDED(inventory->Open(station_));
  inventory_ = std::move(inventory);
  return inventory_.Get();
}

IZovInventoryLinks* PaidoutWriter::Links() {
  if (links_) return links_.Get();
  if (!station_) return nullptr;
  ComPtr<IZovInventoryLinks> links;
  if (FAILED(CreateLedgrinObject(CLSID_ZovInventoryLinks, IID_IZovInventoryLinks, links.PutVoid())) || !links)
    return nullptr;
  links->put_Version(version_);
  links->Open(station_);
  links_ = std::move(links);
  return links_.Get();
}

bool PaidoutWriter::ReadItem(const char* sql, std::string_view key, SHORT packSize, FoundItem* item) {
  // Reads the first row; the rows seen: 0, 1, or 2 when another follows
  // (looked for unless unique).
  const auto read = [&](const char* text, bool unique) {
    KeptRun find(kept_, text);
    // Without a vendor no vendor row matches.
    if (state_.vendorId.empty())
      find.Null(1);
    else
      find.Text(1, state_.vendorId);
    find.Text(2, key);
    find.Long(3, packSize);
    if (!find.Step()) return 0;
    item->id = find.TextAt(0);
    item->packSize = static_cast<SHORT>(find.LongAt(1));
    item->department = find.TextAt(2);
    item->subdepartment = find.LongAt(3);
    item->description = find.TextAt(4);
    item->unitList = find.NumberAt(5);
    item->unitCost = find.NumberAt(6);
    item->invType = find.TextAt(7);
    item->vendorItem = find.TextAt(8);
    return unique || !find.Step() ? 1 : 2;
  };
  const int rows = read(sql, sql != kItemByUpcSql);
  if (rows == 2) read(kFirstItemByUpcSql, true);
  return rows != 0;
}

PaidoutWriter::FoundItem PaidoutWriter::FindItem(std::string_view id, SHORT packSize) {
  IZovInventory* inventory = Inventory();
  if (!inventory) throw CodedError(kErrBuilder, msg::kStationNotSetup);
  // Fast path: while no client holds the inventory object (get_Object), its
  // current item is seen by no one, and the item is read in SQL alone.
  if (inventoryOpen_ && !inventoryShared_) {
    FoundItem item;
    if (ReadItem(kItemByUpcSql, id, packSize, &item) || ReadItem(kItemByIdSql, id, packSize, &item)) return item;
    throw CodedError(kErrUnknownInventoryItem, msg::kUnknownInventoryItem + std::string(id));
  }
  Bstr key(id);
  // The found flags decide, not the finds' results.
  VARIANT_BOOL found = VARIANT_FALSE;
  inventory->FindUPC(key.Get(), packSize, &found);
  if (!found) inventory->FindID(key.Get(), packSize, &found);
  if (!found) throw CodedError(kErrUnknownInventoryItem, msg::kUnknownInventoryItem + std::string(id));

  const ItemColumns& c = Columns();
  FoundItem item;
  item.id = VariantToString(ItemField(inventory, c.id));
  item.packSize = static_cast<SHORT>(VariantToLong(ItemField(inventory, c.packSize)));
  item.department = VariantToString(ItemField(inventory, c.department));
  item.subdepartment = VariantToLong(ItemField(inventory, c.subdepartment));
  item.description = VariantToString(ItemField(inventory, c.description));
  item.unitList = VariantToDouble(ItemField(inventory, c.unitList));
  item.unitCost = VariantToDouble(ItemField(inventory, c.unitCost));
  item.invType = VariantToString(ItemField(inventory, c.invType));
  if (!state_.vendorId.empty()) {
    Bstr vendor(state_.vendorId), code;
    if (SUCCEEDED(inventory->GetVendorItem(vendor.Get(), code.Put()))) item.vendorItem = code.Utf8();
  }
  return item;
}

bool PaidoutWriter::ExpandLinkedPurchase(const FoundItem& item, double qty, LONG master) {
  if (!expandLinkedItems_) return false;
  IZovInventory* inventory = Inventory();
  IZovInventoryLinks* links = Links();
  // While no client holds the inventory the kit is read in SQL alone.
  LinkedItemExpander expander(inventory, links,
                              inventoryOpen_ && !inventoryShared_ ? kits_.On(db_) : nullptr);
  std::vector<LinkedItemLine> lines;
  std::string message;
  // An amount of 0: the components carry their average cost, not the
  // purchase's.
  const long n = expander.Expand(item.id, item.packSize, qty, 0.0, master, 0, &lines, &message);
  if (n < 0) throw CodedError(kErrLinkedItemExpander, message);
  // A kit none of whose components is an inventory item is bought as
  // itself, so that the purchase always writes a line.
  bool any = false;
  for (const LinkedItemLine& line : lines) any = any || IsInventoryType(line.invType);
  if (n == 0 || !any) return false;

  // The master's line id stays unused; the components follow it, all
  // written or none.
  WriteLevel level(*db_);
  state_.nextLine = master + 1;
  Money components;
  for (const LinkedItemLine& component : lines) {
    if (IsInventoryType(component.invType)) {
      PurchaseLineRow line;
      line.lineId = component.lineId;
      line.type = component.type;
      line.invId = component.invId;
      line.packSize = component.packSize;
      line.description = component.description;
      line.dept = component.department;
      line.subdept = component.subdepartment;
      line.qty = component.qty;
      line.list = component.list;
      line.cost = component.cost;
      components += Money::Of(WritePurchaseLine(line), "The line's cost");
    }
    if (state_.nextLine <= component.lineId) state_.nextLine = component.lineId + 1;
  }
  state_.total += components;
  level.Commit();
  return true;
}

void PaidoutWriter::PostItemPurchase(std::string_view invId, SHORT packSize, const std::string* account,
                                 const std::string* type, double qty, double cost, std::string_view location) {
  CheckFinite(qty, "Qty");
  CheckFinite(cost, "Cost");
  const std::string id = lineWidths_.Cut("inv_id", invId);
  const FoundItem item = FindItem(id, packSize);
  // One line, or a kit's components in a level of their own.
  Unit(Rows::kOne, [&] {
    const LONG master = state_.nextLine;
    if (ExpandLinkedPurchase(item, qty, master)) return;
    PurchaseLineRow line;
    line.type = type ? *type : item.invType;
    line.invId = item.id;
    line.packSize = item.packSize;
    line.description = item.description;
    line.dept = LeadingInteger(account ? *account : item.department);
    line.subdept = item.subdepartment;
    line.qty = qty;
    line.list = item.unitList;
    line.cost = cost;
    line.vendorItem = item.vendorItem;
    line.change = CostChangeMark(item.unitCost, cost);
    line.location = lineWidths_.Cut("inv_location_id", location);
    state_.total += Money::Of(WritePurchaseLine(line), "The line's cost");
  });
}

void PaidoutWriter::PostNewItemPurchase(std::string_view invId, SHORT packSize, double qty, double cost) {
  CheckFinite(qty, "Qty");
  CheckFinite(cost, "Cost");
  const FoundItem item = FindItem(lineWidths_.Cut("inv_id", invId), packSize);
  Unit(Rows::kOne, [&] {
    PurchaseLineRow line;
    line.type = item.invType;
    line.invId = item.id;
    line.packSize = item.packSize;
    line.description = item.description;
    line.dept = LeadingInteger(item.department);
    line.subdept = item.subdepartment;
    line.qty = qty;
    line.list = item.unitList;
    line.cost = cost;
    line.vendorItem = item.vendorItem;
    line.change = "*";
    state_.total += Money::Of(WritePurchaseLine(line), "The line's cost");
  });
}

IZovInventory* PaidoutWriter::ShareInventory() {
  if (!inventory_) return nullptr;
  inventoryShared_ = true;
  return inventory_.Get();
}

}  // namespace zov
