// The fuel delivery writer: opening and closing, the header, product lines
// with their extra charges, additional cost, sales tax, expenses, payments
// and the close.
#include "ledgrin/purchasing/fuel_delivery_writer.h"

#include <cassert>
#include <exception>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/purchasing/purchase_internal.h"

namespace zov {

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

// ---- The life cycle -------------------------------------------------------------------

FuelDeliveryWriter::~FuelDeliveryWriter() {
  try {
    Close();
  } catch (const std::exception&) {
  }
}

void FuelDeliveryWriter::Go(State next) {
  [[maybe_unused]] const bool allowed =
      (state_ == State::kClosed && next == State::kOpen) || (state_ == State::kOpen && next == State::kInvoice) ||
      (state_ == State::kInvoice && next == State::kOpen) || (state_ == State::kOpen && next == State::kClosed);
  assert(allowed && "a fuel delivery writer's state changes only as its table says");
  switch (next) {
    case State::kClosed:
      assert(!db_ && !invoices_ && invoice_.invoiceId == 0);
      break;
    case State::kOpen:
      assert(db_ && invoices_ && invoice_.invoiceId == 0);
      break;
    case State::kInvoice:
      assert(db_ && invoices_ && invoice_.invoiceId != 0);
      break;
  }
  state_ = next;
}

dao::Database& FuelDeliveryWriter::Database() const {
  assert(IsOpen() && db_);
  return *db_;
}

void FuelDeliveryWriter::Open(IZovStation* station, dao::Database& db, LONG version) {
  assert(state_ == State::kClosed);
  invoices_ = db.OpenRecordset(kInvoicesSql, dao::RecordsetType::Dynaset);
  station_ = ComPtr<IZovStation>(station);
  db_ = &db;
  vendors_.Bind(station, version);
  kept_.Bind(&db);
  Go(State::kOpen);
}

void FuelDeliveryWriter::CloseSets() {
  for (auto* set : {&invoices_, &details_, &charges_, &adjust_}) {
    try {
      CloseRecordset(set);
    } catch (const std::exception&) {
      set->reset();
    }
  }
}

void FuelDeliveryWriter::Close() {
  if (state_ == State::kClosed) return;
  // An invoice still open is finished, not dropped: its header would keep a
  // total of 0 that no line carries. A failure there (the caller rolled the
  // invoice back) leaves nothing to finish.
  if (HasInvoice()) {
    try {
      FinishInvoice();
    } catch (const std::exception&) {
      ForgetInvoice();
    }
  }
  CloseSets();
  std::exception_ptr failure;
  try {
    FlagTotalsForUpdate(*db_, kUpdateTotalAssets | kUpdateTotalLiab | kUpdateTotalOverShort);
  } catch (...) {
    failure = std::current_exception();
  }
  kept_.Release();
  vendors_.Release();
  vendors_.Bind(nullptr, 0);
  db_ = nullptr;
  station_.Reset();
  Go(State::kClosed);
  if (failure) std::rethrow_exception(failure);
}

void FuelDeliveryWriter::ForgetInvoice() {
  if (!HasInvoice()) return;
  invoice_ = InvoiceState{};
  Go(State::kOpen);
}

// ---- Units of work ------------------------------------------------------------------

template <class Body>
bool FuelDeliveryWriter::Unit(Body&& body, bool keepOnFalse) {
  assert(HasInvoice() && "units write the open invoice");
  const InvoiceState saved = invoice_;
  WriteLevel level(*db_);
  try {
    const bool done = body();
    if (done || keepOnFalse)
      level.Commit();
    else
      level.Rollback();
    return done;
  } catch (...) {
    purchase::RollbackQuietly(level);
    invoice_ = saved;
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

void FuelDeliveryWriter::EditAdjustment() {
  if (!adjust_) adjust_ = db_->OpenRecordset(kAdjustSql, dao::RecordsetType::Dynaset);
  const Variant key[] = {Variant::FromLong(invoice_.invoiceId)};
  if (adjust_->FindFirst("id = ?", key)) {
    adjust_->Edit();
    return;
  }
  adjust_->AddNew();
  adjust_->SetField("id", key[0]);
}

// ---- The work -------------------------------------------------------------------------

LONG FuelDeliveryWriter::StartInvoice(std::string_view invoiceNum, DATE invoiceDate, std::string_view vendorId,
                                      bool printCheck) {
  if (!IsOpen()) throw CodedError(kErrBuilder, msg::kStationNotSetup);
  const DATE day = purchase::DayOf(invoiceDate, "InvoiceDate");
  // The open invoice is finished first; when that fails, nothing new is
  // written. One whose header a client's rollback took is only forgotten.
  if (HasInvoice()) {
    if (InvoiceExists(kept_, invoice_.invoiceId, "F"))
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
  invoice_ = InvoiceState{};
  invoice_.invoiceId = id;
  invoice_.paysOnGross = found && terms.paysOnGross;
  Go(State::kInvoice);
  return id;
}

void FuelDeliveryWriter::PostProductLine(SHORT tank, double gross, double net, double unitCost) {
  assert(HasInvoice() && "posts go to the open invoice");
  CheckFinite(gross, "Gross");
  CheckFinite(net, "Net");
  CheckFinite(unitCost, "UnitCost");
  const double lineTotal = calc::RoundTo(unitCost * (invoice_.paysOnGross ? gross : net), 2);
  const Money line = Money::Of(lineTotal, "The line's total");
  dao::Database& db = *db_;
  Unit([&] {
    if (!details_) details_ = db.OpenRecordset(kDetailsSql, dao::RecordsetType::Dynaset);
    if (!charges_) charges_ = db.OpenRecordset(kChargesSql, dao::RecordsetType::Dynaset);
    const Variant id = Variant::FromLong(invoice_.invoiceId);
    const Variant tankNo = Variant::FromShort(tank);
    details_->AddNew();
    details_->SetField("id", id);
    details_->SetField("tank_no", tankNo);
    details_->SetField("gross", Variant::FromDouble(gross));
    details_->SetField("net", Variant::FromDouble(net));
    details_->SetField("unit_cost", Variant::FromDouble(unitCost));
    details_->SetField("total", Variant::FromDouble(lineTotal));
    details_->Update();
    invoice_.total += line;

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
      invoice_.total += charge;
    }
    return true;
  });
}

bool FuelDeliveryWriter::SpreadAdditionalCost(double amount) {
  assert(HasInvoice() && "posts go to the open invoice");
  const double a = calc::RoundTo(CheckFinite(amount, "Amount"), 2);
  const Money cost = Money::Of(a, "Amount");
  dao::Database& db = *db_;
  const char* volumeColumn = invoice_.paysOnGross ? "gross" : "net";
  double base = 0;
  {
    auto sums = Snapshot(db, kVolumeSql, invoice_.invoiceId);
    base = VariantToDouble(sums->GetField(invoice_.paysOnGross ? "sum_gross" : "sum_net"));
  }
  if (base == 0) return false;
  return Unit([&] {
    // A second additional cost replaces the first, in the total too.
    invoice_.total -= invoice_.additionalCost;
    invoice_.total += cost;
    invoice_.additionalCost = cost;

    const Variant key[] = {Variant::FromLong(invoice_.invoiceId)};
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

bool FuelDeliveryWriter::PostSalesTax(std::string_view account, double rate) {
  assert(HasInvoice() && "posts go to the open invoice");
  CheckFinite(rate, "Rate");
  dao::Database& db = *db_;
  // The rate stays written when there is nothing to tax.
  return Unit(
      [&] {
        EditAdjustment();
        adjust_->SetField("tax_rate", Variant::FromDouble(rate));
        adjust_->Update();
        auto products = Snapshot(db, kProductTotalSql, invoice_.invoiceId);
        if (VariantToLong(products->GetField("lines")) == 0) return false;
        // Products only: extra charges and additional cost are not taxed.
        const double tax = calc::RoundTo(rate * VariantToDouble(products->GetField("tot")), 2);
        const Money amount = Money::Of(tax, "The sales tax");
        AddInvoiceAccountAmount(db, invoice_.invoiceId, account, tax);
        invoice_.total += amount;
        return true;
      },
      true);
}

void FuelDeliveryWriter::PostExpense(std::string_view account, double amount) {
  assert(HasInvoice() && "posts go to the open invoice");
  const Money money = Money::Of(amount, "Amount");
  Unit([&] {
    AddInvoiceAccountAmount(*db_, invoice_.invoiceId, account, amount);
    invoice_.total += money;
    return true;
  });
}

void FuelDeliveryWriter::PostPayment(std::string_view account, double amount, std::string_view checkNumber) {
  assert(HasInvoice() && "posts go to the open invoice");
  const Money money = Money::Of(amount, "PayAmount");
  Unit([&] {
    AddInvoicePayment(kept_, invoice_.invoiceId, "F", account, amount, checkNumber);
    invoice_.paid += money;
    return true;
  });
}

void FuelDeliveryWriter::FinishInvoice() {
  assert(HasInvoice() && "only an open invoice is finished");
  dao::Database& db = *db_;
  Unit([&] {
    CloseVendorInvoice(kept_, invoice_.invoiceId, invoice_.total.ToDouble(), ClosingShift::Null());
    // Every closed invoice has its adjustment row.
    auto extra = Snapshot(db, kExtraTotalSql, invoice_.invoiceId);
    EditAdjustment();
    if (VariantToLong(extra->GetField("charges")) != 0)
      adjust_->SetField("extra_charge_total", extra->GetField("total"));
    adjust_->Update();
    return true;
  });
  invoice_ = InvoiceState{};
  Go(State::kOpen);
}

}  // namespace zov
