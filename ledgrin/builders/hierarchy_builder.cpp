// The builder's state stack, the value-collecting states and the mappers by
// name.
#include "ledgrin/builders/hierarchy_builder.h"

#include <strings.h>

#include <cstdlib>

namespace zov {
namespace {
const char* OrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

bool NameIs(const char* name, const char* expected) { return strcasecmp(OrEmpty(name), OrEmpty(expected)) == 0; }

std::unique_ptr<HierarchyDataBuilderState> HierarchyDataBuilderState::CreateChild(const char*) { return nullptr; }
void HierarchyDataBuilderState::AddValue(const std::string&, const std::string&) {}
void HierarchyDataBuilderState::AddValue(const char*, const char*) {}
void HierarchyDataBuilderState::Done() {}

void HierarchyDataBuilderStateStringMap::AddValue(const std::string& name, const std::string& value) {
  values_.emplace(name, value);  // keeps a value already given
}

void HierarchyDataBuilderStateStringMap::AddValue(const char* name, const char* value) {
  values_.emplace(OrEmpty(name), OrEmpty(value));
}

std::string HierarchyDataBuilderStateStringMap::GetValue(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second;
}

bool HierarchyDataBuilderStateStringMap::GetBoolValue(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return false;
  const char* text = it->second.c_str();
  if (strcasecmp(text, "TRUE") == 0 || strcasecmp(text, "YES") == 0) return true;
  // strtoll saturates where atoi would overflow; a saturated value is not 0.
  return std::strtoll(text, nullptr, 10) != 0;
}

StringMapper* HierarchyDataBuilderStateStringMapMapper::GetMapper(const std::string& name) const {
  return mappers_ ? mappers_->GetMapper(name) : nullptr;
}

std::string HierarchyDataBuilderStateStringMapMapper::GetMappedValue(const std::string& name) const {
  return GetMappedValue(name, GetValue(name));
}

std::string HierarchyDataBuilderStateStringMapMapper::GetMappedValue(const std::string& name,
                                                                     const std::string& value) const {
  StringMapper* mapper = GetMapper(name);
  if (!mapper) return value;
  std::string mapped;
  mapper->Lookup(value, mapped);  // no pair leaves `mapped` empty
  return mapped;
}

bool HierarchyDataBuilder::Create(const char* name) {
  HierarchyDataBuilderState* top = Top();
  if (!top) return false;
  std::unique_ptr<HierarchyDataBuilderState> child = top->CreateChild(OrEmpty(name));
  if (!child) return false;
  Push(std::move(child));
  return true;
}

void HierarchyDataBuilder::AddValueString(const std::string& name, const std::string& value) {
  if (HierarchyDataBuilderState* top = Top()) top->AddValue(name, value);
}

void HierarchyDataBuilder::AddValue(const char* name, const char* value) {
  if (HierarchyDataBuilderState* top = Top()) top->AddValue(OrEmpty(name), OrEmpty(value));
}

void HierarchyDataBuilder::Done() {
  HierarchyDataBuilderState* top = Top();
  if (!top) return;
  top->Done();  // a failure leaves the element open
  stack_.pop_back();
}

HierarchyDataBuilder::~HierarchyDataBuilder() { DiscardOpenElements(); }

void HierarchyDataBuilder::DiscardOpenElements() {
  // Innermost first: a child may borrow what its parent holds.
  while (!stack_.empty()) stack_.pop_back();
}

void HierarchyDataBuilder::Push(std::unique_ptr<HierarchyDataBuilderState> state) {
  if (state) stack_.push_back(std::move(state));
}

void MultiMapperMixin::SetMapper(const std::string& name, std::unique_ptr<StringMapper> mapper) {
  if (!mapper) {
    mappers_.erase(name);
    return;
  }
  mappers_[name] = std::move(mapper);  // deletes the mapper replaced
}

StringMapper* MultiMapperMixin::GetMapper(const std::string& name) const {
  auto it = mappers_.find(name);
  return it == mappers_.end() ? nullptr : it->second.get();
}

}  // namespace zov
