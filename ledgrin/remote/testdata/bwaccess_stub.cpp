// A stand-in for the BWAccess runner, registered under its class ID by the
// tests: it keeps what the BWACCESS command puts, and its
// CreatePayrollChecksFile writes them, one "name=value" line each (the dates
// as the runtime writes them, "Null" for none), into a new temporary file
// in Windows-1252 whose path it returns. A Company of "FAIL" makes the run
// fail with error info, "EMPTY" leaves the file empty.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "bwaccess_runner_idl.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "platform/comserver/com_frame.h"

namespace zov {
namespace {

const GUID kStubLibId = {0x51C3A0D2, 0x4F1B, 0x4E0B, {0x9A, 0x37, 0x2B, 0x81, 0x55, 0x0C, 0x6D, 0x19}};

std::string DateText(const Variant& date) {
  if (date.Type() == VT_NULL) return "Null";
  Variant text(*date.Get());
  if (FAILED(text.ChangeType(VT_BSTR))) return "?";
  return Utf8FromBstr(text.Get()->bstrVal);
}

class CBWAccessStub final : public CUnknown, public IZovBWAccess {
 public:
  explicit CBWAccessStub(IUnknown* outer) : CUnknown(outer) {}

  HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IZovBWAccess)))
      return FinishQI(static_cast<IZovBWAccess*>(this), ppv);
    return CUnknown::NondelegatingQueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return GetOuterUnknown()->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOuterUnknown()->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return GetOuterUnknown()->Release(); }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE ReadPayrollChecksFile(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreatePayrollChecksFile(BSTR* File) override {
    if (!File) return E_POINTER;
    *File = nullptr;
    if (company_ == "FAIL") return SetComErrorInfoText(u"Ledgrin.BWAccess", "The utility ended with 7.", 8227);
    std::string path = (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + std::string("/PCXXXXXXX");
    const int fd = mkstemp(path.data());
    if (fd < 0) return E_FAIL;
    std::string text;
    if (company_ != "EMPTY") {
      text = "Company=" + company_ + "\r\nBWAccess=" + program_ + "\r\nProgramDir=" + programDir_ +
             "\r\nShortTempDir=" + shortTempDir_ + "\r\nVerbose=" + std::to_string(verbose_) +
             "\r\nPause=" + std::to_string(pause_) + "\r\nBeginDate=" + DateText(begin_) +
             "\r\nEndDate=" + DateText(end_) + "\r\nNet=12\xE9\r\n";  // 0xE9: e acute in Windows-1252
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) return E_FAIL;
    *File = BstrFromUtf8(path);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BWAccess(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_BWAccess(BSTR v) override { return Keep(v, &program_); }
  HRESULT STDMETHODCALLTYPE get_ProgramDir(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ProgramDir(BSTR v) override { return Keep(v, &programDir_); }
  HRESULT STDMETHODCALLTYPE get_Company(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Company(BSTR v) override { return Keep(v, &company_); }
  HRESULT STDMETHODCALLTYPE get_Verbose(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Verbose(BOOL v) override {
    verbose_ = static_cast<SHORT>(v);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Pause(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Pause(BOOL v) override {
    pause_ = static_cast<SHORT>(v);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BeginDate(VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_BeginDate(VARIANT v) override {
    begin_ = Variant(v);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_EndDate(VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_EndDate(VARIANT v) override {
    end_ = Variant(v);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ShortTempDir(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ShortTempDir(BSTR v) override { return Keep(v, &shortTempDir_); }

 private:
  static HRESULT Keep(BSTR value, std::string* into) {
    if (!value) return E_POINTER;
    *into = Utf8FromBstr(value);
    return S_OK;
  }

  std::string program_, programDir_, company_, shortTempDir_;
  SHORT verbose_ = 0, pause_ = 0;
  Variant begin_ = Variant::Null(), end_ = Variant::Null();
};

const CoclassTableEntry kRows[] = {
    {&CLSID_ZovBWAccess, CreateObject<CBWAccessStub>, "BWAccess Stub", "Stub.BWAccess", "Stub.BWAccess.1", &kStubLibId,
     nullptr, nullptr, "Apartment"},
};
const ULONG kRowCount = 1;
const ServerModule kModule = {kRows, &kRowCount, &kStubLibId, 1, 0, "libremote_bwaccess_stub.so"};

}  // namespace
}  // namespace zov

// Only the class object is needed: the tests write the registry key themselves.
ZOV_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  return ::zov::ServerGetClassObject(::zov::kModule, rclsid, riid, ppv);
}
