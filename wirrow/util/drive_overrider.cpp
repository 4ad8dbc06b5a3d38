// The drive overrider automation object.
#include "wirrow/util/drive_overrider.h"

#include "platform/com/ptr.h"
#include "wirrow/module.h"

namespace zov {

CDriveOverrider::CDriveOverrider(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.DriveOverrider", IID_IZovDriveOverrider) {}

HRESULT CDriveOverrider::Add(BSTR SearchString, BSTR ReplaceString) {
  // A null BSTR is the empty text.
  table_.Add(Utf8FromBstr(SearchString), Utf8FromBstr(ReplaceString));
  return S_OK;
}

HRESULT CDriveOverrider::OverridePath(BSTR ExistingPath, BSTR* Value) {
  if (!Value) return E_POINTER;
  *Value = BstrFromUtf8(table_.Override(Utf8FromBstr(ExistingPath)));
  return *Value ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateDriveOverrider(IUnknown* outer, CUnknown** object) { return CreateObject<CDriveOverrider>(outer, object); }

}  // namespace zov
