// What the register totals ("Ledgrin.POSData") and the promotion totals
// ("Ledgrin.PromotionData") share: a list of one table's rows keyed by the
// station's shift (Seq), the register and the poller's own sequence number,
// opened on the current shift, register 1 and poll 0; the three filter
// properties, each reopening the list when it changes; the removal of a
// shift's rows of the register and of the current row; and the writing of
// a new row and of a current row's column.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/station/station_data.h"

namespace zov {

// The member bodies, shared by both objects (plain functions, so that the
// two classes run the same code).
namespace register_totals {

// Opens the list with sql and params; database failures are thrown.
std::unique_ptr<dao::Recordset> OpenList(dao::Database& db, const std::string& sql, std::span<const Variant> params);
// Executes "DELETE FROM table WHERE seq_no = ? AND register_number = ?" and
// reads the list again.
void DeleteShiftRows(dao::Database& db, dao::Recordset& list, const char* table, LONG seq, LONG registerNumber);
// Deletes the list's current row, then moves to the first row when any is
// left.
void DeleteCurrentRow(dao::Recordset& list);
// Adds a row with seq_no, register_number and poller_seq_no, the columns
// fill sets, and makes it the list's current row.
void AddRow(dao::Recordset& list, LONG seq, LONG registerNumber, LONG poll,
            const std::function<void(dao::Recordset&)>& fill);
// Sets column of the current row to value as it is given.
void SetCurrentColumn(dao::Recordset& list, const char* column, const VARIANT& value);
// FindFirst (first) or FindNext of criteria with bound params on the list;
// *result becomes -1 when a row is found (the list then stands on it).
void FindRow(dao::Recordset& list, bool first, std::string_view criteria, std::span<const Variant> params,
             BOOL* result);

}  // namespace register_totals

template <class I>
class RegisterTotalsList : public GenericZovList<I> {
 public:
  RegisterTotalsList(IUnknown* outer, const char16_t* progId, const IID& iid, const char* table)
      : GenericZovList<I>(outer, progId, iid), table_(table) {}

  HRESULT STDMETHODCALLTYPE put_Seq(LONG newVal) override { return ChangeFilter(&seq_, newVal); }
  HRESULT STDMETHODCALLTYPE get_Seq(LONG* pVal) override { return Get(seq_, pVal); }
  HRESULT STDMETHODCALLTYPE put_RegisterNumber(LONG newVal) override { return ChangeFilter(&register_, newVal); }
  HRESULT STDMETHODCALLTYPE get_RegisterNumber(LONG* pVal) override { return Get(register_, pVal); }
  HRESULT STDMETHODCALLTYPE put_PollerSequenceNumber(LONG newVal) override { return ChangeFilter(&poll_, newVal); }
  HRESULT STDMETHODCALLTYPE get_PollerSequenceNumber(LONG* pVal) override { return Get(poll_, pVal); }

  // Deletes the shift's rows of the register (whatever their poll).
  HRESULT STDMETHODCALLTYPE DeleteCurrentTotals() override {
    if (!list_) return this->ReportStationNotSetup();
    return GuardMember(this->OwnerProgId(), [&] {
      register_totals::DeleteShiftRows(*this->StationDatabase(), *list_, table_, seq_, register_);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE Delete() override {
    if (!list_) return this->ReportStationNotSetup();
    return GuardMember(this->OwnerProgId(), [&] {
      register_totals::DeleteCurrentRow(*list_);
      return S_OK;
    });
  }

 protected:
  // The list's query and its bound values for the current filters.
  virtual std::string ListSql(std::vector<Variant>* params) const = 0;

  HRESULT OnOpen(IZovStation*) override {
    return GuardMember(this->OwnerProgId(), [&] {
      seq_ = GetCurrentSeqNo(*this->StationDatabase());
      OpenList();
      return S_OK;
    });
  }
  void OnReset() override {
    this->ClearStationNumber();
    seq_ = 0;
    register_ = 1;
    poll_ = 0;
  }
  HRESULT Close() override {
    const HRESULT hr = GuardMember(this->OwnerProgId(), [&] {
      CloseRecordset(&list_);
      return S_OK;
    });
    list_.reset();
    CZovStationData::Close();
    return hr;
  }
  dao::Recordset* MainRecordset() override { return list_.get(); }

  // A new row on the current filters (fill sets the row's own columns).
  HRESULT CreateRow(const std::function<void(dao::Recordset&)>& fill) {
    if (!list_) return this->ReportStationNotSetup();
    return GuardMember(this->OwnerProgId(), [&] {
      register_totals::AddRow(*list_, seq_, register_, poll_, fill);
      return S_OK;
    });
  }
  HRESULT PutColumn(const char* column, const VARIANT& value) {
    if (!list_) return this->ReportStationNotSetup();
    return GuardMember(this->OwnerProgId(), [&] {
      register_totals::SetCurrentColumn(*list_, column, value);
      return S_OK;
    });
  }
  // PutColumn for an amount or a quantity: a number must be a finite one
  // (E_INVALIDARG naming what otherwise, nothing written).
  HRESULT PutAmountColumn(const char* column, const VARIANT& value, const char* what) {
    if (!list_) return this->ReportStationNotSetup();
    return GuardMember(this->OwnerProgId(), [&] {
      CheckFiniteValue(value, what);
      register_totals::SetCurrentColumn(*list_, column, value);
      return S_OK;
    });
  }
  HRESULT GetColumn(const char* column, VARIANT* value) {
    return GetListFieldValue(column, value, list_.get(), this->OwnerProgId());
  }
  HRESULT Find(bool first, std::string_view criteria, std::span<const Variant> params, BOOL* result) {
    if (!result) return E_POINTER;
    *result = FALSE;
    if (!list_) return this->ReportStationNotSetup();
    return GuardMember(this->OwnerProgId(), [&] {
      register_totals::FindRow(*list_, first, criteria, params, result);
      return S_OK;
    });
  }

  LONG Seq() const { return seq_; }
  LONG RegisterNumber() const { return register_; }
  LONG Poll() const { return poll_; }
  dao::Recordset* List() const { return list_.get(); }

 private:
  static HRESULT Get(LONG value, LONG* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  void OpenList() {
    std::vector<Variant> params;
    const std::string sql = ListSql(&params);
    auto list = register_totals::OpenList(*this->StationDatabase(), sql, params);
    CloseRecordset(&list_);
    list_ = std::move(list);
  }
  // A filter that changes reopens the list; the value stays stored even
  // when the list cannot be opened again.
  HRESULT ChangeFilter(LONG* field, LONG value) {
    if (*field == value) return S_OK;
    *field = value;
    if (!this->StationDatabase()) return S_OK;
    return GuardMember(this->OwnerProgId(), [&] {
      try {
        CloseRecordset(&list_);
      } catch (const std::exception&) {
        list_.reset();
      }
      OpenList();
      return S_OK;
    });
  }

  const char* table_;
  std::unique_ptr<dao::Recordset> list_;
  LONG seq_ = 0;
  LONG register_ = 1;
  LONG poll_ = 0;
};

}  // namespace zov
