// The rows every vendor invoice of the station has, whatever posts it
// (paid-outs, fuel deliveries, and the day-data import through them): the
// header in tx_invoices, the amounts booked to accounts in
// tx_invoice_accounts, the payments in tx_payments, and the close that
// writes the total and the closing shifts. Also the vendor's terms as the
// invoices read them, through the station's "Ledgrin.Vendors".
//
// Plain C++ on the caller's database, record sets and kept statements (the
// payments and the close, run for every invoice); database failures are
// thrown. Accounts, vendors and check numbers reach the engine as bound
// values only, so quotes and wildcards in them are just characters.
//
//   VendorInvoiceHeader header;
//   header.type = "P";
//   header.invoice = "INV-1";
//   LONG id = WriteVendorInvoiceHeader(kept, *invoices, header);
//   AddInvoiceAccountAmount(db, id, "6010", 12.5);
//   AddInvoicePayment(kept, id, "P", "1010", 12.5, "");  // kept bound to db
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ledgrin/base/kept_statements.h"
#include "masterdata_idl.h"
#include "platform/com/ptr.h"
#include "platform/dao/dao.h"

namespace zov {

// The header's texts are cut to the widths the schema gives their columns
// (FieldWidth of the invoice set).

// One header as WriteVendorInvoiceHeader writes it.
struct VendorInvoiceHeader {
  std::string type;      // "P" paid-out, "F" fuel delivery
  std::string invoice;   // cut to its column; Null when empty
  DATE date = 0;         // written as given (callers give the day)
  DATE dueDate = 0;
  std::string vendorId;  // cut to its column; Null when empty
  std::optional<std::string> payOnGrossOrNet;  // "G" or "N"; not written when unset
  std::optional<SHORT> printCheck;             // not written when unset
  std::optional<std::string> reference;        // ref_no, cut to its column (empty: Null); not written when unset
  std::string remark;                          // written only when not empty
};

// Adds the header to tx_invoices, with total 0.0 and both closing shifts
// Null, and returns its id. invoices (a set over tx_invoices) gives the
// columns' widths: the texts are cut to them, but a longer remark is
// refused with 3163, as the set refuses it. The set does not hold the new row until it is queried again.
LONG WriteVendorInvoiceHeader(KeptStatements& kept, const dao::Recordset& invoices,
                              const VendorInvoiceHeader& header);
// Whether the invoice's header of that type is still there (a client's
// rollback may have taken it).
bool InvoiceExists(KeptStatements& kept, LONG invoiceId, std::string_view type);

// Adds amount to the invoice's row of the account in tx_invoice_accounts:
// the row's amount becomes RoundTo(stored + amount, 2), or a row is added
// with RoundTo(amount, 2). Returns the amount stored.
double AddInvoiceAccountAmount(dao::Database& db, LONG invoiceId, std::string_view account, double amount);

// Adds amount to the invoice's payment from the account (tx_payments, of the
// invoice's type): pymnt becomes RoundTo(stored + amount, 2), the first
// payment's check number kept; or a row is added with the check number (Null
// when empty) and RoundTo(amount, 2).
void AddInvoicePayment(KeptStatements& kept, LONG invoiceId, std::string_view type, std::string_view account,
                       double amount, std::string_view checkNumber);

// How CloseVendorInvoice stamps the closing shifts.
struct ClosingShift {
  enum class Kind { kNull, kShift, kKeep } kind = Kind::kNull;
  LONG shift = 0;
  static ClosingShift Null() { return {}; }
  static ClosingShift Of(LONG seq) { return {Kind::kShift, seq}; }
  static ClosingShift Keep() { return {Kind::kKeep, 0}; }
};

// Writes the invoice header's total, and pay_closed_seq_no and
// inv_closed_seq_no as stamp says. A header that is gone (a client's
// rollback took it) is the engine's 3021.
void CloseVendorInvoice(KeptStatements& kept, LONG invoiceId, double total, ClosingShift stamp);

// Makes the invoice's header the current row of invoices (queried again
// first: headers are written beside the set); false when it is gone (a
// client's rollback took it).
bool FindInvoice(dao::Recordset& invoices, LONG invoiceId);
// The same, with 3021 when it is gone.
void MoveToInvoice(dao::Recordset& invoices, LONG invoiceId);

// A vendor's terms as an invoice takes them.
struct VendorTerms {
  DATE dueDate = 0;          // by the vendor's payment terms
  bool paysOnGross = false;  // last_pay_on_gross_or_net is exactly "G"
  bool printCheck = false;
};

// The station's vendors, through a "Ledgrin.Vendors" of this server made on
// first need (its Version put, opened on the station). An object that cannot
// be made, or a vendor it does not find, answers nothing.
class VendorDirectory {
 public:
  // Borrows the station and the Version of the object that asks.
  void Bind(IZovStation* station, LONG version) {
    station_ = station;
    version_ = version;
  }
  // The terms of the vendor for an invoice dated invoiceDate; false when the
  // vendor is not found (or cannot be looked for).
  bool Find(std::string_view vendorId, DATE invoiceDate, VendorTerms* terms);
  // Closes and releases the vendors object.
  void Release();

 private:
  IZovVendors* Vendors();

  IZovStation* station_ = nullptr;
  LONG version_ = 0;
  ComPtr<IZovVendors> vendors_;
};

}  // namespace zov
