// A station's fuel setup as the meter posting reads it: the service levels
// and the grades with their meter divisors, blends and taxes, read whole in
// one pass each (a station has tens of them) and looked up in memory while
// readings are posted and totalled.
#pragma once

#include <vector>

#include "platform/com/types.h"

namespace zov::dao {
class Database;
}

namespace zov {

struct FuelLevel {
  SHORT no = 0;
  bool gradeSales = false;  // the level's readings are the shift's sales
};

struct FuelGrade {
  SHORT no = 0;
  double divisor = 0.0;  // through t_divisors; a grade without one is not read
  SHORT lowProduct = 0;
  SHORT highProduct = 0;
  double lowPercent = 0.0;
  LONG salesTaxNo = 0;
  double exemptAmount = 0.0;  // the exempt share of the grade's sales
  double roadTax = 0.0;       // per unit
};

class FuelSetup {
 public:
  // Reads t_levels and the grades joined to their divisors, both by number.
  // Database errors are thrown.
  void Load(dao::Database& db);
  void Clear();

  const std::vector<FuelLevel>& Levels() const { return levels_; }
  const std::vector<FuelGrade>& Grades() const { return grades_; }
  const FuelLevel* FindLevel(SHORT no) const;
  const FuelGrade* FindGrade(SHORT no) const;

 private:
  std::vector<FuelLevel> levels_;  // by number
  std::vector<FuelGrade> grades_;  // by number
};

}  // namespace zov
