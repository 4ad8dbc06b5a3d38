// "Ledgrin.MarlixReader": the members over MarlixReader.
#include "ledgrin/interchange/marlix_reader_object.h"

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/builders/hierarchy_builder_com.h"

namespace zov {
namespace {
constexpr char16_t kSource[] = u"Ledgrin.MarlixReader";
}  // namespace

bool StationStillLends(IZovStation* station, dao::Database* db) {
  if (!station || !db) return false;
  VARIANT handle;
  VariantInit(&handle);
  if (FAILED(station->get_StationDAODB(&handle))) return false;
  const bool same = DatabaseFromHandle(handle) == db;
  VariantClear(&handle);
  return same;
}

// ---- CBaseReader ----------------------------------------------------------------------

HRESULT CBaseReader::ProcessType(BSTR Type, BSTR value) {
  return GuardBuilder(ownerProgId_, [&] { reader_->SetProcessType(Utf8FromBstr(Type), Utf8FromBstr(value)); });
}

HRESULT CBaseReader::ClearProcessTypes() {
  return GuardBuilder(ownerProgId_, [&] { reader_->ClearProcessTypes(); });
}

HRESULT CBaseReader::Build(IUnknown* Builder) {
  return BuildWithComBuilder(ownerProgId_, Builder, [&](HierarchyDataBuilder& builder) { reader_->Build(builder); });
}

// ---- CMarlixReader --------------------------------------------------------------------

CMarlixReader::CMarlixReader(IUnknown* outer) : GenericZovSite(outer, kSource, IID_IMarlixReader) {}

CMarlixReader::~CMarlixReader() { CloseStation(); }

HRESULT CMarlixReader::Init() {
  const HRESULT hr = GenericZovSite::Init();
  if (FAILED(hr)) return hr;
  // The object is not made without its reader.
  return GuardMember(kSource, [&] { part_ = std::make_unique<CBaseReader>(kSource, std::make_unique<MarlixReader>()); });
}

HRESULT CMarlixReader::put_ProcessType(BSTR Type, BSTR value) { return part_->ProcessType(Type, value); }

HRESULT CMarlixReader::ClearProcessTypes() { return part_->ClearProcessTypes(); }

HRESULT CMarlixReader::Build(IUnknown* Builder) {
  if (!Builder) return E_POINTER;
  // The handles are the station's: a reader not open on it, or one whose
  // station has closed them since, must not reach for them.
  MarlixReader* reader = Reader();
  if (reader->Station() && !StationStillLends(reader->Station(), reader->StationDatabase()))
    return ReportStationNotSetup();
  return part_->Build(Builder);
}

HRESULT CMarlixReader::putref_StationObject(IUnknown* Object) {
  if (!Object) return E_POINTER;
  ComPtr<IZovStation> station;
  if (FAILED(Object->QueryInterface(IID_IZovStation, station.PutVoid())) || !station)
    return SetComErrorInfoText(kSource, msg::kUnableToGetStation, kErrBuilder);
  Reader()->SetStation(std::move(station));
  return S_OK;
}

HRESULT CMarlixReader::get_BeginDateTime(DATE* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Reader()->BeginDateTime().date;
  return S_OK;
}

HRESULT CMarlixReader::put_BeginDateTime(DATE newVal) {
  Reader()->SetBeginDateTime(newVal);
  return S_OK;
}

HRESULT CMarlixReader::get_EndDateTime(DATE* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Reader()->EndDateTime().date;
  return S_OK;
}

HRESULT CMarlixReader::put_EndDateTime(DATE newVal) {
  Reader()->SetEndDateTime(newVal);
  return S_OK;
}

HRESULT CMarlixReader::put_Version(LONG newVal) {
  Reader()->SetVersion(newVal);
  return PutVersion(newVal);
}

HRESULT CMarlixReader::Open(IUnknown* StationUnknown) {
  const HRESULT hr = CZovStationData::Open(StationUnknown);
  if (StationUnknown) putref_StationObject(StationUnknown);
  Reader()->SetDatabases(SUCCEEDED(hr) ? StationDatabase() : nullptr, SUCCEEDED(hr) ? CorporateDatabase() : nullptr);
  return hr;
}

HRESULT CMarlixReader::CloseStation() {
  if (MarlixReader* reader = Reader()) reader->SetDatabases(nullptr, nullptr);
  return CZovStationData::CloseStation();
}

HRESULT CreateMarlixReader(IUnknown* outer, CUnknown** object) { return CreateObject<CMarlixReader>(outer, object); }

}  // namespace zov
