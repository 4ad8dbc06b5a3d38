// What the Marlix import's element states share: the base state with its
// value readers (text, number, whole number, date and time, mapped values),
// the checks of typed values as they arrive, the posting-call check, and
// the makers of the root states. Inside ledgrin/interchange only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "fuel_idl.h"
#include "ledgrin/interchange/marlix_builder.h"
#include "platform/com/ptr.h"

namespace zov {

// One posting object an element creates: its class, the interface asked
// for, the name its creation and open texts give, and whether it is
// initialised after the open (the tanks' rows of the shift).
struct MarlixBuilder::PostingObject {
  const CLSID* clsid;
  const IID* iid;
  const char* name;
  bool initInventory;
};

namespace marlix {

// How a value arriving in an element is checked.
enum class ValueKind { kDate, kShort, kLong };
struct CheckedValue {
  const char* name;
  ValueKind kind;
};
// An element's checked values, in a static array.
struct CheckedValues {
  const CheckedValue* rows = nullptr;
  size_t count = 0;
  template <size_t N>
  constexpr CheckedValues(const CheckedValue (&r)[N]) : rows(r), count(N) {}
  constexpr CheckedValues() = default;
};

// A value of the vocabulary that is no value of its kind: its element and
// name, and the text given. Code 0 (0x80042015 at the caller).
class ValueError : public MessageException {
 public:
  using MessageException::MessageException;
};

// The leading decimal number of a text (blanks, sign, digits, point,
// exponent); 0 when it has none.
double Number(std::string_view text);
// The same, throwing ValueError naming `what` when the C library reads the
// text as no finite number ("NaN", "inf", "Infinity", "1e309"): a station
// keeps no such amount, and taking it as 0 would post a wrong one.
double FiniteNumber(const std::string& text, const std::string& what);
// The leading whole number of a text, as atol reads it (0 without digits);
// false when it lies outside [low, high].
bool ParseWholeNumber(std::string_view text, LONG low, LONG high, LONG* out);
// The same, throwing ValueError naming `what` when it lies outside.
LONG WholeNumber(const std::string& text, LONG low, LONG high, const std::string& what);
// The text as a date and time in the runtime's text forms; the machine's
// local date and time now when it is empty; throws ValueError naming `what`
// when it is no date.
DATE DateTime(const std::string& text, const std::string& what);

// Throws FailedCall with the thread's error text ("The posting call failed."
// when there is none) and hr when hr failed.
void Check(HRESULT hr);
// The posting objects' "Unknown inventory item" failure (low 16 bits 8195).
bool IsUnknownItem(HRESULT hr);

// The base of every element state: the element's values (first of a name
// kept), checked as they arrive, and the readers the postings use.
class MarlixState : public HierarchyDataBuilderStateStringMapMapper {
 public:
  MarlixState(MarlixBuilder& builder, const char* element, CheckedValues checked = {})
      : HierarchyDataBuilderStateStringMapMapper(&builder), builder_(builder), element_(element), checked_(checked) {}

  void AddValue(const std::string& name, const std::string& value) override;
  void AddValue(const char* name, const char* value) override;

 protected:
  MarlixBuilder& Builder() const { return builder_; }
  const MarlixSettings& Settings() const { return builder_.Settings(); }

  std::string Text(const char* name) const { return GetValue(name); }
  double NumberValue(const char* name) const { return FiniteNumber(GetValue(name), What(name)); }
  // A value read as a short; empty: 0.
  SHORT ShortValue(const char* name) const;
  LONG LongValue(const char* name) const;
  // A date and time value (as it was read when it arrived); absent: now.
  DATE DateValue(const char* name) const;
  // The mapped value read as a short; 0 when the map gives the empty text.
  SHORT MappedShort(const char* name) const { return MappedShort(name, GetMappedValue(name)); }
  // The same for the value's translation already looked up.
  SHORT MappedShort(const char* name, const std::string& mapped) const;
  // "Sale BeginDate": how an error names a value of this element.
  std::string What(const char* name) const { return std::string(element_) + " " + name; }

 private:
  void CheckArriving(const std::string& name, const std::string& value);

  MarlixBuilder& builder_;
  const char* element_;
  CheckedValues checked_;
  std::map<std::string, DATE> dates_;  // the checked dates, as read
};

// The root states.
std::unique_ptr<HierarchyDataBuilderState> MakePeriod(MarlixBuilder& builder);
std::unique_ptr<HierarchyDataBuilderState> MakeSetup(MarlixBuilder& builder);

// A Period: its children, and the fuel-meters and levels objects its
// elements share, made at their first need and released with it. Its Done
// totals the meter readings when a Sales or FuelSales child was asked for
// and the meters were made; a failed total is not reported (a station
// without fuel setup has nothing to total).
class PeriodState final : public MarlixState {
 public:
  explicit PeriodState(MarlixBuilder& builder) : MarlixState(builder, "Period") {}
  std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override;
  void Done() override;

  ILedgrinFuelMeters* Meters();
  IZovLevels* Levels();

 private:
  ComPtr<ILedgrinFuelMeters> meters_;
  ComPtr<IZovLevels> levels_;
  bool totalsWanted_ = false;
};

// The Period's children of the fuel and purchase side
// (marlix_fuel_purchases.cpp).
std::unique_ptr<HierarchyDataBuilderState> MakeFuelSales(MarlixBuilder& builder, PeriodState& period);
std::unique_ptr<HierarchyDataBuilderState> MakeFuelProducts(MarlixBuilder& builder, PeriodState& period);
std::unique_ptr<HierarchyDataBuilderState> MakePaidouts(MarlixBuilder& builder);

}  // namespace marlix
}  // namespace zov
