// "Ledgrin.BWAccess": the properties, the export run and the checks file.
#include "ledgrin/interchange/bwaccess.h"

#include <new>
#include <vector>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/variant_helpers.h"
#include "platform/comserver/com_error.h"
#include "posting_idl.h"

namespace zov {

namespace {

constexpr char16_t kSource[] = u"Ledgrin.BWAccess";

// A BSTR property put: a null BSTR is refused and keeps the old value.
HRESULT PutText(BSTR value, std::string* text) {
  if (!value) return E_POINTER;
  *text = Utf8FromBstr(value);
  return S_OK;
}

HRESULT GetVariant(const Variant& value, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  return VariantCopy(out, value.Get());
}

// A "Ledgrin.PayrollCheck" per line, as IDispatch, in *checks. The checks
// made before one fails are kept; that failure is returned.
HRESULT MakeChecks(const std::vector<bwaccess::CheckLine>& lines, std::vector<ComPtr<IDispatch>>* checks) {
  char number[24];
  for (const bwaccess::CheckLine& line : lines) {
    ComPtr<IZovPayrollCheck> check;
    HRESULT result = CreateLedgrinObject(CLSID_ZovPayrollCheck, IID_IZovPayrollCheck, check.PutVoid());
    if (FAILED(result)) return result;
    std::snprintf(number, sizeof number, "%ld", line.number);
    check->put_Number(Bstr(number).Get());
    check->put_Date(line.date);
    check->put_Net(line.net);
    ComPtr<IDispatch> dispatch;
    result = check->QueryInterface(IID_IDispatch, dispatch.PutVoid());
    if (FAILED(result)) return result;
    checks->push_back(std::move(dispatch));
  }
  return S_OK;
}

// The objects as a VT_ARRAY | VT_VARIANT of VT_DISPATCH in *out, which
// takes them over.
void PutArray(std::vector<ComPtr<IDispatch>>& objects, VARIANT* out) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(objects.size()));
  if (!array) throw std::bad_alloc();
  VARIANT* elements = nullptr;
  SafeArrayAccessData(array, reinterpret_cast<void**>(&elements));
  for (size_t i = 0; i < objects.size(); ++i) {
    elements[i].vt = VT_DISPATCH;
    elements[i].pdispVal = objects[i].Detach();
  }
  SafeArrayUnaccessData(array);
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = array;
}

}  // namespace

CBWAccess::CBWAccess(IUnknown* outer) : GenericDispatchObject(outer, g_ledgrinModule, kSource, IID_IZovBWAccess) {}

HRESULT CBWAccess::ReadPayrollChecksFile(BSTR File, VARIANT* Value) {
  if (!File || !Value) return E_POINTER;
  VariantInit(Value);
  return GuardMember(kSource, [&] {
    const std::vector<bwaccess::CheckLine> lines = bwaccess::ReadChecksFile(Utf8FromBstr(File));
    // The checks made so far are handed out also when making one fails.
    std::vector<ComPtr<IDispatch>> checks;
    const HRESULT result = MakeChecks(lines, &checks);
    PutArray(checks, Value);
    return result;
  });
}

HRESULT CBWAccess::CreatePayrollChecksFile(BSTR* File) {
  if (!File) return E_POINTER;
  return GuardMember(kSource, [&] {
    // Removed unless the run succeeds and its name is handed out.
    const auto checks = bwaccess::MakeTempFile("PCX", settings_.shortTempDir);
    bwaccess::RunUtility(settings_, bwaccess::ExportLine(checks->path(), *begin_.Get(), *end_.Get()));
    Bstr name(checks->path());
    if (!name.Get()) throw std::bad_alloc();
    checks->Keep();
    *File = name.Detach();
  });
}

HRESULT CBWAccess::get_BWAccess(BSTR* pVal) { return GetStringProperty(settings_.utility, pVal); }
HRESULT CBWAccess::put_BWAccess(BSTR newVal) { return PutText(newVal, &settings_.utility); }
HRESULT CBWAccess::get_ProgramDir(BSTR* pVal) { return GetStringProperty(settings_.programDir, pVal); }
HRESULT CBWAccess::put_ProgramDir(BSTR newVal) { return PutText(newVal, &settings_.programDir); }
HRESULT CBWAccess::get_Company(BSTR* pVal) { return GetStringProperty(settings_.company, pVal); }
HRESULT CBWAccess::put_Company(BSTR newVal) { return PutText(newVal, &settings_.company); }
HRESULT CBWAccess::get_ShortTempDir(BSTR* pVal) { return GetStringProperty(settings_.shortTempDir, pVal); }
HRESULT CBWAccess::put_ShortTempDir(BSTR newVal) { return PutText(newVal, &settings_.shortTempDir); }

HRESULT CBWAccess::get_Verbose(BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = verbose_;
  return S_OK;
}
HRESULT CBWAccess::put_Verbose(BOOL newVal) {
  verbose_ = static_cast<SHORT>(newVal);
  settings_.verbose = verbose_ != 0;
  return S_OK;
}
HRESULT CBWAccess::get_Pause(BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = pause_;
  return S_OK;
}
HRESULT CBWAccess::put_Pause(BOOL newVal) {
  pause_ = static_cast<SHORT>(newVal);
  settings_.pause = pause_ != 0;
  return S_OK;
}

HRESULT CBWAccess::get_BeginDate(VARIANT* pVal) { return GetVariant(begin_, pVal); }
HRESULT CBWAccess::put_BeginDate(VARIANT newVal) { return VariantCopyInd(begin_.Put(), &newVal); }
HRESULT CBWAccess::get_EndDate(VARIANT* pVal) { return GetVariant(end_, pVal); }
HRESULT CBWAccess::put_EndDate(VARIANT newVal) { return VariantCopyInd(end_.Put(), &newVal); }

HRESULT CreateBWAccess(IUnknown* outer, CUnknown** object) { return CreateObject<CBWAccess>(outer, object); }

}  // namespace zov
