// The frame of the export readers: station-bound objects that walk one
// station's books and send what they find, as a tree of named elements with
// text values, to a hierarchy builder the caller supplies. A reader class
// derives from ExportReader<I> (Version, Open, Station, CloseStation) or
// PeriodExportReader<I> (the same and BeginDate/EndDate), keeps its
// properties in stored-property members (stored_property.h), and writes its
// Build as one call of RunBuild with a walk of its own:
//
//   HRESULT CARInvoices::Build(IUnknown* Builder) {
//     return RunBuild(Builder, &kDateOrderIid, [&](ExportWalk& walk) { Walk(walk); });
//   }
//   void CARInvoices::Walk(ExportWalk& walk) {
//     const PeriodConditions period = Period();
//     auto sales = OpenSnapshot(walk.station, "SELECT ... WHERE " + period.begin + " AND " + period.end);
//     for (; !sales->IsEOF(); sales->MoveNext()) {
//       walk.builder.Create("Invoice");       // the answer is not looked at
//       walk.builder.AddValueString("id", ColumnText(sales->GetField("id")));
//       walk.builder.Done();
//     }
//   }
//
// The Build frame, in this order:
//   1. a null builder: "Builder passed in was NULL", 0x80040000 | 8213;
//   2. the builder's IZovHierarchyDataBuilder; when it has none, the code
//      its QueryInterface gave, and no error info;
//   3. for the readers that offer it, the date-order request: asked and
//      released at once, ExportWalk::dateOrder says whether it was answered;
//   4. a reader not open on a station: "Station not setup." (E_POINTER);
//   5. the walk. A database exception ends it with the engine's text and
//      code; any other exception (a builder call that failed, a value with
//      no text form) with its text and 0x80040000 | 8213 (its own code for
//      a MessageException that carries one).
// A builder whose Create answers FALSE still receives the element's values,
// children and Done. When a failure ends the walk, what was sent stays sent
// and no Done follows for the elements still open. The readers keep no
// record set open between calls and never write.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "builders_idl.h"
#include "ledgrin/base/stored_property.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/builders/hierarchy_builder.h"
#include "ledgrin/station/station_data.h"
#include "platform/dao/dao.h"

namespace zov {

// The date-order requests of the A/P and A/R invoice readers: a builder
// that answers the interface ID gets the documents by date.
extern const IID kApInvoicesByDateIid;  // {537BA7E2-E480-4CD2-B8C4-CD0320796263}
extern const IID kArInvoicesByDateIid;  // {1F521863-1F8B-46C6-9458-03D77BC59BC4}

// What a reader's walk works with during one Build.
struct ExportWalk {
  // Sends to the caller's builder; a failing call throws MessageException
  // with the builder's error text.
  HierarchyDataBuilder& builder;
  dao::Database& station;
  // The station database itself when the station has no corporate one.
  dao::Database& corporate;
  // The builder answered the reader's date-order request.
  bool dateOrder = false;
};

// The Build frame above for `reader`; `dateOrderIid` is null for the
// readers that ask no date order. S_OK when the walk ends normally.
HRESULT RunExportBuild(const CZovStationData& reader, IUnknown* builder, const IID* dateOrderIid,
                       const std::function<void(ExportWalk&)>& walk);

// A read-only snapshot of `sql` (Jet's dialect) with its "?" placeholders
// bound to `params` in order.
std::unique_ptr<dao::Recordset> OpenSnapshot(dao::Database& db, std::string_view sql,
                                             std::span<const Variant> params = {});
inline std::unique_ptr<dao::Recordset> OpenSnapshot(dao::Database& db, std::string_view sql, const Variant& param) {
  return OpenSnapshot(db, sql, std::span<const Variant>(&param, 1));
}

// The same read once front to back: the statement stays live while the
// rows are walked, so the look-ups made meanwhile on the same database share
// its read transaction (and see the same state of the file).
std::unique_ptr<dao::Recordset> OpenForwardOnly(dao::Database& db, std::string_view sql,
                                                std::span<const Variant> params = {});
inline std::unique_ptr<dao::Recordset> OpenForwardOnly(dao::Database& db, std::string_view sql, const Variant& param) {
  return OpenForwardOnly(db, sql, std::span<const Variant>(&param, 1));
}

// The two halves of a period condition over t_sequence.seq_dttm, both
// bounds included and compared to the second: "t_sequence.seq_dttm >=
// #3/7/2024 06:00:00#" and "t_sequence.seq_dttm <= #...#".
struct PeriodConditions {
  std::string begin;
  std::string end;
};
PeriodConditions MakePeriodConditions(DATE begin, DATE end);

// The statement text with each "%s" replaced, in order, by the next piece
// (a condition or an order clause the reader made, never a value):
// FillStatement("... WHERE %s AND %s", {period.begin, period.end}).
std::string FillStatement(std::string_view format, std::initializer_list<std::string_view> pieces);

// A reader with the dual interface I whose first members are Version,
// Open, Station and CloseStation. Opening opens nothing.
template <class I>
class ExportReader : public GenericZovSite<I> {
 public:
  using GenericZovSite<I>::GenericZovSite;
  ~ExportReader() override { CZovStationData::CloseStation(); }

 protected:
  HRESULT OnOpen(IZovStation*) override { return S_OK; }
  void OnReset() override {}
  HRESULT Close() override { return this->StationObjectClose(); }

  // The Build frame on this reader (RunExportBuild).
  template <class Walk>
  HRESULT RunBuild(IUnknown* builder, const IID* dateOrderIid, Walk&& walk) {
    return RunExportBuild(*this, builder, dateOrderIid, std::function<void(ExportWalk&)>(std::forward<Walk>(walk)));
  }
};

// A reader with a period: I's members 5 to 8 are BeginDate put and get and
// EndDate put and get. Both start at the zero date; a put stores the value
// unchecked.
template <class I>
class PeriodExportReader : public ExportReader<I> {
 public:
  using ExportReader<I>::ExportReader;

  HRESULT STDMETHODCALLTYPE put_BeginDate(DATE newVal) override { return begin_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_BeginDate(DATE* pVal) override { return begin_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_EndDate(DATE newVal) override { return end_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_EndDate(DATE* pVal) override { return end_.Get(pVal); }

 protected:
  PeriodConditions Period() const { return MakePeriodConditions(begin_, end_); }

 private:
  StoredProperty<DATE> begin_;
  StoredProperty<DATE> end_;
};

}  // namespace zov
