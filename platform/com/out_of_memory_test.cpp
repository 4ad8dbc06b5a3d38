// The registry's functions and activation when memory runs out: each call is
// run with its first allocation refused, then its second, and so on until a
// run needs none refused. Every refused run answers the out-of-memory code and
// none throws. This program's operator new, which libzovcom.so and the fake
// server allocate through as well, refuses one allocation on this thread
// when asked to.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>

#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/com/testdata/fake_server.h"

namespace {
// Allocations this thread makes before the one refused; -1 for no refusal.
thread_local long t_oomAllowed = -1;
// Whether an allocation was refused since the count was set.
thread_local bool t_oomRefused = false;
}  // namespace

// Every other allocation goes to the operator new this one stands in front
// of (the sanitizer's or the C++ library's), which its delete frees.
void* operator new(std::size_t size) {
  if (t_oomAllowed == 0) {
    t_oomAllowed = -1;  // one refusal per run
    t_oomRefused = true;
    throw std::bad_alloc();
  }
  if (t_oomAllowed > 0) --t_oomAllowed;
  using New = void* (*)(std::size_t);
  static const New next = reinterpret_cast<New>(dlsym(RTLD_NEXT, "_Znwm"));
  return next(size);
}

namespace {

// Runs `call` with its n-th allocation refused for n = 0, 1, ... until a run
// makes them all: each refused run must answer `outOfMemory`, the last one
// `done`, and none may throw. `look` sees each answer after the run, with
// nothing refused, and gives the answer to compare (or another code when
// what the call gave back is wrong).
template <class Code, class Call, class Look>
void EachAllocationRefused(const char* what, Code done, Code outOfMemory, Call&& call, Look&& look) {
  SCOPED_TRACE(what);
  for (long n = 0; n < 100000; ++n) {
    Code result{};
    bool threw = false;
    t_oomRefused = false;
    t_oomAllowed = n;
    try {
      result = call();
    } catch (...) {
      threw = true;
    }
    t_oomAllowed = -1;
    EXPECT_FALSE(threw) << "allocation " << n << " refused";
    result = look(result);
    if (!t_oomRefused) {
      EXPECT_EQ(result, done);
      EXPECT_GT(n, 0) << "nothing was allocated";
      return;
    }
    EXPECT_EQ(result, outOfMemory) << "allocation " << n << " refused";
  }
  ADD_FAILURE() << "too many allocations";
}

template <class Code, class Call>
void EachAllocationRefused(const char* what, Code done, Code outOfMemory, Call&& call) {
  EachAllocationRefused(what, done, outOfMemory, call, [](Code code) { return code; });
}

class OutOfMemoryTest : public ::testing::Test {
 protected:
  zov::testing::ScopedRegistry registry_;
};

TEST_F(OutOfMemoryTest, RegistryFunctionsAnswerNotEnoughMemory) {
  const std::string kKey = "Software\\Zov\\Memory", kDeeper = kKey + "\\Below\\Deeper";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
  const BYTE text[] = "text";
  ASSERT_EQ(RegSetValueEx(key, "kept", 0, REG_SZ, text, sizeof text), ERROR_SUCCESS);
  const LONG kDone = ERROR_SUCCESS, kOut = ERROR_NOT_ENOUGH_MEMORY;

  // A handle comes only with success, and is one that works.
  HKEY handle = nullptr;
  auto opened = [&](LONG error) -> LONG {
    if (error != ERROR_SUCCESS) return handle ? -1 : error;
    DWORD size = 0;
    const LONG query = RegQueryValueEx(handle, "kept", nullptr, nullptr, nullptr, &size);
    RegCloseKey(handle);
    handle = nullptr;
    return query == ERROR_SUCCESS && size == sizeof text ? error : -2;
  };
  EachAllocationRefused(
      "RegCreateKeyEx", kDone, kOut,
      [&] { return RegCreateKeyEx(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_ALL_ACCESS, &handle, nullptr); }, opened);
  EachAllocationRefused(
      "RegOpenKeyEx", kDone, kOut, [&] { return RegOpenKeyEx(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &handle); },
      opened);

  EachAllocationRefused("RegSetValueEx", kDone, kOut,
                        [&] { return RegSetValueEx(key, "name", 0, REG_SZ, text, sizeof text); });
  BYTE data[16];
  DWORD size = sizeof data;
  EachAllocationRefused("RegQueryValueEx", kDone, kOut, [&] {
    size = sizeof data;
    return RegQueryValueEx(key, "name", nullptr, nullptr, data, &size);
  });
  EXPECT_EQ(size, sizeof text);
  char name[16];
  DWORD length = sizeof name;
  EachAllocationRefused("RegEnumValue", kDone, kOut, [&] {
    length = sizeof name;
    return RegEnumValue(key, 0, name, &length, nullptr, nullptr, nullptr);
  });
  EXPECT_STREQ(name, "kept");
  EachAllocationRefused("RegEnumKeyEx", kDone, kOut, [&] {
    length = sizeof name;
    return RegEnumKeyEx(HKEY_CURRENT_USER, 0, name, &length);
  });
  EXPECT_STREQ(name, "Software");
  EachAllocationRefused("RegDeleteValue", kDone, kOut, [&] { return RegDeleteValue(key, "name"); });
  EachAllocationRefused("RegSetString", kDone, kOut,
                        [&] { return zov::RegSetString(HKEY_CURRENT_USER, kDeeper, "", "value"); });
  EachAllocationRefused("RegDeleteKey", kDone, kOut, [&] { return RegDeleteKey(HKEY_CURRENT_USER, kDeeper.c_str()); });
  EachAllocationRefused("RegDeleteTree", kDone, kOut, [&] { return zov::RegDeleteTree(HKEY_CURRENT_USER, kKey); });
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(OutOfMemoryTest, ActivationAnswersEOutOfMemory) {
  void* library = dlopen(ZOV_FAKE_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_EQ(registerServer(), S_OK);

  // An object comes only with success, and is one that works.
  zov::ComPtr<IZovFakeValue> object;
  EachAllocationRefused(
      "CoCreateInstance", S_OK, E_OUTOFMEMORY,
      [&] {
        return CoCreateInstance(CLSID_ZovFakeServer, nullptr, CLSCTX_INPROC_SERVER, IID_IZovFakeValue,
                                object.PutVoid());
      },
      [&](HRESULT hr) {
        LONG value = 0;
        if (SUCCEEDED(hr)) hr = object && object->GetValue(&value) == S_OK && value == kFakeValue ? hr : E_FAIL;
        if (FAILED(hr) && object) hr = E_UNEXPECTED;
        object.Reset();
        return hr;
      });
  zov::ComPtr<IClassFactory> factory;
  EachAllocationRefused(
      "CoGetClassObject", S_OK, E_OUTOFMEMORY,
      [&] {
        return CoGetClassObject(CLSID_ZovFakeServer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                factory.PutVoid());
      },
      [&](HRESULT hr) {
        if (SUCCEEDED(hr) != static_cast<bool>(factory)) hr = E_UNEXPECTED;
        factory.Reset();
        return hr;
      });
  CLSID clsid{};
  EachAllocationRefused("CLSIDFromProgID", S_OK, E_OUTOFMEMORY, [&] {
    return CLSIDFromProgID(u"Zov.FakeServer", &clsid);  // through CurVer's versioned ProgID
  });
  EXPECT_TRUE(IsEqualGUID(clsid, CLSID_ZovFakeServer));
  LPOLESTR progId = nullptr;
  EachAllocationRefused(
      "ProgIDFromCLSID", S_OK, E_OUTOFMEMORY, [&] { return ProgIDFromCLSID(CLSID_ZovFakeServer, &progId); },
      [&](HRESULT hr) {
        if (SUCCEEDED(hr) != (progId != nullptr)) hr = E_UNEXPECTED;
        if (progId && zov::Utf16ToUtf8(progId) != kFakeProgId) hr = E_FAIL;
        CoTaskMemFree(progId);
        progId = nullptr;
        return hr;
      });
}

}  // namespace
