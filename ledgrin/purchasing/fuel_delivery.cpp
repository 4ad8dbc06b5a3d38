// "Ledgrin.FuelDelivery": opening and closing, the delivery invoice's work
// (header, product lines with their extra charges, additional cost, sales
// tax, expenses, payments, the close) and the members over it.
#include "ledgrin/purchasing/fuel_delivery.h"

#include "ledgrin/calc/calc.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

using purchase::kFuelDeliverySource;

namespace {

constexpr char kInvoicesSql[] = "SELECT * FROM tx_invoices WHERE [type] = 'F'";
constexpr char kDetailsSql[] = "SELECT * FROM txd_fuel_delivery";
constexpr char kChargesSql[] = "SELECT * FROM txd_fuel_delivery_taxes";
constexpr char kAdjustSql[] = "SELECT * FROM tx_fuel_delivery_adjust";
// The invoice's product lines, to spread an additional cost over.
constexpr char kInvoiceDetailsSql[] = "SELECT * FROM txd_fuel_delivery WHERE id = ?";
// Taxes of type "X" applied to the tank and not prepaid: its extra charges.
constexpr char kExtraChargesSql[] =
    "SELECT td_extra_charges.pre_paid_tax, td_extra_charges.tank_no, td_extra_charges.apply, "
    "td_extra_charges.extra_no AS detail_extra_no, t_taxes.tax_no AS extra_no, t_taxes.description AS name, "
    "t_taxes.unit_tax AS rate, t_taxes.type, td_extra_charges.calculate_using FROM t_taxes LEFT JOIN "
    "td_extra_charges ON t_taxes.tax_no = td_extra_charges.extra_no WHERE (t_taxes.type = 'X') AND "
    "(pre_paid_tax = FALSE) AND (apply = TRUE) AND (tank_no = ?)";
constexpr char kVolumeSql[] =
    "SELECT COUNT(*) AS lines, SUM(gross) AS sum_gross, SUM(net) AS sum_net FROM txd_fuel_delivery WHERE id = ?";
constexpr char kProductTotalSql[] = "SELECT COUNT(*) AS lines, SUM(total) AS tot FROM txd_fuel_delivery WHERE id = ?";
constexpr char kExtraTotalSql[] =
    "SELECT COUNT(*) AS charges, SUM(amount) AS total FROM txd_fuel_delivery_taxes WHERE id = ?";

// The bases of an extra charge (calculate_using).
enum ChargeBase : LONG { kChargeOnNet = 0, kChargeOnGross = 1, kChargeOnLineTotal = 2 };

std::unique_ptr<dao::Recordset> Snapshot(dao::Database& db, const char* sql, LONG id) {
  const Variant key[] = {Variant::FromLong(id)};
  return db.OpenRecordset(sql, dao::RecordsetType::Snapshot, 0, key);
}

}  // namespace

CFuelDelivery::CFuelDelivery(IUnknown* outer) : GenericZovSite(outer, kFuelDeliverySource, IID_IZovFuelDelivery) {}

// The release finishes an open invoice (the Close slot does).
CFuelDelivery::~CFuelDelivery() { CZovStationData::CloseStation(); }

// ---- Opening and closing ----------------------------------------------------------

HRESULT CFuelDelivery::OnOpen(IZovStation* station) {
  vendors_.Bind(station, Version());
  invoices_ = StationDatabase()->OpenRecordset(kInvoicesSql, dao::RecordsetType::Dynaset);
  kept_.Bind(StationDatabase());
  return S_OK;
}

void CFuelDelivery::OnReset() {
  ClearStationNumber();
  state_ = InvoiceState{};
}

void CFuelDelivery::CloseSets() {
  for (auto* set : {&invoices_, &details_, &charges_, &adjust_}) {
    try {
      CloseRecordset(set);
    } catch (const std::exception&) {
      set->reset();
    }
  }
}

HRESULT CFuelDelivery::Close() {
  // An invoice still open is finished, not dropped: its header would keep a
  // total of 0 that no line carries. A failure there (the client rolled the
  // invoice back) leaves nothing to finish.
  if (HasInvoice() && invoices_) {
    try {
      FinishInvoice();
    } catch (const std::exception&) {
      state_ = InvoiceState{};
    }
  }
  CloseSets();
  const HRESULT hr = GuardMember(kFuelDeliverySource, [&] {
    if (StationDatabase())
      FlagTotalsForUpdate(*StationDatabase(), kUpdateTotalAssets | kUpdateTotalLiab | kUpdateTotalOverShort);
    return S_OK;
  });
  kept_.Release();
  vendors_.Release();
  vendors_.Bind(nullptr, 0);
  CZovStationData::Close();
  return hr;
}

// ---- Units of work ------------------------------------------------------------------

template <class Body>
bool CFuelDelivery::Unit(Body&& body, bool keepOnFalse) {
  const InvoiceState saved = state_;
  WriteLevel level(*StationDatabase());
  try {
    const bool done = body();
    if (done || keepOnFalse)
      level.Commit();
    else
      level.Rollback();
    return done;
  } catch (...) {
    purchase::RollbackQuietly(level);
    state_ = saved;
    // Rows taken back may stay listed in the sets they were added through.
    for (auto* set : {&invoices_, &details_, &charges_, &adjust_}) {
      if (!*set) continue;
      CancelPendingEdit(set->get());
      try {
        (*set)->Requery();
      } catch (const std::exception&) {
      }
    }
    throw;
  }
}

void CFuelDelivery::EditAdjustment() {
  if (!adjust_) adjust_ = StationDatabase()->OpenRecordset(kAdjustSql, dao::RecordsetType::Dynaset);
  const Variant key[] = {Variant::FromLong(state_.invoiceId)};
  if (adjust_->FindFirst("id = ?", key)) {
    adjust_->Edit();
    return;
  }
  adjust_->AddNew();
  adjust_->SetField("id", key[0]);
}

// ---- The work -------------------------------------------------------------------------

LONG CFuelDelivery::StartInvoice(std::string_view invoiceNum, DATE invoiceDate, std::string_view vendorId,
                                  bool printCheck) {
  if (!invoices_) throw CodedError(kErrBuilder, msg::kStationNotSetup);
  const DATE day = purchase::DayOf(invoiceDate, "InvoiceDate");
  // The open invoice is finished first; when that fails, nothing new is
  // written. One whose header a client's rollback took is only forgotten.
  if (HasInvoice()) {
    if (InvoiceExists(kept_, state_.invoiceId, "F"))
      FinishInvoice();
    else
      ForgetInvoice();
  }

  VendorTerms terms;
  const bool found = vendors_.Find(vendorId, invoiceDate, &terms);
  VendorInvoiceHeader header;
  header.type = "F";
  header.invoice = std::string(invoiceNum);
  header.date = day;
  header.dueDate = found ? terms.dueDate : invoiceDate;
  header.vendorId = std::string(vendorId);
  header.payOnGrossOrNet = found && terms.paysOnGross ? "G" : "N";
  header.printCheck = printCheck ? -1 : 0;
  const LONG id = WriteVendorInvoiceHeader(kept_, *invoices_, header);
  state_ = InvoiceState{};
  state_.invoiceId = id;
  state_.paysOnGross = found && terms.paysOnGross;
  return id;
}

void CFuelDelivery::PostProductLine(SHORT tank, double gross, double net, double unitCost) {
  CheckFinite(gross, "Gross");
  CheckFinite(net, "Net");
  CheckFinite(unitCost, "UnitCost");
  const double lineTotal = calc::RoundTo(unitCost * (state_.paysOnGross ? gross : net), 2);
  const Money line = Money::Of(lineTotal, "The line's total");
  dao::Database& db = *StationDatabase();
  Unit([&] {
    if (!details_) details_ = db.OpenRecordset(kDetailsSql, dao::RecordsetType::Dynaset);
    if (!charges_) charges_ = db.OpenRecordset(kChargesSql, dao::RecordsetType::Dynaset);
    const Variant id = Variant::FromLong(state_.invoiceId);
    const Variant tankNo = Variant::FromShort(tank);
    details_->AddNew();
    details_->SetField("id", id);
    details_->SetField("tank_no", tankNo);
    details_->SetField("gross", Variant::FromDouble(gross));
    details_->SetField("net", Variant::FromDouble(net));
    details_->SetField("unit_cost", Variant::FromDouble(unitCost));
    details_->SetField("total", Variant::FromDouble(lineTotal));
    details_->Update();
    state_.total += line;

    const Variant key[] = {tankNo};
    auto charges = db.OpenRecordset(kExtraChargesSql, dao::RecordsetType::Snapshot, 0, key);
    for (; !charges->IsEOF(); charges->MoveNext()) {
      double base = 0;
      switch (VariantToLong(charges->GetField("calculate_using"))) {
        case kChargeOnNet: base = net; break;
        case kChargeOnGross: base = gross; break;
        case kChargeOnLineTotal: base = lineTotal; break;
        default: break;  // no charge, still written
      }
      const double amount = calc::RoundTo(VariantToDouble(charges->GetField("rate")) * base, 2);
      const Money charge = Money::Of(amount, "The extra charge");
      charges_->AddNew();
      charges_->SetField("id", id);
      charges_->SetField("amount", Variant::FromDouble(amount));
      charges_->SetField("tax_no", charges->GetField("extra_no"));
      charges_->SetField("tank_no", tankNo);
      charges_->Update();
      state_.total += charge;
    }
    return true;
  });
}

bool CFuelDelivery::SpreadAdditionalCost(double amount) {
  const double a = calc::RoundTo(CheckFinite(amount, "Amount"), 2);
  const Money cost = Money::Of(a, "Amount");
  dao::Database& db = *StationDatabase();
  const char* volumeColumn = state_.paysOnGross ? "gross" : "net";
  double base = 0;
  {
    auto sums = Snapshot(db, kVolumeSql, state_.invoiceId);
    base = VariantToDouble(sums->GetField(state_.paysOnGross ? "sum_gross" : "sum_net"));
  }
  if (base == 0) return false;
  return Unit([&] {
    // A second additional cost replaces the first, in the total too.
    state_.total -= state_.additionalCost;
    state_.total += cost;
    state_.additionalCost = cost;

    const Variant key[] = {Variant::FromLong(state_.invoiceId)};
    auto lines = db.OpenRecordset(kInvoiceDetailsSql, dao::RecordsetType::Dynaset, 0, key);
    Money shares;
    for (; !lines->IsEOF(); lines->MoveNext()) {
      const double share = calc::RoundTo(VariantToDouble(lines->GetField(volumeColumn)) / base * a, 2);
      shares += Money::Of(share, "The additional cost's share");
      lines->Edit();
      lines->SetField("additional_cost", Variant::FromDouble(share));
      lines->Update();
    }
    // Rounding leftovers go to the first line, so that the shares add up.
    const Money remainder = cost - shares;
    if (!remainder.IsZero()) {
      lines->MoveFirst();
      const double first = VariantToDouble(lines->GetField("additional_cost"));
      lines->Edit();
      lines->SetField("additional_cost", Variant::FromDouble(calc::RoundTo(first + remainder.ToDouble(), 2)));
      lines->Update();
    }
    EditAdjustment();
    adjust_->SetField("additional_cost", Variant::FromDouble(a));
    adjust_->Update();
    return true;
  });
}

bool CFuelDelivery::PostSalesTax(std::string_view account, double rate) {
  CheckFinite(rate, "Rate");
  dao::Database& db = *StationDatabase();
  // The rate stays written when there is nothing to tax.
  return Unit(
      [&] {
        EditAdjustment();
        adjust_->SetField("tax_rate", Variant::FromDouble(rate));
        adjust_->Update();
        auto products = Snapshot(db, kProductTotalSql, state_.invoiceId);
        if (VariantToLong(products->GetField("lines")) == 0) return false;
        // Products only: extra charges and additional cost are not taxed.
        const double tax = calc::RoundTo(rate * VariantToDouble(products->GetField("tot")), 2);
        const Money amount = Money::Of(tax, "The sales tax");
        AddInvoiceAccountAmount(db, state_.invoiceId, account, tax);
        state_.total += amount;
        return true;
      },
      true);
}

void CFuelDelivery::PostExpense(std::string_view account, double amount) {
  const Money money = Money::Of(amount, "Amount");
  Unit([&] {
    AddInvoiceAccountAmount(*StationDatabase(), state_.invoiceId, account, amount);
    state_.total += money;
    return true;
  });
}

void CFuelDelivery::PostPayment(std::string_view account, double amount, std::string_view checkNumber) {
  const Money money = Money::Of(amount, "PayAmount");
  Unit([&] {
    AddInvoicePayment(kept_, state_.invoiceId, "F", account, amount, checkNumber);
    state_.paid += money;
    return true;
  });
}

void CFuelDelivery::FinishInvoice() {
  dao::Database& db = *StationDatabase();
  Unit([&] {
    CloseVendorInvoice(kept_, state_.invoiceId, state_.total.ToDouble(), ClosingShift::Null());
    // Every closed invoice has its adjustment row.
    auto extra = Snapshot(db, kExtraTotalSql, state_.invoiceId);
    EditAdjustment();
    if (VariantToLong(extra->GetField("charges")) != 0)
      adjust_->SetField("extra_charge_total", extra->GetField("total"));
    adjust_->Update();
    state_ = InvoiceState{};
    return true;
  });
}

// ---- The members ----------------------------------------------------------------------

HRESULT CFuelDelivery::CreateFuelDeliveryInvoice(BSTR InvoiceNum, DATE InvoiceDate, BSTR VendorID,
                                                 BOOL PrintCheck) {
  if (!invoices_) return ReportStationNotSetup();
  return GuardMember(kFuelDeliverySource, [&] {
    StartInvoice(purchase::Text(InvoiceNum), InvoiceDate, purchase::Text(VendorID), PrintCheck != FALSE);
    return S_OK;
  });
}

HRESULT CFuelDelivery::get_ID(LONG* pID) {
  if (!pID) return E_POINTER;
  *pID = state_.invoiceId;
  return S_OK;
}

HRESULT CFuelDelivery::AddExpense(BSTR Account, DOUBLE Amount) {
  if (!invoices_ || !HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kFuelDeliverySource, [&] {
    PostExpense(purchase::Text(Account), Amount);
    return S_OK;
  });
}

HRESULT CFuelDelivery::AddAdditionalCost(DOUBLE Amount) {
  if (!invoices_ || !HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kFuelDeliverySource, [&] {
    if (SpreadAdditionalCost(Amount)) return S_OK;
    SetComErrorInfoText(kFuelDeliverySource, msg::kNoProductsForAdditionalCost, kErrGeneral);
    return E_POINTER;
  });
}

HRESULT CFuelDelivery::get_Total(DOUBLE* pTotal) {
  if (!pTotal) return E_POINTER;
  if (!HasInvoice()) return ReportStationNotSetup();
  *pTotal = Total();
  return S_OK;
}

HRESULT CFuelDelivery::CloseInvoice() {
  if (!invoices_ || !HasInvoice()) return purchase::HeaderNotSetup(kFuelDeliverySource);
  return GuardMember(kFuelDeliverySource, [&] {
    FinishInvoice();
    return S_OK;
  });
}

HRESULT CFuelDelivery::AddPayment(BSTR Account, DOUBLE PayAmount, BSTR CheckNumber) {
  if (!invoices_ || !HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kFuelDeliverySource, [&] {
    PostPayment(purchase::Text(Account), PayAmount, purchase::Text(CheckNumber));
    return S_OK;
  });
}

HRESULT CFuelDelivery::AddProductPurchase(SHORT Tank, DOUBLE Gross, DOUBLE Net, DOUBLE UnitCost) {
  if (!invoices_ || !HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kFuelDeliverySource, [&] {
    PostProductLine(Tank, Gross, Net, UnitCost);
    return S_OK;
  });
}

HRESULT CFuelDelivery::AddSalesTax(BSTR Account, DOUBLE Rate) {
  if (!invoices_ || !HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kFuelDeliverySource, [&] {
    if (PostSalesTax(purchase::Text(Account), Rate)) return S_OK;
    SetComErrorInfoText(kFuelDeliverySource, msg::kNoProductsForSalesTax, kErrGeneral);
    return E_POINTER;
  });
}

HRESULT CreateFuelDelivery(IUnknown* outer, CUnknown** object) {
  return CreateObject<CFuelDelivery>(outer, object);
}

HRESULT MakeFuelDelivery(ComPtr<IZovFuelDelivery>* object, CFuelDelivery** local) {
  object->Reset();
  *local = nullptr;
  CUnknown* made = nullptr;
  HRESULT hr = CreateFuelDelivery(nullptr, &made);
  if (FAILED(hr)) return hr;
  hr = made->Init();
  if (SUCCEEDED(hr)) hr = made->NondelegatingQueryInterface(IID_IZovFuelDelivery, object->PutVoid());
  // The creation's own reference goes; a failed Init or query destroys it.
  made->NondelegatingRelease();
  if (SUCCEEDED(hr)) *local = static_cast<CFuelDelivery*>(made);
  return hr;
}

}  // namespace zov
