// "Ledgrin.FuelInvoiceBuilder": a fuel vendor's invoice sent through the
// hierarchy-builder protocol, posted as a fuel delivery. Vocabulary
// (element names in any case, value names exact, the first value of a name
// counts, a value not sent is empty):
//
//   Invoice   invoice_id, invoice_date (a date and time; no date: the zero
//             date), total_due (a number; empty: no adjustment)
//     Detail  product_id (mapped to a tank number by the caller's string
//             map), gross, net, unit_cost (numbers)
//
// Numbers are read leniently: blanks, then the longest prefix that is a
// number (sign, digits, point, exponent); no number reads 0.
//
// A Detail's Done keeps its values; the Invoice's Done posts the invoice
// through the builder's own fuel delivery writer (PostFuelInvoice) in one
// level: the header, a product line per Detail whose product maps to a tank
// (none: the Detail is skipped), the sales tax, the difference to total_due
// as additional cost, the close. A failure rolls the whole invoice back,
// ends the element and is Done's error; the "No Products for ..." answers
// of an invoice without a mapped product are not failures.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ledgrin/builders/hierarchy_builder.h"
#include "ledgrin/builders/hierarchy_builder_com.h"
#include "ledgrin/purchasing/fuel_delivery_writer.h"
#include "ledgrin/station/station_data.h"
#include "purchasing_idl.h"
#include "zovstringmap_idl.h"

namespace zov {

class CFuelInvoiceBuilder;

// One "Detail" as the posting reads it.
struct FuelInvoiceDetail {
  std::string productId, gross, net, unitCost;
};

// One "Invoice" with its details in arrival order.
struct FuelInvoice {
  std::string invoiceId, invoiceDate, totalDue;
  std::vector<FuelInvoiceDetail> details;
};

// What the builder's properties give every invoice.
struct FuelInvoiceSettings {
  std::string vendor;
  bool printCheck = false;
  std::string taxAccount = "SALES TAX";
  double taxRate = 0.0;
};

// The leading number of a text as the vocabulary reads numbers; 0 when the
// text has none. LenientNumber("  12.5e1 gal") is 125.
double LenientNumber(std::string_view text);

// Posts one invoice through the fuel delivery writer (open on a station, no
// invoice open), mapping product codes through mapper. The caller holds the
// level that makes it one unit. Throws CodedError (8213) "StringMapper usage
// failed." when a look-up fails, InputError for a mapped tank number
// beyond a tank's range, and what the delivery throws.
void PostFuelInvoice(FuelDeliveryWriter& delivery, const FuelInvoice& invoice, StringMapper& mapper,
                     const FuelInvoiceSettings& settings);

class FuelInvoiceBuilderImp final : public HierarchyDataBuilder, public MultiMapperMixin {
 public:
  explicit FuelInvoiceBuilderImp(CFuelInvoiceBuilder* owner) : owner_(owner) {}

  // With no element open only "Invoice" (any case) is accepted; an open
  // Invoice accepts "Detail"; everything else is refused.
  bool Create(const char* name) override;
  // Ends the top element; a failure of the Invoice's posting is thrown once
  // the element is closed.
  void Done() override;

  // The posting of an Invoice element, in one level (see the head of the file).
  void PostInvoice(const FuelInvoice& invoice);
  void SetFailure(std::exception_ptr failure) { failure_ = std::move(failure); }

 private:
  // The builder's fuel delivery writer, opened on the owner's station at
  // first need (and kept on it until the inner builder goes); null when it
  // cannot be.
  FuelDeliveryWriter* Delivery();

  CFuelInvoiceBuilder* owner_;
  FuelDeliveryWriter delivery_;  // closed (totals flagged) when the inner builder goes
  std::exception_ptr failure_;
};

// The builder's interface with its Close under a name of its own: the
// station-data part has a Close slot of the same signature.
class FuelInvoiceBuilderInterface : public IZovFuelInvoiceBuilder {
 public:
  HRESULT STDMETHODCALLTYPE Close() final { return CloseBuilder(); }
  virtual HRESULT CloseBuilder() = 0;
};

class CFuelInvoiceBuilder final : public GenericZovSite<FuelInvoiceBuilderInterface> {
 public:
  explicit CFuelInvoiceBuilder(IUnknown* outer);
  ~CFuelInvoiceBuilder() override;
  HRESULT Init() override;

  HRESULT STDMETHODCALLTYPE Create(BSTR ObjectName, VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE AddValue(BSTR Parameter, BSTR Value) override;
  HRESULT STDMETHODCALLTYPE Done() override;
  HRESULT STDMETHODCALLTYPE get_Vendor(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_Vendor(BSTR Data) override;
  HRESULT STDMETHODCALLTYPE SetStringMapper(IUnknown* StringMapper) override;
  HRESULT STDMETHODCALLTYPE put_PrintCheck(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_PrintCheck(VARIANT_BOOL* Value) override;
  // Frees the inner builder (and closes its fuel delivery writer), then closes the
  // station: Create, AddValue and Done report "Builder object not
  // allocated!" afterwards.
  HRESULT CloseBuilder() override;
  HRESULT STDMETHODCALLTYPE AddSalesTax(BSTR Account, DOUBLE Rate) override;

  // What the builder reaches.
  IZovStringBuilder* Mapper() const { return mapper_.Get(); }
  const FuelInvoiceSettings& Settings() const { return settings_; }

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return GenericZovSite::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovHierarchyDataBuilder);
  }
  HRESULT OnOpen(IZovStation*) override { return S_OK; }
  void OnReset() override { ClearStationNumber(); }

 private:
  CHierarchyDataBuilder builder_;
  ComPtr<IZovStringBuilder> mapper_;
  FuelInvoiceSettings settings_;
};

HRESULT CreateFuelInvoiceBuilder(IUnknown* outer, CUnknown** object);

}  // namespace zov
