// ITypeLib and ITypeInfo made from a generated description: the objects,
// the case-insensitive name table behind GetIDsOfNames, documentation, and
// the process-wide cache that makes one library object per description (so
// name tables are built once). Late-bound calls are in invoke.cpp; loading
// and registration in typelib_registry.cpp.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/com/ptr.h"
#include "platform/com/typelib_internal.h"

namespace zov::typelib {

const IID IID_ZovTypeLibObject = {0x1B7D0C55, 0x2E0A, 0x4C1F, {0x9A, 0x64, 0x3F, 0x52, 0x08, 0xD1, 0x7C, 0x4E}};

namespace {

uint32_t HashFolded(const char16_t* s, size_t* length) {
  uint32_t h = 2166136261u;
  size_t n = 0;
  for (; s[n]; ++n) {
    h ^= FoldAscii(s[n]);
    h *= 16777619u;
  }
  *length = n;
  return h;
}

std::u16string FoldedUtf16(const char* utf8) {
  std::u16string s = Utf8ToUtf16(utf8 ? utf8 : "");
  for (char16_t& c : s) c = FoldAscii(c);
  return s;
}

bool EqualsFolded(const std::u16string& folded, const char16_t* s, size_t length) {
  if (folded.size() != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (folded[i] != FoldAscii(s[i])) return false;
  return true;
}

// Writes a BSTR copy of UTF-8 text to an optional out parameter.
void PutText(BSTR* out, const char* text) {
  if (out) *out = BstrFromUtf8(text ? text : "");
}

}  // namespace

// ---- TypeInfoObject ---------------------------------------------------------

TypeInfoObject::TypeInfoObject(TypeLibObject* lib, const ZovInterfaceDesc* iface)
    : lib_(lib), guid_(iface->iid), name_(iface->name), help_(iface->helpString) {
  // The interface's own members first, then its bases': a name or DISPID
  // that a derived interface declares again hides the base's.
  for (const ZovInterfaceDesc* i = iface; i; i = i->base)
    for (UINT k = 0; k < i->memberCount; ++k) AddEntry(&i->members[k]);
  BuildIndexes();
}

TypeInfoObject::TypeInfoObject(TypeLibObject* lib, const ZovCoClassDesc* coclass)
    : lib_(lib), guid_(coclass->clsid), name_(coclass->name), help_(coclass->helpString) {
  BuildIndexes();
}

void TypeInfoObject::AddEntry(const ZovMemberDesc* m) {
  Entry e;
  e.member = m;
  e.isPut = (m->kind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0;
  for (UINT p = 0; p < m->paramCount; ++p) {
    e.foldedParamNames.push_back(FoldedUtf16(m->params[p].name));
    if (m->params[p].flags & PARAMFLAG_FRETVAL)
      e.retval = static_cast<int>(p);
    else
      ++e.visible;
  }
  e.positional = e.isPut && e.visible ? e.visible - 1 : e.visible;
  for (UINT p = 0; p < e.positional; ++p)
    if (!(m->params[p].flags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT))) e.required = p + 1;
  entries_.push_back(std::move(e));
}

void TypeInfoObject::BuildIndexes() {
  size_t size = 16;
  while (size < entries_.size() * 2) size *= 2;
  buckets_.assign(size, -1);
  for (uint32_t k = 0; k < entries_.size(); ++k) {
    std::u16string folded = FoldedUtf16(entries_[k].member->name);
    int found = FindName(folded.c_str());
    if (found < 0) {
      Name n;
      n.folded = std::move(folded);
      n.id = entries_[k].member->memid;
      size_t length = 0;
      size_t slot = HashFolded(n.folded.c_str(), &length) & (buckets_.size() - 1);
      while (buckets_[slot] >= 0) slot = (slot + 1) & (buckets_.size() - 1);
      buckets_[slot] = static_cast<int32_t>(names_.size());
      found = static_cast<int>(names_.size());
      names_.push_back(std::move(n));
    }
    names_[found].entries.push_back(k);
    byId_.emplace_back(entries_[k].member->memid, k);
  }
  std::stable_sort(byId_.begin(), byId_.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

int TypeInfoObject::FindName(const char16_t* name) const {
  size_t length = 0;
  size_t mask = buckets_.size() - 1;
  for (size_t slot = HashFolded(name, &length) & mask;; slot = (slot + 1) & mask) {
    int32_t index = buckets_[slot];
    if (index < 0) return -1;
    if (EqualsFolded(names_[index].folded, name, length)) return index;
  }
}

const Entry* TypeInfoObject::FindEntry(MEMBERID memid, WORD wFlags) const {
  auto first = std::lower_bound(byId_.begin(), byId_.end(), memid,
                                [](const std::pair<DISPID, uint32_t>& a, DISPID id) { return a.first < id; });
  auto last = first;
  while (last != byId_.end() && last->first == memid) ++last;
  auto pick = [&](WORD kinds) -> const Entry* {
    for (auto it = first; it != last; ++it)
      if (entries_[it->second].member->kind & kinds) return &entries_[it->second];
    return nullptr;
  };
  const Entry* e = nullptr;
  // Script hosts send METHOD|PROPERTYGET for both calls and reads.
  if (wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) e = pick(wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET));
  // A put falls back on putref when the property has only that, and the reverse.
  if (!e && (wFlags & DISPATCH_PROPERTYPUT)) {
    e = pick(INVOKE_PROPERTYPUT);
    if (!e) e = pick(INVOKE_PROPERTYPUTREF);
  }
  if (!e && (wFlags & DISPATCH_PROPERTYPUTREF)) {
    e = pick(INVOKE_PROPERTYPUTREF);
    if (!e) e = pick(INVOKE_PROPERTYPUT);
  }
  return e;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeInfo)) {
    *ppv = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TypeInfoObject::AddRef() { return lib_->AddRef(); }
ULONG STDMETHODCALLTYPE TypeInfoObject::Release() { return lib_->Release(); }

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetGuid(GUID* pguid) {
  if (!pguid) return E_POINTER;
  *pguid = *guid_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
  if (cNames == 0) return S_OK;
  if (!rgszNames || !pMemId) return E_INVALIDARG;
  for (UINT k = 0; k < cNames; ++k) pMemId[k] = DISPID_UNKNOWN;
  int found = rgszNames[0] ? FindName(rgszNames[0]) : -1;
  if (found < 0) return DISP_E_UNKNOWNNAME;
  const Name& n = names_[found];
  pMemId[0] = n.id;
  HRESULT hr = S_OK;
  // Parameter names: their DISPID is their position in the member's list.
  for (UINT k = 1; k < cNames; ++k) {
    const char16_t* name = rgszNames[k];
    size_t length = 0;
    if (name) HashFolded(name, &length);
    for (uint32_t index : n.entries) {
      const Entry& e = entries_[index];
      for (size_t p = 0; name && p < e.foldedParamNames.size() && pMemId[k] == DISPID_UNKNOWN; ++p)
        if (EqualsFolded(e.foldedParamNames[p], name, length)) pMemId[k] = static_cast<MEMBERID>(p);
    }
    if (pMemId[k] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::Invoke(void* pvInstance, MEMBERID memid, WORD wFlags,
                                                 DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                                 EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (pVarResult) VariantInit(pVarResult);
  if (!pvInstance) return E_INVALIDARG;
  const Entry* e = FindEntry(memid, wFlags);
  if (!e || !e->member->call) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  return InvokeEntry(*e, pvInstance, pDispParams ? pDispParams : &none, pVarResult, pExcepInfo, puArgErr);
}

HRESULT STDMETHODCALLTYPE TypeInfoObject::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                                           DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
  const char* name = nullptr;
  const char* help = nullptr;
  if (memid == DISPID_UNKNOWN) {
    name = name_;
    help = help_;
  } else {
    for (auto& [id, index] : byId_) {
      if (id != memid) continue;
      const ZovMemberDesc* m = entries_[index].member;
      if (!name) name = m->name;
      // A property's accessors may carry the help text on either one.
      if ((!help || !*help) && m->helpString) help = m->helpString;
    }
    if (!name) return TYPE_E_ELEMENTNOTFOUND;
  }
  PutText(pBstrName, name);
  PutText(pBstrDocString, help);
  if (pdwHelpContext) *pdwHelpContext = 0;
  if (pBstrHelpFile) *pBstrHelpFile = nullptr;
  return S_OK;
}

// ---- TypeLibObject -------------------------------------------------------------

TypeLibObject::TypeLibObject(const ZovTypeLibDesc* desc) : desc_(desc) {
  for (UINT i = 0; i < desc->interfaceCount; ++i)
    infos_.push_back(std::make_unique<TypeInfoObject>(this, &desc->interfaces[i]));
  for (UINT i = 0; i < desc->coclassCount; ++i)
    infos_.push_back(std::make_unique<TypeInfoObject>(this, &desc->coclasses[i]));
}

HRESULT STDMETHODCALLTYPE TypeLibObject::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeLib)) {
    *ppv = static_cast<ITypeLib*>(this);
    AddRef();
    return S_OK;
  }
  if (IsEqualIID(riid, IID_ZovTypeLibObject)) {
    *ppv = this;
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TypeLibObject::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE TypeLibObject::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

UINT STDMETHODCALLTYPE TypeLibObject::GetTypeInfoCount() { return static_cast<UINT>(infos_.size()); }

HRESULT STDMETHODCALLTYPE TypeLibObject::GetTypeInfo(UINT index, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_POINTER;
  *ppTInfo = nullptr;
  if (index >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
  *ppTInfo = infos_[index].get();
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibObject::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) {
  if (!ppTinfo) return E_POINTER;
  *ppTinfo = nullptr;
  for (auto& info : infos_)
    if (IsEqualGUID(info->guid(), guid)) {
      *ppTinfo = info.get();
      AddRef();
      return S_OK;
    }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT STDMETHODCALLTYPE TypeLibObject::GetLibId(GUID* plibid, WORD* pwMajor, WORD* pwMinor) {
  if (plibid) *plibid = *desc_->libid;
  if (pwMajor) *pwMajor = desc_->majorVersion;
  if (pwMinor) *pwMinor = desc_->minorVersion;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TypeLibObject::GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                                          DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
  const char* name;
  const char* help;
  if (index == -1) {
    name = desc_->name;
    help = desc_->helpString;
  } else if (index >= 0 && static_cast<size_t>(index) < infos_.size()) {
    name = infos_[index]->name();
    help = infos_[index]->helpString();
  } else {
    return TYPE_E_ELEMENTNOTFOUND;
  }
  PutText(pBstrName, name);
  PutText(pBstrDocString, help);
  if (pdwHelpContext) *pdwHelpContext = 0;
  if (pBstrHelpFile) *pBstrHelpFile = nullptr;
  return S_OK;
}

}  // namespace zov::typelib

namespace zov {

HRESULT TypeLibFromDesc(const ZovTypeLibDesc* desc, ITypeLib** pptlib) {
  if (!pptlib) return E_POINTER;
  *pptlib = nullptr;
  if (!desc) return E_INVALIDARG;
  // One object per description for the life of the process: descriptions are
  // static data of libraries that are never unloaded.
  static std::mutex mutex;
  static std::unordered_map<const ZovTypeLibDesc*, ComPtr<ITypeLib>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  ComPtr<ITypeLib>& lib = cache[desc];
  if (!lib) lib = ComPtr<ITypeLib>(new typelib::TypeLibObject(desc));
  *pptlib = lib.Get();
  lib->AddRef();
  return S_OK;
}

HRESULT TypeInfoFromDesc(const ZovTypeLibDesc* desc, REFGUID guid, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_POINTER;
  *ppTInfo = nullptr;
  ComPtr<ITypeLib> lib;
  HRESULT hr = TypeLibFromDesc(desc, lib.Put());
  if (FAILED(hr)) return hr;
  return lib->GetTypeInfoOfGuid(guid, ppTInfo);
}

}  // namespace zov
