// The map reader: td_maps rows of one map into the string-map object.
#include "ledgrin/builders/map_reader.h"

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "zovstringmap_idl.h"

namespace zov {
namespace {

constexpr char16_t kProgId[] = u"Ledgrin.MapReader";

// The map identifier travels as a parameter, so quotes in it need no care.
constexpr char kMapRowsSql[] = "SELECT source_value, dest_value FROM td_maps WHERE map_id = ?";

}  // namespace

CMapReader::CMapReader(IUnknown* outer) : GenericZovSite(outer, kProgId, IID_IZovMapReader) {}

CMapReader::~CMapReader() { CZovStationData::CloseStation(); }

HRESULT CMapReader::OnOpen(IZovStation*) {
  const HRESULT hr = CoCreateInstance(CLSID_ZovStringMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IZovStringBuilder,
                                      stringMap_.PutVoid());
  if (FAILED(hr) || !stringMap_) {
    stringMap_.Reset();
    return SetComErrorInfoFormat(kProgId, kErrGeneral, msg::kCouldNotCreateStringMapper, static_cast<unsigned>(hr));
  }
  return S_OK;
}

HRESULT CMapReader::Close() {
  stringMap_.Reset();
  return StationObjectClose();
}

HRESULT CMapReader::Build(IDispatch** StringMap) {
  if (!StringMap) return E_POINTER;
  *StringMap = nullptr;
  if (!stringMap_ || !StationDatabase()) return S_OK;
  // The client gets the reader's own object.
  ComPtr<IZovStringBuilder> map;
  HRESULT hr = stringMap_.As(IID_IZovStringBuilder, &map);
  if (FAILED(hr)) return hr;

  hr = GuardMember(kProgId, [&]() -> HRESULT {
    const Variant id = Variant::FromString(mapId_);
    auto rows = StationDatabase()->OpenRecordset(kMapRowsSql, dao::RecordsetType::Snapshot, 0,
                                                  std::span<const Variant>(&id, 1));
    HRESULT result = S_OK;
    for (; !rows->IsEOF(); rows->MoveNext()) {
      const Bstr source(VariantToString(rows->GetField(0)));
      const Bstr destination(VariantToString(rows->GetField(1)));
      const HRESULT added = map->Add(source.Get(), destination.Get());
      if (FAILED(added)) {
        // A map with rows missing would quietly translate codes to
        // nothing: stop, and hand out no map.
        result = SetComErrorInfoFormat(kProgId, kErrGeneral, msg::kCouldNotCreateAddToStringMapper,
                                       static_cast<unsigned>(added));
        break;
      }
    }
    rows->Close();
    return result;
  });
  if (FAILED(hr)) return hr;
  *StringMap = map.Detach();
  return S_OK;
}

HRESULT CMapReader::get_MapID(BSTR* Value) { return GetStringProperty(mapId_, Value); }

HRESULT CMapReader::put_MapID(BSTR newVal) { return PutStringProperty(newVal, &mapId_); }

HRESULT CreateMapReader(IUnknown* outer, CUnknown** object) { return CreateObject<CMapReader>(outer, object); }

}  // namespace zov
