// The Marlix day-data import: a point-of-sale program sends a day through
// the hierarchy-builder protocol and MarlixBuilder posts it into the
// station's current shift through the posting objects (sales, deposits,
// fuel meters, levels, tanks, paid-outs, inventory), which it creates by
// class ID in process and opens on the client's station. It writes no row
// itself. The vocabulary (element names in any case, value names exact):
//
//   Period                          the meters totalled at its Done
//     Sales > Sale > Item, Fuel, Tax     MoneyDrops > Envelope, BillReader
//     FuelSales > MeterReading           FuelProducts > ProductStock, ProductPrice
//     Paidouts > Paidout > Item, Expense
//   Setup > Inventory > Item         items added or changed
//
// Each root (Period, Setup) is one unit: its postings go in a level of the
// station's transaction (inside whatever the client has open), begun when
// the root first needs a posting object and committed at the root's Done.
// A failing call of the tree (Create, AddValue or Done) rolls the level
// back, frees the open elements and reports the error, its text led by the
// path of the element ("Period/Sales/Sale: "); the client's later calls for
// that tree change nothing, up to its root's Done or a new root's Create.
// Releasing the builder with a root open rolls the root back.
//
// States of the builder, changed only through Go, which asserts the
// transition and the new state's invariants:
//
//   kIdle     --Create(root)-->            kOpen      [OpenRoot]
//   kOpen     --Create, AddValue, Done-->  kOpen      (the root's level begun at the first posting object)
//   kOpen     --the root's Done-->         kIdle      [FinishRoot: objects released, level committed]
//   kOpen     --a failing call-->          kIgnoring  [GiveUpTree: elements freed, level rolled back;
//                                                      kIdle when the client holds nothing open]
//   kIgnoring --Done of the tree's root-->  kIdle     [Done]
//   kIgnoring --Create(root)-->            kIdle, then kOpen
//
// kIdle: no element open, no level held, nothing ignored. kOpen: the open
// elements' names stand in the path, one per element (none only while the
// root is being made). kIgnoring: no element open and no level held; the
// client holds `ignoring_` elements of the failed tree open (at least one).
//
// Values: a value sent twice keeps its first text. Dates and the whole
// numbers that are not mapped are checked as they arrive: a date that is
// present but no date, or a whole number outside its column's range, fails
// the AddValue that gives it. Numbers are read as decimal numbers (the
// leading number of the text; no number reads 0). Texts that go through a
// map read as the map's translation, the empty text when it has none.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/message_exception.h"
#include "ledgrin/builders/hierarchy_builder.h"
#include "platform/com/ptr.h"
#include "station_idl.h"

namespace zov {

// What the import takes from its client's settings (the builder object's
// properties); read when an element needs them.
struct MarlixSettings {
  std::string salePostType;
  std::string envelopeDropAccount;
  std::string paidoutExpenseAccount;
  SHORT newItemDefaultDepartment = 2;
  SHORT defaultFuelLevel = 0;
};

class MarlixBuilder final : public HierarchyDataBuilder, public MultiMapperMixin {
 public:
  MarlixBuilder() = default;
  // A root still open is rolled back.
  ~MarlixBuilder() override;

  // Opens Period or Setup as a root, or the child an open element accepts;
  // false for a name refused where it stands. A failing call of the tree
  // (this one, AddValue or Done) throws FailureAt, the path of the element
  // and what failed there (a posting call's failure as FailedCall, with the
  // object's HRESULT).
  bool Create(const char* name) override;
  void AddValueString(const std::string& name, const std::string& value) override;
  void AddValue(const char* name, const char* value) override;
  void Done() override;

  MarlixSettings& Settings() { return settings_; }
  // The station every posting object is opened on; a root keeps the station
  // it began its level on, so a change applies from the next root.
  void SetStation(ComPtr<IZovStation> station) { station_ = std::move(station); }
  IZovStation* Station() const { return station_.Get(); }

  // For the element states: a posting object created by class ID in
  // process and opened on the root's station, the root's level begun at
  // the first. Throws "Station object not set." without a station, and the
  // creation and open texts of the object.
  struct PostingObject;
  template <class I>
  ComPtr<I> OpenObject(const PostingObject& kind);

  static const PostingObject kInventory, kSales, kDeposits, kProducts, kPaidouts, kMeters, kLevels;

  // For a posting done in plain C++ rather than through its object (the
  // paid-outs): the station it posts on, the root's level begun at the
  // first, and the object's open text when it cannot be opened there.
  IZovStation* PostingStation() { return LevelStation(); }
  [[noreturn]] static void FailToOpen(const PostingObject& kind);

 private:
  enum class State { kIdle, kOpen, kIgnoring };

  // The only way to change state; asserts the transition and the new state's
  // invariants.
  void Go(State next);
  bool OpenRoot(const std::string& name);
  void FinishRoot();
  // Frees the open elements, rolls the root's level back and ignores the
  // client's calls of the tree: it holds clientDepth elements open.
  void GiveUpTree(size_t clientDepth) noexcept;
  // GiveUpTree, then throws cause (what failed) as a failure at where.
  [[noreturn]] void Fail(size_t clientDepth, const std::string& where, std::exception_ptr cause);
  // The open elements' path, with `next` appended when not empty.
  std::string Path(const std::string& next = std::string()) const;
  IZovStation* LevelStation();

  MarlixSettings settings_;
  ComPtr<IZovStation> station_;
  ComPtr<IZovStation> levelStation_;  // the open root's level is on it
  std::vector<std::string> path_;     // the open elements' names as sent
  State state_ = State::kIdle;
  size_t ignoring_ = 0;               // kIgnoring: the elements the client holds open
};

}  // namespace zov
