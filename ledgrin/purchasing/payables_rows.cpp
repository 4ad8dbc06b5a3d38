// The A/P transaction and charge payment row writers.
#include "ledgrin/purchasing/payables_rows.h"

#include <sqlite3.h>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/list_finds.h"

namespace zov {
namespace {

constexpr char kInsertAPSql[] =
    "INSERT INTO tx_ap (stat_no, invoice_id, invoice, [date], due_date, vendor_id, total, charges, account_no, "
    "seq_no, seq_dttm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kInsertChargePaymentSql[] =
    "INSERT INTO txd_charge_payments (stat_no, pay_id, ap_id, pay_dttm, amount) VALUES (?, ?, ?, ?, ?)";

Variant TextOrNull(const TextWidths& widths, std::string_view column, std::string_view text) {
  return text.empty() ? Variant::Null() : Variant::FromString(widths.Cut(column, text));
}

}  // namespace

LONG WriteAPTransaction(dao::Database& corp, const APTransactionRow& row) {
  const TextWidths widths(corp, "tx_ap");
  const Variant values[] = {
      Variant::FromShort(static_cast<SHORT>(row.statNo)),
      Variant::FromLong(row.invoiceId),
      TextOrNull(widths, "invoice", row.invoice),
      Variant::FromDate(row.date),
      Variant::FromDate(row.dueDate),
      TextOrNull(widths, "vendor_id", row.vendorId),
      Variant::FromDouble(row.total),
      Variant::FromDouble(row.charges),
      TextOrNull(widths, "account_no", row.accountNo),
      Variant::FromLong(row.seqNo),
      Variant::FromDate(row.seqDttm),
  };
  corp.Execute(kInsertAPSql, values);
  return static_cast<LONG>(sqlite3_last_insert_rowid(corp.Handle()));
}

void WriteChargePayment(dao::Database& corp, const ChargePaymentRow& row) {
  const Variant values[] = {
      Variant::FromShort(static_cast<SHORT>(row.statNo)),
      Variant::FromLong(row.payId),
      Variant::FromLong(row.apId),
      row.payDttm.Type() == VT_EMPTY ? Variant::Null() : row.payDttm,
      Variant::FromDouble(row.amount),
  };
  corp.Execute(kInsertChargePaymentSql, values);
}

}  // namespace zov
