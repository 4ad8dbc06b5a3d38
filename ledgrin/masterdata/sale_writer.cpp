// The sale row writer: the header, the lines (one prepared insert each), the
// small rows tied to a sale, the included tax of a line, the removal of a
// sale.
#include "ledgrin/masterdata/sale_writer.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <stdexcept>
#include <vector>

#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/round_to.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/calc/calc.h"

namespace zov {

namespace {

// The department tax setup: the departments' accounts with their four taxes.
#define ZOV_FOUR_TAXES_COLUMNS                                                                                 \
  "t1.account_no AS tax1_account_no, t2.account_no AS tax2_account_no, t3.account_no AS tax3_account_no, " \
  "t4.account_no AS tax4_account_no, "                                                                     \
  "t1.unit_tax AS tax1_unit_tax, t2.unit_tax AS tax2_unit_tax, t3.unit_tax AS tax3_unit_tax, "             \
  "t4.unit_tax AS tax4_unit_tax, "                                                                         \
  "t1.amount AS tax1_amount, t2.amount AS tax2_amount, t3.amount AS tax3_amount, t4.amount AS tax4_amount "
#define ZOV_FOUR_TAXES_JOIN                                                 \
  "LEFT JOIN t_taxes AS t1 ON td_department_accounts.tax1_no = t1.tax_no) " \
  "LEFT JOIN t_taxes AS t2 ON td_department_accounts.tax2_no = t2.tax_no) " \
  "LEFT JOIN t_taxes AS t3 ON td_department_accounts.tax3_no = t3.tax_no) " \
  "LEFT JOIN t_taxes AS t4 ON td_department_accounts.tax4_no = t4.tax_no "

constexpr char kDepartmentTaxesSql[] =
    "SELECT td_department_accounts.dept_no, td_department_accounts.added_included, t_accounts.type, "
    ZOV_FOUR_TAXES_COLUMNS
    "FROM ((((t_accounts INNER JOIN td_department_accounts "
    "ON t_accounts.account_no = td_department_accounts.account_no) " ZOV_FOUR_TAXES_JOIN
    "WHERE t_accounts.type = 'DE'";

constexpr char kTaxInputSql[] =
    "SELECT tx_sales_invoice_accounts.dept_no, tx_sales_invoice_accounts.id, tx_sales_invoice_accounts.amount, "
    "td_department_accounts.tax1_no, td_department_accounts.tax2_no, td_department_accounts.tax3_no, "
    "td_department_accounts.tax4_no, td_department_accounts.added_included, " ZOV_FOUR_TAXES_COLUMNS
    ", (SELECT SUM(tx_sales_line_items.qty) FROM tx_sales_line_items WHERE tx_sales_line_items.sale_id = "
    "tx_sales_invoice_accounts.id AND tx_sales_line_items.dept_no = tx_sales_invoice_accounts.dept_no) AS qty "
    "FROM (((((tx_sales_invoice_accounts INNER JOIN td_department_accounts "
    "ON tx_sales_invoice_accounts.dept_no = td_department_accounts.dept_no) "
    "INNER JOIN t_accounts ON t_accounts.account_no = td_department_accounts.account_no) " ZOV_FOUR_TAXES_JOIN
    "WHERE (((t_accounts.type)='DE') AND ((tx_sales_invoice_accounts.id)=?))";

#undef ZOV_FOUR_TAXES_COLUMNS
#undef ZOV_FOUR_TAXES_JOIN

// A sale's line sums per department, and its department-total and tax rows:
// the first row of a key is the one replaced, as a find over the sale's rows
// would stand on it.
constexpr char kLineSumsSql[] =
    "SELECT dept_no, SUM(ex_list), SUM(qty*cost) FROM tx_sales_line_items WHERE sale_id = ? GROUP BY dept_no";
constexpr char kDeptTotalRowSql[] =
    "SELECT rowid FROM tx_sales_invoice_accounts WHERE id = ? AND dept_no = ? ORDER BY rowid";
constexpr char kSetDeptTotalSql[] = "UPDATE tx_sales_invoice_accounts SET amount = ?, cost = ? WHERE rowid = ?";
constexpr char kInsertDeptTotalSql[] =
    "INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (?, ?, ?, ?)";
constexpr char kTaxRowAmountSql[] =
    "SELECT rowid, amount FROM tx_sales_invoice_taxes WHERE id = ? AND account_no = ? ORDER BY rowid";
constexpr char kSetTaxSql[] = "UPDATE tx_sales_invoice_taxes SET amount = ? WHERE rowid = ?";
constexpr char kCloseHeaderSql[] =
    "UPDATE tx_sales SET discount = ?, total_tax = ?, included_tax = ?, total = ? WHERE id = ?";
constexpr char kCloseHeaderInShiftSql[] =
    "UPDATE tx_sales SET discount = ?, total_tax = ?, included_tax = ?, total = ?, sale_closed_seq_no = ? "
    "WHERE id = ?";
constexpr char kInsertTaxSql[] = "INSERT INTO tx_sales_invoice_taxes (id, account_no, amount) VALUES (?, ?, ?)";

// The department's row of the tax setup when its taxes are included in its
// prices.
constexpr char kIncludedDeptCriteria[] = "dept_no = ? AND added_included = 'I'";

// The reference's width below TableVersion 17 (the column holds more).
constexpr size_t kOldReferenceWidth = 12;
constexpr int kWideReferenceVersion = 17;

// The line insert, with the included tax and without it.
constexpr char kLineColumns[] =
    "INSERT INTO tx_sales_line_items (sale_id, line_id, type, code, inv_id, pack_size, qty, list, ex_list, "
    "discount, dept_no, subdepartment, description, cost, employee_id, inv_location_id, "
    "item_size_description_type_id, item_size_description_amount, parent_line_id";
const std::string kInsertLine =
    std::string(kLineColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const std::string kInsertLineWithTax =
    std::string(kLineColumns) + ", included_tax) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// An included tax this small is stored as 0.
constexpr double kIncludedTaxFloor = 0.001;

double StoredIncludedTax(double tax) {
  if (!std::isfinite(tax) || std::fabs(tax) <= kIncludedTaxFloor) return 0.0;
  return RoundTo(tax, 3);
}

// A line's values as SQLite stores them, bound without a VARIANT each. A
// text is bound as the VARIANT path would bind it: ASCII as it is, other
// text through UTF-16 and back (so that bytes that are not UTF-8 become
// what a BSTR makes of them).
class LineValues {
 public:
  void Integer(long long value) {
    dao::StoredValue& v = Next();
    v.storage = SQLITE_INTEGER;
    v.integer = value;
  }
  void Real(double value) {
    dao::StoredValue& v = Next();
    v.storage = SQLITE_FLOAT;
    v.real = value;
  }
  void Null() { Next().storage = SQLITE_NULL; }
  // Null when empty, else cut to width.
  void Text(std::string_view text, size_t width) {
    if (text.empty()) return Null();
    std::string& kept = texts_[texts_used_++];
    if (width != 0 && text.size() > width) {
      kept = CutToCharacters(text, width);
      text = kept;
    }
    if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      kept = Utf16ToUtf8(Utf8ToUtf16(text));
      text = kept;
    }
    dao::StoredValue& v = Next();
    v.storage = SQLITE_TEXT;
    v.data = text.data();
    v.bytes = text.size();
  }
  std::span<const dao::StoredValue> Values() const { return {values_.data(), count_}; }

 private:
  dao::StoredValue& Next() {
    dao::StoredValue& v = values_[count_++];
    v = dao::StoredValue{};
    return v;
  }
  std::array<dao::StoredValue, 20> values_;
  size_t count_ = 0;
  std::array<std::string, 7> texts_;  // the line's seven texts, when cut or converted
  size_t texts_used_ = 0;
};

Variant Flag(bool on) { return Variant::FromShort(on ? -1 : 0); }

}  // namespace

const std::string& SaleTaxInputSql() {
  static const std::string sql = kTaxInputSql;
  return sql;
}

SYSTEMTIME SaleDateParts(DATE date, std::string_view what) {
  SYSTEMTIME parts{};
  if (!std::isfinite(date) || !DateToParts(date, &parts)) throw SaleInputError(std::string(what) + " is not a date.");
  return parts;
}

SaleWriter::SaleWriter(dao::Database& db, int tableVersion) : db_(db), tableVersion_(tableVersion) {
  kept_.Bind(&db_);
  // Books without the lines table fail at the first line, not here.
  TextWidths widths;
  try {
    widths = TextWidths(db, "tx_sales_line_items");
  } catch (const std::exception&) {
  }
  typeWidth_ = widths["type"];
  codeWidth_ = widths["code"];
  invIdWidth_ = widths["inv_id"];
  descriptionWidth_ = widths["description"];
  employeeWidth_ = widths["employee_id"];
  locationWidth_ = widths["inv_location_id"];
  sizeDescriptionWidth_ = widths["item_size_description_type_id"];
  includedTaxColumn_ = widths.Has("included_tax");
}

SaleWriter::~SaleWriter() {
  try {
    CloseRecordset(&deptTax_);
  } catch (const std::exception&) {
    deptTax_.reset();
  }
}

// ---- The header --------------------------------------------------------------------------

LONG SaleWriter::WriteHeader(dao::Recordset& set, const SaleHeaderRow& row, bool standOnIt) const {
  const SYSTEMTIME in = SaleDateParts(row.dateIn, "DateIn");
  const SYSTEMTIME out = SaleDateParts(row.dateOut, "DateOut");
  for (double amount : {row.total, row.totalTax, row.includedTax, row.discount}) Money::Of(amount);
  set.AddNew();
  set.SetField("type", Variant::FromString("S"));
  const LONG id = VariantToLong(set.GetField("id"));
  const std::string reference = row.reference.empty() ? std::to_string(id) : row.reference;
  SetTextField(set, "ref_no",
               tableVersion_ >= kWideReferenceVersion ? reference : TextWidths::CutToWidth(reference, kOldReferenceWidth));
  SetTextField(set, "cust_id", row.custId);
  SetTextField(set, "cust_name", row.custName);
  SetTextField(set, "card_number", row.cardNumber);
  SetTextField(set, "ph1", row.phone1);
  SetTextField(set, "ext1", row.ext1);
  SetTextField(set, "ph2", row.phone2);
  SetTextField(set, "ext2", row.ext2);
  set.SetField("date_in", Variant::FromDate(DateFromParts(in.wYear, in.wMonth, in.wDay).date));
  set.SetField("date_out", Variant::FromDate(DateFromParts(out.wYear, out.wMonth, out.wDay).date));
  SetTextField(set, "post_type", row.postType);
  set.SetField("taxable", Flag(row.taxable));
  set.SetField("tax_override", Flag(row.taxOverride));
  set.SetField("final_printed", Flag(row.finalPrinted));
  set.SetField("total", Variant::FromDouble(row.total));
  set.SetField("total_tax", Variant::FromDouble(row.totalTax));
  set.SetField("included_tax", Variant::FromDouble(row.includedTax));
  set.SetField("discount", Variant::FromDouble(row.discount));
  if (row.closingShift != 0) set.SetField("sale_closed_seq_no", Variant::FromLong(row.closingShift));
  set.Update();
  if (standOnIt) set.SetBookmark(set.LastModified());
  return id;
}

void SaleWriter::WriteWorkOrder(dao::Recordset& set, std::string_view employee, std::string_view po,
                                std::string_view vehicle, std::string_view license, LONG odometer, bool suppliesFee,
                                bool thankYou) {
  set.Edit();
  SetTextField(set, "emp_id", employee);
  SetTextField(set, "po_number", po);
  SetTextField(set, "ve_id", vehicle);
  SetTextField(set, "license", license);
  set.SetField("odometer", Variant::FromLong(odometer));
  set.SetField("supplies_fee", Flag(suppliesFee));
  set.SetField("thank_you", Flag(thankYou));
  set.Update();
}

// ---- Lines --------------------------------------------------------------------------------

void SaleWriter::ReadDepartmentTaxes() {
  if (!deptTax_) deptTax_ = db_.OpenRecordset(kDepartmentTaxesSql, dao::RecordsetType::Dynaset, dao::kReadOnly);
}

double SaleWriter::LineIncludedTax(SHORT dept, double qty, double list, double discount) {
  auto found = includedTaxRates_.find(dept);
  if (found == includedTaxRates_.end()) {
    ReadDepartmentTaxes();
    // A setup that cannot be read fails the line rather than include no tax.
    IncludedTaxRates rates;
    const Variant key[] = {Variant::FromShort(dept)};
    if (deptTax_->FindFirst(kIncludedDeptCriteria, key)) {
      try {
        for (const char* column : {"tax1_unit_tax", "tax2_unit_tax", "tax3_unit_tax", "tax4_unit_tax"})
          rates.rates += VariantToDouble(deptTax_->GetField(column));
        for (const char* column : {"tax1_amount", "tax2_amount", "tax3_amount", "tax4_amount"})
          rates.amounts += VariantToDouble(deptTax_->GetField(column));
      } catch (const VariantConversionError&) {
        throw std::runtime_error("The taxes of department " + std::to_string(dept) + " are not numbers.");
      }
      rates.included = true;
    }
    found = includedTaxRates_.emplace(dept, rates).first;
  }
  const IncludedTaxRates& r = found->second;
  if (!r.included) return 0.0;
  const double ext = qty * list - discount;
  const double tax = (r.rates * ext + qty * r.amounts) / (r.rates + 1);
  return std::isfinite(tax) ? tax : 0.0;
}

Money SaleWriter::CheckLine(const SaleLineRow& line) {
  CheckFinite(line.qty, "Qty");
  CheckFinite(line.list, "List");
  CheckFinite(line.cost, "Cost");
  if (line.sizeAmount) CheckFinite(*line.sizeAmount, "ItemSizeDescriptionAmount");
  return Money::Of(line.discount, "Discount");
}

double SaleWriter::ExtendedList(double qty, double list, double discount) {
  const double ex = RoundTo(qty * list - discount, 2);
  Money::Of(ex, "The line's amount");
  return ex;
}

Money SaleWriter::WriteLine(LONG saleId, const SaleLineRow& line) {
  const Money discount = CheckLine(line);
  InsertLine(saleId, line.lineNumber, line, ExtendedList(line.qty, line.list, line.discount));
  return discount;
}

void SaleWriter::InsertLine(LONG saleId, LONG lineId, const SaleLineRow& line, double exList, LONG parentLine,
                            bool includedTax) {
  const bool withTax = includedTax && includedTaxColumn_;
  LineValues values;
  values.Integer(saleId);
  values.Integer(lineId);
  values.Text(line.type, typeWidth_);
  values.Text(line.code, codeWidth_);
  values.Text(line.invId, invIdWidth_);
  values.Integer(line.packSize);
  values.Real(line.qty);
  values.Real(line.list);
  values.Real(exList);
  values.Real(line.discount);
  values.Integer(line.dept);
  values.Integer(line.subdept);
  values.Text(line.description, descriptionWidth_);
  values.Real(line.cost);
  values.Text(line.employee, employeeWidth_);
  values.Text(line.location, locationWidth_);
  values.Text(line.sizeDescription, sizeDescriptionWidth_);
  if (line.sizeAmount)
    values.Real(*line.sizeAmount);
  else
    values.Null();
  if (parentLine != 0)
    values.Integer(parentLine);
  else
    values.Null();
  if (withTax) values.Real(StoredIncludedTax(LineIncludedTax(line.dept, line.qty, line.list, line.discount)));
  db_.Execute(withTax ? kInsertLineWithTax : kInsertLine, values.Values());
}

bool SaleWriter::CloseHeader(LONG saleId, double discount, double totalTax, double includedTax, double total,
                             LONG closingShift) {
  KeptRun update(kept_, closingShift != 0 ? kCloseHeaderInShiftSql : kCloseHeaderSql);
  update.Double(1, discount);
  update.Double(2, totalTax);
  update.Double(3, includedTax);
  update.Double(4, total);
  if (closingShift != 0) update.Long(5, closingShift);
  update.Long(closingShift != 0 ? 6 : 5, saleId);
  return update.Run() != 0;
}

// ---- The rows tied to a sale --------------------------------------------------------------

double SaleWriter::TotalDepartments(LONG saleId) {
  std::vector<calc::DeptLineSum> sums;
  {
    KeptRun read(kept_, kLineSumsSql);
    read.Long(1, saleId);
    while (read.Step()) sums.push_back({read.LongAt(0), read.NumberAt(1), read.NumberAt(2)});
  }
  return calc::SaleDepartmentTotals(sums, [&](short dept, double amount, double cost) {
    int64_t row = 0;
    {
      KeptRun find(kept_, kDeptTotalRowSql);
      find.Long(1, saleId);
      find.Long(2, dept);
      if (find.Step()) row = find.RowIdAt(0);
    }
    if (row != 0) {
      KeptRun update(kept_, kSetDeptTotalSql);
      update.Double(1, amount);
      update.Double(2, cost);
      update.Long(3, row);
      update.Run();
      return;
    }
    KeptRun insert(kept_, kInsertDeptTotalSql);
    insert.Long(1, saleId);
    insert.Long(2, dept);
    insert.Double(3, amount);
    insert.Double(4, cost);
    insert.Run();
  });
}

std::pair<int64_t, double> SaleWriter::FindTaxRow(LONG saleId, std::string_view account) {
  KeptRun find(kept_, kTaxRowAmountSql);
  find.Long(1, saleId);
  find.BstrText(2, account);
  if (!find.Step()) return {0, 0.0};
  return {find.RowIdAt(0), find.NumberAt(1)};
}

void SaleWriter::WriteTaxRow(int64_t row, LONG saleId, std::string_view account, double amount) {
  if (row != 0) {
    KeptRun update(kept_, kSetTaxSql);
    update.Double(1, amount);
    update.Long(2, row);
    update.Run();
    return;
  }
  KeptRun insert(kept_, kInsertTaxSql);
  insert.Long(1, saleId);
  if (account.empty())
    insert.Null(2);
  else
    insert.BstrText(2, account);
  insert.Double(3, amount);
  insert.Run();
}

void SaleWriter::SetTaxAmount(LONG saleId, const std::string& account, double amount) {
  const int64_t row = FindTaxRow(saleId, account).first;
  if (row != 0 || amount != 0.0) WriteTaxRow(row, saleId, account, amount);
}

void SaleWriter::AddTaxAmount(LONG saleId, std::string_view account, double amount) {
  if (!taxAccountWidth_) taxAccountWidth_ = TextWidths(db_, "tx_sales_invoice_taxes")["account_no"];
  // Found as it is stored: cut to the column's width.
  const std::string stored = TextWidths::CutToWidth(account, *taxAccountWidth_);
  Money sum = Money::Of(amount, "Amount");
  const auto [row, was] = FindTaxRow(saleId, stored);
  if (row != 0) sum += Money::Of(was, "The tax row's amount");
  WriteTaxRow(row, saleId, stored, sum.ToDouble());
}

void SaleWriter::WritePayment(dao::Recordset& set, LONG saleId, SHORT payId, double amount) {
  Money::Of(amount, "PayAmount");
  set.AddNew();
  set.SetField("id", Variant::FromLong(saleId));
  set.SetField("pay_id", Variant::FromShort(payId));
  set.SetField("payment", Variant::FromDouble(amount));
  set.Update();
}

void SaleWriter::WriteFollowUp(dao::Recordset& set, LONG saleId, std::string_view formId, SHORT months) {
  set.AddNew();
  set.SetField("id", Variant::FromLong(saleId));
  SetTextField(set, "form_id", formId);
  set.SetField("tickle", Variant::FromShort(months));
  set.Update();
}

void SaleWriter::WriteRemark(dao::Recordset& set, LONG saleId, std::string_view type, std::string_view remark) {
  set.AddNew();
  set.SetField("id", Variant::FromLong(saleId));
  SetTextField(set, "type", type);
  SetTextField(set, "remark", remark);
  set.Update();
}

void SaleWriter::WriteDepartmentTotal(dao::Recordset& set, LONG saleId, SHORT dept, double amount, double cost) {
  CheckFinite(amount, "The department's amount");
  CheckFinite(cost, "The department's cost");
  set.AddNew();
  set.SetField("id", Variant::FromLong(saleId));
  set.SetField("dept_no", Variant::FromShort(dept));
  set.SetField("amount", Variant::FromDouble(amount));
  set.SetField("cost", Variant::FromDouble(cost));
  set.Update();
}

void SaleWriter::DeleteSale(LONG id) {
  static const char* const kStatements[] = {
      "DELETE FROM tx_follow_up WHERE id = ?",
      "DELETE FROM tx_sales_remarks WHERE id = ?",
      "DELETE FROM tx_customer_payments WHERE id = ?",
      "DELETE FROM tx_sales_invoice_taxes WHERE id = ?",
      "DELETE FROM tx_sales_invoice_accounts WHERE id = ?",
      "DELETE FROM tx_sales_line_items WHERE sale_id = ?",
      "DELETE FROM tx_sales WHERE id = ?",
  };
  const Variant params[] = {Variant::FromLong(id)};
  WriteLevel level(db_);
  for (const char* sql : kStatements) db_.Execute(sql, params);
  level.Commit();
}

}  // namespace zov
