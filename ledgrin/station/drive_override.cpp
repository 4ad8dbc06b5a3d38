// The drive overrider of the station objects.
#include "ledgrin/station/drive_override.h"

namespace zov {
namespace {

// "Wirrow.DriveOverrider"
const CLSID kClsidDriveOverrider = {0x45A44DB1, 0x63B7, 0x45EB, {0xAD, 0x47, 0x62, 0x2D, 0xE2, 0xB3, 0xBA, 0xB1}};

}  // namespace

std::string ApplyDriveOverride(IZovDriveOverrider* overrider, const std::string& path) {
  if (!overrider) return path;
  Bstr in(path), out;
  if (FAILED(overrider->OverridePath(in.Get(), out.Put()))) return path;
  return out.Utf8();
}

HRESULT CreateDefaultDriveOverrider(ComPtr<IZovDriveOverrider>* out) {
  return CoCreateInstance(kClsidDriveOverrider, nullptr, CLSCTX_INPROC_SERVER, IID_IZovDriveOverrider,
                          out->PutVoid());
}

}  // namespace zov
