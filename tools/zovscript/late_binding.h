// Late-bound calls made by scripts: member names to DISPIDs, IDispatch::Invoke
// with failures turned into ScriptError (EXCEPINFO, else the thread's error
// info, else the standard text), creation by ProgID, and the questions a
// script asks of an object: its default value, its type name, its identity.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"
#include "tools/zovscript/script_error.h"

namespace zovscript {

// Makes the object for CreateObject(progid); S_OK and an IDispatch reference
// in *out, or a failure HRESULT (with the thread's error info when there is
// one). The default is CLSIDFromProgID + CoCreateInstance.
using ObjectFactory = std::function<HRESULT(const std::string& progid, IDispatch** out)>;
HRESULT CreateByProgId(const std::string& progid, IDispatch** out);

// The IDispatch of an object value (VT_DISPATCH, or VT_UNKNOWN that offers
// it); kErrObjectRequired for anything else, Nothing included.
zov::ComPtr<IDispatch> RequireObject(const VARIANT& v);

// An object value, Nothing included.
inline bool IsObject(const VARIANT& v) { return v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN; }

// The DISPID of a member (name without regard to case).
DISPID LookUpMember(IDispatch* disp, std::string_view name);

// IDispatch::Invoke. `args` are in natural order and may be VT_BYREF; for
// DISPATCH_PROPERTYPUT(REF) the last one is the value. The result is
// dereferenced. Throws ScriptError.
zov::Variant InvokeMember(IDispatch* disp, DISPID id, WORD flags, const std::vector<VARIANT>& args);

// The error of a failed call that gave no EXCEPINFO: the thread's error info
// (which is taken), else the standard text with source "zovscript".
ScriptError ErrorFromHresult(HRESULT hr);

// A value for operators and conversions: objects give their default value
// (DISPID_VALUE), anything else is returned as it is.
zov::Variant Scalar(zov::Variant v);

// CreateObject: the factory's object, or a ScriptError with the failure's
// HRESULT and error info. A ProgID the registry does not know is reported
// with the registry file's path, which names the ZOV_REGISTRY in use.
zov::ComPtr<IDispatch> CreateObject(const std::string& progid, const ObjectFactory& factory);

// The name TypeName shows for an object: its class's name when it tells it
// (IProvideClassInfo), else the name of its dispatch interface's type
// information, else "Object" (IDispatch without type information) or
// "Unknown" (no IDispatch at all).
std::string ObjectTypeName(IUnknown* object);

// The enumerator of an object's _NewEnum member (DISPID_NEWENUM), for For
// Each; kErrNotCollection when the object offers none.
zov::ComPtr<IEnumVARIANT> Enumerator(const VARIANT& object);

// COM identity: the same IUnknown. Two null pointers are the same.
bool SameObject(IUnknown* a, IUnknown* b);

}  // namespace zovscript
