// The drive overrider of the station objects: stored (possibly Windows)
// paths mapped to local ones through Wirrow's "Wirrow.DriveOverrider".
#pragma once

#include <string>

#include "platform/com/ptr.h"
#include "station_idl.h"

namespace zov {

// The path mapped by the overrider's OverridePath; the path itself when
// there is no overrider or its call fails.
std::string ApplyDriveOverride(IZovDriveOverrider* overrider, const std::string& path);
// A new "Wirrow.DriveOverrider", created in process by its CLSID.
HRESULT CreateDefaultDriveOverrider(ComPtr<IZovDriveOverrider>* out);

}  // namespace zov
