// "Ledgrin.Sales" as ZOVDATA: the seven XML members (dual interface and
// IZovXML), the "SALES" collection of a shift, and the choice between the
// posting import of a bare "SALES" element and the replacement import of a
// day's document.
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/posting/sale_xml_internal.h"
#include "ledgrin/posting/sales.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

using sale::kSource;

namespace {

// The sales of a shift and what hangs off them, each ordered by sale so that
// one pass over every set writes the document. Only sales ("S") travel: a
// collection invoice ("C") stays in the books of the station that took it.
constexpr char kExportHeadersSql[] =
    "SELECT * FROM tx_sales WHERE sale_closed_seq_no = ? AND type = 'S' ORDER BY id";
constexpr char kExportLinesSql[] =
    "SELECT l.sale_id AS sale_id, l.type AS type, l.code AS code, l.inv_id AS inv_id, l.pack_size AS pack_size, "
    "l.dept_no AS dept_no, l.subdepartment AS subdepartment, l.description AS description, l.qty AS qty, "
    "l.cost AS cost, l.list AS list, l.discount AS discount, l.employee_id AS employee_id, l.line_id AS line_id "
    "FROM tx_sales_line_items AS l INNER JOIN tx_sales AS s ON l.sale_id = s.id "
    "WHERE s.sale_closed_seq_no = ? AND s.type = 'S' ORDER BY l.sale_id, l.line_id";
constexpr char kExportDeptTotalsSql[] =
    "SELECT a.id AS id, a.dept_no AS dept_no, a.amount AS amount, a.cost AS cost "
    "FROM tx_sales_invoice_accounts AS a INNER JOIN tx_sales AS s ON a.id = s.id "
    "WHERE s.sale_closed_seq_no = ? AND s.type = 'S' ORDER BY a.id, a.dept_no";
// Taxes, remarks and follow-ups keep the order of their tables.
constexpr char kExportTaxesSql[] =
    "SELECT t.id AS id, t.account_no AS account_no, t.amount AS amount "
    "FROM tx_sales_invoice_taxes AS t INNER JOIN tx_sales AS s ON t.id = s.id "
    "WHERE s.sale_closed_seq_no = ? AND s.type = 'S' ORDER BY t.id, t.rowid";
constexpr char kExportRemarksSql[] =
    "SELECT r.id AS id, r.type AS type, r.remark AS remark "
    "FROM tx_sales_remarks AS r INNER JOIN tx_sales AS s ON r.id = s.id "
    "WHERE s.sale_closed_seq_no = ? AND s.type = 'S' ORDER BY r.id, r.rowid";
constexpr char kExportFollowUpsSql[] =
    "SELECT f.id AS id, f.form_id AS form_id, f.tickle AS tickle "
    "FROM tx_follow_up AS f INNER JOIN tx_sales AS s ON f.id = s.id "
    "WHERE s.sale_closed_seq_no = ? AND s.type = 'S' ORDER BY f.id, f.rowid";
constexpr char kExportPaymentsSql[] =
    "SELECT p.id AS id, p.pay_id AS pay_id, p.payment AS payment "
    "FROM tx_customer_payments AS p INNER JOIN tx_sales AS s ON p.id = s.id "
    "WHERE s.sale_closed_seq_no = ? AND s.type = 'S' ORDER BY p.id, p.pay_id";

// One set of a sale's rows, read front to back beside the headers.
class SaleRows {
 public:
  SaleRows(dao::Database& db, const char* sql, const char* saleColumn, LONG shift) {
    const Variant params[] = {Variant::FromLong(shift)};
    rows_ = db.OpenRecordset(sql, dao::RecordsetType::Snapshot, dao::kForwardOnly, params);
    column_ = rows_->FieldIndex(saleColumn);
    Read();
  }
  ~SaleRows() {
    try {
      rows_->Close();
    } catch (...) {
    }
  }
  // Whether the current row belongs to the sale (rows of earlier sales,
  // which cannot occur, are passed over).
  bool At(LONG saleId) {
    while (!done_ && key_ < saleId) Next();
    return !done_ && key_ == saleId;
  }
  void Next() {
    rows_->MoveNext();
    Read();
  }
  dao::Recordset& Row() { return *rows_; }

 private:
  void Read() {
    done_ = rows_->IsEOF();
    if (!done_) key_ = VariantToLong(rows_->GetField(column_));
  }
  std::unique_ptr<dao::Recordset> rows_;
  int column_ = 0;
  LONG key_ = 0;
  bool done_ = false;
};

}  // namespace

void CA::AppendShiftSales(IXMLDOMDocument* document, LONG shift) {
  ComPtr<IXMLDOMNode> collection = AppendShiftCollection(document, ZovName(Zd::kSALES));
  if (!collection) return;
  dao::Database& db = *StationDatabase();
  SaleRows headers(db, kExportHeadersSql, "id", shift);
  SaleRows lines(db, kExportLinesSql, "sale_id", shift);
  SaleRows depts(db, kExportDeptTotalsSql, "id", shift);
  SaleRows taxes(db, kExportTaxesSql, "id", shift);
  SaleRows remarks(db, kExportRemarksSql, "id", shift);
  SaleRows followUps(db, kExportFollowUpsSql, "id", shift);
  SaleRows payments(db, kExportPaymentsSql, "id", shift);
  // Field elements first, then the lines, the department totals, and the
  // taxes, remarks, follow-ups and payments in that order.
  for (; !headers.Row().IsEOF(); headers.Next()) {
    const LONG id = VariantToLong(headers.Row().GetField("id"));
    ComPtr<IXMLDOMNode> sale = AppendElement(document, collection.Get(), ZovName(Zd::kSALE));
    AppendRecordsetFields(document, sale.Get(), headers.Row(), XMLMapSaleHeader);
    for (; lines.At(id); lines.Next()) {
      ComPtr<IXMLDOMNode> line = AppendElement(document, sale.Get(), ZovName(Zd::kLINEITEM));
      AppendRecordsetFields(document, line.Get(), lines.Row(), XMLMapSaleLine);
    }
    if (depts.At(id)) {
      ComPtr<IXMLDOMNode> totals = AppendElement(document, sale.Get(), ZovName(Zd::kTOTALS));
      for (; depts.At(id); depts.Next()) {
        ComPtr<IXMLDOMNode> dept = AppendElement(document, totals.Get(), ZovName(Zd::kDEPT));
        AppendRecordsetFields(document, dept.Get(), depts.Row(), XMLMapSaleDepartment);
      }
    }
    const struct {
      SaleRows& rows;
      Zd name;
      const XMLColumnMap& map;
    } children[] = {{taxes, Zd::kTAX, XMLMapSaleTax},
                    {remarks, Zd::kREMARK, XMLMapSaleRemark},
                    {followUps, Zd::kFOLLOWUP, XMLMapSaleFollowUp},
                    {payments, Zd::kPAYMENT, XMLMapSalePayment}};
    for (const auto& child : children) {
      for (; child.rows.At(id); child.rows.Next()) {
        ComPtr<IXMLDOMNode> element = AppendElement(document, sale.Get(), ZovName(child.name));
        AppendRecordsetFields(document, element.Get(), child.rows.Row(), child.map);
      }
    }
  }
}

// ---- The members ---------------------------------------------------------------------------

HRESULT CA::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!sales_ || !StationDatabase() || !Station()) return ReportStationNotSetup();
  // The export reads sets of its own: the object's sales set, an open sale
  // and its department totals are left as they are.
  ObjectXMLWriter writer;
  writer.appendShift = [&](IXMLDOMDocument* document, LONG seq) { AppendShiftSales(document, seq); };
  return WriteObjectXML(kSource, Station(), Version(), Options(), writer, Data);
}

HRESULT CA::putref_XML(IUnknown* Data) {
  if (!sales_ || !StationDatabase() || !Station()) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  // A bare "SALES" element (the root, a child of the root, or a child of
  // this station's "SITEDATA") holds live sales to post; anything else is a
  // day's data that replaces the shifts it names.
  ComPtr<IXMLDOMNode> sales;
  const HRESULT found = GuardMember(sale::kSource, [&]() -> HRESULT {
    ComPtr<IXMLDOMElement> root;
    ThrowIfFailed(document->get_documentElement(root.Put()));
    if (!root) return S_OK;
    ComPtr<IXMLDOMNode> rootNode;
    ThrowIfFailed(root->QueryInterface(IID_IXMLDOMNode, rootNode.PutVoid()));
    const char* name = ZovName(Zd::kSALES);
    if (NodeNameIs(rootNode.Get(), name)) {
      sales = rootNode;
    } else if (ComPtr<IXMLDOMNode> child = SelectChild(rootNode.Get(), name)) {
      sales = child;
    } else if (ComPtr<IXMLDOMNode> site = FindSiteData(rootNode.Get(), StationNumber())) {
      sales = SelectChild(site.Get(), name);
    }
    return S_OK;
  });
  if (FAILED(found)) return found;
  if (sales) return PostSalesElement(sales.Get());
  return ReplaceShiftSales(document.Get());
}

}  // namespace zov
