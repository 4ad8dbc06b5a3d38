// The redemptions: named fixed amounts that inventory items carry
// (t_inv.crv_id), each naming one linked inventory item. "Ledgrin.Redemptions"
// is the list object over t_crv (finds by number, amount or linked item, a
// redemption's amount and linked item, new redemptions numbered after the
// largest); "Ledgrin.RedemptionList" sends one redemption to any hierarchy
// builder as an item list of one item:
//   List{item_group_id=MARLIX_REDEMPTION_12; description=<name>;
//        Detail{use_plu=0; id=<linked item>; pack_size=1; department=-1}}
#pragma once

#include <memory>

#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"

namespace zov {

class CRedemptions final : public GenericZovList<IZovRedemptions> {
 public:
  explicit CRedemptions(IUnknown* outer);
  ~CRedemptions() override;

  // The linked item ("" for none or an unknown number) and the amount (0.0
  // for an unknown number); both move the list to the redemption found.
  HRESULT STDMETHODCALLTYPE GetLinkedID(INT RedemptionID, BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE GetAmount(INT RedemptionID, double* Data) override;
  HRESULT STDMETHODCALLTYPE FindID(LONG RedemptionID, VARIANT_BOOL* Success) override;
  // The first redemption whose amount equals Amount written with six
  // decimals (so one stored with more decimals is not found).
  HRESULT STDMETHODCALLTYPE FindAmount(double Amount, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindLinkedID(BSTR LinkedID, VARIANT_BOOL* Success) override;
  // Adds a redemption numbered the largest number + 1 (name cut to 35,
  // linked item to 19, empty texts Null) and moves the list to it. The
  // number is taken without a lock: two clients that take the same one get
  // the engine's duplicate-key error for the second.
  HRESULT STDMETHODCALLTYPE AddRedemption(BSTR Name, double Amount, BSTR InvID) override;
  HRESULT STDMETHODCALLTYPE get_ID(LONG* Value) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return list_.get(); }

 private:
  std::unique_ptr<dao::Recordset> list_;  // t_crv by crv_id
};

class CRedemptionList final : public GenericZovSite<IZovRedemptionList> {
 public:
  explicit CRedemptionList(IUnknown* outer);
  ~CRedemptionList() override;

  // Sends redemption CRVID to the builder; nothing for an unknown number. A
  // null builder is an error (8213); an object that is no builder gives its
  // query's failure; before Open "Station not setup.".
  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  // Any number, kept through Open and CloseStation.
  HRESULT STDMETHODCALLTYPE put_CRVID(LONG newVal) override;

 protected:
  HRESULT OnOpen(IZovStation*) override { return S_OK; }
  void OnReset() override {}
  HRESULT Close() override { return StationObjectClose(); }

 private:
  LONG crvId_ = -1;
};

HRESULT CreateRedemptions(IUnknown* outer, CUnknown** object);
HRESULT CreateRedemptionList(IUnknown* outer, CUnknown** object);

}  // namespace zov
