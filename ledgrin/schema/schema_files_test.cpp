// The schema files: every text column of a declared width is kept to it by
// the database itself, whatever writes the row, and the keys the station
// core looks rows up by are indexed. Tables added to the files later are
// covered without further work here.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/com/test_support.h"
#include "platform/dao/column_type.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

struct TextColumn {
  std::string table, column;
  int width;
};

std::vector<std::string> Rows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const unsigned char* text = sqlite3_column_text(stmt, c);
      row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
    }
    out.push_back(row);
  }
  sqlite3_finalize(stmt);
  return out;
}

std::vector<TextColumn> TextColumns(sqlite3* db) {
  std::vector<TextColumn> out;
  for (const std::string& table :
       Rows(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name")) {
    for (const std::string& row : Rows(db, "SELECT name, type FROM pragma_table_info('" + table + "')")) {
      const size_t bar = row.find('|');
      dao::JetColumnType type = dao::ParseDeclaredType(row.substr(bar + 1));
      if (type.vt == VT_BSTR && type.width > 0) out.push_back({table, row.substr(0, bar), type.width});
    }
  }
  return out;
}

class SchemaFilesTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Make() {
    std::string path = dir_.File(std::string(GetParam()) + ".db");
    dao::CreateDatabaseFromSchema(path, std::string(ZOV_SCHEMA_DIR) + "/" + GetParam() + ".sql");
    return path;
  }
  testing::TempDir dir_;
};

TEST_P(SchemaFilesTest, EveryTextColumnKeepsItsWidth) {
  auto db = dao::OpenDatabase(Make());
  std::vector<TextColumn> columns = TextColumns(db->Handle());
  ASSERT_FALSE(columns.empty());
  for (const TextColumn& c : columns) {
    SCOPED_TRACE(c.table + "." + c.column);
    const std::string insert = "INSERT INTO [" + c.table + "] ([" + c.column + "]) VALUES (?)";
    std::vector<Variant> wide{Variant::FromString(std::string(static_cast<size_t>(c.width) + 1, 'w'))};
    try {
      db->Execute(insert, wide);
      ADD_FAILURE() << "stored " << c.width + 1 << " characters";
    } catch (const dao::DaoException& e) {
      EXPECT_EQ(e.jetError(), dao::kJetFieldTooSmall) << e.what();
    }
    // A row that fits goes in (unless another rule of the table refuses
    // it), and cannot be widened afterwards.
    std::vector<Variant> fits{Variant::FromString(std::string(static_cast<size_t>(c.width), 'f'))};
    try {
      db->Execute(insert, fits);
    } catch (const dao::DaoException& e) {
      EXPECT_NE(e.jetError(), dao::kJetFieldTooSmall) << e.what();
      continue;
    }
    try {
      db->Execute("UPDATE [" + c.table + "] SET [" + c.column + "] = ?", wide);
      ADD_FAILURE() << "widened to " << c.width + 1 << " characters";
    } catch (const dao::DaoException& e) {
      EXPECT_EQ(e.jetError(), dao::kJetFieldTooSmall) << e.what();
    }
  }
}

TEST_P(SchemaFilesTest, LookupKeysAreIndexed) {
  const struct {
    const char* file;
    const char* query;
  } lookups[] = {
      {"setup", "SELECT * FROM t_sites WHERE site_no = 3"},
      {"setup", "SELECT * FROM t_sites WHERE location_num = 'L-3'"},
      {"setup", "SELECT * FROM t_corp WHERE corp_no = 1"},
      {"setup", "SELECT * FROM t_zovsetup_settings WHERE key_setting = 'Version'"},
      {"setup", "SELECT * FROM t_user WHERE uid = 1"},
      {"setup", "SELECT * FROM t_user WHERE user_name = 'x'"},
      {"setup", "SELECT * FROM t_zones WHERE zone_num = 1"},
      {"setup", "SELECT * FROM td_zones WHERE zone_num = 1"},
      {"setup", "SELECT * FROM td_zones WHERE site_no = 1"},
      {"setup", "SELECT * FROM t_category_manager WHERE user_id = 1 AND zone_id = 2"},
      {"setup", "SELECT * FROM td_category_manager_departments WHERE user_id = 1 AND zone_id = 2"},
      {"station", "SELECT * FROM t_settings WHERE key_setting = 'TableVersion'"},
      {"station", "SELECT * FROM td_maps WHERE map_id = 'm'"},
      {"station", "SELECT * FROM t_sequence WHERE seq_dttm >= 1"},
      {"station", "SELECT * FROM tx_meter WHERE seq_no = 1 AND level_no = 1 AND grade_no = 1 AND pump_no = 1"},
      {"station", "SELECT * FROM tx_meter_totals WHERE seq_no = 1 AND level_no = 1 AND grade_no = 1"},
      {"station", "SELECT * FROM t_levels WHERE level_no = 1"},
      {"station", "SELECT * FROM t_grades WHERE grade_no = 1"},
      {"station", "SELECT * FROM t_divisors WHERE divisor = 100"},
      {"station", "SELECT * FROM t_level_grade_setup WHERE level_no = 1 AND grade_no = 1"},
      {"station", "SELECT * FROM t_products WHERE tank_no = 1"},
      {"station", "SELECT * FROM tx_fuel_inventory WHERE seq_no = 1 AND tank_no = 1"},
      {"station", "SELECT * FROM tx_product_totals WHERE seq_no = 1 AND tank_no = 1"},
      {"station", "SELECT * FROM t_charts WHERE chart_no = 1"},
      {"station", "SELECT * FROM td_charts WHERE chart_no = 1 AND increment = 1 AND depth > 2"},
  };
  auto db = dao::OpenDatabase(Make());
  for (const auto& l : lookups) {
    if (std::string(l.file) != GetParam()) continue;
    std::string plan;
    for (const std::string& row : Rows(db->Handle(), std::string("EXPLAIN QUERY PLAN ") + l.query)) plan += row + "\n";
    EXPECT_NE(plan.find(" INDEX "), std::string::npos) << l.query << "\n" << plan;
  }
  if (std::string(GetParam()) == "station") {
    // One row per setting key, compared without regard to case.
    db->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('Region', 'a')");
    try {
      db->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('REGION', 'b')");
      ADD_FAILURE() << "a second row of a key";
    } catch (const dao::DaoException& e) {
      EXPECT_EQ(e.jetError(), dao::kJetDuplicateKey);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SchemaFilesTest, ::testing::Values("setup", "station"));

}  // namespace
}  // namespace zov
