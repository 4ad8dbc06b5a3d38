// "Ledgrin.InventoryHistory": the history of the changes made to inventory
// items (list price, department, subdepartment, additions "A" and
// deletions "D"), grouped into change sets of one shift, user and source
// (t_inv_history with its changes in td_inv_history), with the purge of old
// history. A change equal to the item's newest change is not written again.
// Also RecordInventoryChange, through which the inventory object records
// its changes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"

namespace zov {

class CInventoryHistory final : public GenericZovList<IZovInventoryHistory> {
 public:
  explicit CInventoryHistory(IUnknown* outer);
  ~CInventoryHistory() override;

  HRESULT STDMETHODCALLTYPE StartChanges(BSTR UserName, BSTR Source, LONG* ID) override;
  HRESULT STDMETHODCALLTYPE StartedChanges(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE AddChange(BSTR ID, SHORT PackSize, SHORT ZovDept, SHORT ZovSubdepartment,
                                      DOUBLE List) override;
  HRESULT STDMETHODCALLTYPE Purge(DATE HardDate, DATE SoftDate) override;
  HRESULT STDMETHODCALLTYPE AutoPurge() override;
  HRESULT STDMETHODCALLTYPE StartBatch() override;
  HRESULT STDMETHODCALLTYPE EndBatch() override;
  HRESULT STDMETHODCALLTYPE get_BatchMode(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE AddChange2(BSTR ID, SHORT PackSize, SHORT ZovDept, SHORT ZovSubdepartment, DOUBLE List,
                                       BSTR Action) override;

 protected:
  // Below TableVersion 10 nothing is opened (and the members that need the
  // sets report "Station not setup."); else both sets and the time zone.
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return sets_.get(); }

 private:
  // The values of an item's newest change.
  struct Change {
    double list = 0;
    LONG dept = 0;
    LONG subdepartment = 0;
  };
  // Ends the open change set (its end_dttm = now); database errors ignored.
  void EndChanges();
  // The item's newest change; false when it has none.
  bool NewestChange(const std::string& id, SHORT packSize, Change* change);

  std::unique_ptr<dao::Recordset> sets_;     // t_inv_history, the list
  std::unique_ptr<dao::Recordset> changes_;  // td_inv_history, newest first
  ComPtr<IZovTimeZoneSetup> timeZone_;
  LONG openId_ = 0;
  bool batch_ = false;
  // Batch mode: each item's newest change (by lower-case id as stored and
  // pack size), read once from the changes newest first at StartBatch and
  // kept up to date with every change written in the batch, so that a
  // change written during the batch is the newest (a record set keeps the
  // rows added through it at its end, where a seek would find an older one).
  std::unordered_map<std::string, Change> newest_;
};

HRESULT CreateInventoryHistory(IUnknown* outer, CUnknown** object);

// Records one change through the history object in *slot: creates and opens
// "Ledgrin.InventoryHistory" on the station at the first change (a failed
// Open empties the slot and is returned), starts changes with user and
// source when none are started, and adds the change (AddChange2 with a
// non-empty action, else AddChange). The result is for information: a
// changing member never fails because of it.
HRESULT RecordInventoryChange(ComPtr<IZovInventoryHistory>* slot, IZovStation* station, LONG version,
                              const std::string& userName, const std::string& source, std::string_view id,
                              SHORT packSize, SHORT department, SHORT subdepartment, double list,
                              std::string_view action);

}  // namespace zov
