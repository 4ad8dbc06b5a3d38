// The Jet functions as SQLite functions: what translated SQL calls in place
// of Jet's built-ins. RegisterJetFunctions (jet_sql.h) installs them on a
// connection; this header adds the clock they read.
//
// Each jet_<name> follows Jet's rules for its arguments: Null in gives Null
// out (Nz and `&` aside), numbers in text are read as numbers, dates are OLE
// date numbers, whole-number conversions round half to even, text functions
// count characters, not bytes. A value Jet cannot convert fails the statement
// with "Data type mismatch"; an argument out of range with "Invalid procedure
// call or argument"; a whole number out of its type's range with "Overflow".
//
//   jet_like(v, p)          v LIKE p with Jet's wildcards, ignoring case
//   jet_concat(a, b, ...)   a & b & ...: Null reads as empty, all Null is Null
//   jet_intdiv(a, b)        a \ b      jet_mod(a, b)  a Mod b   jet_pow(a, b)  a ^ b
//   jet_first(x), jet_last(x)  aggregates: x of the group's first / last row
//   jet_val jet_cstr jet_clng jet_cint jet_cdbl jet_cdate jet_round jet_int
//   jet_fix jet_abs jet_sgn jet_format jet_left jet_right jet_mid jet_len
//   jet_ucase jet_lcase jet_trim jet_ltrim jet_rtrim jet_instr jet_space
//   jet_string jet_chr jet_year jet_month jet_day jet_hour jet_minute
//   jet_second jet_datevalue jet_dateserial jet_now jet_date
#pragma once

namespace zov::dao {

// The clock jet_now and jet_date read: the local date and time as an OLE
// date. Null restores the system clock. Tests set a fixed one.
using JetClock = double (*)();
void SetJetClock(JetClock clock);

}  // namespace zov::dao
