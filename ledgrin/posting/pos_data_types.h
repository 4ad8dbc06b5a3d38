// The vocabulary of register totals: 182 named types that clients address
// by name and tx_pos_data stores by number, each with a readable description
// for people. Names compare without regard to case; two names occur twice
// ("FuelSalesValue" 86 and 122, "InsideCustCount" 113 and 159), and the first
// row wins for them. Spellings are the registers' own and are kept.
//
//   PosTypeNumber("voidscount") == 59;  PosTypeName(122) == "FuelSalesValue";
//   PosTypeReadable(2) == "Auto Pay Credit Count"
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zov {

struct PosDataType {
  int number;
  const char* name;
  // The description where the rule below does not give it; null otherwise.
  const char* readable;
};

// The table in its order (numbers 1 to 182).
std::span<const PosDataType> PosDataTypes();

// The period a register reported: two types whose amount is a date-time.
inline constexpr int kPosPeriodBegin = 180;
inline constexpr int kPosPeriodEnd = 181;

// The number of the first row whose name equals name without regard to
// case; 0 when none does.
int PosTypeNumber(std::string_view name);
// The name of the row with the number; "" outside the table.
std::string PosTypeName(int number);
// Its readable description; "" outside the table.
std::string PosTypeReadable(int number);
// A name spelled out: a blank before every capital that follows a small
// letter, and before the last capital of a run of capitals that a small
// letter follows ("SVCActivate" reads "SVC Activate").
std::string SpelledOutPosName(std::string_view name);

}  // namespace zov
