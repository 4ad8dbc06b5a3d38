// "Ledgrin.APInvoices": the vendor invoices whose payment was booked to
// 'A/P-Vendor' in a shift closed in the period, each as an "Invoice" with
// one "Detail" per account line and, for fuel deliveries (type "F"), one
// "Detail" per delivered tank.
#include <cmath>
#include <cstdio>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/interchange/accounting_readers.h"
#include "ledgrin/interchange/export_lookups.h"
#include "ledgrin/interchange/export_values.h"
#include "platform/comserver/com_error.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.APInvoices";

// Probed before anything is sent, so that a corporate database without the
// charges fails the Build whole.
constexpr char kChargesProbeSql[] = "SELECT TOP 1 id, invoice_id FROM tx_ap";
// A corporate tx_ap holds every site's charges and invoice ids are per
// site: the charge is the first one of this site's invoice. (Searched by
// invoice alone, another site's charge was sent.)
constexpr char kChargeSql[] = "SELECT id FROM tx_ap WHERE invoice_id = ? AND stat_no = ? ORDER BY id";
constexpr char kAccountsSql[] =
    "SELECT t_accounts.type, t_accounts.account_no, t_accounts.gl, td_department_accounts.gl_inventory, "
    "t_accounts.name, td_department_accounts.group_no FROM t_accounts LEFT JOIN td_department_accounts ON "
    "t_accounts.account_no = td_department_accounts.account_no";
constexpr char kVendorFallbackSql[] = "SELECT t_accounts.gl FROM t_accounts WHERE type = 'LP'";
constexpr char kInvoicesSql[] =
    "SELECT tx_invoices.id, tx_invoices.type, tx_invoices.invoice, tx_invoices.date, tx_invoices.due_date, "
    "tx_invoices.vendor_id, tx_invoices.po, tx_invoices.print_check, tx_invoices.ref_no, tx_invoices.remark, "
    "tx_invoices.total FROM tx_invoices INNER JOIN t_sequence ON tx_invoices.pay_closed_seq_no = t_sequence.seq_no "
    "WHERE %s AND %s AND (tx_invoices.total >= 0.001 OR tx_invoices.total <= -0.001) AND EXISTS (SELECT type FROM "
    "tx_payments WHERE tx_payments.type = tx_invoices.type AND tx_payments.id = tx_invoices.id AND "
    "tx_payments.account_no = 'A/P-Vendor') %s";
// The vendor's contact row: its external id and its G/L number.
constexpr char kVendorSql[] = "SELECT external_id, gl FROM t_contacts WHERE contact_id = ? AND type = 'V'";
constexpr char kAccountLinesSql[] = "SELECT account_no, amount, list FROM tx_invoice_accounts WHERE id = ?";
constexpr char kFuelLinesSql[] =
    "SELECT txd_fuel_delivery.tank_no, txd_fuel_delivery.total, txd_fuel_delivery.additional_cost, "
    "t_products.gl_inventory, t_products.description FROM txd_fuel_delivery INNER JOIN t_products ON "
    "txd_fuel_delivery.tank_no = t_products.tank_no WHERE txd_fuel_delivery.id = ?";
constexpr char kFuelTaxesSql[] = "SELECT amount FROM txd_fuel_delivery_taxes WHERE id = ? AND tank_no = ?";

// A fuel line's amount column read by the one number reader (Null is 0).
// A text that is no number and a value that is no finite number are refused
// with 8213, naming the column and its text as the ZOVDATA imports name an
// element: read as 0, as its leading digits or as infinity, they would send
// the payables program a wrong amount.
double Amount(const dao::Recordset& row, const char* column) {
  const Variant value = row.GetField(column);
  std::string refusal = "Type mismatch";
  try {
    const double amount = VariantToDouble(value);
    if (std::isfinite(amount)) return amount;
  } catch (const VariantConversionError& e) {
    refusal = e.what();
  }
  std::string text = ColumnText(value);
  if (text.size() > 64) text = text.substr(0, 64) + "...";
  throw CodedError(kErrBuilder, refusal + " in element " + column + ": \"" + text + "\"");
}

}  // namespace

CAPInvoices::CAPInvoices(IUnknown* outer) : PeriodExportReader(outer, kSource, IID_IZovAPInvoices) {}

HRESULT CAPInvoices::Build(IUnknown* Builder) {
  return RunBuild(Builder, &kApInvoicesByDateIid, [&](ExportWalk& walk) { Walk(walk); });
}

void CAPInvoices::Walk(ExportWalk& walk) {
  HierarchyDataBuilder& out = walk.builder;
  OpenForwardOnly(walk.corporate, kChargesProbeSql)->Close();
  const AccountIndex accounts(walk.station, kAccountsSql);
  std::string fallbackVendorGl;
  {
    auto lp = OpenForwardOnly(walk.station, kVendorFallbackSql);
    if (!lp->IsEOF()) fallbackVendorGl = ColumnText(lp->GetField("gl"));
  }
  const PeriodConditions period = Period();
  const std::string sql = FillStatement(
      kInvoicesSql,
      {period.begin, period.end, walk.dateOrder ? "ORDER BY tx_invoices.date" : "ORDER BY tx_invoices.id"});

  const LONG station = StationNumber();
  const Variant stationNo = Variant::FromLong(station);
  const std::string stationText = StationText(siteReference_.Text(), station);
  const std::string siteNumber = std::to_string(station);
  auto invoices = OpenForwardOnly(walk.station, sql);
  for (; !invoices->IsEOF(); invoices->MoveNext()) {
    const Variant id = invoices->GetField("id");
    const std::string type = ColumnText(invoices->GetField("type"));
    std::string apId = "0";
    {
      const Variant keys[] = {id, stationNo};
      auto charge = walk.corporate.OpenRecordset(kChargeSql, dao::RecordsetType::ForwardOnly, 0, keys);
      if (!charge->IsEOF()) apId = ColumnText(charge->GetField("id"));
    }
    out.Create("Invoice");  // what the builder answers is not looked at
    out.AddValueString("id", ColumnText(id));
    out.AddValueString("ap_id", apId);
    out.AddValueString("type", type);
    out.AddValueString("invoice", ColumnText(invoices->GetField("invoice")));
    out.AddValueString("date", DateText(invoices->GetField("date")));
    out.AddValueString("due_date", DateText(invoices->GetField("due_date")));
    // The external id names the vendor to the payables program; its G/L
    // number is still the station's vendor's.
    const Variant vendorId = invoices->GetField("vendor_id");
    Variant externalId;
    std::string vendorGl;
    {
      auto vendor = OpenForwardOnly(walk.corporate, kVendorSql, vendorId);
      if (!vendor->IsEOF()) {
        externalId = vendor->GetField("external_id");
        vendorGl = ColumnText(vendor->GetField("gl"));
      }
    }
    if (vendorGl.empty()) vendorGl = fallbackVendorGl;
    out.AddValueString("vendor_id", ExternalIdText(externalId, vendorId));
    out.AddValueString("po", ColumnText(invoices->GetField("po")));
    out.AddValueString("vendor_gl", vendorGl);
    out.AddValueString("print_check", FlagText(invoices->GetField("print_check")));
    out.AddValueString("ref_no", ColumnText(invoices->GetField("ref_no")));
    out.AddValueString("remark", ColumnText(invoices->GetField("remark")));
    out.AddValueString("total", MoneyText(invoices->GetField("total")));
    out.AddValueString("station", stationText);
    out.AddValueString("site_number", siteNumber);

    auto lines = OpenForwardOnly(walk.station, kAccountLinesSql, id);
    for (; !lines->IsEOF(); lines->MoveNext()) {
      const std::string accountNo = ColumnText(lines->GetField("account_no"));
      out.Create("Detail");
      out.AddValueString("account_no", accountNo);
      out.AddValueString("amount", MoneyText(lines->GetField("amount")));
      out.AddValueString("list", MoneyText(lines->GetField("list")));
      if (const AccountIndex::Row* account = accounts.FindAccount(accountNo)) {
        const bool department = ColumnText(accounts.Value(*account, "type")) == "DE";
        out.AddValueString("gl", ColumnText(accounts.Value(*account, department ? "gl_inventory" : "gl")));
        out.AddValueString("name", ColumnText(accounts.Value(*account, "name")));
        out.AddValueString("group_no", ColumnText(accounts.Value(*account, "group_no")));
      } else {
        out.AddValueString("gl", varianceAccount_.Text());
        out.AddValueString("name", "DEPT# " + accountNo + " HAS BEEN DELETED");
        out.AddValueString("group_no", "");
      }
      out.Done();
    }
    lines->Close();

    if (type == "F") {
      auto tanks = OpenForwardOnly(walk.station, kFuelLinesSql, id);
      for (; !tanks->IsEOF(); tanks->MoveNext()) {
        double amount = Amount(*tanks, "total") + Amount(*tanks, "additional_cost");
        const Variant keys[] = {id, tanks->GetField("tank_no")};
        auto taxes = walk.station.OpenRecordset(kFuelTaxesSql, dao::RecordsetType::ForwardOnly, 0, keys);
        for (; !taxes->IsEOF(); taxes->MoveNext()) amount += Amount(*taxes, "amount");
        taxes->Close();
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", amount);
        out.Create("Detail");
        out.AddValueString("amount", text);
        out.AddValueString("gl", ColumnText(tanks->GetField("gl_inventory")));
        out.AddValueString("name", ColumnText(tanks->GetField("description")));
        out.AddValueString("group_no", "91");
        out.Done();
      }
    }
    out.Done();
  }
}

HRESULT CreateAPInvoices(IUnknown* outer, CUnknown** object) { return CreateObject<CAPInvoices>(outer, object); }

}  // namespace zov
