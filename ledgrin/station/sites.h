// "Ledgrin.Sites": the sites of a setup database, browsed without opening
// any station. It opens the setup database by its path (holding a use of
// the database engine, as the station does), lists t_sites with each site's
// corporation, selects a site by number or location number, and answers the
// site's database locations (through the drive overrider), its corporation
// and its e-mail address.
#pragma once

#include <memory>
#include <string>

#include "ledgrin/station/dao_engine.h"
#include "platform/comserver/com_frame.h"
#include "station_idl.h"
#include "platform/com/ptr.h"
#include "platform/dao/dao.h"

namespace zov {

class CSites final : public GenericDispatchObject<IZovSites> {
 public:
  explicit CSites(IUnknown* outer);
  ~CSites() override;

  HRESULT STDMETHODCALLTYPE put_Version(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE Open(BSTR ZovSetup) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE MoveFirst(VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE MoveNext(VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE MovePrev(VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE GetFieldValue(BSTR Field, VARIANT* Value) override;
  HRESULT STDMETHODCALLTYPE get_Site(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Site(SHORT newVal) override;
  HRESULT STDMETHODCALLTYPE get_WorkgroupDatabase(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_SetupDatabase(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_SiteDatabase(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_CorporateDatabase(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_RemoteTransferLocation(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_CorporationNumber(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_CorporationName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_CorporateSite(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_EMailAddress(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_DriveOverrides(IDispatch** Object) override;
  HRESULT STDMETHODCALLTYPE putref_DriveOverrides(IDispatch* Object) override;
  HRESULT STDMETHODCALLTYPE get_LocationNumber(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_LocationNumber(BSTR newVal) override;

 private:
  // Forgets the current site and closes the sites query and the setup
  // database; a database exception is the result.
  HRESULT CloseSetup();
  // After a database exception in Open: closes and gives the engine use back.
  void AbandonOpen();
  // The setup-database version ("Version" of t_zovsetup_settings), cached.
  int SetupVersion();
  // The result of a move: selects the row reached, or clears the selection.
  HRESULT AfterMove(HRESULT moved, VARIANT_BOOL* success);
  // Runs a getter of the current site's columns: 8222 "Setup not opened."
  // without an open query and a current site.
  template <class Body>
  HRESULT SiteColumn(Body body);
  // A text column of the current row, and the same mapped by the overrider.
  std::string Text(const char* column);
  std::string MappedPath(const char* column);

  std::unique_ptr<dao::Database> setupDb_;
  std::unique_ptr<dao::Recordset> sites_;  // the sites query (snapshot)
  std::string setupPath_;
  int setupVersion_ = 0;  // 0: not read
  std::string locationNumber_;
  SHORT site_ = 0;
  LONG version_;
  ComPtr<IZovDriveOverrider> overrider_;
  DaoEngineUse engine_;  // the engine use held while open
};

HRESULT CreateSites(IUnknown* outer, CUnknown** object);

// Creates "Ledgrin.Sites" in process with the station's drive overrider and
// opens it on the station's setup database; on failure *sites is null.
HRESULT OpenSitesForStation(IZovStation* station, ComPtr<IZovSites>* sites);

}  // namespace zov
