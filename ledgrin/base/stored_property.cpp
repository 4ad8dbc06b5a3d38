// The flag and text kinds of a stored property.
#include "ledgrin/base/stored_property.h"

#include <utility>

namespace zov {

HRESULT StoredFlag::Get(VARIANT_BOOL* out) const {
  if (!out) return E_POINTER;
  *out = value_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT StoredFlag::Get(BOOL* out) const {
  if (!out) return E_POINTER;
  *out = value_ ? -1 : 0;
  return S_OK;
}

HRESULT StoredText::Get(BSTR* out) const {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(value_.Get(), SysStringLen(value_.Get()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT StoredText::Put(BSTR value) {
  if (!value) return E_POINTER;
  Bstr copy = Bstr::Attach(SysAllocStringLen(value, SysStringLen(value)));
  if (!copy.Get()) return E_OUTOFMEMORY;
  text_ = Utf8FromBstr(copy.Get());
  value_ = std::move(copy);
  return S_OK;
}

void StoredText::SetText(std::string text) {
  value_ = Bstr::Attach(BstrFromUtf8(text));
  text_ = std::move(text);
}

}  // namespace zov
