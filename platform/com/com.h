// The COM-compatible runtime: the standard interfaces, BSTR, VARIANT and
// SAFEARRAY functions, per-thread error info, the registry store, activation
// and type libraries. Everything a server or a client of this system needs of
// COM and OLE Automation is declared here; the RAII owners are in ptr.h and
// the late-bound dispatch driver in dispatch_driver.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/com/types.h"

// ---- Standard interfaces (slot order as in COM) -----------------------------

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct ITypeInfo;
struct ITypeLib;

struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                                  DISPID* rgDispId) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                           UINT* puArgErr) = 0;
};

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

struct ISupportErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

struct IErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* pGUID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR* pBstrSource) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* pBstrDescription) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* pBstrHelpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* pdwHelpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR szSource) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR szDescription) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR szHelpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD dwHelpContext) = 0;
};

// Type information of one interface, made from the generated description.
// Only the members that servers and the dispatch machinery call are offered.
struct ITypeInfo : IUnknown {
  // The GUID of the interface or coclass described.
  virtual HRESULT STDMETHODCALLTYPE GetGuid(GUID* pguid) = 0;
  // Member name first, then parameter names (ignoring case); unknown names
  // give DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
  // Late-bound call of a member on pvInstance (a pointer to the interface
  // this type information describes), with the coercions and error mapping of
  // IDispatch::Invoke.
  virtual HRESULT STDMETHODCALLTYPE Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
  // Name and help string of a member (MEMBERID DISPID_UNKNOWN: of the type).
  virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
};

struct ITypeLib : IUnknown {
  virtual UINT STDMETHODCALLTYPE GetTypeInfoCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
  // LIBID and version of the library.
  virtual HRESULT STDMETHODCALLTYPE GetLibId(GUID* plibid, WORD* pwMajor, WORD* pwMinor) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
};

// What a collection's _NewEnum member (DISPID_NEWENUM) hands out, as
// IUnknown: the items one after another, each a VARIANT copy the caller owns.
struct IEnumVARIANT : IUnknown {
  // Copies up to celt items into rgVar (celt VARIANTs the caller initialised)
  // and advances; *pCeltFetched (may be null when celt is 1) says how many.
  // S_FALSE when fewer than celt were left.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
  // Passes over celt items; S_FALSE when fewer were left.
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  // A second enumerator over the same items at the same position.
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** ppEnum) = 0;
};

// Offered by an object that can name its class: the type information of its
// coclass.
struct IProvideClassInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** ppTI) = 0;
};

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;
extern const IID IID_ISupportErrorInfo;
extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_ITypeInfo;
extern const IID IID_ITypeLib;
extern const IID IID_IEnumVARIANT;
extern const IID IID_IProvideClassInfo;
extern const GUID GUID_NULL;

// ---- GUID text ---------------------------------------------------------------

// Writes "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex, 38 characters
// and a terminating zero) into lpsz; returns the count with the zero, or 0 when
// cchMax is too small.
extern "C" int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// Parses the braced form (hex in either case); CO_E_CLASSSTRING when malformed.
extern "C" HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
extern "C" HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid);
namespace zov {
std::string GuidToString(REFGUID guid);                 // braced, upper case
bool GuidFromString(std::string_view text, GUID* out);  // braced, either case
}  // namespace zov

// ---- BSTR ---------------------------------------------------------------------

// A BSTR points just past a 32-bit byte count and is followed by two zero
// bytes; it may hold a byte string of any length, odd lengths included.
extern "C" BSTR SysAllocString(const OLECHAR* psz);
extern "C" BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);
extern "C" BSTR SysAllocStringByteLen(const char* psz, UINT len);
extern "C" void SysFreeString(BSTR bstr);
extern "C" UINT SysStringLen(BSTR bstr);
extern "C" UINT SysStringByteLen(BSTR bstr);
extern "C" INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
extern "C" INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);

namespace zov {
// UTF-8 <-> UTF-16 at the COM boundary. Invalid sequences become U+FFFD: a
// lone surrogate is one U+FFFD and never joins the unit after it. A U+FEFF
// (also at the start) is a character like any other and is kept.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// The same into *out (replacing its text), reusing its buffer.
void Utf16ToUtf8(std::u16string_view text, std::string* out);
// A new BSTR from UTF-8 text (null only when memory runs out).
BSTR BstrFromUtf8(std::string_view text);
// The UTF-8 text of a BSTR; a null BSTR gives "".
std::string Utf8FromBstr(BSTR bstr);
// The characters of a BSTR; a null BSTR gives an empty view. Inline, as
// hosts read strings often: the count is the 32-bit byte count that
// precedes the characters.
inline std::u16string_view BstrView(BSTR bstr) {
  if (!bstr) return {};
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const char*>(bstr) - sizeof bytes, sizeof bytes);
  return std::u16string_view(bstr, bytes / sizeof(OLECHAR));
}
// Appends `more` to the characters of *bstr (null is empty; an odd trailing
// byte is dropped). The block grows in place while it has room and otherwise
// moves to one with room to spare, so that appends one after another cost
// amortised constant time per character; *bstr stays an ordinary BSTR. False
// when memory runs out, *bstr then unchanged. `more` may view *bstr itself.
bool BstrAppend(BSTR* bstr, std::u16string_view more);
}  // namespace zov

// ---- VARIANT ------------------------------------------------------------------

extern "C" void VariantInit(VARIANTARG* pvarg);
extern "C" HRESULT VariantClear(VARIANTARG* pvarg);
extern "C" HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// Copies, dereferencing a VT_BYREF source.
extern "C" HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
// OLE Automation's conversions with fixed, United States English text forms
// (see DESIGN: dates "M/D/YYYY h:mm:ss AM", up to 15 significant digits,
// booleans "-1"/"0"); DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW on failure, in
// which case pvargDest is left unchanged. pvargDest may equal pvarSrc.
extern "C" HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                                     VARTYPE vt);
extern "C" HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                                       USHORT wFlags, VARTYPE vt);

// Broken-down time of an OLE date.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
// OLE dates: days since 1899-12-30, the fraction read as positive for negative
// days; parts rounded to the nearest second. FALSE when out of range.
extern "C" INT SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, DOUBLE* pvtime);
extern "C" INT VariantTimeToSystemTime(DOUBLE vtime, SYSTEMTIME* lpSystemTime);

// Decimal and currency helpers used by the conversions.
extern "C" HRESULT VarDecFromR8(DOUBLE dblIn, DECIMAL* pdecOut);
extern "C" HRESULT VarR8FromDec(const DECIMAL* pdecIn, DOUBLE* pdblOut);
extern "C" HRESULT VarCyFromR8(DOUBLE dblIn, CY* pcyOut);
extern "C" HRESULT VarR8FromCy(CY cyIn, DOUBLE* pdblOut);

// ---- SAFEARRAY ---------------------------------------------------------------------

// VT_VARIANT, VT_BSTR, VT_UI1 (and the other fixed-size scalar types, VT_DISPATCH
// and VT_UNKNOWN) are supported; elements start zeroed. SafeArrayCreate takes
// the bounds leftmost dimension first (up to 60 dimensions), as do the index
// vectors of element access; dimension 1 of GetLBound/GetUBound is the
// leftmost; the leftmost index varies fastest in memory.
extern "C" SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
extern "C" SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
extern "C" HRESULT SafeArrayDestroy(SAFEARRAY* psa);
extern "C" UINT SafeArrayGetDim(SAFEARRAY* psa);
extern "C" UINT SafeArrayGetElemsize(SAFEARRAY* psa);
extern "C" HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
extern "C" HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
extern "C" HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
// Element access copies: Get gives a copy the caller owns (VariantCopy,
// SysAllocString, AddRef); Put stores a copy. DISP_E_BADINDEX out of bounds.
extern "C" HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
extern "C" HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
extern "C" HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
extern "C" HRESULT SafeArrayLock(SAFEARRAY* psa);
extern "C" HRESULT SafeArrayUnlock(SAFEARRAY* psa);
extern "C" HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
extern "C" HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);

namespace zov {
// An enumerator over copies of items[0..count) for a collection's _NewEnum;
// it keeps the copies (and so any objects among them) until it is released.
HRESULT CreateVariantEnumerator(const VARIANT* items, ULONG count, IEnumVARIANT** out);
}  // namespace zov

// ---- Error info (per thread) -------------------------------------------------

extern "C" HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Installs (AddRef) or clears (null) the calling thread's error info.
extern "C" HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands the thread's error info to the caller and clears the slot; S_FALSE and
// null when there is none.
extern "C" HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);

// ---- Registry store -----------------------------------------------------------

// Keys and values kept in one SQLite file (ZOV_REGISTRY, else
// $XDG_DATA_HOME/zov/registry.db, else ~/.local/share/zov/registry.db), made
// with mode 0600. Key paths use "\" between names; names are compared without
// regard to case; a name holding "/" or equal to ".." is refused. Functions
// return Win32 error codes. Safe when several processes write at once.
//
// Key paths: a null or empty path is the key itself; one trailing "\" is
// tolerated; a leading "\", an empty name ("A\\B"), ".", "..", a name with
// "/" or longer than 255 bytes gives ERROR_INVALID_PARAMETER. A registry file
// that cannot be opened gives ERROR_CANTOPEN; one the process may only read
// (a shared machine's, written at install) is read, and every write to it
// gives ERROR_ACCESS_DENIED; a file that is not a registry gives
// ERROR_BADDB. A handle belongs to the file it was opened in (ERROR_INVALID_HANDLE
// once ZOV_REGISTRY names another); a handle whose key was deleted gives
// ERROR_KEY_DELETED. Memory that runs out gives ERROR_NOT_ENOUGH_MEMORY (only
// RegGetString, whose bool has no room for it, lets std::bad_alloc through).
constexpr LONG ERROR_KEY_DELETED = 1018;
struct ZovRegKey;
typedef ZovRegKey* HKEY;
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Creates (with every missing parent) or opens the key; disposition may be null.
extern "C" LONG RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD options, DWORD samDesired, HKEY* phkResult,
                               DWORD* lpdwDisposition);
extern "C" LONG RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD options, DWORD samDesired, HKEY* phkResult);
extern "C" LONG RegCloseKey(HKEY hKey);
// A null or empty name is the key's default value. REG_SZ data is UTF-8 text;
// the stored size counts the terminating zero as Windows does. Types are
// REG_SZ, REG_DWORD (exactly 4 bytes), REG_BINARY and REG_NONE; any other is
// ERROR_INVALID_PARAMETER.
extern "C" LONG RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
// lpData null: only type and size are returned. ERROR_MORE_DATA when the buffer
// is too small (size then holds the size needed).
extern "C" LONG RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                                DWORD* lpcbData);
extern "C" LONG RegDeleteValue(HKEY hKey, const char* lpValueName);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
extern "C" LONG RegDeleteKey(HKEY hKey, const char* lpSubKey);
// The name of the index-th subkey (ordered by name, ignoring case);
// ERROR_NO_MORE_ITEMS past the end. *lpcchName is the buffer's size in bytes
// and comes back as the name's length without the zero; on ERROR_MORE_DATA it
// is the size needed, zero included. RegEnumValue treats its name the same way
// and its data as RegQueryValueEx does.
extern "C" LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName);
extern "C" LONG RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName, DWORD* lpType,
                             BYTE* lpData, DWORD* lpcbData);

namespace zov {
// Path of the registry file in use.
std::string RegistryPath();
// Convenience: the default (or named) REG_SZ value of a key path; false when absent.
bool RegGetString(HKEY root, const std::string& path, const std::string& name, std::string* out);
LONG RegSetString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
// Deletes a key and everything below it; an empty path empties the key
// (values and subkeys) but keeps it.
LONG RegDeleteTree(HKEY root, const std::string& path);
}  // namespace zov

// ---- Activation -----------------------------------------------------------------

extern "C" HRESULT CoInitialize(void* pvReserved);
extern "C" HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit);
extern "C" void CoUninitialize();
// Reads CLSID\{clsid}\InprocServer32 (default value: the library path), loads
// the library once and asks its DllGetClassObject. REGDB_E_CLASSNOTREG for an
// unregistered class, CO_E_DLLNOTFOUND for a library that cannot be loaded,
// CO_E_ERRORINDLL when it lacks DllGetClassObject; error info names the cause.
// Here and in the three functions below, memory that runs out gives
// E_OUTOFMEMORY (without error info), never an exception.
extern "C" HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid, void** ppv);
extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                    void** ppv);
// ProgID\CLSID, else ProgID\CurVer's CLSID; a braced CLSID text is also accepted.
extern "C" HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
// CLSID\{clsid}\ProgID; the result is freed with CoTaskMemFree.
extern "C" HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);
extern "C" void* CoTaskMemAlloc(size_t cb);
extern "C" void CoTaskMemFree(void* pv);
// Puts an object into its running state. Every in-process object here runs
// from its creation, so this only checks the pointer: S_OK, or E_POINTER.
extern "C" HRESULT OleRun(IUnknown* pUnknown);

// ---- Type libraries -----------------------------------------------------------

// A type library is the generated description exported by a server library
// as `extern "C" const ZovTypeLibDesc* ZovGetTypeLibDesc()`; LoadTypeLib loads
// the library file and asks it. RegisterTypeLib writes
// TypeLib\{LIBID}\MAJOR.MINOR\0\win32 = path (and the interfaces' keys);
// LoadRegTypeLib reads it back.
struct ZovTypeLibDesc;
extern "C" HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
extern "C" HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib);
extern "C" HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
extern "C" HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
extern "C" HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
namespace zov {
// The type library of a generated description (tests and servers that hold
// their description in hand use this instead of a file).
HRESULT TypeLibFromDesc(const ZovTypeLibDesc* desc, ITypeLib** pptlib);
}  // namespace zov
