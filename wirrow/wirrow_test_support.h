// Test support of Wirrow's folders: libwirrow.so registered in a registry of
// the test's own, so that objects are created by ProgID as a client would.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/ptr.h"
#include "platform/com/test_support.h"

namespace zov::testing {

class RegisteredWirrow : public ::testing::Test {
 protected:
  void SetUp() override {
    void* lib = dlopen(ZOV_WIRROW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }

  // A new object by ProgID, asked for the interface I.
  template <class I>
  ComPtr<I> Create(const char16_t* progId, const IID& iid) {
    CLSID clsid{};
    ComPtr<I> object;
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.PutVoid()), S_OK);
    return object;
  }

  // The description and source of the thread's error info ("" when none).
  static std::string ErrorText(std::string* source = nullptr) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    Bstr description, src;
    info->GetDescription(description.Put());
    info->GetSource(src.Put());
    info->Release();
    if (source) *source = src.Utf8();
    return description.Utf8();
  }

  ScopedRegistry registry_;
};

}  // namespace zov::testing
