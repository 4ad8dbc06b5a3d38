// The XML option map of a serialising object and its readers.
#include "ledgrin/xmldata/xml_options.h"

#include <cctype>
#include <cstdlib>

#include "ledgrin/base/variant_helpers.h"

namespace zov {

XMLOptions::Map& XMLOptions::EnsureMap() {
  // A small map: an object has a handful of options at most.
  if (!map_) map_.emplace(11);
  return *map_;
}

HRESULT XMLOptions::GetOption(std::string_view name, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantClear(value);
  const VARIANT* stored = Find(name);
  return stored ? VariantCopy(value, stored) : S_OK;
}

HRESULT XMLOptions::SetOption(std::string_view name, const VARIANT& value) {
  Variant copy;
  const HRESULT hr = VariantCopyInd(copy.Put(), &value);
  if (FAILED(hr)) return hr;
  Map& map = EnsureMap();
  // Replacing a value in place keeps an iteration in progress valid;
  // adding a name may rehash, so the walk restarts from BeginIteration.
  auto it = map.find(std::string(name));
  if (it != map.end()) {
    it->second = std::move(copy);
  } else {
    map.emplace(std::string(name), std::move(copy));
    iterating_ = false;
  }
  return S_OK;
}

HRESULT XMLOptions::Clear() {
  EnsureMap().clear();
  iterating_ = false;
  return S_OK;
}

const VARIANT* XMLOptions::Find(std::string_view name) const {
  if (!map_) return nullptr;
  auto it = map_->find(std::string(name));
  return it == map_->end() ? nullptr : it->second.Get();
}

bool XMLOptions::BeginIteration() {
  if (!map_) {
    iterating_ = false;
    return false;
  }
  position_ = map_->cbegin();
  iterating_ = true;
  return position_ != map_->cend();
}

void XMLOptions::NextOption(std::string* name, VARIANT* value) {
  if (value) VariantClear(value);
  if (IterationDone()) {
    if (name) name->clear();
    return;
  }
  if (name) *name = position_->first;
  if (value) VariantCopy(value, position_->second.Get());
  ++position_;
}

bool XMLOptions::IterationDone() const { return !iterating_ || !map_ || position_ == map_->cend(); }

bool XMLOptionBool(const XMLOptions& options, std::string_view name, bool defaultValue) {
  const VARIANT* value = options.Find(name);
  if (!value || value->vt == VT_EMPTY || value->vt == VT_NULL) return defaultValue;
  std::string text;
  try {
    text = VariantToString(*value);
  } catch (const VariantConversionError&) {
    return defaultValue;
  }
  if (text.empty()) return defaultValue;
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (first == 'T' || first == 'Y') return true;
  return std::atoi(text.c_str()) != 0;
}

LONG SeqOption(const XMLOptions& options) {
  const VARIANT* value = options.Find(kXmlOptionSeq);
  return value ? VariantToLong(*value) : 0;
}

}  // namespace zov
