// The file finder, lock file and Soundex automation objects.
#include "wirrow/util/util_objects.h"

#include <exception>

#include "platform/com/string_list.h"
#include "platform/comserver/com_error.h"
#include "wirrow/module.h"
#include "wirrow/util/soundex.h"

namespace zov {

CFindFiles::CFindFiles(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.FindFiles", IID_IZovFindFiles) {}

HRESULT CFindFiles::NondelegatingQueryInterface(REFIID riid, void** ppv) {
  if (IsEqualIID(riid, IID_ISupportErrorInfo)) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return GenericDispatchObject::NondelegatingQueryInterface(riid, ppv);
}

HRESULT CFindFiles::Find(BSTR FileMask, VARIANT* FileList) {
  if (!FileList) return E_POINTER;
  try {
    return StringListToVariantArray(FileList, FindMatchingFiles(Utf8FromBstr(FileMask)));
  } catch (const std::exception& e) {
    return SetComErrorInfoText(ProgId(), e.what(), kErrSetup);
  }
}

CLockFile::CLockFile(IUnknown* outer)
    : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.LockFile", IID_IZovLockFile) {}

HRESULT CLockFile::Lock(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = hold_.Take(filename_) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CLockFile::Unlock(VARIANT_BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = hold_.Release() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CLockFile::get_Filename(BSTR* Data) {
  if (!Data) return E_POINTER;
  *Data = BstrFromUtf8(filename_);
  return *Data ? S_OK : E_OUTOFMEMORY;
}

HRESULT CLockFile::put_Filename(BSTR Data) {
  std::string name = Utf8FromBstr(Data);
  if (name == filename_) return S_OK;
  // A held lock belongs to the previous name: let it go (deleting its file).
  hold_.Release();
  filename_ = std::move(name);
  return S_OK;
}

CSoundex::CSoundex(IUnknown* outer) : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.Soundex", IID_IZovSoundex) {}

HRESULT CSoundex::Soundex(BSTR str, BSTR* Value) {
  if (!Value) return E_POINTER;
  *Value = BstrFromUtf8(SoundexCode(Utf8FromBstr(str)));
  return *Value ? S_OK : E_OUTOFMEMORY;
}

HRESULT CSoundex::SoundexPercentage(BSTR str1, BSTR str2, DOUBLE* Value) {
  if (!Value) return E_POINTER;
  *Value = SoundexScore(SoundexWordCodes(Utf8FromBstr(str1)), SoundexWordCodes(Utf8FromBstr(str2)));
  return S_OK;
}

HRESULT CreateFindFiles(IUnknown* outer, CUnknown** object) { return CreateObject<CFindFiles>(outer, object); }
HRESULT CreateLockFile(IUnknown* outer, CUnknown** object) { return CreateObject<CLockFile>(outer, object); }
HRESULT CreateSoundex(IUnknown* outer, CUnknown** object) { return CreateObject<CSoundex>(outer, object); }

}  // namespace zov
