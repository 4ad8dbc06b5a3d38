// VARIANT lifetime (VariantInit, VariantClear, VariantCopy, VariantCopyInd)
// and VariantChangeType: the part of the conversions that deals with
// references, arrays, interfaces and Null before handing scalars to
// ChangeScalar. Every conversion builds its result apart from the destination
// and installs it only on success, so a failure leaves the destination as it
// was and the destination may be the source.
#include <cstring>

#include "platform/com/variant_convert.h"

namespace {

using zov::variant_internal::ChangeScalar;
using zov::variant_internal::ValueSize;

// How deep VT_BYREF|VT_VARIANT chains are followed before giving up.
constexpr int kMaxIndirections = 8;
// How many default values (an object whose value is an object ...) are read.
constexpr int kMaxValueProperties = 4;

bool IsScalarType(VARTYPE base) {
  return (base >= VT_I2 && base <= VT_DECIMAL && base != VT_VARIANT) || (base >= VT_I1 && base <= VT_UINT);
}

// A type a VARIANT may carry.
bool IsVariantType(VARTYPE vt) {
  if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
  const VARTYPE base = vt & VT_TYPEMASK;
  if (vt & (VT_ARRAY | VT_BYREF)) return IsScalarType(base) || base == VT_VARIANT;
  return base == VT_EMPTY || base == VT_NULL || IsScalarType(base);
}

// A view of src with VT_BYREF followed: the value it refers to, owning
// nothing (BSTRs, interfaces and arrays still belong to the referent).
HRESULT Dereference(const VARIANT* src, VARIANT* view) {
  for (int depth = 0;; ++depth) {
    if (!IsVariantType(src->vt)) return DISP_E_BADVARTYPE;
    if (!(src->vt & VT_BYREF)) {
      *view = *src;
      return S_OK;
    }
    if (!src->byref) return E_INVALIDARG;
    const VARTYPE base = src->vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
      if (depth == kMaxIndirections) return E_INVALIDARG;
      src = src->pvarVal;
      continue;
    }
    VariantInit(view);
    if (base & VT_ARRAY)
      view->parray = *src->pparray;
    else if (base == VT_DECIMAL)
      view->decVal = *src->pdecVal;
    else
      std::memcpy(&view->llVal, src->byref, ValueSize(base));
    view->vt = base;
    return S_OK;
  }
}

// A deep copy of src into *out (which holds nothing): BSTRs keep their byte
// length, interfaces gain a reference, arrays are copied; VT_BYREF copies
// the reference only.
HRESULT CopyValue(const VARIANT* src, VARIANT* out) {
  if (!IsVariantType(src->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy = *src;
  if (src->vt & VT_BYREF) {
    // the reference itself
  } else if (src->vt & VT_ARRAY) {
    const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
    if (FAILED(hr)) return hr;
  } else if (src->vt == VT_BSTR) {
    if (src->bstrVal) {
      copy.bstrVal =
          SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
  } else if (src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) {
    if (src->punkVal) src->punkVal->AddRef();
  }
  *out = copy;
  return S_OK;
}

// Replaces *dest with `value` (which dest then owns); on failure to clear
// dest, `value` is freed instead and dest stays.
HRESULT Install(VARIANT* dest, VARIANT* value) {
  const HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(value);
    return hr;
  }
  *dest = *value;
  return S_OK;
}

bool IsValidTarget(VARTYPE vt) {
  if (vt & VT_BYREF) return false;
  if (vt == VT_VARIANT) return true;
  return IsVariantType(vt);
}

// The object's value: its default property (DISPID_VALUE).
HRESULT ReadValueProperty(IDispatch* disp, LCID lcid, VARIANT* value) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantInit(value);
  const HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
  if (FAILED(hr)) {
    VariantClear(value);
    // An object without a value cannot stand for one.
    return hr == DISP_E_MEMBERNOTFOUND ? DISP_E_TYPEMISMATCH : hr;
  }
  return S_OK;
}

// An array of bytes from the bytes of a string, and back.
HRESULT BytesFromString(BSTR text, VARIANT* out) {
  const UINT size = SysStringByteLen(text);
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, size);
  if (!array) return E_OUTOFMEMORY;
  if (size) std::memcpy(array->pvData, text, size);
  out->parray = array;
  out->vt = VT_ARRAY | VT_UI1;
  return S_OK;
}

HRESULT StringFromBytes(SAFEARRAY* array, VARIANT* out) {
  const ULONG size = array ? array->rgsabound[0].cElements : 0;
  BSTR text = SysAllocStringByteLen(array ? static_cast<const char*>(array->pvData) : nullptr, size);
  if (!text) return E_OUTOFMEMORY;
  out->bstrVal = text;
  out->vt = VT_BSTR;
  return S_OK;
}

// Converts into *out (which holds nothing); see VariantChangeTypeEx.
HRESULT Convert(const VARIANT* source, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out, int depth) {
  VARIANT value;
  HRESULT hr = Dereference(source, &value);
  if (FAILED(hr)) return hr;
  const VARTYPE from = value.vt;

  if (vt == VT_VARIANT || vt == from) return CopyValue(&value, out);
  if (vt == VT_EMPTY) return S_OK;  // anything may be emptied
  if (vt == VT_NULL) {
    if (from != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  if (from == VT_NULL) return DISP_E_TYPEMISMATCH;

  if (vt & VT_ARRAY) {
    if (vt == (VT_ARRAY | VT_UI1) && from == VT_BSTR) return BytesFromString(value.bstrVal, out);
    return DISP_E_TYPEMISMATCH;
  }
  if (from & VT_ARRAY) {
    if (from == (VT_ARRAY | VT_UI1) && vt == VT_BSTR) return StringFromBytes(value.parray, out);
    return DISP_E_TYPEMISMATCH;
  }

  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    if (from == VT_EMPTY) {  // no object
      out->punkVal = nullptr;
      out->vt = vt;
      return S_OK;
    }
    if (from != VT_DISPATCH && from != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    out->punkVal = nullptr;
    if (value.punkVal) {
      hr = value.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                         reinterpret_cast<void**>(&out->punkVal));
      if (FAILED(hr)) return hr;
    }
    out->vt = vt;
    return S_OK;
  }

  if (from == VT_DISPATCH) {
    if ((flags & VARIANT_NOVALUEPROP) || !value.pdispVal || depth == kMaxValueProperties) return DISP_E_TYPEMISMATCH;
    VARIANT property;
    hr = ReadValueProperty(value.pdispVal, lcid, &property);
    if (FAILED(hr)) return hr;
    hr = Convert(&property, lcid, flags, vt, out, depth + 1);
    VariantClear(&property);
    return hr;
  }
  if (from == VT_UNKNOWN || from == VT_ERROR || vt == VT_ERROR) return DISP_E_TYPEMISMATCH;

  return ChangeScalar(value, flags, vt, out);
}

}  // namespace

extern "C" void VariantInit(VARIANTARG* pvarg) {
  if (pvarg) std::memset(pvarg, 0, sizeof *pvarg);  // VT_EMPTY
}

// Frees what the VARIANT owns; a VT_BYREF VARIANT owns nothing.
extern "C" HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  const VARTYPE vt = pvarg->vt;
  if (!IsVariantType(vt)) return DISP_E_BADVARTYPE;
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayDestroy(pvarg->parray);
      if (FAILED(hr)) return hr;
    } else if (vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if ((vt == VT_DISPATCH || vt == VT_UNKNOWN) && pvarg->punkVal) {
      pvarg->punkVal->Release();
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

extern "C" HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return IsVariantType(pvargSrc->vt) ? S_OK : DISP_E_BADVARTYPE;
  VARIANT copy;
  const HRESULT hr = CopyValue(pvargSrc, &copy);
  if (FAILED(hr)) return hr;
  return Install(pvargDest, &copy);
}

extern "C" HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  VARIANT view;
  HRESULT hr = Dereference(pvargSrc, &view);
  if (FAILED(hr)) return hr;
  VARIANT copy;
  hr = CopyValue(&view, &copy);
  if (FAILED(hr)) return hr;
  return Install(pvarDest, &copy);
}

extern "C" HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

// The text forms are fixed whatever lcid says; it only travels to the
// default-property call of an object.
extern "C" HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                                       VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  if (!IsValidTarget(vt)) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr = Convert(pvarSrc, lcid, wFlags, vt, &result, 0);
  if (FAILED(hr)) return hr;
  return Install(pvargDest, &result);
}

namespace zov::variant_internal {

size_t ValueSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    case VT_DECIMAL:
      return sizeof(DECIMAL);
    default:
      return 0;
  }
}

}  // namespace zov::variant_internal
