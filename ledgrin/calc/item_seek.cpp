// SeekItemKey and SeekItemUPC: positioning an item list, or the item-change
// list, on the row of an item's key. A table-type set with a current index
// is searched by that index (Seek, the cheapest way); every other set with a
// find whose criteria carry the key as bound values, so that no key text is
// ever spliced into SQL. Both leave the answer in the set's NoMatch.
#include <string_view>

#include "ledgrin/calc/calc.h"
#include "platform/dao/dao.h"

namespace zov::calc {

namespace {

bool SeekKey(dao::Recordset& rs, std::string_view criteria, std::string_view key, short packSize) {
  const Variant values[] = {Variant::FromString(key), Variant::FromShort(packSize)};
  if (rs.Type() == dao::RecordsetType::Table && !rs.Index().empty()) return rs.Seek("=", values);
  return rs.FindFirst(criteria, values);
}

}  // namespace

bool SeekItemKey(dao::Recordset& items, std::string_view id, short packSize) {
  return SeekKey(items, "id = ? AND pack_size = ?", id, packSize);
}

bool SeekItemUPC(dao::Recordset& items, std::string_view upc, short upcPackSize) {
  return SeekKey(items, "UPC_code = ? AND UPC_pack_size = ?", upc, upcPackSize);
}

}  // namespace zov::calc
