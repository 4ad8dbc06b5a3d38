// SAFEARRAYs of one or more dimensions: creation with any lower bounds,
// element access with copy semantics, locking, deep copy and destruction.
// Each array we make sits in a block behind a small header that records the
// element VARTYPE (flagged by kHaveVartype in fFeatures), so
// SafeArrayGetVartype can answer for element types that the FADF_* flags do
// not name.
//
// Dimensions are kept as OLE keeps them: rgsabound holds the rightmost
// dimension first (SafeArrayCreate takes them leftmost first), index vectors
// give the leftmost dimension first, and the leftmost index varies fastest
// in memory (a(0, 0), a(1, 0), ..., a(0, 1), ...).
//
// As in OLE, SafeArrayPutElement takes VT_BSTR, VT_DISPATCH and VT_UNKNOWN
// elements by value (pv is the BSTR or interface pointer itself) and every
// other type by address; SafeArrayGetElement always writes through pv.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/com/com.h"
#include "platform/com/variant_convert.h"

namespace {

// fFeatures bit: the element VARTYPE is stored in the header before the array.
constexpr USHORT kHaveVartype = 0x0080;
// Lock counts beyond this are a caller bug, not a use.
constexpr ULONG kMaxLocks = 0xFFFF;

// Beyond what scripts and servers use.
constexpr UINT kMaxDims = 60;
// Arrays larger than this are refused before any allocation is tried.
constexpr uint64_t kMaxBytes = uint64_t{1} << 36;

// The block is allocated with room for the bounds of every dimension after
// the SAFEARRAY's own first one.
struct ArrayBlock {
  alignas(16) VARTYPE vt = VT_EMPTY;
  SAFEARRAY array{};
};

ArrayBlock* BlockOf(SAFEARRAY* psa) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(psa) - offsetof(ArrayBlock, array));
}

// The bounds as stored: Bounds(psa)[0] is the rightmost dimension.
SAFEARRAYBOUND* Bounds(SAFEARRAY* psa) { return psa->rgsabound; }

// The bounds of dimension nDim (1 = leftmost), or null when there is none.
SAFEARRAYBOUND* DimensionBounds(SAFEARRAY* psa, UINT nDim) {
  if (nDim < 1 || nDim > psa->cDims) return nullptr;
  return Bounds(psa) + (psa->cDims - nDim);
}

uint64_t ElementCount(SAFEARRAY* psa) {
  uint64_t count = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) count *= Bounds(psa)[d].cElements;
  return count;
}

USHORT FeaturesFor(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR:
      return FADF_BSTR | kHaveVartype;
    case VT_UNKNOWN:
      return FADF_UNKNOWN | kHaveVartype;
    case VT_DISPATCH:
      return FADF_DISPATCH | kHaveVartype;
    case VT_VARIANT:
      return FADF_VARIANT | kHaveVartype;
    default:
      return kHaveVartype;
  }
}

// The element type; VT_EMPTY for an array that does not say (raw bytes).
VARTYPE ElementType(SAFEARRAY* psa) {
  if (psa->fFeatures & kHaveVartype) return BlockOf(psa)->vt;
  if (psa->fFeatures & FADF_BSTR) return VT_BSTR;
  if (psa->fFeatures & FADF_DISPATCH) return VT_DISPATCH;
  if (psa->fFeatures & FADF_UNKNOWN) return VT_UNKNOWN;
  if (psa->fFeatures & FADF_VARIANT) return VT_VARIANT;
  return VT_EMPTY;
}

std::atomic_ref<ULONG> LockCount(SAFEARRAY* psa) { return std::atomic_ref<ULONG>(psa->cLocks); }

// Holds a lock for a scope; the lock keeps Destroy away while elements are used.
class ScopedLock {
 public:
  explicit ScopedLock(SAFEARRAY* psa) : psa_(psa), hr_(SafeArrayLock(psa)) {}
  ~ScopedLock() {
    if (SUCCEEDED(hr_)) SafeArrayUnlock(psa_);
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  HRESULT hr() const { return hr_; }

 private:
  SAFEARRAY* psa_;
  HRESULT hr_;
};

// Address of the element at an index vector (leftmost dimension first), or
// null when any index is out of bounds.
void* ElementAt(SAFEARRAY* psa, const LONG* indices) {
  int64_t offset = 0, stride = 1;
  for (UINT dim = 1; dim <= psa->cDims; ++dim) {
    const SAFEARRAYBOUND& bound = *DimensionBounds(psa, dim);
    const int64_t at = static_cast<int64_t>(indices[dim - 1]) - bound.lLbound;
    if (at < 0 || at >= static_cast<int64_t>(bound.cElements)) return nullptr;
    offset += at * stride;
    stride *= bound.cElements;
  }
  return static_cast<char*>(psa->pvData) + offset * psa->cbElements;
}

// A new array of `dims` dimensions whose bounds are given as stored (rightmost
// first); null when a bound or the size is out of range or memory runs out.
SAFEARRAY* CreateArray(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* stored) {
  const ULONG size = static_cast<ULONG>(zov::variant_internal::ValueSize(vt));
  if (size == 0 || dims < 1 || dims > kMaxDims) return nullptr;
  uint64_t count = 1;
  for (UINT d = 0; d < dims; ++d) {
    // Every upper bound must be a LONG too.
    if (static_cast<int64_t>(stored[d].lLbound) + static_cast<int64_t>(stored[d].cElements) - 1 > INT32_MAX)
      return nullptr;
    if (__builtin_mul_overflow(count, stored[d].cElements, &count) || count > kMaxBytes / size) return nullptr;
  }
  void* memory = std::calloc(1, sizeof(ArrayBlock) + (dims - 1) * sizeof(SAFEARRAYBOUND));
  if (!memory) return nullptr;
  ArrayBlock* block = new (memory) ArrayBlock;
  block->vt = vt;
  SAFEARRAY& sa = block->array;
  sa.cDims = static_cast<USHORT>(dims);
  sa.fFeatures = FeaturesFor(vt);
  sa.cbElements = size;
  sa.cLocks = 0;
  std::memcpy(Bounds(&sa), stored, dims * sizeof(SAFEARRAYBOUND));
  if (count > 0) {
    // calloc checks the multiplication; zero bytes are a valid empty value
    // of every supported type (VT_EMPTY, null BSTR, null interface, 0).
    sa.pvData = std::calloc(count, size);
    if (!sa.pvData) {
      std::free(memory);
      return nullptr;
    }
  }
  return &sa;
}

// Releases what one element owns and zeroes it.
void ClearElement(VARTYPE vt, void* element) {
  switch (vt) {
    case VT_BSTR:
      SysFreeString(*static_cast<BSTR*>(element));
      *static_cast<BSTR*>(element) = nullptr;
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (auto* unk = *static_cast<IUnknown**>(element)) unk->Release();
      *static_cast<IUnknown**>(element) = nullptr;
      break;
    case VT_VARIANT:
      VariantClear(static_cast<VARIANT*>(element));
      break;
    default:
      break;
  }
}

// Writes a copy of the element at `from` into the uninitialised `to`.
HRESULT CopyElement(VARTYPE vt, ULONG size, const void* from, void* to) {
  switch (vt) {
    case VT_BSTR: {
      BSTR src = *static_cast<const BSTR*>(from);
      BSTR copy = src ? SysAllocStringByteLen(reinterpret_cast<const char*>(src), SysStringByteLen(src)) : nullptr;
      if (src && !copy) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* unk = *static_cast<IUnknown* const*>(from);
      if (unk) unk->AddRef();
      *static_cast<IUnknown**>(to) = unk;
      return S_OK;
    }
    case VT_VARIANT:
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
      std::memcpy(to, from, size);
      return S_OK;
  }
}

}  // namespace

extern "C" SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  const SAFEARRAYBOUND bound = {cElements, lLbound};
  return CreateArray(vt, 1, &bound);
}

extern "C" SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  if (!rgsabound || cDims < 1 || cDims > kMaxDims) return nullptr;
  SAFEARRAYBOUND stored[kMaxDims];
  for (UINT d = 0; d < cDims; ++d) stored[d] = rgsabound[cDims - 1 - d];
  return CreateArray(vt, cDims, stored);
}

extern "C" HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (!(psa->fFeatures & kHaveVartype)) return E_INVALIDARG;  // not made here: not ours to free
  if (LockCount(psa).load() > 0) return DISP_E_ARRAYISLOCKED;
  const VARTYPE vt = ElementType(psa);
  const uint64_t count = ElementCount(psa);
  for (uint64_t i = 0; i < count; ++i)
    ClearElement(vt, static_cast<char*>(psa->pvData) + static_cast<size_t>(i) * psa->cbElements);
  std::free(psa->pvData);
  ArrayBlock* block = BlockOf(psa);
  block->~ArrayBlock();
  std::free(block);
  return S_OK;
}

extern "C" UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

extern "C" UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

extern "C" HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  const VARTYPE vt = ElementType(psa);
  if (vt == VT_EMPTY) return E_INVALIDARG;
  *pvt = vt;
  return S_OK;
}

extern "C" HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  const SAFEARRAYBOUND* bound = DimensionBounds(psa, nDim);
  if (!bound) return DISP_E_BADINDEX;
  *plLbound = bound->lLbound;
  return S_OK;
}

// An empty array's upper bound is its lower bound minus one.
extern "C" HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  const SAFEARRAYBOUND* bound = DimensionBounds(psa, nDim);
  if (!bound) return DISP_E_BADINDEX;
  *plUbound = static_cast<LONG>(static_cast<int64_t>(bound->lLbound) + bound->cElements - 1);
  return S_OK;
}

extern "C" HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  void* element = ElementAt(psa, rgIndices);
  if (!element) return DISP_E_BADINDEX;
  ScopedLock lock(psa);
  if (FAILED(lock.hr())) return lock.hr();
  return CopyElement(ElementType(psa), psa->cbElements, element, pv);
}

extern "C" HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  void* element = ElementAt(psa, rgIndices);
  if (!element) return DISP_E_BADINDEX;
  ScopedLock lock(psa);
  if (FAILED(lock.hr())) return lock.hr();
  const VARTYPE vt = ElementType(psa);
  switch (vt) {
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      // By value: &pv is where the BSTR or interface pointer is held.
      void* fresh;
      const HRESULT hr = CopyElement(vt, psa->cbElements, &pv, &fresh);
      if (FAILED(hr)) return hr;
      ClearElement(vt, element);
      std::memcpy(element, &fresh, sizeof fresh);
      return S_OK;
    }
    case VT_VARIANT:
      if (!pv) return E_INVALIDARG;
      return VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(pv));
    default:
      if (!pv) return E_INVALIDARG;
      std::memcpy(element, pv, psa->cbElements);
      return S_OK;
  }
}

// A null source copies to a null array.
extern "C" HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  VARTYPE vt;
  if (FAILED(SafeArrayGetVartype(psa, &vt))) return E_INVALIDARG;
  ScopedLock lock(psa);
  if (FAILED(lock.hr())) return lock.hr();

  SAFEARRAY* copy = CreateArray(vt, psa->cDims, Bounds(psa));
  if (!copy) return E_OUTOFMEMORY;
  const uint64_t count = ElementCount(psa);
  for (uint64_t i = 0; i < count; ++i) {
    const size_t offset = static_cast<size_t>(i) * psa->cbElements;
    void* to = static_cast<char*>(copy->pvData) + offset;
    const HRESULT hr = CopyElement(vt, psa->cbElements, static_cast<char*>(psa->pvData) + offset, to);
    if (FAILED(hr)) {
      std::memset(to, 0, copy->cbElements);  // a failed copy leaves nothing to free
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

extern "C" HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  auto locks = LockCount(psa);
  ULONG now = locks.load();
  do {
    if (now >= kMaxLocks) return E_UNEXPECTED;
  } while (!locks.compare_exchange_weak(now, now + 1));
  return S_OK;
}

extern "C" HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  auto locks = LockCount(psa);
  ULONG now = locks.load();
  do {
    if (now == 0) return E_UNEXPECTED;
  } while (!locks.compare_exchange_weak(now, now - 1));
  return S_OK;
}

extern "C" HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

extern "C" HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }
