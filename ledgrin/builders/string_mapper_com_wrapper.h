// StringMapperComWrapper: a StringMapper over an outside string-map object
// (ZovStringMapper's IZovStringBuilder), reached only through COM. Builders
// keep one per map a client registered. A failing call of the object throws
// MessageException with the object's error text and code 0.
#pragma once

#include "ledgrin/builders/string_mapper.h"
#include "platform/com/ptr.h"

struct IZovStringBuilder;

namespace zov {

class StringMapperComWrapper final : public StringMapper {
 public:
  // Holds one reference to the object's IZovStringBuilder. Throws
  // MessageException "NULL StringMapper object found." for a null object and
  // "Unable to get IZovStringBuilder interface." when it has none.
  explicit StringMapperComWrapper(IUnknown* object);
  ~StringMapperComWrapper() override;

  void AddPair(const std::string& source, const std::string& destination) override;
  // False, with destination empty, when the object has no pair (S_FALSE).
  bool Lookup(const std::string& source, std::string& destination) override;
  // Every text of the object's array, from its lower to its upper bound; an
  // answer that is no array gives none. Never throws: a failure of the object
  // is the result, with destinations empty.
  HRESULT LookupAll(const std::string& source, std::vector<std::string>& destinations) override;
  // The object has no reverse look-up: always false.
  bool FindSource(const std::string& destination, std::string& source) override;
  void Clear() override;
  // Not offered by the object: pairs is left as it is.
  void GetPairs(std::vector<std::pair<std::string, std::string>>& pairs) override;
  // The length of the object's key array.
  size_t Count() override;

  IZovStringBuilder* Object() const { return map_.Get(); }

 private:
  ComPtr<IZovStringBuilder> map_;
};

}  // namespace zov
