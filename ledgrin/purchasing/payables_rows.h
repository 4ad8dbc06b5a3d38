// The rows of the payables in the corporate database, whatever writes them:
// an A/P transaction (tx_ap: a charge a site owes a vendor for one vendor
// invoice, booked in a shift) and a charge payment (txd_charge_payments: the
// amount of one A/P transaction a payment invoice pays).
//
// Plain C++ on the caller's database; failures are thrown. Values reach the
// engine bound, never spliced into the statement.
//
//   APTransactionRow row;
//   row.statNo = 3;
//   row.vendorId = "00042";
//   LONG id = WriteAPTransaction(corp, row);
//   WriteChargePayment(corp, {3, payInvoiceId, id, Variant::Null(), 12.5});
#pragma once

#include <string>

#include "platform/com/ptr.h"
#include "platform/dao/dao.h"

namespace zov {

// The account every imported A/P transaction is booked to.
inline constexpr char kAPVendorAccount[] = "A/P-Vendor";

struct APTransactionRow {
  LONG statNo = 0;        // the site that owes the charge (16-bit in the table)
  LONG invoiceId = 0;     // the vendor invoice's id at the site
  std::string invoice;    // the vendor's invoice number; cut to its column, Null when empty
  DATE date = 0;          // written as given (callers give the day)
  DATE dueDate = 0;
  std::string vendorId;   // cut to its column, Null when empty
  double total = 0;
  double charges = 0;     // the amount charged to A/P
  std::string accountNo = kAPVendorAccount;  // cut to its column, Null when empty
  LONG seqNo = 0;         // the shift it was booked in
  DATE seqDttm = 0;       // that shift's start
};

// Adds the row to tx_ap, its texts cut to the columns' widths; its new id.
LONG WriteAPTransaction(dao::Database& corp, const APTransactionRow& row);

struct ChargePaymentRow {
  LONG statNo = 0;   // the station of the payment invoice (16-bit in the table)
  LONG payId = 0;    // the payment invoice
  LONG apId = 0;     // the tx_ap row paid
  Variant payDttm;   // Null until the invoice closes paid
  double amount = 0;
};

void WriteChargePayment(dao::Database& corp, const ChargePaymentRow& row);

}  // namespace zov
