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
// States of the builder:
//
//   IDLE  --Create(root)-->            OPEN      [OpenRoot]
//   OPEN  --Create, AddValue, Done-->  OPEN      (the root's level begun at the first posting object)
//   OPEN  --the root's Done-->         IDLE      [FinishRoot: objects released, level committed]
//   OPEN  --a failing call-->          IGNORING  [GiveUpTree: elements freed, level rolled back]
//   IGNORING --Done of the tree's root, or Create(root)--> IDLE, OPEN
//
// In IDLE and IGNORING no element is open and no level is held.
//
// Values: a value sent twice keeps its first text. Dates and the whole
// numbers that are not mapped are checked as they arrive: a date that is
// present but no date, or a whole number outside its column's range, fails
// the AddValue that gives it. Numbers are read as decimal numbers (the
// leading number of the text; no number reads 0). Texts that go through a
// map read as the map's translation, the empty text when it has none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ledgrin/builders/hierarchy_builder.h"
#include "ledgrin/builders/message_exception.h"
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

// A failure of the import as its caller receives it: the text (led by the
// path of the element) and the HRESULT to return. A posting object's
// failure keeps the object's own HRESULT; the builder's own failures are
// 0x80040000 | their code (8213 without one).
class MarlixFailure : public MessageException {
 public:
  MarlixFailure(std::string text, HRESULT hr) : MessageException(std::move(text), 0), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// A failing call of a posting object: the error text it left and its
// HRESULT.
class PostingCallFailure : public MessageException {
 public:
  PostingCallFailure(std::string text, HRESULT hr) : MessageException(std::move(text), 0), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

class MarlixBuilder final : public HierarchyDataBuilder, public MultiMapperMixin {
 public:
  MarlixBuilder() = default;
  // A root still open is rolled back.
  ~MarlixBuilder() override;

  // Opens Period or Setup as a root, or the child an open element accepts;
  // false for a name refused where it stands. Throws MarlixFailure.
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
  bool OpenRoot(const std::string& name);
  void FinishRoot();
  // Frees the open elements, rolls the root's level back and ignores the
  // client's calls of the tree: it holds clientDepth elements open.
  void GiveUpTree(size_t clientDepth) noexcept;
  // GiveUpTree, then throws the failure as MarlixFailure, its text led by
  // where.
  [[noreturn]] void Fail(size_t clientDepth, const std::string& where);
  // The open elements' path, with `next` appended when not empty.
  std::string Path(const std::string& next = std::string()) const;
  IZovStation* LevelStation();

  MarlixSettings settings_;
  ComPtr<IZovStation> station_;
  ComPtr<IZovStation> levelStation_;  // the open root's level is on it
  std::vector<std::string> path_;     // the open elements' names as sent
  size_t ignoring_ = 0;               // IGNORING: the elements the client holds open
};

}  // namespace zov
