// Inside the calculation library: the sales-tax arithmetic shared by a
// department's included tax and a sale's tax totals. A tax has a rate on the
// amount and an amount per unit sold (an excise per pack or per gallon);
// several taxes of one department add their rates and their per-unit amounts.
#pragma once

namespace zov::calc::internal {

struct TaxRates {
  double rate = 0.0;     // fraction of the amount: 0.08 is 8 %
  double perUnit = 0.0;  // money per unit sold

  TaxRates& operator+=(const TaxRates& o) {
    rate += o.rate;
    perUnit += o.perUnit;
    return *this;
  }
};

// The tax of an amount (and qty units) that does not include it.
inline double AddedTax(double amount, double qty, const TaxRates& tax) {
  return tax.rate * amount + tax.perUnit * qty;
}

// The taxes contained in an amount (and qty units) that includes taxes adding
// up to all: amount - NetOfIncludedTax, written as the sale's lines work it
// out, (rate x amount + perUnit x qty) / (1 + rate).
inline double IncludedTax(double amount, double qty, const TaxRates& all) {
  return (all.rate * amount + all.perUnit * qty) / (1.0 + all.rate);
}

// The part of an amount that is not tax, when the amount includes taxes
// adding up to all: amount = net + all.rate x net + all.perUnit x qty.
inline double NetOfIncludedTax(double amount, double qty, const TaxRates& all) {
  return (amount - all.perUnit * qty) / (1.0 + all.rate);
}

}  // namespace zov::calc::internal
