// The Marlix import's builder: the roots as units of the station's
// transaction, the failure of a tree, the posting objects, and the value
// readers every element state uses.
#include "ledgrin/interchange/marlix_builder.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "ledgrin/base/clock.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/interchange/marlix_states.h"
#include "ledgrin/purchasing/fuel_invoice_builder.h"
#include "masterdata_idl.h"
#include "platform/comserver/com_error.h"
#include "posting_idl.h"
#include "purchasing_idl.h"

namespace zov {

// The objects the elements create, with the names of their texts.
const MarlixBuilder::PostingObject MarlixBuilder::kInventory = {&CLSID_ZovInventory, &IID_IZovInventory,
                                                                "Ledgrin.Inventory", false};
const MarlixBuilder::PostingObject MarlixBuilder::kSales = {&CLSID_LedgrinSales, &IID_ILedgrinSales, "Ledgrin.Sale",
                                                            false};
const MarlixBuilder::PostingObject MarlixBuilder::kDeposits = {&CLSID_LedgrinDeposits, &IID_ILedgrinDeposits,
                                                               "Ledgrin.Deposits", false};
const MarlixBuilder::PostingObject MarlixBuilder::kProducts = {&CLSID_ZovProducts, &IID_IZovProducts,
                                                               "Ledgrin.Products", true};
const MarlixBuilder::PostingObject MarlixBuilder::kPaidouts = {&CLSID_ZovPaidouts, &IID_IZovPaidouts,
                                                               "Ledgrin.Paidouts", false};
const MarlixBuilder::PostingObject MarlixBuilder::kMeters = {&CLSID_LedgrinFuelMeters, &IID_ILedgrinFuelMeters,
                                                             "Ledgrin.MeterReadings", false};
const MarlixBuilder::PostingObject MarlixBuilder::kLevels = {&CLSID_ZovLevels, &IID_IZovLevels, "Ledgrin.Levels",
                                                             false};

namespace {

std::string Formatted(const char* format, const char* name) {
  char text[128];
  std::snprintf(text, sizeof text, format, name);
  return text;
}

}  // namespace

// ---- Roots and failures ------------------------------------------------------------

MarlixBuilder::~MarlixBuilder() {
  if (state_ != State::kIdle) GiveUpTree(0);
}

void MarlixBuilder::Go(State next) {
  [[maybe_unused]] const bool allowed =
      (state_ == State::kIdle && next == State::kOpen) || (state_ == State::kOpen && next == State::kIdle) ||
      (state_ == State::kOpen && next == State::kIgnoring) || (state_ == State::kIgnoring && next == State::kIdle);
  assert(allowed && "the Marlix builder's state changes only as its table says");
  switch (next) {
    case State::kIdle:
      assert(Depth() == 0 && path_.empty() && !levelStation_ && ignoring_ == 0);
      break;
    case State::kOpen:
      // The root is pushed right after.
      assert(Depth() == 0 && path_.empty() && !levelStation_ && ignoring_ == 0);
      break;
    case State::kIgnoring:
      assert(Depth() == 0 && path_.empty() && !levelStation_ && ignoring_ != 0);
      break;
  }
  state_ = next;
}

bool MarlixBuilder::Create(const char* name) {
  const std::string element = name ? name : "";
  if (state_ == State::kIgnoring) {
    // Only a new root ends the failed tree early: neither root name is a
    // child anywhere in the vocabulary.
    if (!NameIs(name, "Period") && !NameIs(name, "Setup")) return false;
    ignoring_ = 0;
    Go(State::kIdle);
  }
  const size_t depth = Depth();
  try {
    const bool accepted = depth == 0 ? OpenRoot(element) : HierarchyDataBuilder::Create(element.c_str());
    if (accepted) path_.push_back(element);
    assert(state_ != State::kOpen || path_.size() == Depth());
    return accepted;
  } catch (...) {
    // The client did not get the element: it holds what it held.
    Fail(depth, Path(element), std::current_exception());
  }
}

void MarlixBuilder::AddValueString(const std::string& name, const std::string& value) {
  if (state_ != State::kOpen) return;
  assert(Depth() != 0 && path_.size() == Depth());
  try {
    HierarchyDataBuilder::AddValueString(name, value);
  } catch (...) {
    Fail(Depth(), Path(), std::current_exception());
  }
}

void MarlixBuilder::AddValue(const char* name, const char* value) {
  AddValueString(name ? name : "", value ? value : "");
}

void MarlixBuilder::Done() {
  if (state_ == State::kIgnoring) {
    if (--ignoring_ == 0) Go(State::kIdle);
    return;
  }
  if (state_ == State::kIdle) return;
  const size_t depth = Depth();
  assert(depth != 0 && path_.size() == depth);
  try {
    if (depth == 1) {
      FinishRoot();
    } else {
      HierarchyDataBuilder::Done();
      path_.pop_back();
    }
  } catch (...) {
    // The client takes the element as ended; the path still names it.
    Fail(depth - 1, Path(), std::current_exception());
  }
}

bool MarlixBuilder::OpenRoot(const std::string& name) {
  const bool period = NameIs(name.c_str(), "Period");
  if (!period && !NameIs(name.c_str(), "Setup")) return false;
  Go(State::kOpen);
  Push(period ? marlix::MakePeriod(*this) : marlix::MakeSetup(*this));
  return true;
}

void MarlixBuilder::FinishRoot() {
  assert(state_ == State::kOpen && Depth() == 1);
  Top()->Done();
  // The root's objects finish their work (a paid-out still open is closed
  // by its object's release) inside the level.
  DiscardOpenElements();
  if (levelStation_) {
    marlix::Check(levelStation_->CommitTrans());
    levelStation_.Reset();
  }
  path_.clear();
  Go(State::kIdle);
}

void MarlixBuilder::GiveUpTree(size_t clientDepth) noexcept {
  assert(state_ == State::kOpen || (state_ == State::kIgnoring && clientDepth == 0));
  // The objects go first: what they write as they close belongs to the
  // level that is rolled back.
  DiscardOpenElements();
  path_.clear();
  if (levelStation_) {
    // A level the client ended itself leaves nothing to roll back.
    levelStation_->Rollback();
    levelStation_.Reset();
  }
  ignoring_ = clientDepth;
  Go(clientDepth != 0 ? State::kIgnoring : State::kIdle);
}

void MarlixBuilder::Fail(size_t clientDepth, const std::string& where, std::exception_ptr cause) {
  GiveUpTree(clientDepth);
  throw FailureAt(where, std::move(cause));
}

std::string MarlixBuilder::Path(const std::string& next) const {
  std::string path;
  for (const std::string& name : path_) path += (path.empty() ? "" : "/") + name;
  if (!next.empty()) path += (path.empty() ? "" : "/") + next;
  return path;
}

// ---- Posting objects ---------------------------------------------------------------

IZovStation* MarlixBuilder::LevelStation() {
  if (levelStation_) return levelStation_.Get();
  if (!station_) throw MessageException(msg::kStationObjectNotSet, kErrBuilder);
  marlix::Check(station_->BeginTrans());
  levelStation_ = station_;
  return levelStation_.Get();
}

template <class I>
ComPtr<I> MarlixBuilder::OpenObject(const PostingObject& kind) {
  IZovStation* station = LevelStation();
  ComPtr<I> object;
  if (FAILED(CreateLedgrinObject(*kind.clsid, *kind.iid, object.PutVoid())) || !object)
    throw MessageException(Formatted(msg::kUnableToCreateNamedObject, kind.name));
  ComPtr<IUnknown> unknown;
  HRESULT hr = station->QueryInterface(IID_IUnknown, unknown.PutVoid());
  if (SUCCEEDED(hr)) hr = object->Open(unknown.Get());
  if constexpr (std::is_same_v<I, IZovProducts>) {
    if (SUCCEEDED(hr) && kind.initInventory) hr = object->InitInventory();
  }
  if (FAILED(hr)) throw MessageException(Formatted(msg::kUnableToOpenNamedObject, kind.name));
  return object;
}

void MarlixBuilder::FailToOpen(const PostingObject& kind) {
  throw MessageException(Formatted(msg::kUnableToOpenNamedObject, kind.name));
}

template ComPtr<IZovInventory> MarlixBuilder::OpenObject(const PostingObject&);
template ComPtr<ILedgrinSales> MarlixBuilder::OpenObject(const PostingObject&);
template ComPtr<ILedgrinDeposits> MarlixBuilder::OpenObject(const PostingObject&);
template ComPtr<IZovProducts> MarlixBuilder::OpenObject(const PostingObject&);
template ComPtr<ILedgrinFuelMeters> MarlixBuilder::OpenObject(const PostingObject&);
template ComPtr<IZovLevels> MarlixBuilder::OpenObject(const PostingObject&);

// ---- Values ------------------------------------------------------------------------

namespace marlix {

// The vocabulary's numbers are decimal: hexadecimal gives no number, and
// "nan" and "inf" are refused by FiniteNumber, as no amount a station keeps.
double Number(std::string_view text) { return LenientNumber(text); }

double FiniteNumber(const std::string& text, const std::string& what) {
  const double value = Number(text);
  // Number gives 0 for what is no finite number; only then is it asked.
  if (value == 0 && !std::isfinite(std::strtod(text.c_str(), nullptr)))
    throw ValueError(what + " \"" + text + "\" is not a number.");
  return value;
}

bool ParseWholeNumber(std::string_view text, LONG low, LONG high, LONG* out) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > (1LL << 40)) return false;  // far beyond any column
  }
  if (negative) value = -value;
  if (value < low || value > high) return false;
  *out = static_cast<LONG>(value);
  return true;
}

LONG WholeNumber(const std::string& text, LONG low, LONG high, const std::string& what) {
  LONG value = 0;
  if (!ParseWholeNumber(text, low, high, &value)) throw ValueError(what + " \"" + text + "\" is out of range.");
  return value;
}

DATE DateTime(const std::string& text, const std::string& what) {
  if (text.empty()) return MachineLocalNow(CurrentClock());
  try {
    const OleDateTime date = VariantToDate(Variant::FromString(text));
    SYSTEMTIME parts;
    if (date.valid() && DateToParts(date.date, &parts)) return date.date;
  } catch (const VariantConversionError&) {
  }
  throw ValueError(what + " \"" + text + "\" is not a date.");
}

void Check(HRESULT hr) {
  if (!FAILED(hr)) return;
  std::string text = GetLastComErrorText();
  throw FailedCall(text.empty() ? "The posting call failed." : std::move(text), hr);
}

bool IsUnknownItem(HRESULT hr) { return FAILED(hr) && (static_cast<ULONG>(hr) & 0xFFFF) == kErrUnknownInventoryItem; }

void MarlixState::AddValue(const std::string& name, const std::string& value) {
  if (!HasValue(name)) CheckArriving(name, value);
  HierarchyDataBuilderStateStringMapMapper::AddValue(name, value);
}

void MarlixState::AddValue(const char* name, const char* value) {
  AddValue(std::string(name ? name : ""), std::string(value ? value : ""));
}

DATE MarlixState::DateValue(const char* name) const {
  auto it = dates_.find(name);
  return it != dates_.end() ? it->second : DateTime(GetValue(name), What(name));
}

void MarlixState::CheckArriving(const std::string& name, const std::string& value) {
  for (size_t i = 0; i < checked_.count; ++i) {
    const CheckedValue& c = checked_.rows[i];
    if (name != c.name || value.empty()) continue;
    if (c.kind == ValueKind::kDate)
      dates_.emplace(name, DateTime(value, What(c.name)));  // read once
    else if (c.kind == ValueKind::kShort)
      WholeNumber(value, -32768, 32767, What(c.name));
    else
      WholeNumber(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), What(c.name));
  }
}

SHORT MarlixState::ShortValue(const char* name) const {
  return static_cast<SHORT>(WholeNumber(GetValue(name), -32768, 32767, What(name)));
}

LONG MarlixState::LongValue(const char* name) const {
  return WholeNumber(GetValue(name), std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), What(name));
}

SHORT MarlixState::MappedShort(const char* name, const std::string& mapped) const {
  if (mapped.empty()) return 0;
  LONG value = 0;
  if (!ParseWholeNumber(mapped, -32768, 32767, &value))
    throw ValueError(What(name) + " \"" + GetValue(name) + "\" maps to \"" + mapped + "\", which is out of range.");
  return static_cast<SHORT>(value);
}

}  // namespace marlix
}  // namespace zov
