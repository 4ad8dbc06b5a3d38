// The linked-item expansion and the spreading of the master's amount.
#include "ledgrin/masterdata/linked_item_expander.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/calc/calc.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"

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

// A number of a component that a line takes: one that holds no number reads
// as NaN, which the component's checks refuse, never as 0. A department is
// read as a whole number the way a record set reads a short field (so both
// readings below agree).
template <class Read>
double NumberOrNaN(Read&& read) {
  try {
    return read();
  } catch (const VariantConversionError&) {
    return std::numeric_limits<double>::quiet_NaN();
  }
}
double FieldNumber(const Variant& v) { return NumberOrNaN([&] { return VariantToDouble(v); }); }
double FieldWholeNumber(const Variant& v) { return NumberOrNaN([&] { return VariantToLong(v); }); }

// The links of a master in the links object's order (its ORDER BY, then
// the rows' rowids), and an item by its key, as those objects' finds match.
constexpr char kLinksSql[] =
    "SELECT linked_inv_id, linked_pack_size, qty, item_size_description_type_id, item_size_description_amount "
    "FROM t_inv_links WHERE master_inv_id = ? AND master_pack_size = ? "
    "ORDER BY master_inv_id, master_pack_size, rowid";
constexpr char kItemSql[] =
    "SELECT ave_cost, unit_list, department, subdepartment, description, inv_type "
    "FROM t_inv WHERE id = ? AND pack_size = ? ORDER BY id, pack_size, rowid";

// A column of a kept run's row read as FieldText, FieldDouble and FieldLong
// read an object's field: a value that does not convert reads as empty or 0.
std::string ColumnText(const KeptRun& run, int col) {
  try {
    return run.TextAt(col);
  } catch (const VariantConversionError&) {
    return {};
  }
}
double ColumnDouble(const KeptRun& run, int col) {
  try {
    return run.NumberAt(col);
  } catch (const VariantConversionError&) {
    return 0;
  }
}
LONG ColumnLong(const KeptRun& run, int col) {
  try {
    return run.LongAt(col);
  } catch (const VariantConversionError&) {
    return 0;
  }
}
// The same as FieldNumber and FieldWholeNumber read an object's field.
double ColumnNumber(const KeptRun& run, int col) { return NumberOrNaN([&] { return run.NumberAt(col); }); }
double ColumnWholeNumber(const KeptRun& run, int col) { return NumberOrNaN([&] { return run.LongAt(col); }); }

// Runs checks that throw InputError (CheckFinite, Money::Of); false with the
// failure's text in *message when one does.
template <class F>
bool Passes(F&& checks, std::string* message) {
  try {
    checks();
    return true;
  } catch (const InputError& e) {
    if (message) *message = e.what();
    return false;
  }
}

// A component's numbers as a sale or purchase line takes them: its cost,
// list and qty finite (the line writer's checks), its department and
// subdepartment whole numbers within a short, given to the line then.
bool TakeNumbers(LinkedItemLine* line, double department, double subdepartment, std::string* message) {
  const bool finite = Passes(
      [&] {
        CheckFinite(line->cost, "Cost");
        CheckFinite(line->list, "List");
        CheckFinite(line->qty, "Qty");
      },
      message);
  if (!finite) return false;
  for (const auto& [column, value] : {std::pair{"department", department}, std::pair{"subdepartment", subdepartment}}) {
    if (!IsShortNumber(value)) {
      if (message) *message = ItemColumnNotANumber(column);
      return false;
    }
  }
  line->department = static_cast<SHORT>(department);
  line->subdepartment = static_cast<SHORT>(subdepartment);
  return true;
}

// Binds a key as the objects' finds bind it: the text as a VARIANT string,
// the pack size as a number.
void BindKey(KeptRun& run, std::string_view id, SHORT packSize) {
  run.BstrText(1, id);
  run.Long(2, packSize);
}

}  // namespace

std::string ItemColumnNotANumber(std::string_view column) {
  return "The item's " + std::string(column) + " is not a number.";
}

bool IsShortNumber(double value) {
  return value >= std::numeric_limits<SHORT>::min() && value <= std::numeric_limits<SHORT>::max() &&
         value == std::trunc(value);
}

// ---- LinkedItemReader ----------------------------------------------------------------

LinkedItemReader* LinkedItemReader::On(dao::Database* db) {
  dao::Database* open = db && db->IsOpen() ? db : nullptr;
  if (open != kept_.Database()) {
    kept_.Bind(open);
    failed_ = false;
  }
  return open && !failed_ ? this : nullptr;
}

void LinkedItemReader::Release() {
  kept_.Release();
  failed_ = false;
}

bool LinkedItemReader::Links(std::string_view masterId, SHORT packSize, std::vector<Link>* links) {
  links->clear();
  // Both statements or neither, so that an expansion is read one way.
  if (failed_ || !kept_.Prepared(kItemSql) || !kept_.Prepared(kLinksSql)) {
    failed_ = true;
    return false;
  }
  std::optional<KeptRun> run;
  try {
    run.emplace(kept_, kLinksSql);
    BindKey(*run, masterId, packSize);
  } catch (const std::exception&) {
    return false;
  }
  try {
    while (run->Step()) {
      Link link;
      link.linkedId = ColumnText(*run, 0);
      link.linkedPack = static_cast<SHORT>(ColumnLong(*run, 1));
      link.qty = ColumnNumber(*run, 2);
      link.sizeTypeId = ColumnText(*run, 3);
      link.sizeAmount = ColumnDouble(*run, 4);
      links->push_back(std::move(link));
    }
  } catch (const dao::DaoException&) {
    // A failed step ends the links as a failed find does.
  }
  return true;
}

bool LinkedItemReader::FindItem(std::string_view id, SHORT packSize, Item* item) {
  if (failed_ || !kept_.Database()) return false;
  try {
    KeptRun run(kept_, kItemSql);
    BindKey(run, id, packSize);
    if (!run.Step()) return false;
    item->aveCost = ColumnNumber(run, 0);
    item->unitList = ColumnNumber(run, 1);
    item->department = ColumnWholeNumber(run, 2);
    item->subdepartment = ColumnWholeNumber(run, 3);
    item->description = ColumnText(run, 4);
    item->invType = ColumnText(run, 5);
    return true;
  } catch (const dao::DaoException&) {
    return false;
  }
}

// ---- LinkedItemExpander -------------------------------------------------------------

LinkedItemExpander::LinkedItemExpander(IZovInventory* inventory, IZovInventoryLinks* links, LinkedItemReader* reader)
    : inventory_(inventory), links_(links), reader_(reader) {}

long LinkedItemExpander::ExpandItem(std::string_view parentId, SHORT packSize, double qty, LONG lineId,
                                    std::vector<LinkedItemLine>* lines, std::string* message) {
  if (!links_ || !inventory_) return 0;
  long n = 0;
  std::vector<LinkedItemReader::Link> links;
  if (reader_ && reader_->Links(parentId, packSize, &links)) {
    for (LinkedItemReader::Link& link : links) {
      LinkedItemReader::Item item;
      if (!reader_->FindItem(link.linkedId, link.linkedPack, &item)) {
        if (message)
          *message =
              "Linked inventory item " + link.linkedId + " under item " + std::string(parentId) + " doesn't exist";
        return -1;
      }
      LinkedItemLine line;
      line.lineId = lineId + n + 1;
      line.invId = std::move(link.linkedId);
      line.packSize = link.linkedPack;
      line.cost = item.aveCost;
      line.qty = link.qty * qty;
      line.list = item.unitList;
      line.extendedList = calc::RoundTo(line.qty * line.list, 2);
      line.extendedCost = calc::RoundTo(line.qty * line.cost, 2);
      if (!TakeNumbers(&line, item.department, item.subdepartment, message)) return -1;
      line.description = std::move(item.description);
      line.invType = std::move(item.invType);
      line.parentLineId = lineId;
      line.itemSizeDescriptionTypeId = std::move(link.sizeTypeId);
      line.itemSizeDescriptionAmount = link.sizeAmount * qty;
      lines->push_back(std::move(line));
      ++n;
    }
    return n;
  }
  const ExpanderColumns& c = Columns();
  Bstr parent(parentId);
  VARIANT_BOOL found = VARIANT_FALSE;
  links_->FindFirstMasterID(parent.Get(), packSize, &found);
  while (found) {
    const std::string linkedId = FieldText(Field(links_, c.linkedInvId));
    const SHORT linkedPack = static_cast<SHORT>(FieldLong(Field(links_, c.linkedPackSize)));
    const double linkQty = FieldNumber(Field(links_, c.qty));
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
    line.cost = FieldNumber(Field(inventory_, c.aveCost));
    line.qty = linkQty * qty;
    line.list = FieldNumber(Field(inventory_, c.unitList));
    line.extendedList = calc::RoundTo(line.qty * line.list, 2);
    line.extendedCost = calc::RoundTo(line.qty * line.cost, 2);
    if (!TakeNumbers(&line, FieldWholeNumber(Field(inventory_, c.department)),
                     FieldWholeNumber(Field(inventory_, c.subdepartment)), message))
      return -1;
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
    // Only amounts of money are summed in cents: a share of weights beyond
    // any double, or a list amount beyond the currency, is none.
    if (!Passes([&] { Money::Of(line.extendedList, "The line's amount"); }, message)) return -1;
    total += Cents(calc::RoundTo(line.extendedList, 2));
  }
  LinkedItemLine* remainder = &lines->front();
  for (LinkedItemLine& line : *lines)
    if (!line.expanded) remainder = &line;
  const long long difference = total - Cents(calc::RoundTo(amount, 2));
  if (difference != 0) {
    remainder->extendedList = calc::RoundTo(remainder->extendedList - static_cast<double>(difference) / 100, 2);
    remainder->list = remainder->qty != 0 ? calc::RoundTo(remainder->extendedList / remainder->qty, 2) : 0;
  }
  return n + g;
}

}  // namespace zov
