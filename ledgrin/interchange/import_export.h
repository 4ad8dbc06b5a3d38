// "Ledgrin.ImportExport" (CImportExport): hands out the station's setup as
// an NAXML maintenance request. ExportInventory sends the Marlix reader's
// root values and setup walk (items and fuel grades, only the changed items
// when asked, whose change flags the walk clears) into an NAXMLBuilder and
// returns its document; the object must be open on a station. ExportEOS is
// not implemented; the status object is only kept for the caller.
#pragma once

#include "interchange_idl.h"
#include "ledgrin/station/station_data.h"

namespace zov {

class CImportExport final : public GenericZovSite<IZovImportExport> {
 public:
  explicit CImportExport(IUnknown* outer);
  ~CImportExport() override;

  // Releases the object held; keeps the new one's IUnknown (the query's result).
  HRESULT STDMETHODCALLTYPE putref_StatusObject(IDispatch* newVal) override;
  HRESULT STDMETHODCALLTYPE get_StatusObject(IDispatch** pVal) override;
  // E_NOTIMPL, without error info.
  HRESULT STDMETHODCALLTYPE ExportEOS(LONG Seq, LONG NewSeq) override;
  // E_POINTER for a null Data; "Station not setup." unless open; the
  // writer's and the walk's failures as error info (8213 unless coded), Data
  // then unchanged.
  HRESULT STDMETHODCALLTYPE get_ExportInventory(BOOL ModifiedOnly, BOOL PureNAXML, IDispatch** Data) override;

 protected:
  HRESULT OnOpen(IZovStation*) override { return S_OK; }
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override { return StationObjectClose(); }

 private:
  ComPtr<IUnknown> status_;
};

HRESULT CreateImportExport(IUnknown* outer, CUnknown** object);

}  // namespace zov
