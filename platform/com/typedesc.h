// The static description of a type library, as zov_idlgen writes it from an
// IDL file: the library, its interfaces with their members, parameters and a
// typed call stub per member, and its coclasses. Everything is constant data
// with static storage; the runtime builds ITypeLib and ITypeInfo objects from
// it (zov::TypeLibFromDesc) and drives late-bound calls through the stubs.
#pragma once

#include "platform/com/com.h"

// Kinds of member, one bit each, equal to the DISPATCH_* flags so that a
// call's flags can be tested against a member's kind directly.
enum INVOKEKIND : WORD {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8,
};

// Parameter flags.
constexpr USHORT PARAMFLAG_NONE = 0x00;
constexpr USHORT PARAMFLAG_FIN = 0x01;
constexpr USHORT PARAMFLAG_FOUT = 0x02;
constexpr USHORT PARAMFLAG_FLCID = 0x04;
constexpr USHORT PARAMFLAG_FRETVAL = 0x08;
constexpr USHORT PARAMFLAG_FOPT = 0x10;
constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;

// Interface flags.
constexpr USHORT ZOV_IFACE_DUAL = 0x01;
constexpr USHORT ZOV_IFACE_OLEAUTOMATION = 0x02;
constexpr USHORT ZOV_IFACE_HIDDEN = 0x04;
constexpr USHORT ZOV_IFACE_NONEXTENSIBLE = 0x08;

// Member flags.
constexpr USHORT ZOV_MEMBER_HIDDEN = 0x01;
constexpr USHORT ZOV_MEMBER_EXPLICIT_ID = 0x02;  // the DISPID came from id(n)

// Coclass flags.
constexpr USHORT ZOV_COCLASS_NONCREATABLE = 0x01;
constexpr USHORT ZOV_COCLASS_HIDDEN = 0x02;

// A parameter's defaultvalue(...): VT_EMPTY when there is none, else VT_I4
// (integers that fit), VT_R8 (other numbers) or VT_BSTR (UTF-8 text in str).
struct ZovDefaultValue {
  VARTYPE vt;
  LONG lVal;
  DOUBLE dblVal;
  const char* str;
};

struct ZovParamDesc {
  const char* name;
  // The declared base type: VT_I4, VT_BSTR, VT_VARIANT, VT_DISPATCH, ...;
  // VT_ARRAY | element type for SAFEARRAY(type). Pointers are in `indirection`.
  VARTYPE vt;
  USHORT flags;          // PARAMFLAG_*
  BYTE indirection;      // 0: by value, 1: a pointer to the base type
  const IID* iid;        // an interface of the library (QueryInterface'd on the way in); else null
  const char* typeName;  // the type as written in the IDL, for documentation
  ZovDefaultValue defaultValue;
};

// A typed call stub: calls the member on `instance` (a pointer to the
// interface that declares it) with one VARIANT slot per declared parameter,
// each holding a value of the declared base type; pointer parameters get the
// address of their slot's value.
typedef HRESULT (*ZovCallStub)(void* instance, VARIANT* slots);

struct ZovMemberDesc {
  const char* name;        // without get_/put_/putref_
  DISPID memid;
  INVOKEKIND kind;
  USHORT flags;            // ZOV_MEMBER_*
  const ZovParamDesc* params;
  UINT paramCount;
  VARTYPE returnVt;        // VT_HRESULT for every late-bindable member
  const char* helpString;  // "" when none
  ZovCallStub call;        // null when the member cannot be called late-bound
};

struct ZovInterfaceDesc {
  const IID* iid;
  const char* name;
  // The base interface when it is declared in the same library; null when the
  // base is IUnknown or IDispatch (then baseIid says which).
  const ZovInterfaceDesc* base;
  const IID* baseIid;
  const char* baseName;
  USHORT flags;  // ZOV_IFACE_*
  const char* helpString;
  const ZovMemberDesc* members;  // the interface's own members, in slot order
  UINT memberCount;
};

struct ZovCoClassDesc {
  const CLSID* clsid;
  const char* name;
  const char* helpString;
  USHORT flags;  // ZOV_COCLASS_*
  const ZovInterfaceDesc* defaultInterface;  // null when none is marked [default]
  const ZovInterfaceDesc* const* interfaces;
  UINT interfaceCount;
};

struct ZovTypeLibDesc {
  const GUID* libid;
  const char* name;
  WORD majorVersion;
  WORD minorVersion;
  const char* helpString;
  const ZovInterfaceDesc* interfaces;  // type index 0 .. interfaceCount-1
  UINT interfaceCount;
  const ZovCoClassDesc* coclasses;     // then the coclasses
  UINT coclassCount;
};

namespace zov {
// The type information of one interface or coclass (by IID or CLSID) of a
// description; TYPE_E_ELEMENTNOTFOUND when the description has none.
HRESULT TypeInfoFromDesc(const ZovTypeLibDesc* desc, REFGUID guid, ITypeInfo** ppTInfo);
}  // namespace zov

// Defines the export through which LoadTypeLib finds a server library's
// description: ZOV_EXPORT_TYPELIB_DESC(ZovTestLib_Desc).
#define ZOV_EXPORT_TYPELIB_DESC(descFunction)                                                          \
  extern "C" __attribute__((visibility("default"))) const ZovTypeLibDesc* ZovGetTypeLibDesc() { \
    return descFunction();                                                                             \
  }
