// The builder object's COM boundary and the wrapper over an outside builder
// object.
#include "ledgrin/builders/hierarchy_builder_com.h"

#include "builders_idl.h"

namespace zov {
namespace {

[[noreturn]] void ThrowBuilderFailure() { throw MessageException(GetLastComErrorText(), 0); }

}  // namespace

CHierarchyDataBuilder::~CHierarchyDataBuilder() = default;

HRESULT CHierarchyDataBuilder::ReportNotAllocated() const {
  return SetComErrorInfoText(ownerProgId_, msg::kBuilderNotAllocated, kErrBuilder);
}

HRESULT CHierarchyDataBuilder::Create(BSTR ObjectName, VARIANT_BOOL* Result) {
  if (!ObjectName || !Result) return E_POINTER;
  if (!builder_) return ReportNotAllocated();
  return GuardBuilder(ownerProgId_, [&] {
    *Result = builder_->Create(Utf8FromBstr(ObjectName).c_str()) ? VARIANT_TRUE : VARIANT_FALSE;
  });
}

HRESULT CHierarchyDataBuilder::AddValue(BSTR Parameter, BSTR Value) {
  if (!Parameter || !Value) return E_POINTER;
  if (!builder_) return ReportNotAllocated();
  return GuardBuilder(ownerProgId_, [&] {
    builder_->AddValueString(Utf8FromBstr(Parameter), Utf8FromBstr(Value));
  });
}

HRESULT CHierarchyDataBuilder::Done() {
  if (!builder_) return ReportNotAllocated();
  return GuardBuilder(ownerProgId_, [&] { builder_->Done(); });
}

HierarchyDataBuilderComWrapper::HierarchyDataBuilderComWrapper(IUnknown* builder) {
  if (!builder) throw MessageException("NULL Builder object found.", 0);
  if (FAILED(builder->QueryInterface(IID_IZovHierarchyDataBuilder, builder_.PutVoid())) || !builder_)
    throw MessageException("Unable to get IZovHierarchyDataBuilder interface.", 0);
}

HierarchyDataBuilderComWrapper::~HierarchyDataBuilderComWrapper() = default;

IZovHierarchyDataBuilder* HierarchyDataBuilderComWrapper::Checked() const {
  if (!builder_) throw MessageException("NULL Builder object found.", 0);
  return builder_.Get();
}

bool HierarchyDataBuilderComWrapper::Create(const char* name) {
  VARIANT_BOOL result = VARIANT_FALSE;
  if (FAILED(Checked()->Create(Bstr(name ? name : "").Get(), &result))) ThrowBuilderFailure();
  return result != 0;
}

void HierarchyDataBuilderComWrapper::AddValueString(const std::string& name, const std::string& value) {
  if (FAILED(Checked()->AddValue(Bstr(name).Get(), Bstr(value).Get()))) ThrowBuilderFailure();
}

void HierarchyDataBuilderComWrapper::AddValue(const char* name, const char* value) {
  if (FAILED(Checked()->AddValue(Bstr(name ? name : "").Get(), Bstr(value ? value : "").Get())))
    ThrowBuilderFailure();
}

void HierarchyDataBuilderComWrapper::Done() {
  if (FAILED(Checked()->Done())) ThrowBuilderFailure();
}

HRESULT BuilderAddValue(IZovHierarchyDataBuilder* builder, const char* name, const char* value) {
  if (!builder) return E_POINTER;
  return builder->AddValue(Bstr(name ? name : "").Get(), Bstr(value ? value : "").Get());
}

}  // namespace zov
