// Tests of activation against the fake server library (testdata/), of the
// ProgID look-ups, CoInitialize's count, and of zovreg run as a program.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/com/testdata/fake_server.h"

namespace {

using zov::testing::ScopedRegistry;
using zov::testing::TempDir;

const std::string kFakeServer = ZOV_FAKE_SERVER_PATH;
const std::string kNoEntryServer = ZOV_NO_ENTRY_SERVER_PATH;
const std::string kZovreg = ZOVREG_PATH;

// {9A8B7C6D-0000-4000-8000-00000000C0DE}: registered only by some tests.
const CLSID kOtherClass = {0x9A8B7C6D, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};

std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + zov::GuidToString(clsid); }

void RegisterServerPath(REFCLSID clsid, const std::string& library) {
  ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, ClassKey(clsid) + "\\InprocServer32", "", library), ERROR_SUCCESS);
}

// Calls the fake server's own DllRegisterServer, as zovreg would.
void RegisterFakeServer() {
  void* library = dlopen(kFakeServer.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry(), S_OK);
}

// The description of the thread's error info (clearing it); "" when none.
std::string TakeErrorDescription() {
  zov::ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return {};
  zov::Bstr description;
  EXPECT_EQ(info->GetDescription(description.Put()), S_OK);
  return description.Utf8();
}

HRESULT ClsidOfProgId(const std::string& progid, CLSID* clsid) {
  return CLSIDFromProgID(zov::Utf8ToUtf16(progid).c_str(), clsid);
}

class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorInfo(0, nullptr); }
  ScopedRegistry registry_;
};

// No test here calls CoInitialize first: activation must not need it.
TEST_F(ActivationTest, CreatesAnObjectOfARegisteredClass) {
  RegisterServerPath(CLSID_ZovFakeServer, kFakeServer);
  zov::ComPtr<IZovFakeValue> object;
  ASSERT_EQ(CoCreateInstance(CLSID_ZovFakeServer, nullptr, CLSCTX_INPROC_SERVER, IID_IZovFakeValue,
                             object.PutVoid()),
            S_OK);
  LONG value = 0;
  EXPECT_EQ(object->GetValue(&value), S_OK);
  EXPECT_EQ(value, kFakeValue);

  zov::ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_ZovFakeServer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.PutVoid()),
            S_OK);
  zov::ComPtr<IUnknown> unknown;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, unknown.PutVoid()), S_OK);

  // The server's own answers pass through unchanged.
  void* raw = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(CoCreateInstance(CLSID_ZovFakeServer, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &raw), E_NOINTERFACE);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_ZovFakeServer, unknown.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown, &raw),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_ZovFakeServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);

  // Once loaded, the library stays loaded with no objects left.
  object.Reset();
  unknown.Reset();
  factory.Reset();
  EXPECT_NE(dlopen(kFakeServer.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(ActivationTest, ClassUnknownToItsServerGivesTheServersAnswer) {
  RegisterServerPath(kOtherClass, kFakeServer);
  void* raw = nullptr;
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &raw),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(raw, nullptr);
}

TEST_F(ActivationTest, FailuresNameTheirCause) {
  TempDir dir;
  const std::string not_a_library = dir.File("not_a_library.so");
  std::ofstream(not_a_library) << "plain text, not a shared object\n";
  const std::string missing = dir.File("missing.so");
  struct Case {
    const char* what;
    std::string library;  // empty: not registered at all
    HRESULT expected;
    std::string described;  // a part of the error description
  };
  const Case cases[] = {
      {"unregistered", "", REGDB_E_CLASSNOTREG, zov::GuidToString(kOtherClass)},
      {"missing file", missing, CO_E_DLLNOTFOUND, missing},
      {"not a library", not_a_library, CO_E_DLLNOTFOUND, not_a_library},
      {"no entry point", kNoEntryServer, CO_E_ERRORINDLL, "DllGetClassObject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedRegistry registry;
    if (!c.library.empty()) RegisterServerPath(kOtherClass, c.library);
    void* raw = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoGetClassObject(kOtherClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &raw), c.expected);
    EXPECT_EQ(raw, nullptr);
    std::string description = TakeErrorDescription();
    EXPECT_NE(description.find(c.described), std::string::npos) << description;
    EXPECT_NE(description.find(zov::GuidToString(kOtherClass)), std::string::npos) << description;

    raw = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &raw), c.expected);
    EXPECT_EQ(raw, nullptr);
    EXPECT_NE(TakeErrorDescription(), "");
  }
}

TEST_F(ActivationTest, RegistryThatCannotBeReadIsReported) {
  TempDir dir;
  setenv("ZOV_REGISTRY", dir.path().c_str(), 1);  // a folder; the fixture restores the variable
  void* raw = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ZovFakeServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &raw),
            REGDB_E_READREGDB);
  EXPECT_NE(TakeErrorDescription().find(dir.path()), std::string::npos);
  CLSID clsid{};
  EXPECT_EQ(ClsidOfProgId(kFakeProgId, &clsid), REGDB_E_READREGDB);
}

TEST_F(ActivationTest, ProgIdsOfARegisteredServer) {
  RegisterFakeServer();
  for (const char* progid : {"Zov.FakeServer.1", "Zov.FakeServer", "zov.fakeserver", "ZOV.FAKESERVER.1"}) {
    SCOPED_TRACE(progid);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(ClsidOfProgId(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ZovFakeServer);
  }
  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_ZovFakeServer, &progid), S_OK);
  EXPECT_EQ(std::u16string(progid), u"Zov.FakeServer.1");
  CoTaskMemFree(progid);

  CLSID clsid = GUID_NULL;
  ASSERT_EQ(ClsidOfProgId(kFakeIndependentProgId, &clsid), S_OK);
  zov::ComPtr<IZovFakeValue> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovFakeValue, object.PutVoid()), S_OK);
}

TEST_F(ActivationTest, CurVerIsFollowedOnce) {
  RegisterFakeServer();
  auto set = [](const std::string& path, const std::string& value) {
    ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, path, "", value), ERROR_SUCCESS);
  };
  set("Zov.OnlyCurVer\\CurVer", kFakeProgId);
  set("Zov.TwoSteps\\CurVer", "Zov.OnlyCurVer");
  set("Zov.DanglingCurVer\\CurVer", "Zov.Nowhere");
  set("Zov.BothKinds\\CLSID", zov::GuidToString(kOtherClass));
  set("Zov.BothKinds\\CurVer", kFakeProgId);
  set("Zov.PathCurVer\\CurVer", "CLSID\\" + zov::GuidToString(CLSID_ZovFakeServer));

  CLSID clsid = GUID_NULL;
  EXPECT_EQ(ClsidOfProgId("Zov.OnlyCurVer", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ZovFakeServer);
  EXPECT_EQ(ClsidOfProgId("Zov.BothKinds", &clsid), S_OK);
  EXPECT_EQ(clsid, kOtherClass) << "ProgID\\CLSID comes before CurVer";
  for (const char* progid : {"Zov.TwoSteps", "Zov.DanglingCurVer", "Zov.PathCurVer"}) {
    SCOPED_TRACE(progid);
    EXPECT_EQ(ClsidOfProgId(progid, &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(TakeErrorDescription(), std::string("Invalid class string: ") + progid);
  }
}

TEST_F(ActivationTest, UnknownOrMalformedProgIds) {
  ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "Zov.BadClsid\\CLSID", "", "not a guid"), ERROR_SUCCESS);
  ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "CLSID\\Zov.Nested\\CLSID", "", zov::GuidToString(kOtherClass)),
            ERROR_SUCCESS);
  const char* const cases[] = {
      "No.Such.Class", "", "Zov.BadClsid", "CLSID\\Zov.Nested", "Bad/Slash", "..", "{not-a-guid}",
      "{9A8B7C6D-0000-4000-8000-00000000C0DE", "Trailing\\",
  };
  for (const char* progid : cases) {
    SCOPED_TRACE(progid);
    CLSID clsid = kOtherClass;
    EXPECT_EQ(ClsidOfProgId(progid, &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(TakeErrorDescription(), std::string("Invalid class string: ") + progid);
  }
  EXPECT_EQ(CLSIDFromProgID(nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ActivationTest, BracedClsidTextNeedsNoRegistration) {
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(ClsidOfProgId("{9a8b7c6d-0000-4000-8000-00000000c0de}", &clsid), S_OK);
  EXPECT_EQ(clsid, kOtherClass);
}

TEST_F(ActivationTest, ProgIdOfAClassWithoutOne) {
  RegisterServerPath(kOtherClass, kFakeServer);
  LPOLESTR progid = reinterpret_cast<LPOLESTR>(0x1);
  EXPECT_EQ(ProgIDFromCLSID(kOtherClass, &progid), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progid, nullptr);
  EXPECT_NE(TakeErrorDescription().find(zov::GuidToString(kOtherClass)), std::string::npos);
  EXPECT_EQ(ProgIDFromCLSID(kOtherClass, nullptr), E_INVALIDARG);
}

TEST(CoInitializeTest, CountsPerThreadAndKeepsItsMode) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  std::thread other([] {
    // Another thread starts afresh and may choose the other mode.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  });
  other.join();
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE) << "one call still counted";
  CoUninitialize();
  // All calls undone: the mode may change; extra uninitialisations are harmless.
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

TEST(TaskAllocatorTest, AllocatesEvenNothing) {
  void* block = CoTaskMemAlloc(0);
  EXPECT_NE(block, nullptr);
  CoTaskMemFree(block);
  CoTaskMemFree(nullptr);
}

// ---- zovreg ------------------------------------------------------------------------

struct ToolResult {
  int status;
  std::string output;  // stdout and stderr together
};

std::string Quote(const std::string& text) { return "'" + text + "'"; }

ToolResult RunZovreg(const std::string& arguments, const std::string& directory = ".") {
  std::string command = "cd " + Quote(directory) + " && " + Quote(kZovreg) + " " + arguments + " 2>&1";
  ToolResult result{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(ZovregTest, RegistersAndUnregistersAServer) {
  ScopedRegistry registry;
  // A relative path is registered as the absolute path of the file.
  std::filesystem::path server(kFakeServer);
  ToolResult registered = RunZovreg(Quote(server.filename().string()), server.parent_path().string());
  ASSERT_EQ(registered.status, 0) << registered.output;

  std::string path;
  ASSERT_TRUE(zov::RegGetString(HKEY_CLASSES_ROOT, ClassKey(CLSID_ZovFakeServer) + "\\InprocServer32", "", &path));
  EXPECT_EQ(path, kFakeServer);
  CLSID clsid = GUID_NULL;
  ASSERT_EQ(ClsidOfProgId(kFakeIndependentProgId, &clsid), S_OK);
  zov::ComPtr<IZovFakeValue> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovFakeValue, object.PutVoid()), S_OK);

  ToolResult unregistered = RunZovreg("-u " + Quote(kFakeServer));
  ASSERT_EQ(unregistered.status, 0) << unregistered.output;
  EXPECT_EQ(ClsidOfProgId(kFakeIndependentProgId, &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CoCreateInstance(CLSID_ZovFakeServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()),
            REGDB_E_CLASSNOTREG);
}

TEST(ZovregTest, FailuresAreReportedAndSetTheExitStatus) {
  ScopedRegistry registry;
  TempDir dir;
  const std::string missing = dir.File("missing.so");
  struct Case {
    std::string arguments;
    int status;
    std::string reported;  // a part of the output
  };
  const Case cases[] = {
      {"", 2, "usage: zovreg"},
      {"-x " + Quote(kFakeServer), 2, "usage: zovreg"},
      {Quote(missing), 1, "cannot load " + missing},
      {Quote(kNoEntryServer), 1, "has no DllRegisterServer"},
      {"-u " + Quote(kNoEntryServer), 1, "has no DllUnregisterServer"},
      // One failure fails the run, but the other libraries are still registered.
      {Quote(missing) + " " + Quote(kFakeServer), 1, "DllRegisterServer in " + kFakeServer + " succeeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolResult result = RunZovreg(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.reported), std::string::npos) << result.output;
  }
  EXPECT_TRUE(zov::RegGetString(HKEY_CLASSES_ROOT, std::string(kFakeProgId) + "\\CLSID", "", nullptr));

  ToolResult help = RunZovreg("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: zovreg"), std::string::npos);
}

TEST(ZovregTest, FailingRegistrationPrintsItsHresult) {
  ScopedRegistry registry;
  TempDir dir;
  setenv("ZOV_REGISTRY", dir.path().c_str(), 1);  // a folder: the server cannot write
  ToolResult result = RunZovreg(Quote(kFakeServer));
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("DllRegisterServer in " + kFakeServer + " failed: 0x80040201"), std::string::npos)
      << result.output;
}

}  // namespace
