// "Ledgrin.ImportHistory": what item imports brought into the inventory.
// Each StartChanges begins an import run (t_import_history); AddChange
// records an item (id, pack size, and whether the id is a UPC) with its
// departments and list price in td_import_history when they differ from
// the item's last recorded row. Old runs are purged by a hard and a soft
// date. Shares the settings, clock and AutoPurge of the change history.
#pragma once

#include <memory>

#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"

namespace zov {

class CImportHistory final : public GenericZovList<IZovImportHistory> {
 public:
  explicit CImportHistory(IUnknown* outer);
  ~CImportHistory() override;

  HRESULT STDMETHODCALLTYPE StartChanges(BSTR UserName, BSTR Source, LONG* ID) override;
  HRESULT STDMETHODCALLTYPE StartedChanges(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE AddChange(BSTR ID, SHORT PackSize, VARIANT_BOOL UPCField, SHORT ZovDept,
                                      SHORT ZovSubdepartment, SHORT POSDept, DOUBLE List) override;
  HRESULT STDMETHODCALLTYPE Purge(DATE HardDate, DATE SoftDate) override;
  HRESULT STDMETHODCALLTYPE AutoPurge() override;

 protected:
  // Nothing below TableVersion 10; else both sets and the time zone.
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return runs_.get(); }

 private:
  void EndChanges();

  std::unique_ptr<dao::Recordset> runs_;   // t_import_history, the list
  std::unique_ptr<dao::Recordset> items_;  // td_import_history
  ComPtr<IZovTimeZoneSetup> timeZone_;
  LONG openId_ = 0;
};

HRESULT CreateImportHistory(IUnknown* outer, CUnknown** object);

}  // namespace zov
