// "Ledgrin.Station": the client's entry to a station's books. OpenStation
// reads the station's row from the setup database, opens the station
// database and, when the site's corporation has a database of its own, the
// corporate database, and lends both handles to every station-bound object
// (station_data.h). It also creates objects by ProgID for the client, runs
// transactions over both databases and carries the drive overrider that maps
// stored paths to this machine.
#pragma once

#include <memory>
#include <string>

#include "ledgrin/station/dao_engine.h"
#include "platform/comserver/com_frame.h"
#include "station_idl.h"
#include "platform/com/ptr.h"
#include "platform/dao/dao.h"

namespace zov {

class CStation final : public GenericDispatchObject<IZovStation> {
 public:
  explicit CStation(IUnknown* outer);
  ~CStation() override;

  HRESULT STDMETHODCALLTYPE put_Version(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE OpenStation(BSTR ZovSetup, SHORT Station) override;
  HRESULT STDMETHODCALLTYPE get_Station(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE CloseStation() override;
  HRESULT STDMETHODCALLTYPE get_WorkgroupDatabase(BSTR* Location) override;
  HRESULT STDMETHODCALLTYPE get_StationDatabase(BSTR* Location) override;
  HRESULT STDMETHODCALLTYPE get_CorporateDatabase(BSTR* Location) override;
  HRESULT STDMETHODCALLTYPE get_StationDAODB(VARIANT* DB) override;
  HRESULT STDMETHODCALLTYPE get_CorpStationDAODB(VARIANT* DB) override;
  HRESULT STDMETHODCALLTYPE BeginTrans() override;
  HRESULT STDMETHODCALLTYPE CommitTrans() override;
  HRESULT STDMETHODCALLTYPE Rollback() override;
  HRESULT STDMETHODCALLTYPE CreateObject(BSTR ObjectName, IUnknown** Object) override;
  HRESULT STDMETHODCALLTYPE get_SetupDatabase(BSTR* Location) override;
  HRESULT STDMETHODCALLTYPE get_Object(BSTR ObjectName, IUnknown** Object) override;
  HRESULT STDMETHODCALLTYPE get_DriveOverrides(IDispatch** Object) override;
  HRESULT STDMETHODCALLTYPE putref_DriveOverrides(IDispatch* Object) override;
  HRESULT STDMETHODCALLTYPE get_LocationNumber(BSTR* LocationNum) override;

 private:
  // Reads the site row and opens the databases (steps after the engine is held).
  HRESULT OpenDatabases(SHORT station);
  // Closes the station's databases; a database exception is the result.
  HRESULT CloseDatabases();
  // Creates a registered object by ProgID, opening it on this station when
  // it has "version" and "open".
  HRESULT CreateObjectByProgID(const std::string& name, IUnknown** object);
  // Runs one transaction step on the station database and, when it is a
  // different one, the corporate database.
  template <class Step>
  HRESULT OnBothDatabases(Step step);

  SHORT stationNumber_ = 0;
  std::string locationNumber_;
  DaoEngineUse engine_;  // the engine use held while open
  LONG version_;
  std::string workgroupPath_;
  std::string stationPath_;
  std::string corpPath_;
  std::string setupPath_;
  std::unique_ptr<dao::Database> stationDb_;
  std::unique_ptr<dao::Database> corpDbOwned_;  // only when separate
  dao::Database* corpDb_ = nullptr;            // stationDb_ or corpDbOwned_
  ComPtr<IZovDriveOverrider> overrider_;
};

HRESULT CreateStation(IUnknown* outer, CUnknown** object);

// Opens a station of the object's own (for the objects that offer their own
// OpenStation): creates "Ledgrin.Station" in process (8193 "Unable to open "
// + setup path with the owner ProgID when that fails), sets Version and,
// when given, the drive overrider, and calls OpenStation. On failure the
// station is released, *station is null and the failure is returned.
HRESULT OpenStationObject(const std::string& setupPath, SHORT stationNumber, LONG version,
                          ComPtr<IZovStation>* station, const char16_t* ownerProgId,
                          IDispatch* driveOverrider = nullptr);

}  // namespace zov
