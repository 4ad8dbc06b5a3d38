// StringListToVariantArray: a list of texts as an automation array.
#include "platform/com/string_list.h"

namespace zov {

HRESULT StringListToVariantArray(VARIANT* out, const std::vector<std::string>& list) {
  if (!out) return E_POINTER;
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(list.size()));
  if (!array) return E_POINTER;
  for (size_t i = 0; i < list.size(); ++i) {
    VARIANT element;
    VariantInit(&element);
    element.vt = VT_BSTR;
    element.bstrVal = BstrFromUtf8(list[i]);
    LONG index = static_cast<LONG>(i);
    HRESULT hr = element.bstrVal ? SafeArrayPutElement(array, &index, &element) : E_OUTOFMEMORY;
    VariantClear(&element);
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return E_POINTER;
    }
  }
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = array;
  return S_OK;
}

}  // namespace zov
