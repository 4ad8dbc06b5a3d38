// The fuel setup read for the meter posting.
#include "ledgrin/fuel/fuel_setup.h"

#include <algorithm>

#include "ledgrin/base/variant_helpers.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

constexpr char kLevelsSql[] = "SELECT level_no, grade_sales FROM t_levels ORDER BY level_no";
constexpr char kGradesSql[] =
    "SELECT t_grades.*, t_divisors.divisor FROM t_grades INNER JOIN t_divisors ON t_grades.divisor_no = "
    "t_divisors.divisor_no ORDER BY t_grades.grade_no";

template <class T>
const T* FindByNo(const std::vector<T>& rows, SHORT no) {
  const auto it = std::lower_bound(rows.begin(), rows.end(), no, [](const T& r, SHORT n) { return r.no < n; });
  return it != rows.end() && it->no == no ? &*it : nullptr;
}

}  // namespace

void FuelSetup::Load(dao::Database& db) {
  std::vector<FuelLevel> levels;
  std::vector<FuelGrade> grades;
  auto rows = db.OpenRecordset(kLevelsSql, dao::RecordsetType::Snapshot, dao::kForwardOnly);
  for (; !rows->IsEOF(); rows->MoveNext())
    levels.push_back({static_cast<SHORT>(VariantToLong(rows->GetField("level_no"))),
                      VariantToLong(rows->GetField("grade_sales")) != 0});
  rows = db.OpenRecordset(kGradesSql, dao::RecordsetType::Snapshot, dao::kForwardOnly);
  for (; !rows->IsEOF(); rows->MoveNext()) {
    FuelGrade g;
    g.no = static_cast<SHORT>(VariantToLong(rows->GetField("grade_no")));
    g.divisor = VariantToDouble(rows->GetField("divisor"));
    g.lowProduct = static_cast<SHORT>(VariantToLong(rows->GetField("low_product")));
    g.highProduct = static_cast<SHORT>(VariantToLong(rows->GetField("high_product")));
    g.lowPercent = VariantToDouble(rows->GetField("low_percent"));
    g.salesTaxNo = VariantToLong(rows->GetField("sales_tax_no"));
    g.exemptAmount = VariantToDouble(rows->GetField("exempt_amount"));
    g.roadTax = VariantToDouble(rows->GetField("road_tax"));
    grades.push_back(g);
  }
  // Numbers are keys: the order of the query is the order looked up in.
  levels_ = std::move(levels);
  grades_ = std::move(grades);
}

void FuelSetup::Clear() {
  levels_.clear();
  grades_.clear();
}

const FuelLevel* FuelSetup::FindLevel(SHORT no) const { return FindByNo(levels_, no); }
const FuelGrade* FuelSetup::FindGrade(SHORT no) const { return FindByNo(grades_, no); }

}  // namespace zov
