// "Ledgrin.Products" (class CProducts): the station's tanks (t_products) as
// a list object, positioned on a tank with the target shift's stick
// readings (tx_fuel_inventory) and product totals (tx_product_totals); the
// stick-reading members write the readings row FindFirst found. The tanks
// and a shift's readings and totals travel as the "PRODUCTS" collections of
// ZOVDATA (tanks.h); each import is one unit.
#pragma once

#include <memory>

#include "fuel_idl.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

class CProducts final : public ZovXMLObject<GenericZovList<IZovProducts>> {
 public:
  explicit CProducts(IUnknown* outer);
  ~CProducts() override;

  HRESULT STDMETHODCALLTYPE InitInventory() override;
  HRESULT STDMETHODCALLTYPE FindFirst(SHORT Product, BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNext(SHORT Product, BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE UseTankChart(BOOL* DepthOnly) override;
  HRESULT STDMETHODCALLTYPE put_Depth(double newVal) override;
  HRESULT STDMETHODCALLTYPE put_Volume(double newVal) override;
  HRESULT STDMETHODCALLTYPE put_WaterDepth(double newVal) override;
  HRESULT STDMETHODCALLTYPE put_WaterVolume(double newVal) override;
  HRESULT STDMETHODCALLTYPE put_StickDateTime(DATE newVal) override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  HRESULT STDMETHODCALLTYPE put_TankFuelDepth(SHORT Tank, double newVal) override;
  HRESULT STDMETHODCALLTYPE put_TankWaterDepth(SHORT Tank, double newVal) override;
  HRESULT STDMETHODCALLTYPE get_SeqNumber(LONG* Data) override;
  HRESULT STDMETHODCALLTYPE put_SeqNumber(LONG Data) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return products_.get(); }

 private:
  // Opens (again) the readings and totals sets on shift seq.
  void OpenShift(LONG seq);
  // Edit, one column of the current readings row (a number, or a date),
  // Update; a value that is not a number is refused.
  HRESULT WriteReading(const char* column, double value, const char* what, bool date = false);
  // After a failed write: pending edits dropped, the sets read again.
  void AfterFailedWrite();

  std::unique_ptr<dao::Recordset> products_;  // t_products by tank_no
  std::unique_ptr<dao::Recordset> readings_;  // the shift's tx_fuel_inventory
  std::unique_ptr<dao::Recordset> totals_;    // the shift's tx_product_totals
  LONG seq_ = 0;
};

HRESULT CreateProducts(IUnknown* outer, CUnknown** object);

}  // namespace zov
