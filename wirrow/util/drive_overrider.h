// "Wirrow.DriveOverrider": replaces the leading part of a stored path by
// another, from a table of prefixes. The station passes every database path
// through one, so Windows-style stored paths can be mapped to local folders.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "ledgrin/core/com_frame.h"
#include "wirrow_idl.h"

namespace zov {

// The prefix table. Prefixes are kept upper-cased (ASCII) and walked in byte
// order, so of two matching prefixes the shorter one wins. Replacements are
// kept exactly as given: upper-casing them would name another Linux path.
class DriveOverrideTable {
 public:
  // Stores the pair; an existing prefix (in any case) gets the new replacement.
  void Add(std::string_view prefix, std::string_view replacement);
  // The path with the first matching prefix replaced; unchanged when none matches.
  std::string Override(std::string_view path) const;

 private:
  std::map<std::string, std::string> pairs_;
};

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
