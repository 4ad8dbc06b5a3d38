// The Marlix import's Period and what it posts of sales and money drops:
// each Sale one sale of the sales object (header at its first child that is
// not a fuel line, item lines with unknown items created, tax lines, the
// totals and the close at its Done), each fuel line of a sale a meter
// reading of the period, each envelope or bill-reader drop a deposit.
#include "ledgrin/interchange/marlix_states.h"
#include "posting_idl.h"

namespace zov::marlix {
namespace {

// ---- Sales -------------------------------------------------------------------------------

class SaleItemState final : public MarlixState {
 public:
  static constexpr CheckedValue kChecked[] = {{"PackSize", ValueKind::kShort}};
  SaleItemState(MarlixBuilder& builder, ILedgrinSales* sales)
      : MarlixState(builder, "Item", kChecked), sales_(sales) {}

  // The line; an item the station does not know is added (its UPC the id,
  // its department the mapped MerchandiseCode or the builder's default, its
  // cost the department's for the price) and the line posted again.
  void Done() override {
    const Bstr id(Text("ID"));
    const SHORT packSize = ShortValue("PackSize");
    const double qty = NumberValue("SalesQuantity"), list = NumberValue("ActualSellPrice"),
                 discount = NumberValue("DiscountAmount");
    const HRESULT hr = sales_->AddItemSale(id.Get(), packSize, qty, list, discount);
    if (!IsUnknownItem(hr)) return Check(hr);
    const std::string mapped = GetMappedValue("MerchandiseCode");
    const SHORT dept = mapped.empty() ? Settings().newItemDefaultDepartment : MappedShort("MerchandiseCode", mapped);
    double cost = 0;
    sales_->GetDeptCost(dept, list, &cost);  // an unknown department leaves the cost 0
    const Bstr description(Text("Description"));
    Check(sales_->AddInvItem(id.Get(), packSize, id.Get(), packSize, list, cost, dept, 0, description.Get()));
    Check(sales_->AddItemSale(id.Get(), packSize, qty, list, discount));
  }

 private:
  ComPtr<ILedgrinSales> sales_;
};

class SaleTaxState final : public MarlixState {
 public:
  SaleTaxState(MarlixBuilder& builder, ILedgrinSales* sales) : MarlixState(builder, "Tax"), sales_(sales) {}

  void Done() override {
    std::string account = Text("Account");
    if (account.empty()) account = "SALES TAX";
    Check(sales_->AddSalesTax(Bstr(account).Get(), NumberValue("Amount")));
  }

 private:
  ComPtr<ILedgrinSales> sales_;
};

// A fuel line of a sale is no sale line: it becomes a meter reading of the
// period, on a grade and level that are not 0 (negative ones included).
class SaleFuelState final : public MarlixState {
 public:
  SaleFuelState(MarlixBuilder& builder, ILedgrinFuelMeters* meters) : MarlixState(builder, "Fuel"), meters_(meters) {}

  void Done() override {
    const SHORT grade = MappedShort("FuelGradeID");
    const SHORT level = Text("ServiceLevelCode").empty() ? Settings().defaultFuelLevel : MappedShort("ServiceLevelCode");
    if (grade == 0 || level == 0) return;
    Check(meters_->AddMeterReading(level, grade, NumberValue("SalesAmount"), NumberValue("SalesQuantity")));
  }

 private:
  ComPtr<ILedgrinFuelMeters> meters_;
};

// A Sale: its header is posted at its first child that is not "Fuel", with
// the values that came before it; its Done totals and closes a sale that
// was created.
class SaleState final : public MarlixState {
 public:
  static constexpr CheckedValue kChecked[] = {{"BeginDate", ValueKind::kDate}, {"EndDate", ValueKind::kDate}};
  SaleState(MarlixBuilder& builder, PeriodState& period, ILedgrinSales* sales)
      : MarlixState(builder, "Sale", kChecked), period_(period), sales_(sales) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (NameIs(name, "Fuel")) return std::make_unique<SaleFuelState>(Builder(), period_.Meters());
    if (!created_) PostHeader();  // also for a child that is then refused
    if (NameIs(name, "Item")) return std::make_unique<SaleItemState>(Builder(), sales_.Get());
    if (NameIs(name, "Tax")) {
      taxLineSeen_ = true;
      return std::make_unique<SaleTaxState>(Builder(), sales_.Get());
    }
    return nullptr;
  }

  void Done() override {
    if (!created_) return;
    Check(sales_->TotalSaleLineItems());
    // The tax lines given are the sale's taxes; without any, a taxable sale
    // has them worked out.
    if (taxable_ && !taxLineSeen_) Check(sales_->TotalSalesTax());
    Check(sales_->CloseSale(FALSE));
  }

 private:
  void PostHeader() {
    const Bstr customer(Text("CustomerID")), name(Text("CustomerName")), reference(Text("ReferenceNumber")),
        postType(Settings().salePostType);
    const DATE in = DateValue("BeginDate"), out = DateValue("EndDate");
    // Taxable unless a Taxable value other than TRUE (any case) came.
    taxable_ = !HasValue("Taxable") || NameIs(GetValue("Taxable").c_str(), "TRUE");
    Check(sales_->CreateSale(customer.Get(), name.Get(), reference.Get(), in, out, taxable_ ? TRUE : FALSE, FALSE,
                             postType.Get()));
    created_ = true;
    const std::string card = Text("CardNumber");
    if (!card.empty()) sales_->SetCardNumber(Bstr(card).Get());  // the sale stands without it
  }

  PeriodState& period_;
  ComPtr<ILedgrinSales> sales_;
  bool created_ = false;
  bool taxable_ = true;
  bool taxLineSeen_ = false;
};

// Sales: the sales object of its Sale elements, one sale open at a time.
class SalesState final : public MarlixState {
 public:
  SalesState(MarlixBuilder& builder, PeriodState& period)
      : MarlixState(builder, "Sales"), period_(period), sales_(builder.OpenObject<ILedgrinSales>(MarlixBuilder::kSales)) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (!NameIs(name, "Sale")) return nullptr;
    return std::make_unique<SaleState>(Builder(), period_, sales_.Get());
  }

 private:
  PeriodState& period_;
  ComPtr<ILedgrinSales> sales_;
};

// ---- Money drops -------------------------------------------------------------------------

// An envelope or bill-reader drop: a deposit into the builder's envelope
// drop account, dated by its BeginDate; a drop of exactly 0 posts nothing.
class DropState final : public MarlixState {
 public:
  static constexpr CheckedValue kChecked[] = {{"BeginDate", ValueKind::kDate}};
  DropState(MarlixBuilder& builder, const char* element, const char* amountName, ILedgrinDeposits* deposits)
      : MarlixState(builder, element, kChecked), amountName_(amountName), deposits_(deposits) {}

  void Done() override {
    const double amount = NumberValue(amountName_);
    if (amount == 0.0) return;
    const DATE date = DateValue("BeginDate");
    Check(deposits_->AddDeposit(Bstr(Settings().envelopeDropAccount).Get(), date, 1, Bstr("").Get(), amount));
  }

 private:
  const char* amountName_;
  ComPtr<ILedgrinDeposits> deposits_;
};

class MoneyDropsState final : public MarlixState {
 public:
  explicit MoneyDropsState(MarlixBuilder& builder)
      : MarlixState(builder, "MoneyDrops"), deposits_(builder.OpenObject<ILedgrinDeposits>(MarlixBuilder::kDeposits)) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (NameIs(name, "Envelope"))
      return std::make_unique<DropState>(Builder(), "Envelope", "EnvelopeDropTotal", deposits_.Get());
    if (NameIs(name, "BillReader"))
      return std::make_unique<DropState>(Builder(), "BillReader", "DepositBillReadersAmount", deposits_.Get());
    return nullptr;
  }

 private:
  ComPtr<ILedgrinDeposits> deposits_;
};

}  // namespace

// ---- The Period ----------------------------------------------------------------------------

std::unique_ptr<HierarchyDataBuilderState> PeriodState::CreateChild(const char* name) {
  if (NameIs(name, "Sales")) {
    totalsWanted_ = true;
    return std::make_unique<SalesState>(Builder(), *this);
  }
  if (NameIs(name, "FuelSales")) {
    totalsWanted_ = true;
    return MakeFuelSales(Builder(), *this);
  }
  if (NameIs(name, "MoneyDrops")) return std::make_unique<MoneyDropsState>(Builder());
  if (NameIs(name, "FuelProducts")) return MakeFuelProducts(Builder(), *this);
  if (NameIs(name, "Paidouts")) return MakePaidouts(Builder());
  return nullptr;
}

void PeriodState::Done() {
  if (meters_ && totalsWanted_) meters_->TotalMeterReadings();
}

ILedgrinFuelMeters* PeriodState::Meters() {
  if (!meters_) meters_ = Builder().OpenObject<ILedgrinFuelMeters>(MarlixBuilder::kMeters);
  return meters_.Get();
}

IZovLevels* PeriodState::Levels() {
  if (!levels_) levels_ = Builder().OpenObject<IZovLevels>(MarlixBuilder::kLevels);
  return levels_.Get();
}

std::unique_ptr<HierarchyDataBuilderState> MakePeriod(MarlixBuilder& builder) {
  return std::make_unique<PeriodState>(builder);
}

}  // namespace zov::marlix
