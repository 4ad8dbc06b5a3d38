// A sale's department totals and tax totals. Both may run again on the same
// sale (after more lines are added): each replaces the rows it wrote before
// rather than adding to them. Amounts are rounded to cents where they are
// stored; the taxes of a sale are worked out on its department totals and
// rounded once per tax account, not line by line.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/field_values.h"
#include "ledgrin/calc/tax_math.h"
#include "platform/dao/dao.h"

namespace zov::calc {

namespace {

using internal::NumberField;
using internal::TaxRates;
using internal::TextField;
using internal::WholeField;

constexpr int kMoneyDecimals = 2;

// One tax slot of a department row of the tax input.
struct DeptTax {
  std::string account;
  TaxRates rates;
};

// The tax of one account over the whole sale, before rounding.
struct AccountTax {
  std::string account;  // as first met
  double added = 0.0;
  double included = 0.0;
};

// The department's taxes with their accounts; a tax number met twice counts
// once. Sets unknown for a tax that has no account (no tax row, or a row
// without one).
std::vector<DeptTax> DepartmentTaxes(const SaleTaxInputRow& row, bool* unknown) {
  std::vector<DeptTax> out;
  std::vector<long> seen;
  for (const SaleTaxInputRow::Slot& slot : row.slots) {
    if (slot.taxNo == 0 || std::find(seen.begin(), seen.end(), slot.taxNo) != seen.end()) continue;
    seen.push_back(slot.taxNo);
    if (slot.account.empty()) {
      *unknown = true;
      continue;
    }
    out.push_back({slot.account, {slot.unitTax, slot.amount}});
  }
  return out;
}

// One row of the tax input read from its set, with the slots read as
// DepartmentTaxes uses them (columns of unused slots are not read).
SaleTaxInputRow ReadTaxInputRow(const dao::Recordset& row, long id) {
  SaleTaxInputRow out;
  out.id = id;
  out.amount = NumberField(row, "amount");
  out.qty = NumberField(row, "qty");
  out.addedIncluded = TextField(row, "added_included");
  // The four slots' column names, spelled out once (no text built per row).
  struct SlotColumns {
    const char* no;
    const char* account;
    const char* unitTax;
    const char* amount;
  };
  static constexpr SlotColumns kSlots[] = {
      {"tax1_no", "tax1_account_no", "tax1_unit_tax", "tax1_amount"},
      {"tax2_no", "tax2_account_no", "tax2_unit_tax", "tax2_amount"},
      {"tax3_no", "tax3_account_no", "tax3_unit_tax", "tax3_amount"},
      {"tax4_no", "tax4_account_no", "tax4_unit_tax", "tax4_amount"},
  };
  std::vector<long> seen;
  for (size_t i = 0; i < 4; ++i) {
    SaleTaxInputRow::Slot& slot = out.slots[i];
    slot.taxNo = WholeField(row, kSlots[i].no);
    if (slot.taxNo == 0 || std::find(seen.begin(), seen.end(), slot.taxNo) != seen.end()) continue;
    seen.push_back(slot.taxNo);
    slot.account = TextField(row, kSlots[i].account);
    if (slot.account.empty()) continue;
    slot.unitTax = NumberField(row, kSlots[i].unitTax);
    slot.amount = NumberField(row, kSlots[i].amount);
  }
  return out;
}

// Replaces the amount of the sale's row for account, or adds a row when the
// amount is not 0.
void WriteTaxRow(dao::Recordset& taxes, long saleId, const std::string& account, double amount) {
  const Variant key[] = {Variant::FromLong(saleId), Variant::FromString(account)};
  if (taxes.FindFirst("id = ? AND account_no = ?", key)) {
    taxes.Edit();
  } else {
    if (amount == 0.0) return;
    taxes.AddNew();
    taxes.SetField("id", key[0]);
    taxes.SetField("account_no", key[1]);
  }
  taxes.SetField("amount", Variant::FromDouble(amount));
  taxes.Update();
}

}  // namespace

double SaleDepartmentTotals(std::span<const DeptLineSum> sums, const DeptTotalWriter& write) {
  double lineTotal = 0.0;
  for (const DeptLineSum& sum : sums) {
    const double amount = RoundTo(sum.list, kMoneyDecimals);
    const double cost = RoundTo(sum.cost, kMoneyDecimals);
    write(static_cast<short>(sum.dept), amount, cost);
    lineTotal += amount;
  }
  return RoundTo(lineTotal, kMoneyDecimals);
}

double SaleDepartmentTotals(dao::Recordset& accounts, dao::Recordset& lineSums, long saleId) {
  std::vector<DeptLineSum> sums;
  if (internal::MoveToFirstRow(lineSums)) {
    // Lines without a department are summed under department 0.
    for (; !lineSums.IsEOF(); lineSums.MoveNext())
      sums.push_back(
          {WholeField(lineSums, "dept_no"), NumberField(lineSums, "total_list"), NumberField(lineSums, "total_cost")});
  }
  return SaleDepartmentTotals(sums, [&](short dept, double amount, double cost) {
    const Variant key[] = {Variant::FromLong(saleId), Variant::FromShort(dept)};
    if (accounts.FindFirst("id = ? AND dept_no = ?", key)) {
      accounts.Edit();
    } else {
      accounts.AddNew();
      accounts.SetField("id", key[0]);
      accounts.SetField("dept_no", key[1]);
    }
    accounts.SetField("amount", Variant::FromDouble(amount));
    accounts.SetField("cost", Variant::FromDouble(cost));
    accounts.Update();
  });
}

int SaleTaxTotals(dao::Recordset& taxes, dao::Recordset& deptTaxes, long saleId, double& taxTotal,
                  double& includedTax, int mode) {
  return SaleTaxTotals([&](const std::string& account, double amount) { WriteTaxRow(taxes, saleId, account, amount); },
                       deptTaxes, saleId, taxTotal, includedTax, mode);
}

int SaleTaxTotals(const SaleTaxWriter& write, dao::Recordset& deptTaxes, long saleId, double& taxTotal,
                  double& includedTax, int mode) {
  if (mode != kSaleTaxPerAccount) return kSaleTaxBadMode;
  std::vector<SaleTaxInputRow> rows;
  if (internal::MoveToFirstRow(deptTaxes)) {
    for (; !deptTaxes.IsEOF(); deptTaxes.MoveNext()) {
      const long id = WholeField(deptTaxes, "id");
      if (id == saleId) rows.push_back(ReadTaxInputRow(deptTaxes, id));
    }
  }
  return SaleTaxTotals(write, rows, saleId, taxTotal, includedTax, mode);
}

int SaleTaxTotals(const SaleTaxWriter& write, std::span<const SaleTaxInputRow> input, long saleId, double& taxTotal,
                  double& includedTax, int mode) {
  if (mode != kSaleTaxPerAccount) return kSaleTaxBadMode;

  // Accounts in the order first met; the database compares them without
  // regard to case, so they are grouped the same way.
  std::vector<AccountTax> accounts;
  std::map<std::string, size_t> byKey;
  bool unknown = false;
  for (const SaleTaxInputRow& row : input) {
    if (row.id != saleId) continue;
    const bool included = internal::UpperAscii(row.addedIncluded) == "I";
    const std::vector<DeptTax> deptTaxList = DepartmentTaxes(row, &unknown);

    // An included-tax price is split into its net and each tax of the net.
    TaxRates all;
    for (const DeptTax& t : deptTaxList) all += t.rates;
    const double base = included ? internal::NetOfIncludedTax(row.amount, row.qty, all) : row.amount;
    for (const DeptTax& t : deptTaxList) {
      auto [it, added] = byKey.emplace(internal::UpperAscii(t.account), accounts.size());
      if (added) accounts.push_back({t.account});
      AccountTax& sum = accounts[it->second];
      (included ? sum.included : sum.added) += internal::AddedTax(base, row.qty, t.rates);
    }
  }

  double total = 0.0;
  double includedSum = 0.0;
  for (const AccountTax& a : accounts) {
    const double in = RoundTo(a.included, kMoneyDecimals);
    const double amount = RoundTo(in + RoundTo(a.added, kMoneyDecimals), kMoneyDecimals);
    write(a.account, amount);
    total += amount;
    includedSum += in;
  }
  taxTotal = RoundTo(total, kMoneyDecimals);
  includedTax += RoundTo(includedSum, kMoneyDecimals);
  return unknown ? kSaleTaxUnknownTax : kSaleTaxOk;
}

}  // namespace zov::calc
