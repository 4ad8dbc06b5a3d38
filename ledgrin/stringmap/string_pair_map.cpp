// The pair store of the string-map object.
#include "ledgrin/stringmap/string_pair_map.h"

namespace zov {

void StringPairMap::Add(std::u16string_view source, std::u16string_view destination) {
  auto it = bySource_.find(source);
  if (it == bySource_.end()) it = bySource_.emplace(std::u16string(source), std::vector<size_t>()).first;
  for (size_t at : it->second)
    if (pairs_[at].second == destination) return;
  it->second.push_back(pairs_.size());
  pairs_.emplace_back(std::u16string(source), std::u16string(destination));
}

const std::u16string* StringPairMap::Lookup(std::u16string_view source) const {
  auto it = bySource_.find(source);
  if (it == bySource_.end()) return nullptr;
  return &pairs_[it->second.front()].second;
}

std::vector<std::u16string> StringPairMap::LookupAll(std::u16string_view source) const {
  std::vector<std::u16string> out;
  auto it = bySource_.find(source);
  if (it == bySource_.end()) return out;
  out.reserve(it->second.size());
  for (size_t at : it->second) out.push_back(pairs_[at].second);
  return out;
}

void StringPairMap::Clear() {
  pairs_.clear();
  bySource_.clear();
}

}  // namespace zov
