// The rows of a sale in the station's books, written by plain C++: the
// header (tx_sales), its lines (tx_sales_line_items), department totals,
// taxes, payments, follow-ups and remarks, and the removal of a whole sale.
// "Ledgrin.Sales" is a shell over it: its members, its two imports (the
// replacement of a shift's sales and the posting of live sales) and the
// quantity engine's carrier sale all write through here. It lives with the
// master data because the inventory's quantity corrections are sale lines.
//
//   SaleWriter writer(db, tableVersion);             // reads the lines' widths once
//   LONG id = writer.WriteHeader(*sales, header);    // the set stands on the new row
//   writer.InsertLine(id, 1, line, exList);          // one prepared insert
//
// Texts are cut to the widths the schema declares (the text rule), empty
// texts stored as Null. Failures are thrown: the database layer's
// DaoException, and InputError (SaleInputError among them) for values no
// row may hold.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/kept_statements.h"
#include "ledgrin/base/money.h"
#include "platform/dao/dao.h"

namespace zov {

// Input a sale's rows refuse (a date without calendar parts, a value out of
// its column's range); amounts are refused by Money with the base room's
// InputError, which this is one of.
class SaleInputError : public InputError {
 public:
  using InputError::InputError;
};

// Every payment, to append to (a set that is only ever appended to).
inline constexpr char kSalePaymentsSql[] = "SELECT * FROM tx_customer_payments ORDER BY id, pay_id";

// The tax input of one sale (bound: the sale's id): each department total
// of the sale whose department is an account of type "DE", with the
// department's four taxes (taxN_account_no, taxN_unit_tax, taxN_amount) and
// the quantity its lines sold. The department tax setup the included taxes
// are read from is the same join of the four taxes.
const std::string& SaleTaxInputSql();

// The calendar parts of a client's date; throws SaleInputError naming what
// for a date that has none.
SYSTEMTIME SaleDateParts(DATE date, std::string_view what);

// One header row as SaleWriter::WriteHeader writes it.
struct SaleHeaderRow {
  LONG closingShift = 0;  // 0: sale_closed_seq_no not written
  std::string custId;
  std::string custName;
  std::string cardNumber;
  std::string reference;  // empty: the sale's id is stored
  std::string postType;
  std::string phone1, ext1, phone2, ext2;
  DATE dateIn = 0;
  DATE dateOut = 0;
  bool taxable = false;
  bool taxOverride = false;
  bool finalPrinted = false;
  double total = 0, totalTax = 0, includedTax = 0, discount = 0;
};

// One line as SaleWriter::InsertLine writes it.
struct SaleLineRow {
  std::string type, code, invId;
  SHORT packSize = 0;
  std::string description;
  SHORT dept = 0, subdept = 0;
  double qty = 0, list = 0, discount = 0, cost = 0;
  std::string employee;
  LONG lineNumber = 0;  // 0: the sale's next line number (the sale object counts them)
  std::string location;
  std::string sizeDescription;
  std::optional<double> sizeAmount = 1.0;  // none: Null (the carrier sale's lines)
};

class SaleWriter {
 public:
  // On the station's books; tableVersion decides the reference's width.
  // Reads the lines table's columns once (a set without a row).
  SaleWriter(dao::Database& db, int tableVersion);
  ~SaleWriter();
  SaleWriter(const SaleWriter&) = delete;
  SaleWriter& operator=(const SaleWriter&) = delete;

  // Adds a header to set (a set over tx_sales), makes it the set's current
  // row (unless standOnIt is false: the set's LastModified names it) and
  // returns its id. ref_no is the reference (12 characters below
  // TableVersion 17), or the id when the reference is empty; the dates keep
  // their day at midnight.
  LONG WriteHeader(dao::Recordset& set, const SaleHeaderRow& row, bool standOnIt = true) const;

  // Inserts one line row as it is given (a prepared insert: lines are only
  // ever appended), parentLine 0 writing none. With includedTax and a
  // table that has the column, the line's included tax is stored too.
  void InsertLine(LONG saleId, LONG lineId, const SaleLineRow& line, double exList, LONG parentLine = 0,
                  bool includedTax = true);
  // The checks of a line's values, in the order their failures are
  // reported (qty, list, cost and size amount finite); the discount as money.
  static Money CheckLine(const SaleLineRow& line);
  // The line's extended list: RoundTo(qty x list - discount, 2), refused
  // when it is no amount of money.
  static double ExtendedList(double qty, double list, double discount);
  // A line as an import gives it: checked, its extended list worked out,
  // inserted at its own line number. Returns its discount.
  Money WriteLine(LONG saleId, const SaleLineRow& line);

  // Opens the department tax setup now (else at the first included tax), so
  // that books without it fail here.
  void ReadDepartmentTaxes();
  // The tax contained in a line of a department whose taxes are included
  // in its prices; 0 for other departments. A department's setup is read
  // once until ForgetIncludedTaxes.
  double LineIncludedTax(SHORT dept, double qty, double list, double discount);
  void ForgetIncludedTaxes() { includedTaxRates_.clear(); }
  // The line's inv_id as the table stores it (for finds by the stored id).
  std::string StoredItemId(std::string_view id) const { return TextWidths::CutToWidth(id, invIdWidth_); }

  // Edits the current row of set (a sales set) with the work-order columns.
  static void WriteWorkOrder(dao::Recordset& set, std::string_view employee, std::string_view po,
                             std::string_view vehicle, std::string_view license, LONG odometer, bool suppliesFee,
                             bool thankYou);
  // Adds amount to the sale's row of the tax account (the account cut to
  // its column and compared as a value, without regard to case; the first
  // such row by rowid, as a find over the sale's rows lands on it), or adds
  // the row. The amount and the row's are refused as money refuses them.
  void AddTaxAmount(LONG saleId, std::string_view account, double amount);
  static void WritePayment(dao::Recordset& set, LONG saleId, SHORT payId, double amount);
  static void WriteFollowUp(dao::Recordset& set, LONG saleId, std::string_view formId, SHORT months);
  static void WriteRemark(dao::Recordset& set, LONG saleId, std::string_view type, std::string_view remark);
  // Adds a department-total row of a sale to set (tx_sales_invoice_accounts).
  static void WriteDepartmentTotal(dao::Recordset& set, LONG saleId, SHORT dept, double amount, double cost);

  // A sale's department totals from its lines (calc::SaleDepartmentTotals):
  // each department's row replaced (the first found) or added. Returns the
  // line total. Kept statements: no record set on the way.
  double TotalDepartments(LONG saleId);
  // The sale's row of a tax account set to amount (the first found), or
  // added when amount is not 0: the row calc::SaleTaxTotals writes.
  void SetTaxAmount(LONG saleId, const std::string& account, double amount);
  // Writes a sale's closing amounts into its header, and the closing shift
  // unless it is 0. False when the sale has no header row (nothing written).
  bool CloseHeader(LONG saleId, double discount, double totalTax, double includedTax, double total,
                   LONG closingShift);

  // Deletes a sale with every row tied to it, in one level of its own: all
  // of it, or nothing when a statement fails (the failure is thrown).
  void DeleteSale(LONG id);

 private:
  // The sale's first tax row of the account by rowid (0: none) and its
  // amount; the row given the amount, or a row added (account "" as Null).
  std::pair<int64_t, double> FindTaxRow(LONG saleId, std::string_view account);
  void WriteTaxRow(int64_t row, LONG saleId, std::string_view account, double amount);

  // A department's taxes as a line's included tax needs them.
  struct IncludedTaxRates {
    bool included = false;  // the department's prices include its taxes
    double rates = 0;       // the sum of its taxes' rates
    double amounts = 0;     // the sum of their per-unit amounts
  };

  dao::Database& db_;
  int tableVersion_;
  bool includedTaxColumn_ = false;
  // The widths of the lines' text columns, read once.
  size_t typeWidth_ = 0, codeWidth_ = 0, invIdWidth_ = 0, descriptionWidth_ = 0, employeeWidth_ = 0,
         locationWidth_ = 0, sizeDescriptionWidth_ = 0;
  std::optional<size_t> taxAccountWidth_;  // read at the first tax added
  std::unique_ptr<dao::Recordset> deptTax_;  // the departments' tax setup, opened at the first need
  std::unordered_map<SHORT, IncludedTaxRates> includedTaxRates_;
  KeptStatements kept_;  // the totals' statements, kept across sales
};

}  // namespace zov
