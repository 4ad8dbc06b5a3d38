// The Marlix import's fuel, tanks, paid-outs and inventory: pump meter
// readings of the period, tank stick readings, fuel price changes at every
// service level, paid-out invoices with item and expense lines, and the
// Setup root's items added or changed.
#include <functional>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/interchange/marlix_states.h"
#include "ledgrin/purchasing/paidout_writer.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"
#include "purchasing_idl.h"

namespace zov::marlix {
namespace {

// ---- Meter readings --------------------------------------------------------------------

class MeterReadingState final : public MarlixState {
 public:
  MeterReadingState(MarlixBuilder& builder, ILedgrinFuelMeters* meters)
      : MarlixState(builder, "MeterReading"), meters_(meters) {}

  // Posted on a level and grade above 0 only.
  void Done() override {
    const std::string raw = Text("ServiceLevelCode");
    const SHORT level = raw.empty() ? Settings().defaultFuelLevel : MappedShort("ServiceLevelCode");
    const SHORT grade = MappedShort("FuelGradeID");
    if (level <= 0 || grade <= 0) return;
    Check(meters_->AddMeterReading(level, grade, NumberValue("Money"), NumberValue("Volume")));
  }

 private:
  ComPtr<ILedgrinFuelMeters> meters_;
};

class FuelSalesState final : public MarlixState {
 public:
  FuelSalesState(MarlixBuilder& builder, PeriodState& period)
      : MarlixState(builder, "FuelSales"), meters_(period.Meters()) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (!NameIs(name, "MeterReading")) return nullptr;
    return std::make_unique<MeterReadingState>(Builder(), meters_.Get());
  }

 private:
  ComPtr<ILedgrinFuelMeters> meters_;
};

// ---- Tanks and prices ------------------------------------------------------------------

// A tank's stick reading: by depth for a tank with a chart, else by volume.
// A tank that is not above 0, or not found, posts nothing.
class ProductStockState final : public MarlixState {
 public:
  ProductStockState(MarlixBuilder& builder, IZovProducts* products)
      : MarlixState(builder, "ProductStock"), products_(products) {}

  void Done() override {
    const SHORT tank = MappedShort("TankID");
    if (tank <= 0) return;
    BOOL found = FALSE;
    Check(products_->FindFirst(tank, &found));
    if (!found) return;
    products_->put_StickDateTime(StickDate());
    BOOL depthOnly = FALSE;
    products_->UseTankChart(&depthOnly);
    if (depthOnly) {
      Check(products_->put_Depth(NumberValue("FuelProductDepth")));
    } else {
      products_->put_Depth(0.0);
      Check(products_->put_Volume(NumberValue("FuelProductVolume")));
    }
    if (!Text("WaterVolume").empty()) Check(products_->put_WaterVolume(NumberValue("WaterVolume")));
    if (!Text("WaterDepth").empty()) Check(products_->put_WaterDepth(NumberValue("WaterDepth")));
  }

 private:
  // ReadingDate and ReadingTime joined by a blank; neither given: now.
  DATE StickDate() const {
    const std::string date = Text("ReadingDate"), time = Text("ReadingTime");
    const std::string text = date.empty() || time.empty() ? date + time : date + " " + time;
    return DateTime(text, What("ReadingDate and ReadingTime"));
  }

  ComPtr<IZovProducts> products_;
};

// A price change of a grade, applied at every service level of the
// station; a row whose level or price cannot be read is passed over.
class ProductPriceState final : public MarlixState {
 public:
  ProductPriceState(MarlixBuilder& builder, PeriodState& period)
      : MarlixState(builder, "ProductPrice"), levels_(period.Levels()), meters_(period.Meters()) {}

  void Done() override {
    const SHORT grade = MappedShort("FuelProductID");
    const double change = NumberValue("NetChange");
    if (grade <= 0 || change == 0.0) return;
    VARIANT_BOOL more = VARIANT_FALSE;
    Check(levels_->MoveFirst(&more));
    while (more) {
      SHORT level = 0;
      if (LevelOfRow(&level)) {
        double price = 0;
        if (SUCCEEDED(meters_->get_Price(level, grade, &price))) meters_->put_Price(level, grade, price + change);
      }
      Check(levels_->MoveNext(&more));
    }
  }

 private:
  bool LevelOfRow(SHORT* level) const {
    Variant value;
    if (FAILED(levels_->GetFieldValue(Bstr("level_no").Get(), value.Put()))) return false;
    try {
      const LONG number = VariantToLong(value);
      if (number < -32768 || number > 32767) return false;
      *level = static_cast<SHORT>(number);
      return true;
    } catch (const VariantConversionError&) {
      return false;
    }
  }

  ComPtr<IZovLevels> levels_;
  ComPtr<ILedgrinFuelMeters> meters_;
};

// The tanks' rows of the shift are made once, when the element is made.
class FuelProductsState final : public MarlixState {
 public:
  FuelProductsState(MarlixBuilder& builder, PeriodState& period)
      : MarlixState(builder, "FuelProducts"),
        period_(period),
        products_(builder.OpenObject<IZovProducts>(MarlixBuilder::kProducts)) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (NameIs(name, "ProductStock")) return std::make_unique<ProductStockState>(Builder(), products_.Get());
    if (NameIs(name, "ProductPrice")) return std::make_unique<ProductPriceState>(Builder(), period_);
    return nullptr;
  }

 private:
  PeriodState& period_;
  ComPtr<IZovProducts> products_;
};

// ---- Paid-outs ---------------------------------------------------------------------------

// The paid-outs of a Paidouts element, written by the paid-out writer on
// the level's station as "Ledgrin.Paidouts" writes them, each call's failure
// reported as that object reports it (its source, texts and codes).
class PaidoutPosting {
 public:
  explicit PaidoutPosting(MarlixBuilder& builder) {
    IZovStation* station = builder.PostingStation();
    Variant stationDb, corpDb;
    if (SUCCEEDED(station->get_StationDAODB(stationDb.Put()))) db_ = DatabaseFromHandle(*stationDb.Get());
    const bool corp = SUCCEEDED(station->get_CorpStationDAODB(corpDb.Put())) && DatabaseFromHandle(*corpDb.Get());
    if (db_ && corp && SUCCEEDED(Call([&] { writer_.Open(station, kDefaultEngineVersion, *db_); }))) return;
    MarlixBuilder::FailToOpen(MarlixBuilder::kPaidouts);
  }
  // The open paid-out is finished and the totals flagged, as the object's
  // release does; like the release, a failure here stops nothing (it is the
  // thread's error info only).
  ~PaidoutPosting() {
    Call([&] { writer_.Close(); });
    Call([&] { FlagTotalsForUpdate(*db_, kUpdateTotalAssets | kUpdateTotalLiab | kUpdateTotalOverShort); });
  }
  PaidoutPosting(const PaidoutPosting&) = delete;
  PaidoutPosting& operator=(const PaidoutPosting&) = delete;

  PaidoutWriter& Writer() { return writer_; }
  // The work on the open paid-out ("Station not setup." without one).
  HRESULT OnPaidout(const std::function<void()>& work) {
    if (!writer_.HasInvoice()) return ReportStationNotSetup(purchase::kPaidoutsSource);
    return Call(work);
  }
  // Any work, through the object's boundary.
  HRESULT Call(const std::function<void()>& work) {
    return GuardMember(purchase::kPaidoutsSource, [&] {
      work();
      return S_OK;
    });
  }

 private:
  dao::Database* db_ = nullptr;
  PaidoutWriter writer_;
};

class PaidoutItemState final : public MarlixState {
 public:
  static constexpr CheckedValue kChecked[] = {{"PackSize", ValueKind::kShort}};
  PaidoutItemState(MarlixBuilder& builder, PaidoutPosting& paidouts)
      : MarlixState(builder, "Item", kChecked), paidouts_(paidouts) {}

  // An item bought; one the station does not know is added first. No ID:
  // nothing.
  void Done() override {
    const std::string id = Text("ID");
    if (id.empty()) return;
    const SHORT packSize = Text("PackSize").empty() ? 1 : ShortValue("PackSize");
    const double qty = NumberValue("Qty"), cost = NumberValue("Cost");
    const HRESULT hr = Buy(id, packSize, qty, cost);
    if (!IsUnknownItem(hr)) return Check(hr);
    const std::string mapped = GetMappedValue("MerchandiseCode");
    const SHORT dept = mapped.empty() ? Settings().newItemDefaultDepartment : MappedShort("MerchandiseCode", mapped);
    IZovInventory* inventory = paidouts_.Writer().Inventory();
    if (!inventory) return Check(ReportStationNotSetup(purchase::kPaidoutsSource));
    const Bstr key(id), description(Text("Description"));
    Check(inventory->AddInvItem(key.Get(), packSize, key.Get(), packSize, NumberValue("List"), cost, dept, 0,
                                description.Get()));
    Check(Buy(id, packSize, qty, cost));
  }

 private:
  HRESULT Buy(const std::string& id, SHORT packSize, double qty, double cost) {
    if (!paidouts_.Writer().Inventory()) return ReportStationNotSetup(purchase::kPaidoutsSource);
    return paidouts_.OnPaidout(
        [&] { paidouts_.Writer().PostItemPurchase(id, packSize, nullptr, nullptr, qty, cost, ""); });
  }

  PaidoutPosting& paidouts_;
};

class ExpenseState final : public MarlixState {
 public:
  ExpenseState(MarlixBuilder& builder, PaidoutPosting& paidouts) : MarlixState(builder, "Expense"), paidouts_(paidouts) {}

  // The mapped account (empty when the map has none for it), or the
  // builder's default when none came; no account: nothing.
  void Done() override {
    const std::string account =
        Text("ExpenseAccount").empty() ? Settings().paidoutExpenseAccount : GetMappedValue("ExpenseAccount");
    if (account.empty()) return;
    const double cost = NumberValue("Cost");
    Check(paidouts_.OnPaidout([&] { paidouts_.Writer().PostAccountAmount(account, cost, true); }));
  }

 private:
  PaidoutPosting& paidouts_;
};

// A Paidout: its invoice is created at its first child, whatever its name,
// and totalled at its Done. One without children creates and totals
// nothing (the writer may still hold the previous Paidout's invoice open,
// which is not this element's to total).
class PaidoutState final : public MarlixState {
 public:
  static constexpr CheckedValue kChecked[] = {{"ReferenceNumber", ValueKind::kLong},
                                              {"InvoiceDate", ValueKind::kDate},
                                              {"DueDate", ValueKind::kDate}};
  PaidoutState(MarlixBuilder& builder, PaidoutPosting& paidouts)
      : MarlixState(builder, "Paidout", kChecked), paidouts_(paidouts) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (!created_) PostHeader();
    if (NameIs(name, "Item")) return std::make_unique<PaidoutItemState>(Builder(), paidouts_);
    if (NameIs(name, "Expense")) return std::make_unique<ExpenseState>(Builder(), paidouts_);
    return nullptr;
  }

  void Done() override {
    if (created_) Check(paidouts_.OnPaidout([&] { paidouts_.Writer().TotalPaidout(); }));
  }

 private:
  void PostHeader() {
    PaidoutHeader header;
    header.vendorId = Text("VendorID");
    if (header.vendorId.empty()) header.vendorId = GetMappedValue("SupplierName");
    header.invoiceNum = Text("InvoiceNumber");
    header.remark = Text("Remark");
    header.referenceNumber = LongValue("ReferenceNumber");
    header.invoiceDate = DateValue("InvoiceDate");
    header.dueDate = DateValue("DueDate");
    header.printCheck = false;
    Check(paidouts_.Call([&] { paidouts_.Writer().CreatePaidout(header); }));
    created_ = true;
  }

  PaidoutPosting& paidouts_;
  bool created_ = false;
};

// Paidouts: one paid-out writer for its Paidout elements; it closes each
// invoice at the next one's create and the last as the element's state goes.
class PaidoutsState final : public MarlixState {
 public:
  explicit PaidoutsState(MarlixBuilder& builder) : MarlixState(builder, "Paidouts"), paidouts_(builder) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (!NameIs(name, "Paidout")) return nullptr;
    return std::make_unique<PaidoutState>(Builder(), paidouts_);
  }

 private:
  PaidoutPosting paidouts_;
};

// ---- Setup -------------------------------------------------------------------------------

// An item added or changed. With LinkToID the ID is a further UPC of the
// item LinkToID names. A value not given keeps what the found item holds;
// a MerchandiseCode that maps to nothing keeps a found item's department
// (a new item takes the builder's default).
class SetupItemState final : public MarlixState {
 public:
  static constexpr CheckedValue kChecked[] = {{"PackSize", ValueKind::kShort},
                                              {"SubMerchandiseCode", ValueKind::kShort}};
  SetupItemState(MarlixBuilder& builder, IZovInventory* inventory)
      : MarlixState(builder, "Item", kChecked), inventory_(inventory) {}

  void Done() override {
    const std::string link = Text("LinkToID"), id = Text("ID");
    const SHORT packSize = ShortValue("PackSize");
    const std::string itemId = link.empty() ? id : link;
    const SHORT upcPackSize = !link.empty() && !NameIs(id.c_str(), link.c_str()) ? 1 : packSize;
    const Bstr upc(id), item(itemId);

    VARIANT_BOOL found = VARIANT_FALSE;
    Check(inventory_->FindUPC(upc.Get(), upcPackSize, &found));
    if (!found) Check(inventory_->FindID(item.Get(), packSize, &found));

    const bool keep = found != VARIANT_FALSE;
    const double list = keep && Text("List").empty() ? ColumnNumber("unit_list") : NumberValue("List");
    const double cost = keep && Text("Cost").empty() ? ColumnNumber("unit_cost") : NumberValue("Cost");
    const SHORT subdept =
        keep && Text("SubMerchandiseCode").empty() ? ColumnShort("subdepartment") : ShortValue("SubMerchandiseCode");
    const std::string description =
        keep && Text("Description").empty() ? ColumnText("description") : Text("Description");
    const std::string mapped = Text("MerchandiseCode").empty() ? std::string() : GetMappedValue("MerchandiseCode");
    SHORT dept = Settings().newItemDefaultDepartment;
    if (!mapped.empty())
      dept = MappedShort("MerchandiseCode", mapped);
    else if (keep)
      dept = ColumnShort("department");

    const Bstr text(description);
    if (keep)
      Check(inventory_->EditInvItem(upc.Get(), upcPackSize, list, cost, dept, subdept, text.Get()));
    else
      Check(inventory_->AddInvItem(item.Get(), packSize, upc.Get(), upcPackSize, list, cost, dept, subdept,
                                   text.Get()));
  }

 private:
  // A column of the found item, standing for a value not given. A read
  // that fails raises with the inventory object's error, and a value that is
  // no number of the column's kind throws VariantConversionError: written
  // back as 0 or "", it would change the item. Either fails the Setup, whose
  // level then takes back what it wrote.
  Variant Column(const char* name) const {
    Variant value;
    Check(inventory_->GetFieldValue(Bstr(name).Get(), value.Put()));
    return value;
  }
  double ColumnNumber(const char* name) const { return VariantToDouble(Column(name)); }
  SHORT ColumnShort(const char* name) const {
    const LONG value = VariantToLong(Column(name));
    if (value < -32768 || value > 32767) throw VariantConversionError(DISP_E_OVERFLOW);
    return static_cast<SHORT>(value);
  }
  std::string ColumnText(const char* name) const { return VariantToString(Column(name)); }

  ComPtr<IZovInventory> inventory_;
};

class InventoryState final : public MarlixState {
 public:
  explicit InventoryState(MarlixBuilder& builder)
      : MarlixState(builder, "Inventory"), inventory_(builder.OpenObject<IZovInventory>(MarlixBuilder::kInventory)) {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (!NameIs(name, "Item")) return nullptr;
    return std::make_unique<SetupItemState>(Builder(), inventory_.Get());
  }

 private:
  ComPtr<IZovInventory> inventory_;
};

class SetupState final : public MarlixState {
 public:
  explicit SetupState(MarlixBuilder& builder) : MarlixState(builder, "Setup") {}

  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
    if (!NameIs(name, "Inventory")) return nullptr;
    return std::make_unique<InventoryState>(Builder());
  }
};

}  // namespace

std::unique_ptr<HierarchyDataBuilderState> MakeFuelSales(MarlixBuilder& builder, PeriodState& period) {
  return std::make_unique<FuelSalesState>(builder, period);
}

std::unique_ptr<HierarchyDataBuilderState> MakeFuelProducts(MarlixBuilder& builder, PeriodState& period) {
  return std::make_unique<FuelProductsState>(builder, period);
}

std::unique_ptr<HierarchyDataBuilderState> MakePaidouts(MarlixBuilder& builder) {
  return std::make_unique<PaidoutsState>(builder);
}

std::unique_ptr<HierarchyDataBuilderState> MakeSetup(MarlixBuilder& builder) {
  return std::make_unique<SetupState>(builder);
}

}  // namespace zov::marlix
