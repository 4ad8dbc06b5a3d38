// A department's included tax and the cost its margin gives. The department
// row names up to four taxes; their rates come from the tax table. A price
// that includes taxes is net + taxes of net; the included tax is the price
// less that net.
#include <algorithm>
#include <vector>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/field_values.h"
#include "ledgrin/calc/tax_math.h"
#include "platform/dao/dao.h"

namespace zov::calc {

namespace {

constexpr const char* kTaxNumberFields[] = {"tax1_no", "tax2_no", "tax3_no", "tax4_no"};

// The rates of the department's taxes added up; a tax named twice counts once.
internal::TaxRates DepartmentRates(const dao::Recordset& department, dao::Recordset& taxes) {
  internal::TaxRates all;
  std::vector<long> seen;
  for (const char* field : kTaxNumberFields) {
    const long taxNo = internal::WholeField(department, field);
    if (taxNo == 0 || std::find(seen.begin(), seen.end(), taxNo) != seen.end()) continue;
    seen.push_back(taxNo);
    const Variant key[] = {Variant::FromLong(taxNo)};
    if (!taxes.FindFirst("tax_no = ?", key)) continue;
    all += {internal::NumberField(taxes, "unit_tax"), internal::NumberField(taxes, "amount")};
  }
  return all;
}

}  // namespace

double DeptIncludedTax(dao::Recordset& department, dao::Recordset& taxes, double list) {
  return DeptIncludedTaxQty(department, taxes, list, 0.0);
}

double DeptIncludedTaxQty(dao::Recordset& department, dao::Recordset& taxes, double list, double qty) {
  const internal::TaxRates all = DepartmentRates(department, taxes);
  return internal::IncludedTax(list, qty, all);
}

double CostFromMargin(double list, double includedTax, double margin) {
  return (list - includedTax) * (1.0 - margin);
}

}  // namespace zov::calc
