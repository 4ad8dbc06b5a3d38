// "Ledgrin.FuelMeters": the members over the meter posting.
#include "ledgrin/fuel/fuel_meters.h"

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/station/station.h"
#include "ledgrin/xmldata/xml_process.h"

namespace zov {
namespace {
constexpr char16_t kSource[] = u"Ledgrin.FuelMeters";
}  // namespace

CFuelMeters::CFuelMeters(IUnknown* outer) : ZovXMLObject(outer, kSource, IID_ILedgrinFuelMeters) {}

CFuelMeters::~CFuelMeters() { CZovStationData::CloseStation(); }

template <class F>
HRESULT CFuelMeters::WhenOpen(F&& body) {
  if (!posting_.IsOpen()) return ReportStationNotSetup();
  return GuardMember(kSource, std::forward<F>(body));
}

// ---- Opening and closing ---------------------------------------------------------

HRESULT CFuelMeters::OnOpen(IZovStation*) {
  const HRESULT hr = GuardMember(kSource, [&] {
    posting_.Open(*StationDatabase());
    return S_OK;
  });
  // A shift that cannot be opened leaves the object closed.
  if (FAILED(hr)) CZovStationData::Close();
  return hr;
}

void CFuelMeters::OnReset() {
  ClearStationNumber();
  posting_.Close();
}

HRESULT CFuelMeters::Close() {
  posting_.Close();
  CZovStationData::Close();
  return S_OK;
}

HRESULT CFuelMeters::OpenStation(BSTR ZovSetup, SHORT Station) {
  OnReset();
  ComPtr<IZovStation> station;
  const HRESULT hr = OpenStationObject(Utf8FromBstr(ZovSetup), Station, Version(), &station, kSource);
  if (FAILED(hr)) return hr;
  // The object's open keeps its own reference to the station.
  return CZovStationData::Open(station.Get());
}

// ---- Readings, totals, price --------------------------------------------------------

HRESULT CFuelMeters::AddMeterReading(SHORT Level, SHORT Grade, double Money, double Volume) {
  return AddMeterReading2(Level, Grade, Money, Volume, 0.0, 0.0);
}

HRESULT CFuelMeters::AddMeterReading2(SHORT Level, SHORT Grade, double Money, double Volume, double DiscountMoney,
                                      double DiscountVolume) {
  return WhenOpen([&] {
    posting_.AddReading(Level, Grade, Money, Volume, DiscountMoney, DiscountVolume);
    return S_OK;
  });
}

HRESULT CFuelMeters::ZeroDiscounts() {
  posting_.ZeroDiscounts();
  return S_OK;
}

HRESULT CFuelMeters::TotalMeterReadings() { return TotalMeterReadingsSeq(posting_.SeqNumber()); }

HRESULT CFuelMeters::TotalMeterReadingsSeq(LONG Seq) {
  return WhenOpen([&] {
    posting_.Total(Seq);
    return S_OK;
  });
}

HRESULT CFuelMeters::get_Price(SHORT Level, SHORT Grade, double* Price) {
  if (!posting_.IsOpen()) return ReportStationNotSetup();
  if (!Price) return E_POINTER;
  *Price = 0.0;
  return GuardMember(kSource, [&] {
    *Price = posting_.Price(Level, Grade);
    return S_OK;
  });
}

HRESULT CFuelMeters::put_Price(SHORT Level, SHORT Grade, double Price) {
  return WhenOpen([&] {
    posting_.SetPrice(Level, Grade, Price);
    return S_OK;
  });
}

HRESULT CFuelMeters::get_SeqNumber(LONG* Data) {
  if (!Data) return E_POINTER;
  *Data = posting_.SeqNumber();
  return S_OK;
}

HRESULT CFuelMeters::put_SeqNumber(LONG Data) {
  const HRESULT hr = WhenOpen([&] {
    posting_.ChangeSeqNumber(Data);
    return S_OK;
  });
  // A shift whose closing readings cannot be made closes the object.
  if (FAILED(hr) && !posting_.IsOpen()) CZovStationData::Close();
  return hr;
}

// ---- XML ------------------------------------------------------------------------------

HRESULT CFuelMeters::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!posting_.IsOpen() || !Station()) return ReportStationNotSetup();
  const bool readings = XMLOptionBool(Options(), kXmlOptionFuelMeterReadings, true);
  ObjectXMLWriter writer;
  writer.appendShift = [&](IXMLDOMDocument* document, LONG seq) { posting_.AppendShift(document, seq, readings); };
  return GuardMember(kSource, [&] { return WriteObjectXML(kSource, Station(), Version(), Options(), writer, Data); });
}

HRESULT CFuelMeters::putref_XML(IUnknown* Data) {
  if (!posting_.IsOpen() || !Station()) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  // An argument that is no document changes nothing and is no failure.
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  return GuardMember(kSource, [&] {
    ZovXMLProcess walk(document.Get(), Options(), StationNumber(), Station());
    if (!posting_.Import(walk)) throw CodedError(kErrSequenceForDate, msg::kSequenceForDateMissing);
  });
}

HRESULT CreateFuelMeters(IUnknown* outer, CUnknown** object) { return CreateObject<CFuelMeters>(outer, object); }

}  // namespace zov
