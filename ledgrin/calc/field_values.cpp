// Field reading for the calculation library (see field_values.h).
#include "ledgrin/calc/field_values.h"

#include "platform/com/com.h"
#include "platform/dao/dao.h"

namespace zov::calc::internal {

namespace {

// The value converted to vt, or nothing (VT_EMPTY) for Null or a value that
// does not convert.
Variant Converted(const dao::Recordset& rs, std::string_view name, VARTYPE vt) {
  Variant v = rs.GetField(name);
  if (v.Type() == VT_NULL || v.Type() == VT_EMPTY || v.ChangeType(vt) != S_OK) return Variant();
  return v;
}

}  // namespace

double NumberField(const dao::Recordset& rs, std::string_view name) {
  Variant v = Converted(rs, name, VT_R8);
  return v.Type() == VT_R8 ? v.Get()->dblVal : 0.0;
}

long WholeField(const dao::Recordset& rs, std::string_view name) {
  Variant v = Converted(rs, name, VT_I4);
  return v.Type() == VT_I4 ? v.Get()->lVal : 0;
}

std::string TextField(const dao::Recordset& rs, std::string_view name) {
  Variant v = Converted(rs, name, VT_BSTR);
  return v.Type() == VT_BSTR ? Utf8FromBstr(v.Get()->bstrVal) : std::string();
}

bool MoveToFirstRow(dao::Recordset& rs) {
  // An empty set says so without the move's exception.
  if (rs.IsBOF() && rs.IsEOF()) return false;
  try {
    rs.MoveFirst();
    return true;
  } catch (const dao::DaoException& e) {
    if (e.jetError() == dao::kJetNoCurrentRecord) return false;
    throw;
  }
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace zov::calc::internal
