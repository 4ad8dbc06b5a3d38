// StringMapper: the value map that builders translate codes through (a
// source text to a destination text). Builders own their mappers by name in
// a MultiMapperMixin; the implementation over the outside string-map object
// is StringMapperComWrapper. Texts are narrow (UTF-8).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/types.h"

namespace zov {

class StringMapper {
 public:
  StringMapper() = default;
  StringMapper(const StringMapper&) = delete;
  StringMapper& operator=(const StringMapper&) = delete;

  virtual void AddPair(const std::string& source, const std::string& destination) = 0;
  // Clears destination first; true and the destination when the source has one.
  virtual bool Lookup(const std::string& source, std::string& destination) = 0;
  // Clears destinations first, then appends every destination of the source.
  virtual HRESULT LookupAll(const std::string& source, std::vector<std::string>& destinations) = 0;
  // The source whose destination this is; true when found.
  virtual bool FindSource(const std::string& destination, std::string& source) = 0;
  virtual void Clear() = 0;
  virtual void GetPairs(std::vector<std::pair<std::string, std::string>>& pairs) = 0;
  virtual size_t Count() = 0;
  virtual ~StringMapper() = default;
};

}  // namespace zov
