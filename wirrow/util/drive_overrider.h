// "Wirrow.DriveOverrider": replaces the leading part of a stored path by
// another, from a table of prefixes. The station passes every database path
// through one, so Windows-style stored paths can be mapped to local folders.
#pragma once

#include "platform/comserver/com_frame.h"
#include "wirrow/util/drive_override_table.h"
#include "wirrow_idl.h"

namespace zov {

class CDriveOverrider final : public GenericDispatchObject<IZovDriveOverrider> {
 public:
  explicit CDriveOverrider(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Add(BSTR SearchString, BSTR ReplaceString) override;
  HRESULT STDMETHODCALLTYPE OverridePath(BSTR ExistingPath, BSTR* Value) override;

 private:
  DriveOverrideTable table_;
};

HRESULT CreateDriveOverrider(IUnknown* outer, CUnknown** object);

}  // namespace zov
