// The linked-item expansion and the spreading of the master's amount.
#include "ledgrin/masterdata/linked_item_expander.h"

#include <cmath>
#include <cstdio>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/calc/calc.h"

namespace zov {
namespace {

// A column of an object's current row; an empty value when it cannot be read.
template <class List>
Variant Field(List* list, const Bstr& column) {
  Variant value;
  if (FAILED(list->GetFieldValue(column.Get(), value.Put()))) return Variant();
  return value;
}

// The column names the expansion reads, made once (every line reads them).
struct ExpanderColumns {
  Bstr linkedInvId{"linked_inv_id"};
  Bstr linkedPackSize{"linked_pack_size"};
  Bstr qty{"qty"};
  Bstr sizeTypeId{"item_size_description_type_id"};
  Bstr sizeAmount{"item_size_description_amount"};
  Bstr aveCost{"ave_cost"};
  Bstr unitList{"unit_list"};
  Bstr department{"department"};
  Bstr subdepartment{"subdepartment"};
  Bstr description{"description"};
  Bstr invType{"inv_type"};
};

const ExpanderColumns& Columns() {
  static const ExpanderColumns columns;
  return columns;
}

std::string FieldText(const Variant& v) {
  try {
    return VariantToString(v);
  } catch (const VariantConversionError&) {
    return {};
  }
}
double FieldDouble(const Variant& v) {
  try {
    return VariantToDouble(v);
  } catch (const VariantConversionError&) {
    return 0;
  }
}
LONG FieldLong(const Variant& v) {
  try {
    return VariantToLong(v);
  } catch (const VariantConversionError&) {
    return 0;
  }
}

long long Cents(double amount) { return std::llround(calc::RoundTo(amount, 2) * 100); }

}  // namespace

LinkedItemExpander::LinkedItemExpander(IZovInventory* inventory, IZovInventoryLinks* links)
    : inventory_(inventory), links_(links) {}

long LinkedItemExpander::ExpandItem(std::string_view parentId, SHORT packSize, double qty, LONG lineId,
                                    std::vector<LinkedItemLine>* lines, std::string* message) {
  if (!links_ || !inventory_) return 0;
  const ExpanderColumns& c = Columns();
  long n = 0;
  Bstr parent(parentId);
  VARIANT_BOOL found = VARIANT_FALSE;
  links_->FindFirstMasterID(parent.Get(), packSize, &found);
  while (found) {
    const std::string linkedId = FieldText(Field(links_, c.linkedInvId));
    const SHORT linkedPack = static_cast<SHORT>(FieldLong(Field(links_, c.linkedPackSize)));
    const double linkQty = FieldDouble(Field(links_, c.qty));
    const std::string sizeType = FieldText(Field(links_, c.sizeTypeId));
    const double sizeAmount = FieldDouble(Field(links_, c.sizeAmount));

    Bstr linked(linkedId);
    VARIANT_BOOL item = VARIANT_FALSE;
    if (FAILED(inventory_->FindID(linked.Get(), linkedPack, &item)) || !item) {
      if (message)
        *message = "Linked inventory item " + linkedId + " under item " + std::string(parentId) + " doesn't exist";
      return -1;
    }
    LinkedItemLine line;
    line.lineId = lineId + n + 1;
    line.invId = linkedId;
    line.packSize = linkedPack;
    line.cost = FieldDouble(Field(inventory_, c.aveCost));
    line.qty = linkQty * qty;
    line.list = FieldDouble(Field(inventory_, c.unitList));
    line.extendedList = calc::RoundTo(line.qty * line.list, 2);
    line.extendedCost = calc::RoundTo(line.qty * line.cost, 2);
    line.department = static_cast<SHORT>(FieldLong(Field(inventory_, c.department)));
    line.subdepartment = static_cast<SHORT>(FieldLong(Field(inventory_, c.subdepartment)));
    line.description = FieldText(Field(inventory_, c.description));
    line.invType = FieldText(Field(inventory_, c.invType));
    line.parentLineId = lineId;
    line.itemSizeDescriptionTypeId = sizeType;
    line.itemSizeDescriptionAmount = sizeAmount * qty;
    lines->push_back(std::move(line));
    ++n;

    found = VARIANT_FALSE;
    links_->FindNextMasterID(parent.Get(), packSize, &found);
  }
  return n;
}

long LinkedItemExpander::ExpandLevel(std::vector<LinkedItemLine>* level, long depth, std::string* message) {
  if (depth > kMaxDepth) {
    if (message) {
      char text[64];
      std::snprintf(text, sizeof text, "Exceeded linked item depth of %d.", static_cast<int>(kMaxDepth));
      *message = text;
    }
    return -1;
  }
  long added = 0;
  std::vector<std::vector<LinkedItemLine>> components(level->size());
  for (size_t i = 0; i < level->size(); ++i) {
    LinkedItemLine& line = (*level)[i];
    line.lineId += added;
    std::vector<LinkedItemLine>& children = components[i];
    const long c = ExpandItem(line.invId, line.packSize, line.qty, line.lineId, &children, message);
    if (c < 0) return -1;
    if (c == 0) continue;
    const long g = ExpandLevel(&children, depth + 1, message);
    if (g < 0) return -1;
    added += c + g;
    // The line stands for its components now: it keeps its qty and cost
    // amount, and carries no price of its own.
    line.expanded = true;
    line.cost = 0;
    line.list = 0;
    line.discount = 0;
    line.extendedList = 0;
  }
  if (added == 0) return 0;
  std::vector<LinkedItemLine> joined;
  joined.reserve(level->size() + static_cast<size_t>(added));
  for (size_t i = 0; i < level->size(); ++i) {
    for (LinkedItemLine& child : components[i]) joined.push_back(std::move(child));
    joined.push_back(std::move((*level)[i]));
  }
  *level = std::move(joined);
  return added;
}

long LinkedItemExpander::Expand(std::string_view masterId, SHORT packSize, double qty, double amount, LONG lineId,
                                long depth, std::vector<LinkedItemLine>* lines, std::string* message) {
  lines->clear();
  if (!links_) return 0;
  const long n = ExpandItem(masterId, packSize, qty, lineId, lines, message);
  if (n <= 0) return n;
  const long g = ExpandLevel(lines, depth, message);
  if (g < 0) return -1;

  // Spreading: by cost amounts, else by list amounts; with neither, the
  // lines keep their list amounts and the remainder line takes the rest.
  double weight = 0;
  for (const LinkedItemLine& line : *lines) weight += line.cost * line.qty;
  const bool byCost = weight != 0;
  if (!byCost) {
    for (const LinkedItemLine& line : *lines) weight += line.qty * line.list;
  }
  long long total = 0;
  for (LinkedItemLine& line : *lines) {
    if (weight != 0) {
      const double share = byCost ? line.cost * line.qty : line.qty * line.list;
      line.extendedList = calc::RoundTo(share / weight * amount, 2);
      line.list = line.qty != 0 ? calc::RoundTo(line.extendedList / line.qty, 2) : 0;
    }
    total += Cents(line.extendedList);
  }
  LinkedItemLine* remainder = &lines->front();
  for (LinkedItemLine& line : *lines)
    if (!line.expanded) remainder = &line;
  const long long difference = total - Cents(amount);
  if (difference != 0) {
    remainder->extendedList = calc::RoundTo(remainder->extendedList - static_cast<double>(difference) / 100, 2);
    remainder->list = remainder->qty != 0 ? calc::RoundTo(remainder->extendedList / remainder->qty, 2) : 0;
  }
  return n + g;
}

}  // namespace zov
