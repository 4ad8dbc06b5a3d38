// VARIANT values in and out of SQLite statements.
#include "platform/dao/values.h"

#include <sqlite3.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/dao/error_map.h"

namespace zov::dao {
namespace {

Variant NaturalValue(const StoredValue& value) {
  Variant v;
  VARIANT* out = v.Get();
  switch (value.storage) {
    case SQLITE_NULL:
      out->vt = VT_NULL;
      break;
    case SQLITE_INTEGER: {
      long long i = value.integer;
      if (i >= INT32_MIN && i <= INT32_MAX) {
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(i);
      } else {
        out->vt = VT_R8;
        out->dblVal = static_cast<double>(i);
      }
      break;
    }
    case SQLITE_FLOAT:
      out->vt = VT_R8;
      out->dblVal = value.real;
      break;
    case SQLITE_TEXT: {
      BSTR text = BstrFromUtf8(std::string_view(value.data ? value.data : "", value.bytes));
      if (!text) ThrowJet(kJetGeneral, "Out of memory.");
      out->vt = VT_BSTR;
      out->bstrVal = text;
      break;
    }
    default: {  // SQLITE_BLOB
      SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(value.bytes));
      if (!array) ThrowJet(kJetGeneral, "Out of memory.");
      if (value.bytes > 0) std::memcpy(array->pvData, value.data, value.bytes);
      out->vt = VT_ARRAY | VT_UI1;
      out->parray = array;
      break;
    }
  }
  return v;
}

[[noreturn]] void ThrowConversion(HRESULT hr) {
  ThrowJet(hr == DISP_E_OVERFLOW ? kJetNumericOverflow : kJetTypeMismatch);
}

}  // namespace

void BindVariant(sqlite3_stmt* stmt, int index, const VARIANT& value) {
  const VARIANT* v = &value;
  VARIANT deref;
  VariantInit(&deref);
  if (value.vt & VT_BYREF) {
    if (FAILED(VariantCopyInd(&deref, &value))) ThrowJet(kJetTypeMismatch);
    v = &deref;
  }
  int rc = SQLITE_OK;
  switch (v->vt) {
    case VT_EMPTY:
    case VT_NULL:
      rc = sqlite3_bind_null(stmt, index);
      break;
    case VT_I1: rc = sqlite3_bind_int64(stmt, index, v->cVal); break;
    case VT_UI1: rc = sqlite3_bind_int64(stmt, index, v->bVal); break;
    case VT_I2: rc = sqlite3_bind_int64(stmt, index, v->iVal); break;
    case VT_UI2: rc = sqlite3_bind_int64(stmt, index, v->uiVal); break;
    case VT_I4: rc = sqlite3_bind_int64(stmt, index, v->lVal); break;
    case VT_UI4: rc = sqlite3_bind_int64(stmt, index, v->ulVal); break;
    case VT_INT: rc = sqlite3_bind_int64(stmt, index, v->intVal); break;
    case VT_UINT: rc = sqlite3_bind_int64(stmt, index, v->uintVal); break;
    case VT_I8: rc = sqlite3_bind_int64(stmt, index, v->llVal); break;
    case VT_BOOL: rc = sqlite3_bind_int64(stmt, index, v->boolVal ? -1 : 0); break;
    case VT_R4: rc = sqlite3_bind_double(stmt, index, v->fltVal); break;
    case VT_R8: rc = sqlite3_bind_double(stmt, index, v->dblVal); break;
    case VT_DATE: rc = sqlite3_bind_double(stmt, index, v->date); break;
    case VT_CY: rc = sqlite3_bind_double(stmt, index, static_cast<double>(v->cyVal.int64) / 10000.0); break;
    case VT_DECIMAL: {
      double d = 0;
      if (FAILED(VarR8FromDec(&v->decVal, &d))) ThrowJet(kJetTypeMismatch);
      rc = sqlite3_bind_double(stmt, index, d);
      break;
    }
    case VT_BSTR: {
      thread_local std::string utf8;
      Utf16ToUtf8(BstrView(v->bstrVal), &utf8);
      rc = sqlite3_bind_text(stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
      break;
    }
    case VT_ARRAY | VT_UI1: {
      SAFEARRAY* a = v->parray;
      ULONG n = a && a->cDims == 1 ? a->rgsabound[0].cElements : 0;
      rc = sqlite3_bind_blob(stmt, index, n ? a->pvData : "", static_cast<int>(n), SQLITE_TRANSIENT);
      break;
    }
    default:
      VariantClear(&deref);
      ThrowJet(kJetTypeMismatch);
  }
  VariantClear(&deref);
  if (rc != SQLITE_OK) ThrowSqlite(sqlite3_db_handle(stmt), rc);
}

StoredValue ColumnValue(sqlite3_stmt* stmt, int col) {
  sqlite3_value* v = sqlite3_column_value(stmt, col);
  StoredValue value;
  value.storage = sqlite3_value_type(v);
  switch (value.storage) {
    case SQLITE_INTEGER:
      value.integer = sqlite3_value_int64(v);
      break;
    case SQLITE_FLOAT:
      value.real = sqlite3_value_double(v);
      break;
    case SQLITE_TEXT:
      value.data = reinterpret_cast<const char*>(sqlite3_value_text(v));
      value.bytes = static_cast<size_t>(sqlite3_value_bytes(v));
      break;
    case SQLITE_BLOB:
      value.data = static_cast<const char*>(sqlite3_value_blob(v));
      value.bytes = static_cast<size_t>(sqlite3_value_bytes(v));
      break;
    default:
      break;
  }
  return value;
}

void BindStored(sqlite3_stmt* stmt, int index, const StoredValue& value) {
  int rc = SQLITE_OK;
  switch (value.storage) {
    case SQLITE_INTEGER: rc = sqlite3_bind_int64(stmt, index, value.integer); break;
    case SQLITE_FLOAT: rc = sqlite3_bind_double(stmt, index, value.real); break;
    case SQLITE_TEXT:
      rc = sqlite3_bind_text(stmt, index, value.data ? value.data : "", static_cast<int>(value.bytes),
                             SQLITE_TRANSIENT);
      break;
    case SQLITE_BLOB:
      rc = sqlite3_bind_blob(stmt, index, value.data ? value.data : "", static_cast<int>(value.bytes),
                             SQLITE_TRANSIENT);
      break;
    default: rc = sqlite3_bind_null(stmt, index); break;
  }
  if (rc != SQLITE_OK) ThrowSqlite(sqlite3_db_handle(stmt), rc);
}

Variant ReadColumn(sqlite3_stmt* stmt, int col, const JetColumnType& type) {
  return ValueFromStorage(ColumnValue(stmt, col), type);
}

Variant ValueFromStorage(const StoredValue& value, const JetColumnType& type) {
  const int storage = value.storage;
  if (storage == SQLITE_NULL) return Variant::Null();
  if (!type.known()) return NaturalValue(value);

  // The usual cases without a round trip through VariantChangeType.
  Variant v;
  VARIANT* out = v.Get();
  if (storage == SQLITE_INTEGER) {
    long long i = value.integer;
    switch (type.vt) {
      case VT_I4:
        if (i >= INT32_MIN && i <= INT32_MAX) {
          out->vt = VT_I4;
          out->lVal = static_cast<LONG>(i);
          return v;
        }
        break;
      case VT_I2:
        if (i >= SHRT_MIN && i <= SHRT_MAX) {
          out->vt = VT_I2;
          out->iVal = static_cast<SHORT>(i);
          return v;
        }
        break;
      case VT_UI1:
        if (i >= 0 && i <= 255) {
          out->vt = VT_UI1;
          out->bVal = static_cast<BYTE>(i);
          return v;
        }
        break;
      case VT_BOOL:
        out->vt = VT_BOOL;
        out->boolVal = i ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
      case VT_R8:
        out->vt = VT_R8;
        out->dblVal = static_cast<double>(i);
        return v;
      case VT_DATE:
        out->vt = VT_DATE;
        out->date = static_cast<double>(i);
        return v;
      default:
        break;
    }
  } else if (storage == SQLITE_FLOAT) {
    double d = value.real;
    switch (type.vt) {
      case VT_R8:
        out->vt = VT_R8;
        out->dblVal = d;
        return v;
      case VT_DATE:
        out->vt = VT_DATE;
        out->date = d;
        return v;
      case VT_R4:
        out->vt = VT_R4;
        out->fltVal = static_cast<float>(d);
        return v;
      default:
        break;
    }
  } else if (storage == SQLITE_TEXT && type.vt == VT_BSTR) {
    return NaturalValue(value);
  }

  Variant natural = NaturalValue(value);
  if (natural.Type() == type.vt) return natural;
  if (SUCCEEDED(VariantChangeType(out, natural.Get(), 0, type.vt))) return v;
  return natural;
}

Variant CoerceForColumn(const VARIANT& value, const JetColumnType& type) {
  Variant v(value);
  if (v.Type() & VT_BYREF) {
    Variant deref;
    if (FAILED(VariantCopyInd(deref.Put(), &value))) ThrowJet(kJetTypeMismatch);
    v = std::move(deref);
  }
  if (v.Type() == VT_EMPTY || v.Type() == VT_NULL) return Variant::Null();
  if (!type.known()) return v;
  if (v.Type() != type.vt) {
    HRESULT hr = v.ChangeType(type.vt);
    if (FAILED(hr)) ThrowConversion(hr);
  }
  if (type.vt == VT_BSTR && type.width > 0 && CountCharacters(BstrView(v.Get()->bstrVal)) > size_t(type.width))
    ThrowJet(kJetFieldTooSmall);
  return v;
}

bool SameValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_BSTR:
      return BstrView(a.bstrVal) == BstrView(b.bstrVal);
    case VT_DECIMAL:
      return std::memcmp(&a.decVal, &b.decVal, sizeof(DECIMAL)) == 0;
    case VT_ARRAY | VT_UI1: {
      ULONG na = a.parray ? a.parray->rgsabound[0].cElements : 0;
      ULONG nb = b.parray ? b.parray->rgsabound[0].cElements : 0;
      return na == nb && (na == 0 || std::memcmp(a.parray->pvData, b.parray->pvData, na) == 0);
    }
    case VT_I1:
    case VT_UI1:
      return a.bVal == b.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return a.iVal == b.iVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return a.lVal == b.lVal;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
      return a.llVal == b.llVal;
    default:
      return false;
  }
}

}  // namespace zov::dao
