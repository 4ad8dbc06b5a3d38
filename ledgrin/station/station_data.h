// The station-data part of every station-bound object: Open(station)
// borrows the station's two open database handles, the class opens its own
// record sets in OnOpen, and CloseStation drops everything again. Also the
// two class templates built on it: GenericZovSite<I> (an object with a dual
// interface I that carries Version, Open, Station and CloseStation) and
// GenericZovList<I> (the same for the list interfaces derived from IZovList,
// with the browsing of the object's main record set).
//
// The handles belong to the station: an object never closes them and never
// uses them after its CloseStation or after the station is closed. They are
// lent in process only, as a VARIANT of type kDatabaseHandleType whose
// byref is the dao::Database; VariantClear leaves such a VARIANT alone.
#pragma once

#include "ledgrin/base/module.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "platform/comserver/com_frame.h"
#include "platform/dao/dao.h"
#include "station_idl.h"

namespace zov {

// The type of a VARIANT that lends a database handle.
inline constexpr VARTYPE kDatabaseHandleType = VT_BYREF | VT_UI1;
// Writes the handle into *out (VT_EMPTY for a null handle); *out holds nothing before.
void PutDatabaseHandle(dao::Database* db, VARIANT* out);
// The handle a VARIANT lends; null when it is not of kDatabaseHandleType.
dao::Database* DatabaseFromHandle(const VARIANT& value);

// The default engine selector a client may change with Version.
inline constexpr LONG kDefaultEngineVersion = 0x0601;

class CZovStationData {
 public:
  explicit CZovStationData(const char16_t* ownerProgId) : ownerProgId_(ownerProgId) {}
  // Derived classes call CloseStation in their destructors, while their
  // record sets can still be closed through the Close slot.
  virtual ~CZovStationData();
  CZovStationData(const CZovStationData&) = delete;
  CZovStationData& operator=(const CZovStationData&) = delete;

  // Attaches to a station: an object already open is closed first; E_POINTER
  // for null; 8205 when it is not a station; 8193 "Unable to open " + path
  // when the station has no open database; else OnOpen's result, and on
  // success the station number is taken from the station.
  HRESULT Open(IUnknown* stationUnknown);
  // The Close slot, then OnReset; always S_OK.
  HRESULT CloseStation();
  HRESULT PutVersion(LONG version) {
    version_ = version;
    return S_OK;
  }
  HRESULT GetStation(SHORT* out) const;
  // The station database's "TableVersion" setting (atoi; 0 when missing),
  // read once per Open; -1 while it cannot be read.
  int GetTableVersion();
  // "Station not setup." with the owner ProgID; E_POINTER.
  HRESULT ReportStationNotSetup() const { return zov::ReportStationNotSetup(ownerProgId_); }

  const char16_t* OwnerProgId() const { return ownerProgId_; }
  SHORT StationNumber() const { return stationNumber_; }
  LONG Version() const { return version_; }
  dao::Database* StationDatabase() const { return stationDb_; }
  dao::Database* CorporateDatabase() const { return corpDb_; }
  IZovStation* Station() const { return station_.Get(); }

 protected:
  // Opens the class's record sets on the borrowed handles.
  virtual HRESULT OnOpen(IZovStation* station) = 0;
  // Runs at the start of Open and at the end of CloseStation.
  virtual void OnReset() = 0;
  // Forgets the handles and the station number and releases the station.
  // Classes with record sets close them first and then call this.
  virtual HRESULT Close();

  void ClearStationNumber() { stationNumber_ = 0; }
  // The base Close inside a database-exception guard.
  HRESULT StationObjectClose();

 private:
  const char16_t* ownerProgId_;
  SHORT stationNumber_ = 0;
  LONG version_ = kDefaultEngineVersion;
  dao::Database* stationDb_ = nullptr;
  dao::Database* corpDb_ = nullptr;
  ComPtr<IZovStation> station_;
  int tableVersion_ = -1;
};

// An object with the dual interface I whose first members are Version put,
// Open, Station get and CloseStation, answered by the station-data part.
template <class I>
class GenericZovSite : public GenericDispatchObject<I>, public CZovStationData {
 public:
  GenericZovSite(IUnknown* outer, const char16_t* progId, const IID& iid)
      : GenericDispatchObject<I>(outer, g_ledgrinModule, progId, iid), CZovStationData(progId) {}

  HRESULT STDMETHODCALLTYPE put_Version(LONG newVal) override { return PutVersion(newVal); }
  HRESULT STDMETHODCALLTYPE Open(IUnknown* StationUnknown) override { return CZovStationData::Open(StationUnknown); }
  HRESULT STDMETHODCALLTYPE get_Station(SHORT* pVal) override { return GetStation(pVal); }
  HRESULT STDMETHODCALLTYPE CloseStation() override { return CZovStationData::CloseStation(); }
};

// Browsing of a list object's main record set (the IZovList members).
HRESULT ListMoveFirst(dao::Recordset* rs, VARIANT_BOOL* success, const char16_t* ownerProgId);
HRESULT ListMoveNext(dao::Recordset* rs, VARIANT_BOOL* success, const char16_t* ownerProgId);
HRESULT ListMovePrev(dao::Recordset* rs, VARIANT_BOOL* success, const char16_t* ownerProgId);

// A list object: I derives from IZovList, whose members browse MainRecordset().
template <class I>
class GenericZovList : public GenericZovSite<I> {
 public:
  using GenericZovSite<I>::GenericZovSite;

  HRESULT STDMETHODCALLTYPE MoveFirst(VARIANT_BOOL* Success) override {
    return ListMoveFirst(MainRecordset(), Success, this->OwnerProgId());
  }
  HRESULT STDMETHODCALLTYPE MoveNext(VARIANT_BOOL* Success) override {
    return ListMoveNext(MainRecordset(), Success, this->OwnerProgId());
  }
  HRESULT STDMETHODCALLTYPE MovePrev(VARIANT_BOOL* Success) override {
    return ListMovePrev(MainRecordset(), Success, this->OwnerProgId());
  }
  HRESULT STDMETHODCALLTYPE GetFieldValue(BSTR Field, VARIANT* Value) override;

 protected:
  // The record set IZovList browses; null while the object is closed.
  virtual dao::Recordset* MainRecordset() = 0;

  bool IsOwnInterface(REFIID riid) const override {
    return GenericZovSite<I>::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovList);
  }
};

HRESULT ListGetFieldValue(dao::Recordset* rs, BSTR field, VARIANT* value, const char16_t* ownerProgId);

template <class I>
HRESULT GenericZovList<I>::GetFieldValue(BSTR Field, VARIANT* Value) {
  return ListGetFieldValue(MainRecordset(), Field, Value, this->OwnerProgId());
}

}  // namespace zov
