// The prefix table behind "Wirrow.DriveOverrider": maps the leading part of a
// stored path to another.
#pragma once

#include <map>
#include <string>
#include <string_view>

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

}  // namespace zov
