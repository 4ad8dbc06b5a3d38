// The calculation library: the money arithmetic and keyed item seeks that the
// station objects share (rounding, a department's included tax and cost, a
// sale's department and tax totals, a paid-out's account rows). Plain
// functions over the database layer's record sets; no state of its own. The
// formulas are written down in README.md beside this file; the fuel
// operations will join this header.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "ledgrin/base/round_to.h"

namespace zov::dao {
class Database;
class Recordset;
}

namespace zov::calc {

// ---- Rounding ---------------------------------------------------------------

// RoundTo (ledgrin/base/round_to.h), which every folder rounds money with, is
// the library's rounding too.
using ::zov::RoundTo;

// ---- Keyed item seeks ---------------------------------------------------------

// Makes current the first row of items, in the set's order, whose `id` and
// `pack_size` equal the key, and returns whether there was one; NoMatch() of
// the set tells the same. Not found: the current row stays.
// A table-type set with a current index is searched with Seek, so its index
// must lead with (`id`, `pack_size`); any other set (dynaset, snapshot, a
// table without an index) with FindFirst. Ordered newest first, the row found
// is the item's newest. The id compares as its column does (without regard
// to case). Database errors (a forward-only set: 3251) are thrown.
bool SeekItemKey(dao::Recordset& items, std::string_view id, short packSize);

// The same for the UPC key: `UPC_code` and `UPC_pack_size`.
bool SeekItemUPC(dao::Recordset& items, std::string_view upc, short upcPackSize);

// ---- A department's taxes and cost ----------------------------------------------

// The tax contained in a list amount whose price includes the taxes of the
// department on which `department` stands: its `tax1_no` to `tax4_no` (0 or
// Null: no tax; a number counted once; one that `taxes` lacks adds nothing),
// with the rate `unit_tax` (a fraction: 0.08 is 8 %) and the per-unit
// `amount` of each in `taxes` (the tax table, searched by `tax_no`; not
// forward-only). The Qty form includes the per-unit amounts for qty units;
// the plain form is the Qty form with qty 0. Not rounded. Whether the
// department's prices include its taxes is the caller's test.
double DeptIncludedTax(dao::Recordset& department, dao::Recordset& taxes, double list);
double DeptIncludedTaxQty(dao::Recordset& department, dao::Recordset& taxes, double list, double qty);

// The cost that gives the margin (a fraction of the price without its
// included tax) on a list amount: (list - includedTax) x (1 - margin).
// Not rounded.
double CostFromMargin(double list, double includedTax, double margin);

// ---- A sale's totals ------------------------------------------------------------

// Writes a sale's department totals. lineSums holds one row per department
// (`dept_no`, `total_list`, `total_cost`; Null reads 0) and is walked from its
// first row; accounts is the writable set of `tx_sales_invoice_accounts`
// (`id`, `dept_no`, `amount`, `cost`). Each department's row of the sale is
// replaced (found by `id` and `dept_no`) or added, with `amount` and `cost`
// rounded to cents; rows of departments missing from lineSums are left alone.
// Returns the sale's line total: the sum of the amounts written.
double SaleDepartmentTotals(dao::Recordset& accounts, dao::Recordset& lineSums, long saleId);

// The same on sums already read, for a caller that writes the rows its own
// way: write is called once per department, in the order of sums, with the
// amount and cost rounded to cents (replace the sale's row of the
// department, or add it). Returns the line total.
struct DeptLineSum {
  long dept = 0;  // Null: 0
  double list = 0.0;
  double cost = 0.0;
};
using DeptTotalWriter = std::function<void(short dept, double amount, double cost)>;
double SaleDepartmentTotals(std::span<const DeptLineSum> sums, const DeptTotalWriter& write);

// Results of SaleTaxTotals.
enum SaleTaxResult : int {
  kSaleTaxOk = 0,
  kSaleTaxUnknownTax = 1,  // a department names a tax without a row or an account
  kSaleTaxBadMode = 2,     // a mode other than kSaleTaxPerAccount; nothing written
};
// The one way of working the taxes out: per tax account over the whole sale.
inline constexpr int kSaleTaxPerAccount = 1;

// Works out a sale's taxes from its department totals and writes one row per
// tax account into taxes, the writable set of the sale's
// `tx_sales_invoice_taxes` (`id`, `account_no`, `amount`): a row of the
// account is replaced, or added when the tax is not 0. deptTaxes is the tax
// input of the sale, one row per department total: `id`, `dept_no`, `amount`,
// `qty`, `added_included`, and `taxN_no`, `taxN_account_no`,
// `taxN_unit_tax`, `taxN_amount` for N = 1 to 4; rows of other sales are
// skipped. taxTotal is set to the sale's tax (added and included); the tax
// included in the prices (departments whose `added_included` is "I", in
// either case) is added to includedTax. A department naming a tax without an
// account adds no tax for it, the others are written, and the result is
// kSaleTaxUnknownTax. Database errors are thrown.
int SaleTaxTotals(dao::Recordset& taxes, dao::Recordset& deptTaxes, long saleId, double& taxTotal,
                  double& includedTax, int mode);

// The same with the rows written by the caller: write is called once per
// tax account, in the order first met, with the rounded amount (replace the
// sale's row of the account, or add one when the amount is not 0).
using SaleTaxWriter = std::function<void(const std::string& account, double amount)>;
int SaleTaxTotals(const SaleTaxWriter& write, dao::Recordset& deptTaxes, long saleId, double& taxTotal,
                  double& includedTax, int mode);

// The same on the tax input already read, one row per department total of
// the sale. A slot's account and rates are read only for a tax number that
// is not 0 and not met before in the row, its rates only when it has an
// account (as the record-set form reads them); other slots keep their
// defaults.
struct SaleTaxInputRow {
  long id = 0;
  double amount = 0.0;
  double qty = 0.0;
  std::string addedIncluded;
  struct Slot {
    long taxNo = 0;
    std::string account;
    double unitTax = 0.0;
    double amount = 0.0;
  };
  Slot slots[4];
};
int SaleTaxTotals(const SaleTaxWriter& write, std::span<const SaleTaxInputRow> input, long saleId, double& taxTotal,
                  double& includedTax, int mode);

// ---- A paid-out's accounts --------------------------------------------------------

// Writes a paid-out's account rows from the sums of its purchase lines.
// accounts is the writable set of the invoice's `tx_invoice_accounts` rows
// (`id`, `account_no`, `amount`; other columns, such as the account's type,
// are left alone); deptSums holds one row per department account of the
// lines and expenseSums one per expense account (`account_no`,
// `total_cost`, `total_list`; Null reads 0); both are walked from their first
// row. The invoice's row of each account is replaced (found by `id` and
// `account_no`, without regard to case) with `amount` = RoundTo(total_cost,
// 2), or added; rows of other accounts (liabilities) are left as they are.
// Returns the sum of the amounts written. Database errors are thrown.
double PostPaidoutAccounts(dao::Recordset& accounts, dao::Recordset& deptSums, dao::Recordset& expenseSums,
                           long invoiceId);
// The same on a station's books: the invoice's rows of accounts of the
// chart (tx_invoice_accounts joined with t_accounts, in row order), the cost
// of its lines per department account (by the lines' dept_no) and per
// expense account (expense lines "E" by their inv_id, account-item lines
// "X" by the number in their dept_no; accounts of type "EX"). What
// "Ledgrin.Paidouts" writes when it totals an invoice.
double PostPaidoutAccounts(dao::Database& station, long invoiceId);

}  // namespace zov::calc
