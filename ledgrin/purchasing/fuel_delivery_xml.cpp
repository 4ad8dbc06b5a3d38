// "Ledgrin.FuelDelivery": the fuel invoices a shift closed as the
// "FUELDELIVERIES" collection of ZOVDATA (written only; the document given
// back is not read).
#include "ledgrin/purchasing/fuel_delivery.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_document.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "ledgrin/xmldata/zovdata_names.h"

namespace zov {

using purchase::kFuelDeliverySource;

namespace {

// The fuel invoices closed in a shift.
constexpr char kClosedInvoicesSql[] =
    "SELECT tx_invoices.id, tx_invoices.invoice, tx_invoices.date, tx_invoices.due_date, tx_invoices.vendor_id, "
    "tx_invoices.pay_on_gross_or_net, tx_invoices.print_check, tx_invoices.total FROM tx_invoices WHERE "
    "tx_invoices.type = 'F' AND tx_invoices.inv_closed_seq_no = ? ORDER BY tx_invoices.id";
constexpr char kCheckPrintedSql[] =
    "SELECT check_printed FROM tx_payments WHERE id = ? AND type = 'F' AND check_printed = TRUE";
constexpr char kAdjustmentSql[] =
    "SELECT tx_fuel_delivery_adjust.extra_charge_total, tx_fuel_delivery_adjust.additional_cost FROM "
    "tx_fuel_delivery_adjust WHERE id = ?";
// The invoice's account row on a liability account: its sales tax.
constexpr char kSalesTaxSql[] =
    "SELECT tx_fuel_delivery_adjust.id, tx_invoice_accounts.account_no, tx_fuel_delivery_adjust.tax_rate, "
    "tx_invoice_accounts.amount FROM (tx_fuel_delivery_adjust INNER JOIN  tx_invoice_accounts ON "
    "tx_fuel_delivery_adjust.id = tx_invoice_accounts.id) INNER JOIN t_accounts ON tx_invoice_accounts.account_no "
    "= t_accounts.account_no WHERE t_accounts.type Like 'L*' AND tx_fuel_delivery_adjust.id = ?";
constexpr char kProductsSql[] =
    "SELECT txd_fuel_delivery.id, txd_fuel_delivery.tank_no, txd_fuel_delivery.gross, txd_fuel_delivery.net, "
    "txd_fuel_delivery.unit_cost, txd_fuel_delivery.total, txd_fuel_delivery.additional_cost FROM "
    "txd_fuel_delivery WHERE txd_fuel_delivery.id = ?";
constexpr char kTankChargesSql[] =
    "SELECT SUM(txd_fuel_delivery_taxes.amount) AS extra FROM txd_fuel_delivery_taxes WHERE "
    "txd_fuel_delivery_taxes.id = ? AND txd_fuel_delivery_taxes.tank_no = ? GROUP BY txd_fuel_delivery_taxes.id, "
    "txd_fuel_delivery_taxes.tank_no";
constexpr char kExpensesSql[] =
    "SELECT tx_invoice_accounts.account_no, tx_invoice_accounts.amount FROM tx_invoice_accounts INNER JOIN "
    "t_accounts ON tx_invoice_accounts.account_no = t_accounts.account_no WHERE tx_invoice_accounts.id = ? AND "
    "t_accounts.type LIKE 'E*'";
constexpr char kPaymentsSql[] =
    "SELECT tx_payments.account_no, tx_payments.check_no, tx_payments.pymnt FROM tx_payments WHERE "
    "tx_payments.id = ?";

// The fields of the set's current row by the column map, a Null value
// written as the row's default (money as 0), so that no value is left out.
void AppendFields(IXMLDOMDocument* document, IXMLDOMNode* parent, dao::Recordset& rs, XMLColumnMap map) {
  XMLFieldTable fields(map);
  fields.LoadFromRecordset(rs);
  for (int i = 0; i < static_cast<int>(fields.Count()); ++i) {
    const XMLColumnMapEntry& entry = fields.Entry(i);
    if (fields.ValueAt(i).vt == VT_NULL && entry.defaultValue) fields.SetValue(entry.element, *entry.defaultValue);
  }
  fields.AppendToNode(document, parent, kDatabaseTextHint);
}

std::unique_ptr<dao::Recordset> Rows(dao::Database& db, const char* sql, std::initializer_list<Variant> params) {
  const std::vector<Variant> values(params);
  return db.OpenRecordset(sql, dao::RecordsetType::Snapshot, 0, values);
}

// One "FUELDELIVERY" element of the invoice the set stands on.
void AppendDelivery(dao::Database& db, IXMLDOMDocument* document, IXMLDOMNode* deliveries, dao::Recordset& invoice) {
  const Variant id = invoice.GetField("id");
  ComPtr<IXMLDOMNode> delivery = AppendElement(document, deliveries, ZovName(Zd::kFUELDELIVERY));
  AppendFields(document, delivery.Get(), invoice, XMLMapDeliveryInvoice);
  AppendTextElement(document, delivery.Get(), ZovName(Zd::kCHECKPRINTED),
                    BoolText(!Rows(db, kCheckPrintedSql, {id})->IsEOF()));

  // Every invoice the object closed has its adjustment row; one that does
  // not (made elsewhere) has no such values.
  if (auto adjust = Rows(db, kAdjustmentSql, {id}); !adjust->IsEOF())
    AppendFields(document, delivery.Get(), *adjust, XMLMapDeliveryExtraCharges);
  // Only an invoice with an account row on a liability account has its
  // sales tax.
  if (auto tax = Rows(db, kSalesTaxSql, {id}); !tax->IsEOF()) {
    ComPtr<IXMLDOMNode> salesTax = AppendElement(document, delivery.Get(), ZovName(Zd::kSALESTAX));
    AppendFields(document, salesTax.Get(), *tax, XMLMapDeliverySalesTax);
  }

  ComPtr<IXMLDOMNode> products = AppendElement(document, delivery.Get(), ZovName(Zd::kPRODUCTS));
  for (auto rows = Rows(db, kProductsSql, {id}); !rows->IsEOF(); rows->MoveNext()) {
    ComPtr<IXMLDOMNode> product = AppendElement(document, products.Get(), ZovName(Zd::kPRODUCT));
    AppendFields(document, product.Get(), *rows, XMLMapDeliveryTank);
    auto charges = Rows(db, kTankChargesSql, {id, rows->GetField("tank_no")});
    const double extra = charges->IsEOF() ? 0.0 : VariantToDouble(charges->GetField("extra"));
    AppendTextElement(document, product.Get(), ZovName(Zd::kADDCOST),
                      DoubleText(extra + VariantToDouble(rows->GetField("additional_cost"))));
  }
  ComPtr<IXMLDOMNode> expenses = AppendElement(document, delivery.Get(), ZovName(Zd::kEXPENSES));
  for (auto rows = Rows(db, kExpensesSql, {id}); !rows->IsEOF(); rows->MoveNext()) {
    ComPtr<IXMLDOMNode> expense = AppendElement(document, expenses.Get(), ZovName(Zd::kEXPENSE));
    AppendFields(document, expense.Get(), *rows, XMLMapDeliveryExpense);
  }
  ComPtr<IXMLDOMNode> payments = AppendElement(document, delivery.Get(), ZovName(Zd::kPAYMENTS));
  for (auto rows = Rows(db, kPaymentsSql, {id}); !rows->IsEOF(); rows->MoveNext()) {
    ComPtr<IXMLDOMNode> payment = AppendElement(document, payments.Get(), ZovName(Zd::kPAYMENT));
    AppendFields(document, payment.Get(), *rows, XMLMapDeliveryPayment);
  }
}

}  // namespace

void AppendFuelDeliveries(dao::Database& db, IXMLDOMDocument* document, LONG seq) {
  ComPtr<IXMLDOMNode> deliveries = AppendShiftCollection(document, ZovName(Zd::kFUELDELIVERIES));
  if (!deliveries) return;
  for (auto invoices = Rows(db, kClosedInvoicesSql, {Variant::FromLong(seq)}); !invoices->IsEOF();
       invoices->MoveNext())
    AppendDelivery(db, document, deliveries.Get(), *invoices);
}

// The object reads no XML: what it is given changes nothing.
HRESULT CFuelDelivery::put_XMLText(BSTR) { return S_OK; }
HRESULT CFuelDelivery::putref_XML(IUnknown*) { return S_OK; }

HRESULT CFuelDelivery::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!StationDatabase()) return ReportStationNotSetup();
  ObjectXMLWriter writer;
  writer.appendShift = [&](IXMLDOMDocument* document, LONG seq) {
    AppendFuelDeliveries(*StationDatabase(), document, seq);
  };
  return WriteObjectXML(kFuelDeliverySource, Station(), Version(), Options(), writer, Data);
}

}  // namespace zov
