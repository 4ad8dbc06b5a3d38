// The COM side of the hierarchy-builder framework: CHierarchyDataBuilder, the
// part of a builder object that answers IZovHierarchyDataBuilder's three
// members from an owned HierarchyDataBuilder; HierarchyDataBuilderComWrapper,
// through which a reader drives any outside builder object; BuilderAddValue
// for senders. Their members report failures through GuardBuilder
// (ledgrin/base/error_boundary.h): a MessageException keeps its code (8213
// when it has none), any other exception gets 8213.
//
//   HRESULT CMarlixReader::Build(IUnknown* builder) {
//     return BuildWithComBuilder(u"Ledgrin.MarlixReader", builder,
//                                [&](HierarchyDataBuilder& b) { Walk(b); });
//   }
#pragma once

#include <memory>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/message_exception.h"
#include "ledgrin/builders/hierarchy_builder.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"

struct IZovHierarchyDataBuilder;

namespace zov {

// The COM boundary of a builder object. The owner's ProgID is the source of
// every error it reports.
class CHierarchyDataBuilder {
 public:
  explicit CHierarchyDataBuilder(const char16_t* ownerProgId) : ownerProgId_(ownerProgId) {}
  CHierarchyDataBuilder(const CHierarchyDataBuilder&) = delete;
  CHierarchyDataBuilder& operator=(const CHierarchyDataBuilder&) = delete;

  // E_POINTER for a null name or Result; "Builder object not allocated!"
  // (8213) without a builder; else Result is VARIANT_TRUE when the builder
  // accepted the element.
  virtual HRESULT Create(BSTR ObjectName, VARIANT_BOOL* Result);
  // E_POINTER for a null text; "Builder object not allocated!" (8213)
  // without a builder.
  virtual HRESULT AddValue(BSTR Parameter, BSTR Value);
  // "Builder object not allocated!" (8213) without a builder.
  virtual HRESULT Done();
  // Deletes the builder, then releases the held object.
  virtual ~CHierarchyDataBuilder();

  void SetBuilder(std::unique_ptr<HierarchyDataBuilder> builder) { builder_ = std::move(builder); }
  HierarchyDataBuilder* GetBuilder() const { return builder_.get(); }
  // An object the builder object keeps alive for as long as it lives.
  void HoldObject(IUnknown* object) { held_ = ComPtr<IUnknown>(object); }
  const char16_t* OwnerProgId() const { return ownerProgId_; }

 private:
  HRESULT ReportNotAllocated() const;

  const char16_t* ownerProgId_;
  ComPtr<IUnknown> held_;
  std::unique_ptr<HierarchyDataBuilder> builder_;
};

// A HierarchyDataBuilder that forwards every call to an outside builder
// object; its own stack stays empty. A failing call throws MessageException
// with the outside object's error text and code 0.
class HierarchyDataBuilderComWrapper final : public HierarchyDataBuilder {
 public:
  // Throws MessageException "NULL Builder object found." for a null object
  // and "Unable to get IZovHierarchyDataBuilder interface." when it has none.
  explicit HierarchyDataBuilderComWrapper(IUnknown* builder);
  ~HierarchyDataBuilderComWrapper() override;

  // True when the outside builder's Result is not 0.
  bool Create(const char* name) override;
  // Both forms of AddValue are forwarded.
  void AddValueString(const std::string& name, const std::string& value) override;
  void AddValue(const char* name, const char* value) override;
  void Done() override;

  IZovHierarchyDataBuilder* Builder() const { return builder_.Get(); }

 private:
  IZovHierarchyDataBuilder* Checked() const;

  ComPtr<IZovHierarchyDataBuilder> builder_;
};

// IZovHierarchyDataBuilder::AddValue with two narrow texts, for senders that
// talk to a builder object directly. Senders do not examine the result;
// E_POINTER for a null builder.
HRESULT BuilderAddValue(IZovHierarchyDataBuilder* builder, const char* name, const char* value);

// The Build member of a reader: E_POINTER for a null builder; otherwise
// `walk` drives the builder through a HierarchyDataBuilderComWrapper that
// lives for the call, and any exception becomes error info with `source`
// (GuardBuilder); S_OK when the walk ends normally.
template <class Walk>
HRESULT BuildWithComBuilder(const char16_t* source, IUnknown* builder, Walk&& walk) {
  if (!builder) return E_POINTER;
  return GuardBuilder(source, [&] {
    HierarchyDataBuilderComWrapper wrapper(builder);
    walk(static_cast<HierarchyDataBuilder&>(wrapper));
  });
}

}  // namespace zov
