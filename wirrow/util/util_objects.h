// "Wirrow.FindFiles", "Wirrow.LockFile" and "Wirrow.Soundex": thin automation
// objects over the file finder, the lock-file hold and the Soundex code.
#pragma once

#include <string>

#include "platform/comserver/com_frame.h"
#include "wirrow/util/file_finder.h"
#include "wirrow_idl.h"

namespace zov {

// The file finder offers no ISupportErrorInfo.
class CFindFiles final : public GenericDispatchObject<IZovFindFiles> {
 public:
  explicit CFindFiles(IUnknown* outer);
  HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT STDMETHODCALLTYPE Find(BSTR FileMask, VARIANT* FileList) override;
};

class CLockFile final : public GenericDispatchObject<IZovLockFile> {
 public:
  explicit CLockFile(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Lock(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE Unlock(VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE get_Filename(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_Filename(BSTR Data) override;

 private:
  std::string filename_;
  LockFileHold hold_;
};

class CSoundex final : public GenericDispatchObject<IZovSoundex> {
 public:
  explicit CSoundex(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Soundex(BSTR str, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE SoundexPercentage(BSTR str1, BSTR str2, DOUBLE* Value) override;
};

HRESULT CreateFindFiles(IUnknown* outer, CUnknown** object);
HRESULT CreateLockFile(IUnknown* outer, CUnknown** object);
HRESULT CreateSoundex(IUnknown* outer, CUnknown** object);

}  // namespace zov
