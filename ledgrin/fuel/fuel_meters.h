// "Ledgrin.FuelMeters" (class CFuelMeters): a shell over MeterPosting
// (meter_posting.h) that opens it on the station the object is opened on,
// runs each member through Guard and serialises the shift as "FUELMETERS".
// Before Open, and after a shift whose closing readings could not be made,
// the members report "Station not setup.".
#pragma once

#include "fuel_idl.h"
#include "ledgrin/fuel/meter_posting.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

class CFuelMeters final : public ZovXMLObject<GenericZovSite<ILedgrinFuelMeters>> {
 public:
  explicit CFuelMeters(IUnknown* outer);
  ~CFuelMeters() override;

  HRESULT STDMETHODCALLTYPE OpenStation(BSTR ZovSetup, SHORT Station) override;
  HRESULT STDMETHODCALLTYPE AddMeterReading(SHORT Level, SHORT Grade, double Money, double Volume) override;
  HRESULT STDMETHODCALLTYPE TotalMeterReadings() override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  HRESULT STDMETHODCALLTYPE get_Price(SHORT Level, SHORT Grade, double* Price) override;
  HRESULT STDMETHODCALLTYPE put_Price(SHORT Level, SHORT Grade, double Price) override;
  HRESULT STDMETHODCALLTYPE AddMeterReading2(SHORT Level, SHORT Grade, double Money, double Volume,
                                             double DiscountMoney, double DiscountVolume) override;
  HRESULT STDMETHODCALLTYPE ZeroDiscounts() override;
  HRESULT STDMETHODCALLTYPE TotalMeterReadingsSeq(LONG Seq) override;
  HRESULT STDMETHODCALLTYPE get_SeqNumber(LONG* Data) override;
  HRESULT STDMETHODCALLTYPE put_SeqNumber(LONG Data) override;

  // The posting itself, for callers in process.
  MeterPosting& Posting() { return posting_; }

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;

 private:
  // The member's body through Guard, once the posting is open.
  template <class F>
  HRESULT WhenOpen(F&& body);

  MeterPosting posting_;
};

HRESULT CreateFuelMeters(IUnknown* outer, CUnknown** object);

}  // namespace zov
