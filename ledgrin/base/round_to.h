// Decimal rounding of doubles as money is rounded everywhere in Ledgrin
// (stored amounts to cents, a line's included tax to 3 places), and the
// calculation library's rounding (calc::RoundTo is this function).
//
//   RoundTo(2.675, 2)   // 2.68, although 2.675 is 2.67499999999999982... in binary
#pragma once

namespace zov {

// value rounded to decimals places (negative: to tens, hundreds...), half away
// from zero on the value's decimal form of 15 significant digits, so that
// 2.675 gives 2.68 and -2.675 gives -2.68 although neither is exact in
// binary. A zero result is +0.0; NaN and infinities come back unchanged, and
// so does a value with no digit beyond the place asked for.
double RoundTo(double value, int decimals);

}  // namespace zov
