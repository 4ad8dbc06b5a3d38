// "Ledgrin.Sales": the replacement import of a day's ZOVDATA document. For
// every shift of this station in the document the sales filed under the
// matching local shift are deleted and the document's sales written in
// their place, row by row, with the totals the document carries. The whole
// import is one unit: a failure leaves the books as they were.
#include <vector>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/shift_replacer.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/posting/sale_xml_internal.h"
#include "ledgrin/posting/sales.h"
#include "ledgrin/xmldata/xml_process.h"

namespace zov {

using sale::FieldBool;
using sale::FieldDouble;
using sale::FieldLong;
using sale::FieldMissing;
using sale::FieldShort;
using sale::FieldText;
using sale::kSource;

namespace {

constexpr char kAccountsSql[] = "SELECT * from tx_sales_invoice_accounts";
constexpr char kRemarksSql[] = "SELECT * FROM tx_sales_remarks";
constexpr char kFollowUpsSql[] = "SELECT * FROM tx_follow_up";
// The sales a shift's import replaces: its sales, not its collection
// invoices.
constexpr char kShiftSaleIdsSql[] = "SELECT id FROM tx_sales WHERE sale_closed_seq_no = ? AND type = 'S'";
constexpr char kHeaderSql[] = "SELECT * FROM tx_sales WHERE id = ?";

// A date field: the zero date when missing; refused when it is no date.
DATE FieldDate(const XMLFieldTable& fields, std::string_view name) {
  const OleDateTime date = VariantToDate(fields.Value(name));
  if (!date.valid()) throw SaleInputError("The value of " + std::string(name) + " is not a date.");
  return date.date;
}

// The pay ids a sale's payment may have.
constexpr SHORT kFirstPayId = 1;
constexpr SHORT kLastPayId = 5;

}  // namespace

// The sets the imported rows are appended to.
struct CA::ImportSets {
  std::unique_ptr<dao::Recordset> accounts, remarks, followUps, payments;

  void Open(dao::Database& db) {
    accounts = db.OpenRecordset(kAccountsSql, dao::RecordsetType::Dynaset);
    remarks = db.OpenRecordset(kRemarksSql, dao::RecordsetType::Dynaset);
    followUps = db.OpenRecordset(kFollowUpsSql, dao::RecordsetType::Dynaset);
    payments = db.OpenRecordset(kSalePaymentsSql, dao::RecordsetType::Dynaset);
  }
  void Close() {
    for (auto* set : {&accounts, &remarks, &followUps, &payments}) {
      try {
        CloseRecordset(set);
      } catch (const std::exception&) {
        set->reset();
      }
    }
  }
};

void CA::ReturnToOwnShift() {
  OpenShiftSales(seqNumber_);
  if (sale_.saleId != 0 && !header_) {
    const Variant params[] = {Variant::FromLong(sale_.saleId)};
    header_ = StationDatabase()->OpenRecordset(kHeaderSql, dao::RecordsetType::Dynaset, 0, params);
  }
}

HRESULT CA::ReplaceShiftSales(IXMLDOMDocument* document) {
  // The rows go straight through the writer: an open sale's running state
  // is not touched.
  ImportSets sets;
  const HRESULT hr = GuardMember(sale::kSource, [&]() -> HRESULT {
    dao::Database& db = *StationDatabase();
    WriteLevel level(db);
    ZovXMLProcess walk(document, Options(), StationNumber(), Station());
    ComPtr<IXMLDOMNode> item = walk.FirstShiftItem(ZovName(Zd::kSALES), ZovName(Zd::kSALE));
    if (!item) {
      // The document has sales of this station for a shift that did not
      // start here: its shifts are to be imported first.
      if (walk.LastCollectionFileSequence() != 0)
        return SetComErrorInfoText(kSource, msg::kSequenceForDateMissing, kErrSequenceForDate);
      return S_OK;
    }
    // Each local shift is replaced once per import, also when the document
    // names it in several places.
    ShiftReplacer replacer;
    LONG shift = 0;
    for (; item; item = walk.NextShiftItem()) {
      if (walk.ShiftSequence() != shift) {
        shift = walk.ShiftSequence();
        replacer.Replace(shift, [&](LONG seq) {
          sets.Close();
          std::vector<LONG> ids;
          {
            const Variant params[] = {Variant::FromLong(seq)};
            auto old = db.OpenRecordset(kShiftSaleIdsSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, params);
            for (; !old->IsEOF(); old->MoveNext()) ids.push_back(VariantToLong(old->GetField(0)));
            old->Close();
          }
          for (LONG id : ids) writer_->DeleteSale(id);
        });
        if (!sets.accounts) sets.Open(db);
        OpenShiftSales(shift);
      }
      // A "SALES" without "SALE" children empties the shift and adds none.
      if (!walk.EmptyCollection()) ImportSale(item.Get(), shift, sets);
    }
    sets.Close();
    level.Commit();
    return S_OK;
  });
  sets.Close();
  // The sales set goes back to the object's own shift, also after a failure
  // (whose rows the rollback took back).
  const HRESULT back = GuardMember(sale::kSource, [&] {
    ReturnToOwnShift();
    return S_OK;
  });
  return FAILED(hr) ? hr : back;
}

// ---- One sale ---------------------------------------------------------------------------------

LONG CA::ImportSaleHeader(IXMLDOMNode* sale, LONG shift) {
  XMLFieldTable fields(XMLMapSaleHeader);
  fields.LoadFromNode(sale);
  SaleHeaderRow row;
  row.closingShift = shift;
  row.custId = FieldText(fields, "CUSTID");
  // The name as the document gives it (no customer look-up).
  row.custName = FieldText(fields, "NAME");
  row.cardNumber = FieldText(fields, "CARDNUMBER");
  row.reference = FieldText(fields, "REFNUMBER");
  row.postType = FieldText(fields, "POSTTYPE");
  row.phone1 = FieldText(fields, "PHONE");
  row.ext1 = FieldText(fields, "EXTENSION");
  row.phone2 = FieldText(fields, "PHONE2");
  row.ext2 = FieldText(fields, "EXTENSION2");
  row.dateIn = FieldDate(fields, "DATEIN");
  row.dateOut = FieldDate(fields, "DATEOUT");
  row.taxable = VariantToBool(fields.Value("TAXABLE"), true);
  row.taxOverride = FieldBool(fields, "TAXOVERRIDE");
  row.finalPrinted = FieldBool(fields, "FINALPRINTED");
  row.total = FieldDouble(fields, "TOTAL");
  row.totalTax = FieldDouble(fields, "TOTALTAX");
  row.includedTax = FieldDouble(fields, "INCLUDEDTAX");
  row.discount = FieldDouble(fields, "DISCOUNT");
  const LONG id = writer_->WriteHeader(*sales_, row);
  if (id != 0)
    SaleWriter::WriteWorkOrder(*sales_, FieldText(fields, "EMPLOYEEID"), FieldText(fields, "PONUMBER"),
                   FieldText(fields, "VEHICLEID"), FieldText(fields, "LICENSE"), FieldLong(fields, "ODOMETER"),
                   FieldBool(fields, "SUPPLIESFEE"), FieldBool(fields, "THANKYOU"));
  return id;
}

void CA::ImportSale(IXMLDOMNode* sale, LONG shift, ImportSets& sets) {
  const LONG id = ImportSaleHeader(sale, shift);
  if (id == 0) return;
  // Every element child by name; comments and text among them are passed
  // over, not taken for the end of the sale.
  for (ComPtr<IXMLDOMNode> child = sale::FirstChild(sale); child; child = sale::NextSibling(child.Get())) {
    if (!sale::IsElement(child.Get())) continue;
    IXMLDOMNode* node = child.Get();
    if (NodeNameIs(node, ZovName(Zd::kLINEITEM)))
      ImportSaleLine(node, id);
    else if (NodeNameIs(node, ZovName(Zd::kTOTALS)))
      ImportSaleTotals(node, id, sets);
    else if (NodeNameIs(node, ZovName(Zd::kTAX)))
      ImportSaleTax(node, id);
    else if (NodeNameIs(node, ZovName(Zd::kPAYMENT)))
      ImportSalePayment(node, id, sets);
    else if (NodeNameIs(node, ZovName(Zd::kFOLLOWUP)))
      ImportSaleFollowUp(node, id, sets);
    else if (NodeNameIs(node, ZovName(Zd::kREMARK)))
      ImportSaleRemark(node, id, sets);
  }
}

void CA::ImportSaleLine(IXMLDOMNode* element, LONG saleId) {
  XMLFieldTable fields(XMLMapSaleLine);
  fields.LoadFromNode(element);
  SaleLineRow line;
  line.type = FieldText(fields, "TYPE");
  line.invId = FieldText(fields, "ID");
  line.dept = FieldShort(fields, "DEPT");
  line.lineNumber = FieldLong(fields, "LINE");
  if (line.type.empty() || line.invId.empty() || line.dept == 0 || line.lineNumber == 0) return;
  line.code = FieldText(fields, "CODE");
  line.packSize = FieldShort(fields, "PACKSIZE");
  line.description = FieldText(fields, "DESCRIPTION");
  line.subdept = FieldShort(fields, "SUBDEPT");
  line.qty = FieldDouble(fields, "QTY");
  line.list = FieldDouble(fields, "LIST");
  line.discount = FieldDouble(fields, "DISCOUNT");
  line.cost = FieldDouble(fields, "COST");
  line.employee = FieldText(fields, "EMPLOYEEID");
  // The line keeps the document's number; ex_list and the included tax are
  // worked out again from this station's departments.
  writer_->WriteLine(saleId, line);
}

void CA::ImportSaleTotals(IXMLDOMNode* totals, LONG saleId, ImportSets& sets) {
  for (ComPtr<IXMLDOMNode> child = sale::FirstChild(totals); child; child = sale::NextSibling(child.Get())) {
    if (sale::IsElement(child.Get()) && NodeNameIs(child.Get(), ZovName(Zd::kDEPT)))
      ImportSaleDepartmentTotal(child.Get(), saleId, sets);
  }
}

void CA::ImportSaleDepartmentTotal(IXMLDOMNode* dept, LONG saleId, ImportSets& sets) {
  XMLFieldTable fields(XMLMapSaleDepartment);
  fields.LoadFromNode(dept);
  const SHORT no = FieldShort(fields, "ID");
  if (no == 0) return;
  SaleWriter::WriteDepartmentTotal(*sets.accounts, saleId, no, FieldDouble(fields, "LIST"), FieldDouble(fields, "COST"));
}

void CA::ImportSaleTax(IXMLDOMNode* tax, LONG saleId) {
  XMLFieldTable fields(XMLMapSaleTax);
  fields.LoadFromNode(tax);
  const std::string account = FieldText(fields, "ACCOUNT");
  if (account.empty()) return;
  writer_->AddTaxAmount(saleId, account, FieldDouble(fields, "AMOUNT"));
}

void CA::ImportSalePayment(IXMLDOMNode* payment, LONG saleId, ImportSets& sets) {
  XMLFieldTable fields(XMLMapSalePayment);
  fields.LoadFromNode(payment);
  if (FieldMissing(fields, "ID")) return;
  const LONG payId = FieldLong(fields, "ID");
  if (payId < kFirstPayId || payId > kLastPayId) return;
  SaleWriter::WritePayment(*sets.payments, saleId, static_cast<SHORT>(payId), FieldDouble(fields, "AMOUNT"));
}

void CA::ImportSaleFollowUp(IXMLDOMNode* followUp, LONG saleId, ImportSets& sets) {
  XMLFieldTable fields(XMLMapSaleFollowUp);
  fields.LoadFromNode(followUp);
  const std::string form = FieldText(fields, "FORMID");
  if (form.empty()) return;
  SaleWriter::WriteFollowUp(*sets.followUps, saleId, form, FieldShort(fields, "MONTHS"));
}

void CA::ImportSaleRemark(IXMLDOMNode* remark, LONG saleId, ImportSets& sets) {
  XMLFieldTable fields(XMLMapSaleRemark);
  fields.LoadFromNode(remark);
  const std::string type = FieldText(fields, "TYPE");
  if (type != "C" && type != "c" && type != "E" && type != "e") return;
  SaleWriter::WriteRemark(*sets.remarks, saleId, type, FieldText(fields, "REMARK"));
}

}  // namespace zov
