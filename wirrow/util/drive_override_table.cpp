// The drive overrider's prefix table.
#include "wirrow/util/drive_override_table.h"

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

}  // namespace zov
