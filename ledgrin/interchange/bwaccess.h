// "Ledgrin.BWAccess" (class CBWAccess): runs the outside accounting utility's
// payroll-checks export and reads the checks file back as
// "Ledgrin.PayrollCheck" objects. It needs no station. The utility's
// contract and the run are in bwaccess_run.h.
#pragma once

#include <string>

#include "bwaccess_runner_idl.h"
#include "ledgrin/interchange/bwaccess_run.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_frame.h"

namespace zov {

class CBWAccess final : public GenericDispatchObject<IZovBWAccess> {
 public:
  explicit CBWAccess(IUnknown* outer);

  // Value: an array (lower bound 0) of the file's checks, each a
  // VT_DISPATCH "Ledgrin.PayrollCheck"; a missing file gives an empty one.
  // A line with a Net but no date fails with 8227 and gives no array.
  HRESULT STDMETHODCALLTYPE ReadPayrollChecksFile(BSTR File, VARIANT* Value) override;
  // Runs the export into a new checks file (prefix "PCX"), which File names
  // and the caller keeps; a failed run removes it and leaves File alone.
  HRESULT STDMETHODCALLTYPE CreatePayrollChecksFile(BSTR* File) override;
  HRESULT STDMETHODCALLTYPE get_BWAccess(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_BWAccess(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_ProgramDir(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_ProgramDir(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Company(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Company(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Verbose(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Verbose(BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_Pause(BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Pause(BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_BeginDate(VARIANT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_BeginDate(VARIANT newVal) override;
  HRESULT STDMETHODCALLTYPE get_EndDate(VARIANT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_EndDate(VARIANT newVal) override;
  HRESULT STDMETHODCALLTYPE get_ShortTempDir(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_ShortTempDir(BSTR newVal) override;

 private:
  bwaccess::RunSettings settings_;
  SHORT verbose_ = 0, pause_ = 0;  // kept as 16-bit values, as given
  Variant begin_ = Variant::Null(), end_ = Variant::Null();
};

HRESULT CreateBWAccess(IUnknown* outer, CUnknown** object);

}  // namespace zov
