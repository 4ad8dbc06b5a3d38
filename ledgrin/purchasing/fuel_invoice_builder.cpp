// "Ledgrin.FuelInvoiceBuilder": the Invoice and Detail states, the posting
// of an invoice, and the object.
#include "ledgrin/purchasing/fuel_invoice_builder.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "ledgrin/builders/string_mapper_com_wrapper.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/base/variant_helpers.h"

namespace zov {

using purchase::kFuelInvoiceBuilderSource;

namespace {

constexpr char kStringMapperUsageFailed[] = "StringMapper usage failed.";

// The values of an element by name (the first of a name counts).
class FuelInvoiceStringMap : public HierarchyDataBuilderStateStringMap {};

class FuelInvoiceState;

// A "Detail": its values go to its Invoice when it is done. It has no
// children: a "Detail" inside it is refused.
class FuelInvoiceDetailState final : public FuelInvoiceStringMap {
 public:
  explicit FuelInvoiceDetailState(FuelInvoiceState* invoice) : invoice_(invoice) {}
  void Done() override;

 private:
  FuelInvoiceState* invoice_;
};

// An "Invoice": its values and its details; posted when it is done. Done
// never throws: a failure goes to the builder, which reports it once the
// element is closed.
class FuelInvoiceState final : public FuelInvoiceStringMap {
 public:
  explicit FuelInvoiceState(FuelInvoiceBuilderImp* builder) : builder_(builder) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (!NameIs(name, "Detail")) return nullptr;
    return std::make_unique<FuelInvoiceDetailState>(this);
  }
  void Done() override {
    try {
      invoice_.invoiceId = GetValue("invoice_id");
      invoice_.invoiceDate = GetValue("invoice_date");
      invoice_.totalDue = GetValue("total_due");
      builder_->PostInvoice(invoice_);
    } catch (...) {
      builder_->SetFailure(std::current_exception());
    }
  }
  void AddDetail(FuelInvoiceDetail detail) { invoice_.details.push_back(std::move(detail)); }

 private:
  FuelInvoiceBuilderImp* builder_;
  FuelInvoice invoice_;
};

// A value missing from a Detail is empty, not the previous Detail's.
void FuelInvoiceDetailState::Done() {
  invoice_->AddDetail({GetValue("product_id"), GetValue("gross"), GetValue("net"), GetValue("unit_cost")});
}

// The invoice date's text as a date and time; no date reads as the zero date.
DATE InvoiceDate(const std::string& text) {
  if (text.empty()) return 0;
  try {
    const OleDateTime date = VariantToDate(Variant::FromString(text));
    return date.valid() ? date.date : 0;
  } catch (const VariantConversionError&) {
    return 0;
  }
}

// The tank number a mapped product code names (sign and digits).
SHORT TankNumber(const std::string& mapped) {
  const LONG tank = LeadingInteger(mapped);
  if (tank < std::numeric_limits<SHORT>::min() || tank > std::numeric_limits<SHORT>::max())
    throw InputError("The product is mapped to " + mapped + ", which is no tank number.");
  return static_cast<SHORT>(tank);
}

}  // namespace

double LenientNumber(std::string_view text) {
  size_t i = 0;
  const auto digit = [&](size_t at) { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); };
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const size_t begin = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool any = false;
  while (digit(i)) ++i, any = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (digit(i)) ++i, any = true;
  }
  if (!any) return 0;
  // An exponent counts only with digits.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (digit(e)) {
      while (digit(e)) ++e;
      i = e;
    }
  }
  const std::string number(text.substr(begin, i - begin));
  const double value = std::strtod(number.c_str(), nullptr);
  return std::isfinite(value) ? value : 0;
}

void PostFuelInvoice(FuelDeliveryWriter& delivery, const FuelInvoice& invoice, StringMapper& mapper,
                     const FuelInvoiceSettings& settings) {
  delivery.StartInvoice(invoice.invoiceId, InvoiceDate(invoice.invoiceDate), settings.vendor, settings.printCheck);
  for (const FuelInvoiceDetail& detail : invoice.details) {
    std::string mapped;
    try {
      mapper.Lookup(detail.productId, mapped);
    } catch (const std::exception&) {
      throw CodedError(kErrBuilder, kStringMapperUsageFailed);
    }
    // A product without a tank is not posted.
    if (mapped.empty()) continue;
    delivery.PostProductLine(TankNumber(mapped), LenientNumber(detail.gross), LenientNumber(detail.net),
                             LenientNumber(detail.unitCost));
  }
  // Without product lines the delivery answers "No Products for Sales Tax."
  // and writes the rate only; the same for the additional cost (nothing).
  delivery.PostSalesTax(settings.taxAccount, settings.taxRate);
  if (!invoice.totalDue.empty()) {
    const Money due = Money::Of(LenientNumber(invoice.totalDue), "total_due");
    const Money difference = due - Money::Of(delivery.Total());
    // A difference below a cent spreads nothing.
    if (difference.Stored() != 0) delivery.SpreadAdditionalCost(difference.ToDouble());
  }
  delivery.FinishInvoice();
}

// ---- The builder ----------------------------------------------------------------------

bool FuelInvoiceBuilderImp::Create(const char* name) {
  if (Depth() != 0) return HierarchyDataBuilder::Create(name);
  if (!NameIs(name, "Invoice")) return false;
  Push(std::make_unique<FuelInvoiceState>(this));
  return true;
}

void FuelInvoiceBuilderImp::Done() {
  failure_ = nullptr;
  HierarchyDataBuilder::Done();
  if (failure_) {
    std::exception_ptr failure = std::move(failure_);
    failure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

FuelDeliveryWriter* FuelInvoiceBuilderImp::Delivery() {
  if (delivery_.IsOpen()) return &delivery_;
  if (!owner_->Station() || !owner_->StationDatabase()) return nullptr;
  try {
    delivery_.Open(owner_->Station(), *owner_->StationDatabase(), owner_->Version());
  } catch (const std::exception&) {
    return nullptr;
  }
  return &delivery_;
}

void FuelInvoiceBuilderImp::PostInvoice(const FuelInvoice& invoice) {
  // Without a string map, or a fuel delivery writer, nothing can be posted.
  IZovStringBuilder* map = owner_->Mapper();
  FuelDeliveryWriter* delivery = map ? Delivery() : nullptr;
  if (!delivery) throw CodedError(kErrBuilder, kStringMapperUsageFailed);
  StringMapperComWrapper mapper(map);
  WriteLevel level(delivery->Database());
  try {
    PostFuelInvoice(*delivery, invoice, mapper, owner_->Settings());
    level.Commit();
  } catch (...) {
    purchase::RollbackQuietly(level);
    delivery->ForgetInvoice();
    throw;
  }
}

// ---- The object ----------------------------------------------------------------------

CFuelInvoiceBuilder::CFuelInvoiceBuilder(IUnknown* outer)
    : GenericZovSite(outer, kFuelInvoiceBuilderSource, IID_IZovFuelInvoiceBuilder),
      builder_(kFuelInvoiceBuilderSource) {}

CFuelInvoiceBuilder::~CFuelInvoiceBuilder() {
  builder_.SetBuilder(nullptr);
  CZovStationData::CloseStation();
}

HRESULT CFuelInvoiceBuilder::Init() {
  const HRESULT hr = GenericZovSite::Init();
  if (FAILED(hr)) return hr;
  builder_.SetBuilder(std::make_unique<FuelInvoiceBuilderImp>(this));
  return S_OK;
}

HRESULT CFuelInvoiceBuilder::Create(BSTR ObjectName, VARIANT_BOOL* Result) {
  HierarchyDataBuilder* imp = builder_.GetBuilder();
  if (!ObjectName || !Result || !imp) return builder_.Create(ObjectName, Result);
  *Result = VARIANT_TRUE;
  return GuardMember(kFuelInvoiceBuilderSource, [&] {
    *Result = imp->Create(purchase::Text(ObjectName).c_str()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CFuelInvoiceBuilder::AddValue(BSTR Parameter, BSTR Value) {
  HierarchyDataBuilder* imp = builder_.GetBuilder();
  if (!Parameter || !Value || !imp) return builder_.AddValue(Parameter, Value);
  return GuardMember(kFuelInvoiceBuilderSource, [&] {
    imp->AddValue(purchase::Text(Parameter).c_str(), purchase::Text(Value).c_str());
    return S_OK;
  });
}

HRESULT CFuelInvoiceBuilder::Done() {
  HierarchyDataBuilder* imp = builder_.GetBuilder();
  if (!imp) return builder_.Done();
  return GuardMember(kFuelInvoiceBuilderSource, [&] {
    imp->Done();
    return S_OK;
  });
}

HRESULT CFuelInvoiceBuilder::get_Vendor(BSTR* Data) { return GetStringProperty(settings_.vendor, Data); }

HRESULT CFuelInvoiceBuilder::put_Vendor(BSTR Data) {
  if (!Data) return E_POINTER;
  settings_.vendor = purchase::Text(Data);
  return S_OK;
}

HRESULT CFuelInvoiceBuilder::SetStringMapper(IUnknown* StringMapper) {
  if (!StringMapper) return E_POINTER;
  mapper_.Reset();
  if (FAILED(StringMapper->QueryInterface(IID_IZovStringBuilder, mapper_.PutVoid())) || !mapper_) {
    mapper_.Reset();
    return SetComErrorInfoText(kFuelInvoiceBuilderSource, msg::kUnableToSetStringMapper, kErrBuilder);
  }
  return S_OK;
}

HRESULT CFuelInvoiceBuilder::put_PrintCheck(VARIANT_BOOL newVal) {
  settings_.printCheck = newVal != 0;
  return S_OK;
}

HRESULT CFuelInvoiceBuilder::get_PrintCheck(VARIANT_BOOL* Value) { return VariantBoolOut(settings_.printCheck, Value); }

HRESULT CFuelInvoiceBuilder::CloseBuilder() {
  builder_.SetBuilder(nullptr);
  return CZovStationData::CloseStation();
}

HRESULT CFuelInvoiceBuilder::AddSalesTax(BSTR Account, DOUBLE Rate) {
  if (!Account) return E_POINTER;
  return GuardMember(kFuelInvoiceBuilderSource, [&] {
    settings_.taxRate = CheckFinite(Rate, "Rate");
    settings_.taxAccount = purchase::Text(Account);
    return S_OK;
  });
}

HRESULT CreateFuelInvoiceBuilder(IUnknown* outer, CUnknown** object) {
  return CreateObject<CFuelInvoiceBuilder>(outer, object);
}

}  // namespace zov
