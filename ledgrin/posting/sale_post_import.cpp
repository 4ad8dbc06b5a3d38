// "Ledgrin.Sales": the posting import of a "SALES" element of live sales.
// Each "SALE" is posted as a client would post it by hand, through the
// object's own members (header, lines, taxes, payments, follow-ups,
// remarks, the totals worked out, the sale closed without a shift), and is
// one unit: a sale that fails leaves nothing, the sales before it stay
// posted, and the first failure ends the import.
#include "ledgrin/base/error_boundary.h"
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
  ILedgrinSales* self = this;
  // A sale the client left open ends here, as the next CreateSale would end it.
  EndSale();
  bool taxable = true, taxOverride = false;
  const HRESULT hr = Write(Rows::kSeveral, [&]() -> HRESULT {
    // The expansion of kits stays as the last sale set it.
    self->put_ExpandLinkedItems(GetChildBool(element, ZovName(Zd::kEXPANDLINKEDITEMS), true) ? VARIANT_TRUE
                                                                                           : VARIANT_FALSE);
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
    const DATE dateIn = date("DATEIN"), dateOut = date("DATEOUT");
    Bstr custId(FieldText(header, "CUSTID")), name(FieldText(header, "NAME")),
        refNo(FieldText(header, "REFNUMBER")), postType(FieldText(header, "POSTTYPE"));
    HRESULT result = self->CreateSale(custId.Get(), name.Get(), refNo.Get(), dateIn, dateOut,
                                      taxable ? VARIANT_TRUE : VARIANT_FALSE,
                                      taxOverride ? VARIANT_TRUE : VARIANT_FALSE, postType.Get());
    if (FAILED(result)) return result;

    const std::string employee = FieldText(header, "EMPLOYEEID"), po = FieldText(header, "PONUMBER"),
                      vehicle = FieldText(header, "VEHICLEID"), license = FieldText(header, "LICENSE");
    const LONG odometer = FieldLong(header, "ODOMETER");
    const bool suppliesFee = FieldBool(header, "SUPPLIESFEE");
    if (!employee.empty() || !po.empty() || !vehicle.empty() || !license.empty() || odometer != 0 || suppliesFee) {
      Bstr e(employee), p(po), v(vehicle), l(license);
      result = self->SetWorkOrder(e.Get(), p.Get(), v.Get(), l.Get(), odometer,
                                  suppliesFee ? VARIANT_TRUE : VARIANT_FALSE);
      if (FAILED(result)) return result;
    }
    const std::string card = FieldText(header, "CARDNUMBER");
    if (!card.empty()) {
      Bstr c(card);
      if (FAILED(result = self->SetCardNumber(c.Get()))) return result;
    }

    // Every element child by name; comments and text among them are passed
    // over. "TOTALS" needs no work of its own: the sale is totalled once
    // below, as every sale is.
    for (ComPtr<IXMLDOMNode> child = sale::FirstChild(element); child; child = sale::NextSibling(child.Get())) {
      if (!sale::IsElement(child.Get())) continue;
      IXMLDOMNode* node = child.Get();
      const auto is = [&](Zd name) { return NodeNameIs(node, ZovName(name)); };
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
    if (FAILED(result = self->TotalSaleLineItems())) return result;
    if (taxable && !taxOverride && FAILED(result = self->TotalSalesTax())) return result;
    return self->CloseSale(FALSE);
  });
  // A failed sale was taken back whole: nothing of it stays open.
  if (FAILED(hr)) EndSale();
  return hr;
}

// ---- The element posters -------------------------------------------------------------------

HRESULT CA::PostLineItemElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  Bstr type(FieldText(f, "TYPE")), code(FieldText(f, "CODE")), id(FieldText(f, "ID")),
      description(FieldText(f, "DESCRIPTION")), employee(FieldText(f, "EMPLOYEEID")), location("");
  return static_cast<ILedgrinSales*>(this)->AddSaleLineItem(
      type.Get(), code.Get(), id.Get(), FieldShort(f, "PACKSIZE"), description.Get(), FieldShort(f, "DEPT"),
      FieldShort(f, "SUBDEPT"), FieldDouble(f, "QTY"), FieldDouble(f, "LIST"), FieldDouble(f, "DISCOUNT"),
      FieldDouble(f, "COST"), employee.Get(), location.Get());
}

HRESULT CA::PostInventoryItemElement(IXMLDOMNode* element) {
  ILedgrinSales* self = this;
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  Bstr id(FieldText(f, "ID")), description(FieldText(f, "DESCRIPTION"));
  const SHORT packSize = FieldShort(f, "PACKSIZE"), dept = FieldShort(f, "DEPT");
  const double qty = FieldDouble(f, "QTY"), list = FieldDouble(f, "LIST"), discount = FieldDouble(f, "DISCOUNT");
  HRESULT hr = self->AddItemSale(id.Get(), packSize, qty, list, discount);
  // An item this station does not know is added to its inventory (its UPC
  // its id, its cost the department's for the price) and then sold.
  if (FAILED(hr) && HRESULT_CODE(hr) == kErrUnknownInventoryItem && dept != 0 &&
      XMLOptionBool(xmlOptions_, kXmlOptionAddUnknownItems, true)) {
    double cost = 0;
    self->GetDeptCost(dept, list, &cost);
    hr = self->AddInvItem(id.Get(), packSize, id.Get(), packSize, list, cost, dept, 0, description.Get());
    if (SUCCEEDED(hr)) hr = self->AddItemSale(id.Get(), packSize, qty, list, discount);
  }
  return hr;
}

HRESULT CA::PostNonStockElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  Bstr description(FieldText(f, "DESCRIPTION"));
  return static_cast<ILedgrinSales*>(this)->AddNonStockSale(FieldDouble(f, "QTY"), FieldDouble(f, "LIST"),
                                                            FieldDouble(f, "DISCOUNT"), FieldDouble(f, "COST"),
                                                            FieldShort(f, "DEPT"), description.Get());
}

HRESULT CA::PostDepartmentElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  return static_cast<ILedgrinSales*>(this)->AddDepartmentSale(FieldShort(f, "DEPT"), FieldDouble(f, "LIST"));
}

HRESULT CA::PostLaborElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  Bstr id(FieldText(f, "ID"));
  return static_cast<ILedgrinSales*>(this)->AddLaborSale(id.Get(), FieldDouble(f, "QTY"), FieldDouble(f, "LIST"),
                                                         FieldDouble(f, "DISCOUNT"));
}

HRESULT CA::PostNonStockLaborElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleLine);
  Bstr description(FieldText(f, "DESCRIPTION"));
  return static_cast<ILedgrinSales*>(this)->AddNonStockLaborSale(FieldDouble(f, "QTY"), FieldDouble(f, "LIST"),
                                                                 FieldDouble(f, "DISCOUNT"), 0.0,
                                                                 FieldShort(f, "DEPT"), description.Get());
}

HRESULT CA::PostFuelChargeElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleChargeLine);
  Bstr ref(FieldText(f, "REFNUMBER")), po(FieldText(f, "PONUMBER")), description(FieldText(f, "DESCRIPTION"));
  return static_cast<ILedgrinSales*>(this)->AddDescriptionChargeSale(ref.Get(), po.Get(), FieldDouble(f, "LIST"),
                                                                     description.Get());
}

HRESULT CA::PostTaxElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleTax);
  Bstr account(FieldText(f, "ACCOUNT"));
  return static_cast<ILedgrinSales*>(this)->AddSalesTax(account.Get(), FieldDouble(f, "AMOUNT"));
}

HRESULT CA::PostPaymentElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSalePayment);
  return static_cast<ILedgrinSales*>(this)->AddPayment(FieldShort(f, "ID"), FieldDouble(f, "AMOUNT"));
}

HRESULT CA::PostFollowUpElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleFollowUp);
  Bstr form(FieldText(f, "FORMID"));
  return static_cast<ILedgrinSales*>(this)->AddFollowUp(form.Get(), FieldShort(f, "MONTHS"));
}

HRESULT CA::PostRemarkElement(IXMLDOMNode* element) {
  const XMLFieldTable f = Fields(element, XMLMapSaleRemark);
  Bstr type(FieldText(f, "TYPE")), remark(FieldText(f, "REMARK"));
  return static_cast<ILedgrinSales*>(this)->AddRemark(type.Get(), remark.Get());
}

}  // namespace zov
