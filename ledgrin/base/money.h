// Money of the objects' running totals: the runtime's currency type (a
// 64-bit count of ten-thousandths), so that sums of many amounts keep no
// binary drift, and the checks that refuse amounts the books cannot hold
// (InputError, which the error boundary reports as E_INVALIDARG).
//
//   Money total;
//   total += Money::Of(0.10);
//   total += Money::Of(0.20);
//   double stored = total.Stored();  // RoundTo(0.3, 2), not 0.30000000000000004
#pragma once

#include <cstdint>
#include <string_view>

#include "ledgrin/base/error_boundary.h"
#include "platform/com/com.h"

namespace zov {

class Money {
 public:
  constexpr Money() = default;

  // The amount as currency (rounded to 4 decimal places); throws
  // InputError naming what for NaN, infinities and amounts beyond the
  // currency range.
  static Money Of(double value, std::string_view what = "Amount");

  // Exact to its 4 decimal places.
  double ToDouble() const;
  // RoundTo(ToDouble(), 2): the amount as the books store it.
  double Stored() const;
  bool IsZero() const { return units_ == 0; }

  // Sums that leave the currency range throw InputError.
  Money& operator+=(Money other);
  Money& operator-=(Money other);
  friend Money operator+(Money a, Money b) { return a += b; }
  friend Money operator-(Money a, Money b) { return a -= b; }
  bool operator==(const Money&) const = default;

 private:
  int64_t units_ = 0;
};

// The amount in whole cents, half a cent away from zero: the form in which
// two amounts are compared "to the cent" (Cents(0.125) is 13). The amount
// is taken as it is; a caller that needs it rounded to the cent first (a
// double that sums lines) rounds it itself. The amount must be finite (a
// caller checks what it did not make as money first).
long long Cents(double amount);
// The stored amount (Stored()) in whole cents.
long long Cents(const Money& amount);

// A quantity, price or cost that must be a finite number; throws
// InputError naming what otherwise.
double CheckFinite(double value, std::string_view what);
// The same for a client's VARIANT: a value that is a number, or that
// automation converts to one, must be finite; Null, Empty and values that
// are no number pass unchecked (the column takes or refuses them).
void CheckFiniteValue(const VARIANT& value, std::string_view what);

}  // namespace zov
