// "Ledgrin.Sales": the posting import of a "SALES" element of live sales.
// Each "SALE" is posted as a client would post it by hand, through the
// bodies of the object's own members on C++ values, with their checks and
// errors (header, lines, taxes, payments, follow-ups, remarks, the totals
// worked out, the sale closed without a shift), and is one unit: a sale
// that fails leaves nothing, the sales before it stay posted, and the
// first failure ends the import.
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/posting/sale_internal.h"
#include "ledgrin/posting/sale_xml_internal.h"
#include "ledgrin/posting/sales.h"

namespace zov {

using sale::FieldBool;
using sale::FieldDouble;
using sale::FieldLong;
using sale::FieldShort;
using sale::FieldText;

namespace {

// A record element's values through the named column map.
XMLFieldTable Fields(IXMLDOMNode* element, XMLColumnMap map) {
  XMLFieldTable fields(map);
  fields.LoadFromNode(element);
  return fields;
}

}  // namespace

HRESULT CA::PostSalesElement(IXMLDOMNode* sales) {
  ComPtr<IXMLDOMNode> sale;
  const HRESULT found = GuardMember(sale::kSource, [&] {
    sale = SelectChild(sales, ZovName(Zd::kSALE));
    return S_OK;
  });
  if (FAILED(found)) return found;
  while (sale) {
    const HRESULT hr = PostSaleElement(sale.Get());
    if (FAILED(hr)) return hr;
    const HRESULT next = GuardMember(sale::kSource, [&] {
      sale = NextSiblingNamed(sale.Get(), ZovName(Zd::kSALE));
      return S_OK;
    });
    if (FAILED(next)) return next;
  }
  return S_OK;
}

HRESULT CA::PostSaleElement(IXMLDOMNode* element) {
  // A sale the client left open ends here, as the next CreateSale would end it.
  EndSale();
  bool taxable = true, taxOverride = false;
  const HRESULT hr = Write(Rows::kSeveral, [&]() -> HRESULT {
    // The expansion of kits stays as the last sale set it.
    expand_ = GetChildBool(element, ZovName(Zd::kEXPANDLINKEDITEMS), true);
    const XMLFieldTable header = Fields(element, XMLMapSaleHeader);
    taxable = VariantToBool(header.Value("TAXABLE"), true);
    taxOverride = FieldBool(header, "TAXOVERRIDE");
    // A sale without its dates is dated by the object's shift.
    const auto date = [&](const char* name) {
      if (sale::FieldMissing(header, name)) return shiftDate_;
      const OleDateTime value = VariantToDate(header.Value(name));
      if (!value.valid()) throw SaleInputError(std::string("The value of ") + name + " is not a date.");
      return value.date;
    };
    SaleHeaderRow row;
    row.custId = FieldText(header, "CUSTID");
    row.custName = FieldText(header, "NAME");
    row.reference = FieldText(header, "REFNUMBER");
    row.postType = FieldText(header, "POSTTYPE");
    row.dateIn = date("DATEIN");
    row.dateOut = date("DATEOUT");
    row.taxable = taxable;
    row.taxOverride = taxOverride;
    HRESULT result = StartSale(std::move(row));
    if (FAILED(result)) return result;

    const std::string employee = FieldText(header, "EMPLOYEEID"), po = FieldText(header, "PONUMBER"),
                      vehicle = FieldText(header, "VEHICLEID"), license = FieldText(header, "LICENSE");
    const LONG odometer = FieldLong(header, "ODOMETER");
    const bool suppliesFee = FieldBool(header, "SUPPLIESFEE");
    if (!employee.empty() || !po.empty() || !vehicle.empty() || !license.empty() || odometer != 0 || suppliesFee) {
      result = SetWorkOrderText(employee, po, vehicle, license, odometer, suppliesFee);
      if (FAILED(result)) return result;
    }
    const std::string card = FieldText(header, "CARDNUMBER");
    if (!card.empty() && FAILED(result = SetCard(card))) return result;

    // Every element child by name; comments and text among them are passed
    // over. "TOTALS" needs no work of its own: the sale is totalled once
    // below, as every sale is.
    for (ComPtr<IXMLDOMNode> child = sale::FirstChild(element); child; child = sale::NextSibling(child.Get())) {
      if (!sale::IsElement(child.Get())) continue;
      IXMLDOMNode* node = child.Get();
      // The element's name, read once for the kinds below.
      Bstr tag;
      ThrowIfFailed(node->get_nodeName(tag.Put()));
      const auto is = [&](Zd name) { return ElementNameEquals(tag.Get(), ZovName(name), true); };
      if (is(Zd::kLINEITEM))
        result = PostLineItemElement(node);
      else if (is(Zd::kINVENTORYITEM))
        result = PostInventoryItemElement(node);
      else if (is(Zd::kNONSTOCK))
        result = PostNonStockElement(node);
      else if (is(Zd::kDEPARTMENT))
        result = PostDepartmentElement(node);
      else if (is(Zd::kLABOR))
        result = PostLaborElement(node);
      else if (is(Zd::kNONSTOCKLABOR))
        result = PostNonStockLaborElement(node);
      else if (is(Zd::kFUELCHARGE))
        result = PostFuelChargeElement(node);
      else if (is(Zd::kTAX) && taxable && taxOverride)
        result = PostTaxElement(node);
      else if (is(Zd::kPAYMENT))
        result = PostPaymentElement(node);
      else if (is(Zd::kFOLLOWUP))
        result = PostFollowUpElement(node);
      else if (is(Zd::kREMARK))
        result = PostRemarkElement(node);
      if (FAILED(result)) return result;
    }

    // The departments totalled once, then the taxes worked out from those
    // totals (a taxable sale whose taxes were not given), then the close.
    if (FAILED(result = CA::TotalSaleLineItems())) return result;
    if (taxable && !taxOverride && FAILED(result = CA::TotalSalesTax())) return result;
    return CA::CloseSale(FALSE);
  });
  // A failed sale was taken back whole: nothing of it stays open.
  if (FAILED(hr)) EndSale();
  return hr;
}

// ---- The element posters -------------------------------------------------------------------

HRESULT CA::PostLineItemElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  SaleLineRow line;
  line.type = FieldText(f, "TYPE");
  line.code = FieldText(f, "CODE");
  line.invId = FieldText(f, "ID");
  line.packSize = FieldShort(f, "PACKSIZE");
  line.description = FieldText(f, "DESCRIPTION");
  line.dept = FieldShort(f, "DEPT");
  line.subdept = FieldShort(f, "SUBDEPT");
  line.qty = FieldDouble(f, "QTY");
  line.list = FieldDouble(f, "LIST");
  line.discount = FieldDouble(f, "DISCOUNT");
  line.cost = FieldDouble(f, "COST");
  line.employee = FieldText(f, "EMPLOYEEID");
  return AddLine(line);
}

HRESULT CA::PostInventoryItemElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  const std::string id = FieldText(f, "ID");
  const SHORT packSize = FieldShort(f, "PACKSIZE"), dept = FieldShort(f, "DEPT");
  const double qty = FieldDouble(f, "QTY"), list = FieldDouble(f, "LIST"), discount = FieldDouble(f, "DISCOUNT");
  const auto sell = [&] { return AddItemLine(u"UI", id, packSize, qty, list, discount, {}, {}, {}, 1.0); };
  HRESULT hr = sell();
  // An item this station does not know is added to its inventory (its UPC
  // its id, its cost the department's for the price) and then sold.
  if (FAILED(hr) && HRESULT_CODE(hr) == kErrUnknownInventoryItem && dept != 0 &&
      XMLOptionBool(Options(), kXmlOptionAddUnknownItems, true)) {
    double cost = 0;
    CA::GetDeptCost(dept, list, &cost);
    Bstr key(id), description(FieldText(f, "DESCRIPTION"));
    hr = CA::AddInvItem(key.Get(), packSize, key.Get(), packSize, list, cost, dept, 0, description.Get());
    if (SUCCEEDED(hr)) hr = sell();
  }
  return hr;
}

HRESULT CA::PostNonStockElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  return AddLine(sale::NonStockSaleLine(FieldDouble(f, "QTY"), FieldDouble(f, "LIST"), FieldDouble(f, "DISCOUNT"),
                                  FieldDouble(f, "COST"), FieldShort(f, "DEPT"), 0, FieldText(f, "DESCRIPTION"), {}));
}

HRESULT CA::PostDepartmentElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  return CA::AddDepartmentSale(FieldShort(f, "DEPT"), FieldDouble(f, "LIST"));
}

HRESULT CA::PostLaborElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  Bstr id(FieldText(f, "ID"));
  return CA::AddLaborSale2(id.Get(), FieldDouble(f, "QTY"), FieldDouble(f, "LIST"), FieldDouble(f, "DISCOUNT"),
                           nullptr);
}

HRESULT CA::PostNonStockLaborElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  return AddLine(sale::NonStockLaborSaleLine(FieldDouble(f, "QTY"), FieldDouble(f, "LIST"), FieldDouble(f, "DISCOUNT"), 0.0,
                                       FieldShort(f, "DEPT"), FieldText(f, "DESCRIPTION"), {}));
}

HRESULT CA::PostFuelChargeElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleChargeLine);
  return AddChargeLine(FieldText(f, "REFNUMBER"), FieldText(f, "PONUMBER"), 1.0, FieldDouble(f, "LIST"), 0.0,
                       FieldText(f, "DESCRIPTION"));
}

HRESULT CA::PostTaxElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleTax);
  return AddTax(FieldText(f, "ACCOUNT"), FieldDouble(f, "AMOUNT"));
}

HRESULT CA::PostPaymentElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSalePayment);
  return CA::AddPayment(FieldShort(f, "ID"), FieldDouble(f, "AMOUNT"));
}

HRESULT CA::PostFollowUpElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleFollowUp);
  return AddFollowUpRow(FieldText(f, "FORMID"), FieldShort(f, "MONTHS"));
}

HRESULT CA::PostRemarkElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleRemark);
  return AddRemarkRow(FieldText(f, "TYPE"), FieldText(f, "REMARK"));
}

}  // namespace zov
