// The store behind ZovStringMapper: pairs of source and destination text in
// the order they were added. Sources are compared exactly (case included); a
// source may have several destinations, and the same pair is held once, so
// that filling a map twice from the same rows leaves it as it was.
//
//   StringPairMap map;
//   map.Add(u"01", u"Unleaded");
//   map.Add(u"01", u"Regular");
//   map.Lookup(u"01");     // "Unleaded": the first destination added
//   map.LookupAll(u"01");  // {"Unleaded", "Regular"}
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zov {

class StringPairMap {
 public:
  using Pair = std::pair<std::u16string, std::u16string>;

  // Adds the pair after those held; does nothing when the same pair is held.
  void Add(std::u16string_view source, std::u16string_view destination);
  // The first destination added for the source; null when it has none.
  const std::u16string* Lookup(std::u16string_view source) const;
  // Every destination of the source, in the order they were added.
  std::vector<std::u16string> LookupAll(std::u16string_view source) const;
  void Clear();
  // Every pair, in the order added.
  const std::vector<Pair>& Pairs() const { return pairs_; }
  size_t Count() const { return pairs_.size(); }

 private:
  std::vector<Pair> pairs_;
  // Positions in pairs_ of each source's pairs, in order.
  std::map<std::u16string, std::vector<size_t>, std::less<>> bySource_;
};

}  // namespace zov
