// "Ledgrin.InventoryAdjust": the quantity engine for clients without the
// item list: an item's historical quantity, corrections through a kept
// adjustor, and the folding of every open quantity into the history.
#pragma once

#include <memory>

#include "ledgrin/masterdata/quantity_engine.h"
#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"

namespace zov {

class CInventoryAdjust final : public GenericZovSite<IZovInventoryAdjust> {
 public:
  explicit CInventoryAdjust(IUnknown* outer);
  ~CInventoryAdjust() override;

  HRESULT STDMETHODCALLTYPE GetHistoricalQtyOnHand(BSTR InvID, SHORT PackSize, DOUBLE* Value) override;
  HRESULT STDMETHODCALLTYPE AdjustQtyOnHand(BSTR ID, SHORT PackSize, SHORT Department, DOUBLE AdjustAmount) override;
  HRESULT STDMETHODCALLTYPE ZeroInventoryOpenQty() override;

 protected:
  // Reads AsOfDate as the inventory does.
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  // Drops the adjustor, then the base close.
  HRESULT Close() override;

 private:
  OleDateTime asOfDate_;
  std::unique_ptr<InventoryAdjustor> adjustor_;  // made at the first adjustment
};

HRESULT CreateInventoryAdjust(IUnknown* outer, CUnknown** object);

}  // namespace zov
