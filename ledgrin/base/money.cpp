// Money of the running totals, over the runtime's currency type.
#include "ledgrin/base/money.h"

#include <cassert>
#include <cmath>
#include <string>

#include "ledgrin/base/round_to.h"
#include "platform/com/com.h"

namespace zov {

Money Money::Of(double value, std::string_view what) {
  CY cy{};
  if (!std::isfinite(value) || FAILED(VarCyFromR8(value, &cy)))
    throw InputError(std::string(what) + " is not an amount of money.");
  Money m;
  m.units_ = cy.int64;
  return m;
}

double Money::ToDouble() const {
  CY cy{};
  cy.int64 = units_;
  double out = 0;
  VarR8FromCy(cy, &out);
  return out;
}

double Money::Stored() const { return RoundTo(ToDouble(), 2); }

long long Cents(double amount) {
  assert(std::isfinite(amount) && "Cents of an amount that is no number");
  return std::llround(amount * 100.0);
}

long long Cents(const Money& amount) { return Cents(amount.Stored()); }

Money& Money::operator+=(Money other) {
  if (__builtin_add_overflow(units_, other.units_, &units_)) throw InputError("The total is too large.");
  return *this;
}

Money& Money::operator-=(Money other) {
  if (__builtin_sub_overflow(units_, other.units_, &units_)) throw InputError("The total is too large.");
  return *this;
}

double CheckFinite(double value, std::string_view what) {
  if (!std::isfinite(value)) throw InputError(std::string(what) + " is not a number.");
  return value;
}

void CheckFiniteValue(const VARIANT& value, std::string_view what) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return;
  VARIANT number;
  VariantInit(&number);
  if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) return;
  CheckFinite(number.dblVal, what);
}

}  // namespace zov
