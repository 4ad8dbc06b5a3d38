// The hierarchy-builder framework: the receiving side of the protocol in
// which a sender describes a tree of named elements with named text values by
// Create(name), AddValue(name, value) and Done(). A builder keeps a stack of
// states, one per open element; each state decides which children it accepts,
// collects its values and acts when its element is done.
//
// Protocol rules the states keep: every value is text, and a value never sent
// reads as the empty text; the first value of a name counts; element names
// are compared without regard to case (NameIs), value names exactly. After a
// refused Create the element does not exist: values sent anyway go to the
// parent, and a Done sent anyway closes the parent.
//
//   class TaxState : public HierarchyDataBuilderStateStringMap {
//     std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name) override {
//       if (NameIs(name, "Rate")) return std::make_unique<RateState>();
//       return nullptr;  // refused
//     }
//     void Done() override { PostTax(GetValue("TaxID"), GetBoolValue("Included")); }
//   };
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "ledgrin/builders/string_mapper.h"

namespace zov {

// Element names match without regard to (ASCII) case; a null name is empty.
bool NameIs(const char* name, const char* expected);

// One open element.
class HierarchyDataBuilderState {
 public:
  HierarchyDataBuilderState() = default;
  HierarchyDataBuilderState(const HierarchyDataBuilderState&) = delete;
  HierarchyDataBuilderState& operator=(const HierarchyDataBuilderState&) = delete;

  // A new state for the child element `name`, or null to refuse it. The
  // base refuses every child.
  virtual std::unique_ptr<HierarchyDataBuilderState> CreateChild(const char* name);
  // One value of the element; the base ignores it.
  virtual void AddValue(const std::string& name, const std::string& value);
  virtual void AddValue(const char* name, const char* value);
  // The element is complete; the base does nothing.
  virtual void Done();
  virtual ~HierarchyDataBuilderState() = default;
};

// A state that collects its values by name (byte-wise, so case-sensitive);
// a name given twice keeps its first value.
class HierarchyDataBuilderStateStringMap : public HierarchyDataBuilderState {
 public:
  void AddValue(const std::string& name, const std::string& value) override;
  void AddValue(const char* name, const char* value) override;

  // The value of `name`, or the empty text when it was never given.
  std::string GetValue(const std::string& name) const;
  // The value read as a flag: "TRUE" or "YES" in any case, or a leading
  // decimal number that is not 0; false when absent.
  bool GetBoolValue(const std::string& name) const;
  bool HasValue(const std::string& name) const { return values_.count(name) != 0; }
  void RemoveValue(const std::string& name) { values_.erase(name); }
  const std::map<std::string, std::string>& Values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

class MultiMapperMixin;

// A string-map state whose values can be translated by the mappers that the
// owning builder keeps under the values' names.
class HierarchyDataBuilderStateStringMapMapper : public HierarchyDataBuilderStateStringMap {
 public:
  // `mappers` is the owning builder's (not owned; may be null).
  explicit HierarchyDataBuilderStateStringMapMapper(const MultiMapperMixin* mappers) : mappers_(mappers) {}

  // The mapper kept under the value name, or null.
  virtual StringMapper* GetMapper(const std::string& name) const;
  // The collected value of `name`, translated by the mapper of that name when
  // there is one (a value the mapper has no pair for reads as the empty
  // text), else the raw value. A mapper's failure passes as its exception.
  std::string GetMappedValue(const std::string& name) const;
  // The same for a value given by the caller.
  std::string GetMappedValue(const std::string& name, const std::string& value) const;

 private:
  const MultiMapperMixin* mappers_;
};

// The builder: a stack of owned states, the innermost open element on top.
class HierarchyDataBuilder {
 public:
  HierarchyDataBuilder() = default;
  HierarchyDataBuilder(const HierarchyDataBuilder&) = delete;
  HierarchyDataBuilder& operator=(const HierarchyDataBuilder&) = delete;

  // With no element open: false (a concrete builder overrides this to accept
  // its root names). Otherwise the top state's CreateChild decides: a state
  // is pushed and gives true; none gives false and pushes nothing.
  virtual bool Create(const char* name);
  // The top state's AddValue; nothing when no element is open.
  virtual void AddValueString(const std::string& name, const std::string& value);
  virtual void AddValue(const char* name, const char* value);
  // The top state's Done, then the state is deleted and popped; nothing when
  // no element is open. When Done throws, the state stays on the stack.
  virtual void Done();
  // Frees the states still open (innermost first) without finishing them.
  virtual ~HierarchyDataBuilder();

  size_t Depth() const { return stack_.size(); }

 protected:
  // Opens an element whose state the builder made itself (its root).
  void Push(std::unique_ptr<HierarchyDataBuilderState> state);
  HierarchyDataBuilderState* Top() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  // Frees the open states, innermost first, without finishing them: what a
  // builder does with a tree it gives up.
  void DiscardOpenElements();

 private:
  std::deque<std::unique_ptr<HierarchyDataBuilderState>> stack_;
};

// Second base of the builders that translate values: owned mappers by name
// (exact).
class MultiMapperMixin {
 public:
  MultiMapperMixin() = default;
  MultiMapperMixin(const MultiMapperMixin&) = delete;
  MultiMapperMixin& operator=(const MultiMapperMixin&) = delete;

  // Keeps the mapper under the name, deleting the one it replaces; a null
  // mapper leaves the name without one.
  virtual void SetMapper(const std::string& name, std::unique_ptr<StringMapper> mapper);
  // The mapper kept under the name, or null.
  virtual StringMapper* GetMapper(const std::string& name) const;
  virtual ~MultiMapperMixin() = default;

 private:
  std::map<std::string, std::unique_ptr<StringMapper>> mappers_;
};

}  // namespace zov
