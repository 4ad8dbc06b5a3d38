// The drive overrider's prefix table and its automation object.
#include "wirrow/util/drive_overrider.h"

#include "platform/com/ptr.h"
#include "wirrow/module.h"

namespace zov {

namespace {
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
}  // namespace

void DriveOverrideTable::Add(std::string_view prefix, std::string_view replacement) {
  pairs_[UpperAscii(prefix)] = std::string(replacement);
}

std::string DriveOverrideTable::Override(std::string_view path) const {
  const std::string upper = UpperAscii(path);
  for (const auto& [prefix, replacement] : pairs_) {
    if (upper.compare(0, prefix.size(), prefix) == 0 && prefix.size() <= upper.size())
      return replacement + std::string(path.substr(prefix.size()));
  }
  return std::string(path);
}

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
