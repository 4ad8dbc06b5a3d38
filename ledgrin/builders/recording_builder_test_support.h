// Test support of every program that sends to a hierarchy builder: a
// builder object that writes every call down, "TaxGroup{id=G1;Detail{...}}",
// and with failAt set fails that call (counting from 1) with error info
// ("Recorder", "The recorder is full."). It lives on the stack; refs tells
// whether the sender gave back every reference it took. Test programs only.
#pragma once

#include <string>

#include "builders_idl.h"
#include "ledgrin/base/com_test_support.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"

namespace zov::testing {

class RecordingBuilder final : public TestObject<IZovHierarchyDataBuilder> {
 public:
  RecordingBuilder() : TestObject(IID_IZovHierarchyDataBuilder) {}
  HRESULT STDMETHODCALLTYPE Create(BSTR ObjectName, VARIANT_BOOL* Result) override {
    if (Fails()) return Failure();
    log += Utf8FromBstr(ObjectName) + "{";
    *Result = VARIANT_FALSE;  // senders do not look
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddValue(BSTR Parameter, BSTR Value) override {
    if (Fails()) return Failure();
    log += Utf8FromBstr(Parameter) + "=" + Utf8FromBstr(Value) + ";";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Done() override {
    if (Fails()) return Failure();
    log += "}";
    return S_OK;
  }

  std::string log;
  int failAt = 0;

 private:
  bool Fails() { return ++calls_ == failAt; }
  HRESULT Failure() { return SetComErrorInfoText(u"Recorder", "The recorder is full.", 0); }
  int calls_ = 0;
};

}  // namespace zov::testing
