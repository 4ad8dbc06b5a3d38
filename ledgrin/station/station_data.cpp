// The station-data part and the IZovList browsing.
#include "ledgrin/station/station_data.h"

#include <cstdlib>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"

namespace zov {
namespace {

// A handle read from one of the station's two handle properties.
dao::Database* ReadHandle(IZovStation* station, HRESULT (STDMETHODCALLTYPE IZovStation::*getter)(VARIANT*)) {
  Variant handle;
  if (FAILED((station->*getter)(handle.Put()))) return nullptr;
  return DatabaseFromHandle(*handle.Get());
}

// 8193 "Unable to open " + the station's text for that database.
HRESULT ReportNotOpen(IZovStation* station, HRESULT (STDMETHODCALLTYPE IZovStation::*getter)(BSTR*),
                      const char16_t* source) {
  Bstr path;
  (station->*getter)(path.Put());
  return SetComErrorInfoText(source, std::string(msg::kUnableToOpen) + path.Utf8(), kErrUnableToOpen);
}

}  // namespace

void PutDatabaseHandle(dao::Database* db, VARIANT* out) {
  VariantInit(out);
  if (!db) return;
  out->vt = kDatabaseHandleType;
  out->byref = db;
}

dao::Database* DatabaseFromHandle(const VARIANT& value) {
  if (value.vt != kDatabaseHandleType) return nullptr;
  return static_cast<dao::Database*>(value.byref);
}

CZovStationData::~CZovStationData() = default;

HRESULT CZovStationData::Open(IUnknown* stationUnknown) {
  if (!stationUnknown) return E_POINTER;
  // An object still open on a station closes its record sets first, so none
  // stays open on the previous station's databases.
  if (station_ || stationDb_ || corpDb_) Close();
  tableVersion_ = -1;
  OnReset();
  station_.Reset();

  if (FAILED(stationUnknown->QueryInterface(IID_IZovStation, station_.PutVoid())) || !station_)
    return SetComErrorInfoText(ownerProgId_, msg::kUnableToGetStationInterface, kErrStationInterface);

  stationDb_ = ReadHandle(station_.Get(), &IZovStation::get_StationDAODB);
  if (!stationDb_) return ReportNotOpen(station_.Get(), &IZovStation::get_StationDatabase, ownerProgId_);
  corpDb_ = ReadHandle(station_.Get(), &IZovStation::get_CorpStationDAODB);
  if (!corpDb_) {
    stationDb_ = nullptr;
    return ReportNotOpen(station_.Get(), &IZovStation::get_CorporateDatabase, ownerProgId_);
  }

  const HRESULT hr = GuardMember(ownerProgId_, [&] { return OnOpen(station_.Get()); });
  if (SUCCEEDED(hr)) station_->get_Station(&stationNumber_);
  return hr;
}

HRESULT CZovStationData::CloseStation() {
  Close();
  OnReset();
  return S_OK;
}

HRESULT CZovStationData::GetStation(SHORT* out) const {
  if (!out) return E_POINTER;
  *out = stationNumber_;
  return S_OK;
}

int CZovStationData::GetTableVersion() {
  if (tableVersion_ != -1 || !stationDb_) return tableVersion_;
  std::unique_ptr<dao::Recordset> rs;
  try {
    rs = stationDb_->OpenRecordset("SELECT * FROM t_settings", dao::RecordsetType::Snapshot);
    tableVersion_ = std::atoi(ReadSettingRow(*rs, "TableVersion").c_str());
    CloseRecordset(&rs);
  } catch (const std::exception&) {
    // The cache stays unread; the record set closes as it goes.
  }
  return tableVersion_;
}

HRESULT CZovStationData::Close() {
  stationDb_ = nullptr;
  corpDb_ = nullptr;
  stationNumber_ = 0;
  station_.Reset();
  return S_OK;
}

HRESULT CZovStationData::StationObjectClose() {
  return GuardMember(ownerProgId_, [&] { return CZovStationData::Close(); });
}

HRESULT ListMoveFirst(dao::Recordset* rs, VARIANT_BOOL* success, const char16_t* ownerProgId) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] {
    if (!(rs->IsBOF() && rs->IsEOF())) rs->MoveFirst();
    return VariantBoolOut(!rs->IsEOF(), success);
  });
}

HRESULT ListMoveNext(dao::Recordset* rs, VARIANT_BOOL* success, const char16_t* ownerProgId) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] {
    if (!rs->IsEOF()) rs->MoveNext();
    return VariantBoolOut(!rs->IsEOF(), success);
  });
}

HRESULT ListMovePrev(dao::Recordset* rs, VARIANT_BOOL* success, const char16_t* ownerProgId) {
  if (!success) return E_POINTER;
  *success = VARIANT_FALSE;
  if (!rs) return ReportStationNotSetup(ownerProgId);
  return GuardMember(ownerProgId, [&] {
    if (!rs->IsBOF()) rs->MovePrevious();
    return VariantBoolOut(!rs->IsBOF(), success);
  });
}

HRESULT ListGetFieldValue(dao::Recordset* rs, BSTR field, VARIANT* value, const char16_t* ownerProgId) {
  return GetListFieldValue(Utf8FromBstr(field), value, rs, ownerProgId);
}

}  // namespace zov
