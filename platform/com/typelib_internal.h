// Inside the type-library room: the ITypeLib and ITypeInfo objects made from
// a generated description, shared by typelib.cpp (construction, names,
// documentation), invoke.cpp (late-bound calls) and typelib_registry.cpp.
// Not a public header.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/typedesc.h"

namespace zov::typelib {

// ASCII letters compare without regard to case, everything else exactly;
// names of members and parameters are ASCII in practice.
inline char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// One member as a late-bound caller sees it, with what Invoke needs worked
// out once: the parameters a caller passes and how many of them it must.
struct Entry {
  const ZovMemberDesc* member = nullptr;
  std::vector<std::u16string> foldedParamNames;
  UINT visible = 0;        // parameters other than [retval]
  UINT positional = 0;     // of those, the ones passed by position (a put's value is not)
  UINT required = 0;       // leading positional parameters that may not be left out
  int retval = -1;         // index of the [out, retval] parameter
  bool isPut = false;      // propput or propputref
};

// Calls one member (invoke.cpp). The entry has been matched to the call's
// flags; pDispParams is not null.
HRESULT InvokeEntry(const Entry& entry, void* instance, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                    EXCEPINFO* pExcepInfo, UINT* puArgErr);

class TypeLibObject;

class TypeInfoObject final : public ITypeInfo {
 public:
  TypeInfoObject(TypeLibObject* lib, const ZovInterfaceDesc* iface);
  TypeInfoObject(TypeLibObject* lib, const ZovCoClassDesc* coclass);
  TypeInfoObject(const TypeInfoObject&) = delete;
  TypeInfoObject& operator=(const TypeInfoObject&) = delete;

  // The object lives as long as its library: references count on the library.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetGuid(GUID* pguid) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
  HRESULT STDMETHODCALLTYPE Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;

  const GUID& guid() const { return *guid_; }
  const char* name() const { return name_; }
  const char* helpString() const { return help_; }

  // The member a call with these flags means, or null.
  const Entry* FindEntry(MEMBERID memid, WORD wFlags) const;

 private:
  struct Name {
    std::u16string folded;
    DISPID id = DISPID_UNKNOWN;
    std::vector<uint32_t> entries;  // every entry of that name (a property's accessors)
  };

  void AddEntry(const ZovMemberDesc* m);
  void BuildIndexes();
  int FindName(const char16_t* name) const;

  TypeLibObject* lib_;
  const GUID* guid_;
  const char* name_;
  const char* help_;
  std::vector<Entry> entries_;  // most derived interface's members first
  std::vector<Name> names_;
  std::vector<int32_t> buckets_;  // open addressing over names_, -1 = free
  std::vector<std::pair<DISPID, uint32_t>> byId_;  // sorted by DISPID, stable
};

// Answers QueryInterface on our own library objects, so that code of this
// room can reach the description behind an ITypeLib it is handed.
extern const IID IID_ZovTypeLibObject;

class TypeLibObject final : public ITypeLib {
 public:
  explicit TypeLibObject(const ZovTypeLibDesc* desc);
  TypeLibObject(const TypeLibObject&) = delete;
  TypeLibObject& operator=(const TypeLibObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  UINT STDMETHODCALLTYPE GetTypeInfoCount() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override;
  HRESULT STDMETHODCALLTYPE GetLibId(GUID* plibid, WORD* pwMajor, WORD* pwMinor) override;
  HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;

  const ZovTypeLibDesc* desc() const { return desc_; }

 private:
  ~TypeLibObject() = default;

  std::atomic<ULONG> refs_{0};
  const ZovTypeLibDesc* desc_;
  std::vector<std::unique_ptr<TypeInfoObject>> infos_;  // interfaces, then coclasses
};

}  // namespace zov::typelib
