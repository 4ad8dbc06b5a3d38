// The linked-item expansion and the spreading of the master's amount.
#include "ledgrin/masterdata/linked_item_expander.h"

#include <sqlite3.h>

#include <cstdio>

#include "ledgrin/base/money.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/calc/calc.h"
#include "platform/dao/column_type.h"
#include "platform/dao/database.h"
#include "platform/dao/parameters.h"
#include "platform/dao/values.h"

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

// The links of a master in the links object's order (its ORDER BY, then
// the rows' rowids), and an item by its key, as those objects' finds match.
constexpr char kLinksSql[] =
    "SELECT linked_inv_id, linked_pack_size, qty, item_size_description_type_id, item_size_description_amount "
    "FROM t_inv_links WHERE master_inv_id = ? AND master_pack_size = ? "
    "ORDER BY master_inv_id, master_pack_size, rowid";
constexpr char kItemSql[] =
    "SELECT ave_cost, unit_list, department, subdepartment, description, inv_type "
    "FROM t_inv WHERE id = ? AND pack_size = ? ORDER BY id, pack_size, rowid";

// A column of the statement's row read as the objects read their fields: the
// value of the column's declared type, then converted as FieldText,
// FieldDouble and FieldLong convert it. Stored texts and numbers are taken
// as they are; anything else goes through the VARIANT.
Variant ColumnVariant(sqlite3_stmt* stmt, int col) {
  const char* declared = sqlite3_column_decltype(stmt, col);
  return dao::ReadColumn(stmt, col, dao::ParseDeclaredType(declared ? declared : ""));
}
std::string ColumnText(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL: return {};
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                         static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
    default: return FieldText(ColumnVariant(stmt, col));
  }
}
double ColumnDouble(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, col);
    default: return FieldDouble(ColumnVariant(stmt, col));
  }
}
LONG ColumnLong(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_column_int64(stmt, col);
      if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<LONG>(v);
      break;
    }
    default: break;
  }
  return FieldLong(ColumnVariant(stmt, col));
}

// Binds a key as the objects' finds bind it: the text as a VARIANT string,
// the pack size as a number.
bool BindKey(sqlite3_stmt* stmt, std::string_view id, SHORT packSize) {
  const Variant text = Variant::FromString(id);
  try {
    dao::BindVariant(stmt, 1, *text.Get());
  } catch (const std::exception&) {
    return false;
  }
  return sqlite3_bind_int(stmt, 2, packSize) == SQLITE_OK;
}

// Resets the statement and clears its bindings at the end of a use.
struct StatementUse {
  sqlite3_stmt* stmt;
  ~StatementUse() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

}  // namespace

// ---- LinkedItemReader ----------------------------------------------------------------

LinkedItemReader* LinkedItemReader::On(dao::Database* db) {
  sqlite3* handle = db && db->IsOpen() ? db->Handle() : nullptr;
  if (handle != handle_) {
    Release();
    handle_ = handle;
  }
  return handle_ && !failed_ ? this : nullptr;
}

void LinkedItemReader::Release() {
  sqlite3_finalize(links_);
  sqlite3_finalize(item_);
  links_ = item_ = nullptr;
  handle_ = nullptr;
  failed_ = false;
}

sqlite3_stmt* LinkedItemReader::Statement(sqlite3_stmt** stmt, const char* jetSql) {
  if (*stmt || failed_ || !handle_) return *stmt;
  try {
    const std::string sql = dao::TranslateStatement(jetSql, true).sql;
    if (sqlite3_prepare_v3(handle_, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT, stmt,
                           nullptr) != SQLITE_OK) {
      sqlite3_finalize(*stmt);
      *stmt = nullptr;
    }
  } catch (const std::exception&) {
    *stmt = nullptr;
  }
  failed_ = *stmt == nullptr;
  return *stmt;
}

bool LinkedItemReader::Links(std::string_view masterId, SHORT packSize, std::vector<Link>* links) {
  links->clear();
  // Both statements or neither, so that an expansion is read one way.
  if (!Statement(&item_, kItemSql)) return false;
  sqlite3_stmt* stmt = Statement(&links_, kLinksSql);
  if (!stmt) return false;
  StatementUse use{stmt};
  if (!BindKey(stmt, masterId, packSize)) return false;
  // A failed step ends the links as a failed find does.
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    Link link;
    link.linkedId = ColumnText(stmt, 0);
    link.linkedPack = static_cast<SHORT>(ColumnLong(stmt, 1));
    link.qty = ColumnDouble(stmt, 2);
    link.sizeTypeId = ColumnText(stmt, 3);
    link.sizeAmount = ColumnDouble(stmt, 4);
    links->push_back(std::move(link));
  }
  return true;
}

bool LinkedItemReader::FindItem(std::string_view id, SHORT packSize, Item* item) {
  sqlite3_stmt* stmt = item_;
  if (!stmt) return false;
  StatementUse use{stmt};
  if (!BindKey(stmt, id, packSize) || sqlite3_step(stmt) != SQLITE_ROW) return false;
  item->aveCost = ColumnDouble(stmt, 0);
  item->unitList = ColumnDouble(stmt, 1);
  item->department = static_cast<SHORT>(ColumnLong(stmt, 2));
  item->subdepartment = static_cast<SHORT>(ColumnLong(stmt, 3));
  item->description = ColumnText(stmt, 4);
  item->invType = ColumnText(stmt, 5);
  return true;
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
      line.department = item.department;
      line.subdepartment = item.subdepartment;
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
