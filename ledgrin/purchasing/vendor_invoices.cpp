// The rows every vendor invoice has: header, account rows, payments, close;
// and the vendor's terms.
#include "ledgrin/purchasing/vendor_invoices.h"

#include "ledgrin/calc/calc.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "platform/dao/error_map.h"

namespace zov {
namespace {

// A header: every column a header has (Null for what is not written; the
// table has no defaults).
constexpr char kInsertHeaderSql[] =
    "INSERT INTO tx_invoices ([type], invoice, [date], due_date, vendor_id, pay_on_gross_or_net, print_check, "
    "ref_no, remark, total, pay_closed_seq_no, inv_closed_seq_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, Null, Null)";
constexpr char kInvoiceExistsSql[] = "SELECT id FROM tx_invoices WHERE id = ? AND [type] = ?";
constexpr char kAccountRowSql[] = "SELECT * FROM tx_invoice_accounts WHERE id = ? AND account_no = ?";
constexpr char kCloseSql[] =
    "UPDATE tx_invoices SET total = ?, pay_closed_seq_no = ?, inv_closed_seq_no = ? WHERE id = ?";
constexpr char kCloseKeepingShiftsSql[] = "UPDATE tx_invoices SET total = ? WHERE id = ?";
// The first of the invoice's payments from an account.
constexpr char kPaymentRowSql[] =
    "SELECT rowid, pymnt FROM tx_payments WHERE id = ? AND account_no = ? AND [type] = ? ORDER BY rowid";
constexpr char kSetPaymentSql[] = "UPDATE tx_payments SET pymnt = ? WHERE rowid = ?";
constexpr char kInsertPaymentSql[] =
    "INSERT INTO tx_payments (account_no, [type], id, check_no, pymnt) VALUES (?, ?, ?, ?, ?)";


}  // namespace

LONG WriteVendorInvoiceHeader(KeptStatements& kept, const dao::Recordset& invoices,
                              const VendorInvoiceHeader& header) {
  if (!header.remark.empty() && CutToField(invoices, "remark", header.remark).size() != header.remark.size())
    dao::ThrowJet(dao::kJetFieldTooSmall);
  KeptRun insert(kept, kInsertHeaderSql);
  insert.Text(1, header.type);
  insert.TextOrNull(2, header.invoice, FieldWidth(invoices, "invoice"));
  insert.Double(3, header.date);
  insert.Double(4, header.dueDate);
  insert.TextOrNull(5, header.vendorId, FieldWidth(invoices, "vendor_id"));
  if (header.payOnGrossOrNet)
    insert.Text(6, *header.payOnGrossOrNet);
  else
    insert.Null(6);
  if (header.printCheck)
    insert.Long(7, *header.printCheck);
  else
    insert.Null(7);
  if (header.reference)
    insert.TextOrNull(8, *header.reference, FieldWidth(invoices, "ref_no"));
  else
    insert.Null(8);
  insert.TextOrNull(9, header.remark, 0);
  insert.Double(10, 0.0);
  insert.Run();
  return static_cast<LONG>(insert.InsertedRowId());
}

bool InvoiceExists(KeptStatements& kept, LONG invoiceId, std::string_view type) {
  KeptRun find(kept, kInvoiceExistsSql);
  find.Long(1, invoiceId);
  find.Text(2, type);
  return find.Step();
}

double AddInvoiceAccountAmount(dao::Database& db, LONG invoiceId, std::string_view account, double amount) {
  const Variant key[] = {Variant::FromLong(invoiceId), Variant::FromString(account)};
  auto row = db.OpenRecordset(kAccountRowSql, dao::RecordsetType::Dynaset, 0, key);
  double stored;
  if (row->IsEOF()) {
    stored = calc::RoundTo(amount, 2);
    row->AddNew();
    row->SetField("id", key[0]);
    row->SetField("account_no", key[1]);
  } else {
    stored = calc::RoundTo(VariantToDouble(row->GetField("amount")) + amount, 2);
    row->Edit();
  }
  row->SetField("amount", Variant::FromDouble(stored));
  row->Update();
  return stored;
}

void AddInvoicePayment(KeptStatements& kept, LONG invoiceId, std::string_view type, std::string_view account,
                       double amount, std::string_view checkNumber) {
  int64_t row = 0;
  double stored = 0;
  {
    KeptRun find(kept, kPaymentRowSql);
    find.Long(1, invoiceId);
    find.Text(2, account);
    find.Text(3, type);
    if (find.Step()) {
      row = find.RowIdAt(0);
      stored = calc::RoundTo(find.NumberAt(1) + amount, 2);
    }
  }
  if (row != 0) {
    KeptRun update(kept, kSetPaymentSql);
    update.Double(1, stored);
    update.Long(2, row);
    update.Run();
    return;
  }
  KeptRun insert(kept, kInsertPaymentSql);
  insert.Text(1, account);
  insert.Text(2, type);
  insert.Long(3, invoiceId);
  insert.TextOrNull(4, checkNumber, 0);
  insert.Double(5, calc::RoundTo(amount, 2));
  insert.Run();
}

bool FindInvoice(dao::Recordset& invoices, LONG invoiceId) {
  invoices.Requery();
  const Variant key[] = {Variant::FromLong(invoiceId)};
  return invoices.FindFirst("id = ?", key);
}

void MoveToInvoice(dao::Recordset& invoices, LONG invoiceId) {
  if (!FindInvoice(invoices, invoiceId)) throw dao::DaoException(dao::kJetNoCurrentRecord, "The invoice is gone.");
}

void CloseVendorInvoice(KeptStatements& kept, LONG invoiceId, double total, ClosingShift stamp) {
  long changed;
  if (stamp.kind == ClosingShift::Kind::kKeep) {
    KeptRun close(kept, kCloseKeepingShiftsSql);
    close.Double(1, total);
    close.Long(2, invoiceId);
    changed = close.Run();
  } else {
    KeptRun close(kept, kCloseSql);
    close.Double(1, total);
    for (int i : {2, 3}) {
      if (stamp.kind == ClosingShift::Kind::kShift)
        close.Long(i, stamp.shift);
      else
        close.Null(i);
    }
    close.Long(4, invoiceId);
    changed = close.Run();
  }
  if (changed != 1) throw dao::DaoException(dao::kJetNoCurrentRecord, "The invoice is gone.");
}

// ---- Vendors ---------------------------------------------------------------------

IZovVendors* VendorDirectory::Vendors() {
  if (vendors_) return vendors_.Get();
  if (!station_) return nullptr;
  ComPtr<IZovVendors> vendors;
  if (FAILED(CreateLedgrinObject(CLSID_ZovVendors, IID_IZovVendors, vendors.PutVoid())) || !vendors) return nullptr;
  vendors->put_Version(version_);
  vendors->Open(station_);
  vendors_ = std::move(vendors);
  return vendors_.Get();
}

bool VendorDirectory::Find(std::string_view vendorId, DATE invoiceDate, VendorTerms* terms) {
  IZovVendors* vendors = Vendors();
  if (!vendors) return false;
  Bstr id(vendorId);
  VARIANT_BOOL found = VARIANT_FALSE;
  if (FAILED(vendors->FindID(id.Get(), &found)) || !found) return false;
  *terms = VendorTerms{};
  terms->dueDate = invoiceDate;
  vendors->GetDueDate(invoiceDate, &terms->dueDate);
  Bstr column("last_pay_on_gross_or_net");
  Variant basis;
  if (SUCCEEDED(vendors->GetFieldValue(column.Get(), basis.Put()))) {
    try {
      terms->paysOnGross = VariantToString(basis) == "G";
    } catch (const VariantConversionError&) {
      terms->paysOnGross = false;
    }
  }
  VARIANT_BOOL printCheck = VARIANT_FALSE;
  if (SUCCEEDED(vendors->get_PrintCheck(&printCheck))) terms->printCheck = printCheck != VARIANT_FALSE;
  return true;
}

void VendorDirectory::Release() {
  if (vendors_) vendors_->CloseStation();
  vendors_.Reset();
}

}  // namespace zov
