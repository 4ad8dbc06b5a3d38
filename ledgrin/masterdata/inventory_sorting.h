// "Ledgrin.InventorySorting": named sort lists of inventory items (for
// example the order in which items are counted), the rows of t_inv_sorting
// as a list object, with a sort list cleared and items appended to one. A
// sort list's id is stored cut to 16 characters, and cleared by the same
// cut id.
#pragma once

#include <memory>

#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"

namespace zov {

// Width of inv_sorting_id.
inline constexpr size_t kSortListIdWidth = 16;

class CInventorySorting final : public GenericZovList<IZovInventorySorting> {
 public:
  explicit CInventorySorting(IUnknown* outer);
  ~CInventorySorting() override;

  // Deletes the rows of the sort list (the id cut to 16 characters, matched
  // as a value) and reads the list again.
  HRESULT STDMETHODCALLTYPE Clear(BSTR InvSortingID) override;
  // Appends one row (list id cut to 16, item id to 19, empty texts Null);
  // neither the item nor the number is checked.
  HRESULT STDMETHODCALLTYPE AddItem(BSTR InvSortingID, LONG SortNumber, BSTR ID, SHORT PackSize) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return list_.get(); }

 private:
  std::unique_ptr<dao::Recordset> list_;  // t_inv_sorting
};

HRESULT CreateInventorySorting(IUnknown* outer, CUnknown** object);

}  // namespace zov
