// "Ledgrin.InventoryLinks": the links between master items and the items
// they are made of (t_inv_links), found by master or by linked item.
#pragma once

#include <memory>

#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"

namespace zov {

class CInventoryLinks final : public GenericZovList<IZovInventoryLinks> {
 public:
  explicit CInventoryLinks(IUnknown* outer);
  ~CInventoryLinks() override;

  HRESULT STDMETHODCALLTYPE FindFirstMasterID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNextMasterID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindFirstLinkedID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNextLinkedID(BSTR InvID, SHORT PackSize, VARIANT_BOOL* Success) override;

 protected:
  // The link list: read-only, ordered by master id and pack size.
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return links_.get(); }

 private:
  HRESULT Find(bool first, const char* criteria, BSTR id, SHORT packSize, VARIANT_BOOL* success);

  std::unique_ptr<dao::Recordset> links_;
};

HRESULT CreateInventoryLinks(IUnknown* outer, CUnknown** object);

// A guarded FindFirst (first) or FindNext on a list with criteria whose "?"
// take the bound values: *success is false first; "Station not setup."
// without the list; the engine's error for a database failure.
HRESULT ListFindBound(bool first, VARIANT_BOOL* success, dao::Recordset* rs, std::string_view criteria,
                      std::span<const Variant> params, const char16_t* ownerProgId);

}  // namespace zov
