// The server frame against the test server: class objects, aggregation,
// unload counting, registration keys and their removal, and the IDispatch part.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/comserver/com_frame.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"

namespace zov {
namespace {

// The test server's interfaces are not needed here beyond their GUIDs.
const CLSID kItemClsid = {0x5385F588, 0x3DE5, 0x46AB, {0xB2, 0x27, 0xB7, 0x05, 0x03, 0x91, 0x73, 0xA9}};
const IID kItemIid = {0x638AC863, 0x9891, 0x44B4, {0xB8, 0xFD, 0xBF, 0x71, 0x88, 0xC7, 0xFF, 0xC5}};
const GUID kTestLibId = {0xEC40B57F, 0x89D5, 0x4996, {0xB4, 0x0A, 0xB5, 0x82, 0xE0, 0xCD, 0xEA, 0x0C}};

struct TestServer {
  void* handle = nullptr;
  HRESULT (*getClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT (*canUnloadNow)() = nullptr;
  HRESULT (*registerServer)() = nullptr;
  HRESULT (*unregisterServer)() = nullptr;
  LONG (*liveObjects)() = nullptr;

  TestServer() {
    handle = dlopen(ZOV_TEST_SERVER, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    getClassObject = reinterpret_cast<decltype(getClassObject)>(dlsym(handle, "DllGetClassObject"));
    canUnloadNow = reinterpret_cast<decltype(canUnloadNow)>(dlsym(handle, "DllCanUnloadNow"));
    registerServer = reinterpret_cast<decltype(registerServer)>(dlsym(handle, "DllRegisterServer"));
    unregisterServer = reinterpret_cast<decltype(unregisterServer)>(dlsym(handle, "DllUnregisterServer"));
    liveObjects = reinterpret_cast<decltype(liveObjects)>(dlsym(handle, "ZovTestLiveObjects"));
  }
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server_.handle, nullptr) << dlerror();
    ASSERT_EQ(server_.registerServer(), S_OK);
  }
  ComPtr<IClassFactory> Factory() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(server_.getClassObject(kItemClsid, IID_IClassFactory, factory.PutVoid()), S_OK);
    return factory;
  }
  static std::string Value(const std::string& path, const std::string& name = "") {
    std::string out;
    return RegGetString(HKEY_CLASSES_ROOT, path, name, &out) ? out : "<missing>";
  }

  testing::ScopedRegistry registry_;
  static TestServer server_;
};
TestServer FrameTest::server_;

TEST_F(FrameTest, ClassObjectAnswersOnlyFactoryInterfacesAndKnownClasses) {
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(server_.getClassObject(kItemClsid, IID_IDispatch, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(server_.getClassObject(kItemIid, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  ComPtr<IUnknown> unk;
  EXPECT_EQ(server_.getClassObject(kItemClsid, IID_IUnknown, unk.PutVoid()), S_OK);
}

// An outer object that counts the references its inner object forwards to it.
class Outer : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  std::atomic<ULONG> refs{1};
  IUnknown* inner = nullptr;
};

TEST_F(FrameTest, AggregatedObjectDelegatesItsInterfacesToTheOuterObject) {
  Outer outer;
  ComPtr<IClassFactory> factory = Factory();
  void* p = nullptr;
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IDispatch, &p), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);

  IDispatch* disp = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(kItemIid, reinterpret_cast<void**>(&disp)), S_OK);
  EXPECT_EQ(outer.refs, 2u);  // the inner object's AddRef went to the outer object
  disp->Release();
  EXPECT_EQ(outer.refs, 1u);
  // The interface's QueryInterface for IUnknown answers the outer object.
  IUnknown* viaInterface = nullptr;
  outer.inner->QueryInterface(kItemIid, reinterpret_cast<void**>(&disp));
  disp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaInterface));
  EXPECT_EQ(viaInterface, &outer);
  viaInterface->Release();
  disp->Release();
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(server_.liveObjects(), 0);
}

TEST_F(FrameTest, CanUnloadOnlyWithoutLiveObjectsAndLocks) {
  ComPtr<IClassFactory> factory = Factory();
  EXPECT_EQ(server_.canUnloadNow(), S_OK);  // a factory alone does not count
  ComPtr<IDispatch> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, object.PutVoid()), S_OK);
  EXPECT_EQ(server_.canUnloadNow(), S_FALSE);
  object.Reset();
  EXPECT_EQ(server_.canUnloadNow(), S_OK);
  factory->LockServer(TRUE);
  EXPECT_EQ(server_.canUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(server_.canUnloadNow(), S_OK);
}

TEST_F(FrameTest, RegistrationWritesTheClassAndBothProgIds) {
  const std::string clsid = GuidToString(kItemClsid);
  EXPECT_EQ(Value("CLSID\\" + clsid), "ZOV Test Item");
  EXPECT_EQ(Value("CLSID\\" + clsid + "\\InprocServer32"), std::filesystem::canonical(ZOV_TEST_SERVER).string());
  EXPECT_EQ(Value("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(Value("CLSID\\" + clsid + "\\ProgID"), "ZovTest.Item");
  EXPECT_EQ(Value("CLSID\\" + clsid + "\\VersionIndependentProgID"), "ZovTest.Item.1");
  EXPECT_EQ(Value("CLSID\\" + clsid + "\\TypeLib"), GuidToString(kTestLibId));
  EXPECT_EQ(Value("ZovTest.Item.1\\CurVer"), "ZovTest.Item");

  for (const char16_t* progid : {u"ZovTest.Item", u"ZovTest.Item.1"}) {
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID(progid, &found), S_OK);
    EXPECT_TRUE(IsEqualCLSID(found, kItemClsid));
  }
  ComPtr<ITypeLib> lib;
  EXPECT_EQ(LoadRegTypeLib(kTestLibId, 1, 0, 0, lib.Put()), S_OK);
}

TEST_F(FrameTest, UnregistrationKeepsAClassThatAlsoHasALocalServer) {
  const std::string clsidKey = "CLSID\\" + GuidToString(kItemClsid);
  ASSERT_EQ(RegSetString(HKEY_CLASSES_ROOT, clsidKey + "\\LocalServer32", "", "/usr/bin/true"), ERROR_SUCCESS);
  EXPECT_EQ(server_.unregisterServer(), S_OK);
  EXPECT_EQ(Value(clsidKey), "ZOV Test Item");
  EXPECT_EQ(Value(clsidKey + "\\InprocServer32"), "<missing>");
  EXPECT_EQ(Value("ZovTest.Item\\CLSID"), GuidToString(kItemClsid));
  EXPECT_EQ(Value("ZovTest.Item.1\\CLSID"), GuidToString(kItemClsid));
  // The other class went completely, and a second run still succeeds.
  EXPECT_EQ(Value("ZovTest.Derived"), "<missing>");
  EXPECT_EQ(server_.unregisterServer(), S_OK);
}

TEST_F(FrameTest, ARowThatCannotBeWrittenFailsAloneWithSelfregClass) {
  static const CLSID bad = {0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 5, 5, 5, 5}};
  // A ProgID holding "/" is refused by the registry store.
  CoclassTableEntry row{&bad, nullptr, "Bad", "Bad/Name", "Bad/Name.1", &kTestLibId, nullptr, nullptr, "Apartment"};
  EXPECT_EQ(RegisterTableRow(row, "/nowhere/lib.so"), SELFREG_E_CLASS);
  EXPECT_EQ(Value("CLSID\\" + GuidToString(bad) + "\\ProgID"), "Bad/Name");
}

TEST_F(FrameTest, DispatchPartChecksIndexAndInterface) {
  ComPtr<IDispatch> object;
  ASSERT_EQ(Factory()->CreateInstance(nullptr, kItemIid, object.PutVoid()), S_OK);
  UINT count = 0;
  EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(object->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
  EXPECT_EQ(info, nullptr);
  ComPtr<ITypeInfo> held;
  EXPECT_EQ(object->GetTypeInfo(0, 0, held.Put()), S_OK);
  DISPPARAMS none{};
  EXPECT_EQ(object->Invoke(0x60020000, kItemIid, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  LPOLESTR name = const_cast<LPOLESTR>(u"name");
  DISPID id = 0;
  EXPECT_EQ(object->GetIDsOfNames(kItemIid, &name, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 0x60020000);

  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(object.As(IID_ISupportErrorInfo, &support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(kItemIid), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(FrameTest, CreationThroughTheRuntimeReachesTheServer) {
  ComPtr<IDispatch> object;
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"ZovTest.Item", &clsid), S_OK);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.PutVoid()), S_OK);
  ComPtr<IUnknown> absent;
  static const IID unknownIid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(object.As(unknownIid, &absent), E_NOINTERFACE);
}

}  // namespace
}  // namespace zov
