// Test support for the calculation library's tests: a database made in a
// temporary folder from a small schema holding only the columns under test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

namespace zov::calc::testing {

class CalcTest : public ::testing::Test {
 protected:
  // A new database from the schema (and rows) given, opened.
  dao::Database& Make(const char* schema) {
    dao::CreateDatabaseFromSql(dir_.File("calc.db"), schema);
    db_ = dao::OpenDatabase(dir_.File("calc.db"));
    return *db_;
  }
  dao::Database& db() { return *db_; }

  std::unique_ptr<dao::Recordset> Open(const std::string& source,
                                       dao::RecordsetType type = dao::RecordsetType::Dynaset) {
    return db_->OpenRecordset(source, type);
  }

  // The field of the current row as a double (Null: NaN) or as UTF-8 text.
  static double Number(const dao::Recordset& rs, const char* name) {
    Variant v = rs.GetField(name);
    if (v.Type() == VT_NULL) return std::nan("");
    EXPECT_EQ(v.ChangeType(VT_R8), S_OK) << name;
    return v.Get()->dblVal;
  }
  static std::string Text(const dao::Recordset& rs, const char* name) {
    Variant v = rs.GetField(name);
    if (v.Type() == VT_NULL) return "<null>";
    EXPECT_EQ(v.ChangeType(VT_BSTR), S_OK) << name;
    return Utf8FromBstr(v.Get()->bstrVal);
  }

  zov::testing::TempDir dir_;
  std::unique_ptr<dao::Database> db_;
};

}  // namespace zov::calc::testing
