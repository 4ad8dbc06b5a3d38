// "Ledgrin.ImportExport": the NAXML export of the station's setup.
#include "ledgrin/interchange/import_export.h"

#include "ledgrin/builders/hierarchy_builder_com.h"
#include "ledgrin/interchange/marlix_reader.h"
#include "ledgrin/interchange/marlix_reader_object.h"
#include "ledgrin/interchange/naxml_builder.h"

namespace zov {
namespace {
constexpr char16_t kSource[] = u"Ledgrin.ImportExport";
}  // namespace

CImportExport::CImportExport(IUnknown* outer) : GenericZovSite(outer, kSource, IID_IZovImportExport) {}

CImportExport::~CImportExport() { CZovStationData::CloseStation(); }

HRESULT CImportExport::putref_StatusObject(IDispatch* newVal) {
  status_.Reset();
  if (!newVal) return S_OK;
  return newVal->QueryInterface(IID_IUnknown, status_.PutVoid());
}

HRESULT CImportExport::get_StatusObject(IDispatch** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!status_) return S_OK;
  return status_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

HRESULT CImportExport::ExportEOS(LONG, LONG) { return E_NOTIMPL; }

HRESULT CImportExport::get_ExportInventory(BOOL ModifiedOnly, BOOL PureNAXML, IDispatch** Data) {
  if (!Data) return E_POINTER;
  if (!StationStillLends(Station(), StationDatabase())) return ReportStationNotSetup();
  ComPtr<IDispatch> document;
  HRESULT query = S_OK;
  const HRESULT hr = GuardBuilder(kSource, [&] {
    NAXMLBuilder writer;
    writer.PureNAXML = PureNAXML != 0;
    MarlixReader reader;
    reader.SetStation(ComPtr<IZovStation>(Station()));
    reader.SetDatabases(StationDatabase(), CorporateDatabase());
    reader.SetVersion(Version());
    reader.SetProcessType("InventoryItems", "TRUE");
    reader.SetProcessType("FuelGrades", "TRUE");
    reader.SetProcessType("ModifiedOnly", ModifiedOnly ? "TRUE" : "FALSE");
    reader.Build(writer);
    query = writer.GetDocument()->QueryInterface(IID_IDispatch, document.PutVoid());
  });
  if (FAILED(hr)) return hr;
  if (FAILED(query)) return query;
  *Data = document.Detach();
  return S_OK;
}

HRESULT CreateImportExport(IUnknown* outer, CUnknown** object) { return CreateObject<CImportExport>(outer, object); }

}  // namespace zov
