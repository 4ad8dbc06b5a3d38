// ITypeInfo::Invoke's work once the member is known: map the caller's
// arguments (reverse order, a put's value as DISPID_PROPERTYPUT) onto the
// declared parameters, coerce each into a slot of the declared type, call the
// member through its generated stub, then hand back [out] values, the
// [out, retval] result, or a failure as DISP_E_EXCEPTION with EXCEPINFO.
#include <cstring>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/typelib_internal.h"

namespace zov::typelib {
namespace {

// Clears a slot. Interface and array slots may hold null, which not every
// clearing routine is obliged to accept.
void ClearSlot(VARIANT* v) {
  bool nullRef = ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && !v->punkVal) || ((v->vt & VT_ARRAY) && !v->parray);
  if (!nullRef && v->vt != VT_EMPTY) VariantClear(v);
  std::memset(static_cast<void*>(v), 0, sizeof *v);
}

// The argument slots of one call: one VARIANT per declared parameter, kept on
// the stack for the usual short lists. A borrowed slot is a bitwise copy of
// the caller's [in] value and is not cleared (the caller owns it).
class Slots {
 public:
  explicit Slots(size_t n) : n_(n) {
    if (n > kInline) {
      heap_.resize(n);
      values_ = heap_.data();
      heapInfo_.resize(n);
      info_ = heapInfo_.data();
    }
    std::memset(static_cast<void*>(values_), 0, n * sizeof(VARIANT));
    for (size_t i = 0; i < n; ++i) info_[i] = SlotInfo{};
  }
  ~Slots() {
    for (size_t i = 0; i < n_; ++i)
      if (!info_[i].borrowed) ClearSlot(&values_[i]);
  }
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;

  VARIANT* data() { return values_; }
  VARIANT* at(size_t i) { return &values_[i]; }
  // Where in rgvarg the parameter's argument is; -1 when it was left out.
  int& argIndex(size_t i) { return info_[i].argIndex; }
  void Borrow(size_t i, const VARIANT& v) {
    values_[i] = v;
    info_[i].borrowed = true;
  }
  // Gives the slot's value away (to the caller) without clearing it.
  VARIANT Take(size_t i) {
    VARIANT v = values_[i];
    std::memset(static_cast<void*>(&values_[i]), 0, sizeof(VARIANT));
    info_[i].borrowed = false;
    return v;
  }

 private:
  struct SlotInfo {
    int argIndex = -1;
    bool borrowed = false;
  };
  static constexpr size_t kInline = 8;
  size_t n_;
  VARIANT inline_[kInline];
  SlotInfo inlineInfo_[kInline];
  std::vector<VARIANT> heap_;
  std::vector<SlotInfo> heapInfo_;
  VARIANT* values_ = inline_;
  SlotInfo* info_ = inlineInfo_;
};

// An empty value of the declared type, for [out] and left-out optional parameters.
void EmptyOf(VARIANT* slot, VARTYPE vt) {
  std::memset(static_cast<void*>(slot), 0, sizeof *slot);
  if (vt != VT_VARIANT) slot->vt = vt;
}

HRESULT DefaultInto(const ZovParamDesc& pd, VARIANT* slot) {
  Variant value;
  VARIANT* v = value.Put();
  switch (pd.defaultValue.vt) {
    case VT_I4:
      v->vt = VT_I4;
      v->lVal = pd.defaultValue.lVal;
      break;
    case VT_R8:
      v->vt = VT_R8;
      v->dblVal = pd.defaultValue.dblVal;
      break;
    case VT_BSTR:
      v->vt = VT_BSTR;
      v->bstrVal = BstrFromUtf8(pd.defaultValue.str ? pd.defaultValue.str : "");
      if (!v->bstrVal) return E_OUTOFMEMORY;
      break;
    default:
      break;
  }
  if (pd.vt == VT_VARIANT) {
    *slot = value.Detach();
    return S_OK;
  }
  return VariantChangeType(slot, v, 0, pd.vt);
}

// Coerces an [in] argument (not a left-out one) into the slot.
HRESULT Coerce(const ZovParamDesc& pd, const VARIANT* src, Slots& slots, size_t index) {
  VARIANT* slot = slots.at(index);
  bool byValueIn = !(pd.flags & PARAMFLAG_FOUT) && pd.indirection == 0;
  if (pd.vt == VT_VARIANT) {
    // A VARIANT passed by value is the caller's to keep: no copy needed.
    if (byValueIn && !(src->vt & VT_BYREF)) {
      slots.Borrow(index, *src);
      return S_OK;
    }
    return VariantCopyInd(slot, src);
  }
  if (byValueIn && src->vt == pd.vt && !pd.iid) {
    slots.Borrow(index, *src);
    return S_OK;
  }
  HRESULT hr;
  if (src->vt & VT_BYREF) {
    Variant direct;
    hr = VariantCopyInd(direct.Put(), src);
    if (SUCCEEDED(hr)) hr = VariantChangeType(slot, direct.Get(), 0, pd.vt);
  } else {
    hr = VariantChangeType(slot, src, 0, pd.vt);
  }
  if (FAILED(hr)) {
    std::memset(static_cast<void*>(slot), 0, sizeof *slot);
    return hr;
  }
  // An interface of the library: the member expects that very interface.
  if (pd.iid && (pd.vt == VT_DISPATCH || pd.vt == VT_UNKNOWN) && slot->punkVal) {
    void* wanted = nullptr;
    hr = slot->punkVal->QueryInterface(*pd.iid, &wanted);
    slot->punkVal->Release();
    slot->punkVal = static_cast<IUnknown*>(wanted);
    if (FAILED(hr) || !wanted) {
      slot->punkVal = nullptr;
      return DISP_E_TYPEMISMATCH;
    }
  }
  return S_OK;
}

HRESULT FillSlot(const ZovParamDesc& pd, const VARIANT* arg, Slots& slots, size_t index) {
  VARIANT* slot = slots.at(index);
  bool in = (pd.flags & PARAMFLAG_FIN) || !(pd.flags & PARAMFLAG_FOUT);
  const VARIANT* src = arg;
  if (src && src->vt == (VT_BYREF | VT_VARIANT)) {
    if (!src->pvarVal) return DISP_E_TYPEMISMATCH;
    src = src->pvarVal;
  }
  if (!in) {
    EmptyOf(slot, pd.vt);
    return S_OK;
  }
  bool missing = !src || (src->vt == VT_ERROR && src->scode == DISP_E_PARAMNOTFOUND);
  if (!missing) return Coerce(pd, src, slots, index);
  if (pd.flags & PARAMFLAG_FHASDEFAULT) return DefaultInto(pd, slot);
  if (pd.vt == VT_VARIANT) {
    // The form in which an omitted optional argument reaches the member.
    slot->vt = VT_ERROR;
    slot->scode = DISP_E_PARAMNOTFOUND;
    return S_OK;
  }
  if (pd.flags & PARAMFLAG_FOPT) {
    EmptyOf(slot, pd.vt);
    return S_OK;
  }
  return DISP_E_PARAMNOTOPTIONAL;
}

size_t ScalarSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
    case VT_CY: return 8;
    default: return 0;
  }
}

// Moves a value of type vt from the slot into typed storage, releasing what
// the storage held. False when vt is not a type storage can hold.
bool StoreTyped(void* where, VARTYPE vt, VARIANT* slot) {
  if (vt & VT_ARRAY) {
    SAFEARRAY** target = static_cast<SAFEARRAY**>(where);
    if (*target) SafeArrayDestroy(*target);
    *target = slot->parray;
    return true;
  }
  switch (vt) {
    case VT_BSTR: {
      BSTR* target = static_cast<BSTR*>(where);
      SysFreeString(*target);
      *target = slot->bstrVal;
      return true;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown** target = static_cast<IUnknown**>(where);
      if (*target) (*target)->Release();
      *target = slot->punkVal;
      return true;
    }
    case VT_DECIMAL: {
      // The target may be the decVal of a VARIANT, whose type lives in wReserved.
      DECIMAL* target = static_cast<DECIMAL*>(where);
      USHORT keep = target->wReserved;
      *target = slot->decVal;
      target->wReserved = keep;
      return true;
    }
    default: {
      size_t size = ScalarSize(vt);
      if (!size) return false;
      std::memcpy(where, &slot->llVal, size);
      return true;
    }
  }
}

// Hands an [out] value back through the caller's VT_BYREF argument.
void WriteBack(VARIANT* arg, Slots& slots, size_t index) {
  if (!(arg->vt & VT_BYREF) || !arg->byref) return;
  if (arg->vt == (VT_BYREF | VT_VARIANT)) {
    VariantClear(arg->pvarVal);
    *arg->pvarVal = slots.Take(index);
    return;
  }
  VARTYPE want = static_cast<VARTYPE>(arg->vt & ~VT_BYREF);
  VARIANT* slot = slots.at(index);
  if (slot->vt != want) {
    // The caller's storage is of another type than declared: convert if possible.
    Variant converted;
    if (FAILED(VariantChangeType(converted.Put(), slot, 0, want))) return;
    VARIANT value = converted.Detach();
    if (!StoreTyped(arg->byref, want, &value)) VariantClear(&value);
    return;
  }
  VARIANT value = slots.Take(index);
  if (!StoreTyped(arg->byref, want, &value)) VariantClear(&value);
}

// EXCEPINFO from the thread's error info (which this consumes).
void FillExcepInfo(EXCEPINFO* ei, HRESULT hr) {
  *ei = EXCEPINFO{};
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) {
    info->GetSource(&ei->bstrSource);
    info->GetDescription(&ei->bstrDescription);
    info->GetHelpFile(&ei->bstrHelpFile);
    info->GetHelpContext(&ei->dwHelpContext);
  }
  ei->scode = hr;
}

}  // namespace

HRESULT InvokeEntry(const Entry& entry, void* instance, DISPPARAMS* dp, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                    UINT* puArgErr) {
  const ZovMemberDesc& m = *entry.member;
  UINT cArgs = dp->cArgs;
  // Only a put's value may be named (DISPID_PROPERTYPUT); it is rgvarg[0].
  if (dp->cNamedArgs) {
    if (!entry.isPut || dp->cNamedArgs != 1 || !dp->rgdispidNamedArgs ||
        dp->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_NONAMEDARGS;
  }
  if (cArgs && !dp->rgvarg) return E_INVALIDARG;
  UINT positional = cArgs;
  if (entry.isPut) {
    if (cArgs == 0) return DISP_E_BADPARAMCOUNT;
    --positional;
  }
  if (positional > entry.positional || positional < entry.required) return DISP_E_BADPARAMCOUNT;

  Slots slots(m.paramCount);
  for (UINT p = 0; p < m.paramCount; ++p) {
    const ZovParamDesc& pd = m.params[p];
    if (pd.flags & PARAMFLAG_FRETVAL) {
      EmptyOf(slots.at(p), pd.vt);
      continue;
    }
    int argIndex = -1;
    if (entry.isPut && p == entry.visible - 1)
      argIndex = 0;
    else if (p < positional)
      argIndex = static_cast<int>(cArgs - 1 - p);
    slots.argIndex(p) = argIndex;
    HRESULT hr = FillSlot(pd, argIndex >= 0 ? &dp->rgvarg[argIndex] : nullptr, slots, p);
    if (FAILED(hr)) {
      if (puArgErr && argIndex >= 0) *puArgErr = static_cast<UINT>(argIndex);
      return hr;
    }
  }

  // Error info left over from an earlier call must not be taken for this one's.
  SetErrorInfo(0, nullptr);
  HRESULT hr = m.call(instance, slots.data());
  // A DECIMAL written through its slot's address overwrites the slot's type.
  for (UINT p = 0; p < m.paramCount; ++p)
    if (m.params[p].vt == VT_DECIMAL) slots.at(p)->vt = VT_DECIMAL;

  if (FAILED(hr)) {
    if (!pExcepInfo) return hr;
    FillExcepInfo(pExcepInfo, hr);
    return DISP_E_EXCEPTION;
  }
  for (UINT p = 0; p < m.paramCount; ++p) {
    const ZovParamDesc& pd = m.params[p];
    if ((pd.flags & PARAMFLAG_FOUT) && !(pd.flags & PARAMFLAG_FRETVAL) && slots.argIndex(p) >= 0)
      WriteBack(&dp->rgvarg[slots.argIndex(p)], slots, p);
  }
  if (entry.retval >= 0 && pVarResult) *pVarResult = slots.Take(static_cast<size_t>(entry.retval));
  return S_OK;
}

}  // namespace zov::typelib
