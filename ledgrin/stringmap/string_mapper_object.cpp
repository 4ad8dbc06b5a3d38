// The string-map object's methods: thin COM wrappers over StringPairMap.
#include "ledgrin/stringmap/string_mapper_object.h"

#include <new>
#include <vector>

#include "platform/comserver/com_error.h"
#include "platform/com/ptr.h"

namespace zov {
namespace {

constexpr char16_t kProgId[] = u"ZovStringMap.StringMapper";

// Texts into a VARIANT holding a one-dimensional array of VT_BSTR VARIANTs
// with lower bound 0. The VARIANT is left empty on failure.
template <class Texts, class TextOf>
HRESULT TextArray(const Texts& texts, TextOf textOf, VARIANT* out) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
  if (!array) return E_OUTOFMEMORY;
  LONG index = 0;
  for (const auto& item : texts) {
    Variant text = Variant::FromString(std::u16string_view(textOf(item)));
    HRESULT hr = text.Get()->bstrVal ? SafeArrayPutElement(array, &index, text.Get()) : E_OUTOFMEMORY;
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
    ++index;
  }
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = array;
  return S_OK;
}

// Lack of memory is the only way these methods fail once their arguments
// are checked.
HRESULT ReportOutOfMemory() {
  SetComErrorInfoText(kProgId, "Out of memory.", kErrGeneral);
  return E_OUTOFMEMORY;
}

}  // namespace

CZovStringMapper::CZovStringMapper(IUnknown* outer)
    : GenericDispatchObject(outer, g_stringMapModule, kProgId, IID_IZovStringBuilder) {}

HRESULT CZovStringMapper::Add(BSTR Source, BSTR Destination) {
  try {
    map_.Add(BstrView(Source), BstrView(Destination));
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  }
  return S_OK;
}

HRESULT CZovStringMapper::Lookup(BSTR Source, BSTR* Destination) {
  if (!Destination) return E_POINTER;
  *Destination = nullptr;
  const std::u16string* found = map_.Lookup(BstrView(Source));
  if (!found) return S_FALSE;
  *Destination = SysAllocStringLen(found->data(), static_cast<UINT>(found->size()));
  return *Destination ? S_OK : ReportOutOfMemory();
}

HRESULT CZovStringMapper::LookupAll(BSTR Source, VARIANT* Destinations) {
  if (!Destinations) return E_POINTER;
  VariantInit(Destinations);
  try {
    std::vector<std::u16string> all = map_.LookupAll(BstrView(Source));
    HRESULT hr = TextArray(all, [](const std::u16string& s) -> const std::u16string& { return s; }, Destinations);
    return SUCCEEDED(hr) ? hr : ReportOutOfMemory();
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  }
}

HRESULT CZovStringMapper::Clear() {
  map_.Clear();
  return S_OK;
}

HRESULT CZovStringMapper::GetAll(VARIANT* Keys, VARIANT* Values) {
  if (!Keys || !Values) return E_POINTER;
  VariantInit(Keys);
  VariantInit(Values);
  const auto& pairs = map_.Pairs();
  HRESULT hr = TextArray(pairs, [](const StringPairMap::Pair& p) -> const std::u16string& { return p.first; }, Keys);
  if (SUCCEEDED(hr)) {
    hr = TextArray(pairs, [](const StringPairMap::Pair& p) -> const std::u16string& { return p.second; }, Values);
    if (FAILED(hr)) VariantClear(Keys);
  }
  return SUCCEEDED(hr) ? hr : ReportOutOfMemory();
}

HRESULT CreateZovStringMapper(IUnknown* outer, CUnknown** object) { return CreateObject<CZovStringMapper>(outer, object); }

}  // namespace zov
