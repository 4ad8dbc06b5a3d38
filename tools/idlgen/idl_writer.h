// Turns a resolved IDL model into C++: the header that servers and clients
// include (interfaces in slot order, IIDs, CLSIDs, LIBID and the description
// accessor) and the source that defines the GUIDs, the typed call stubs and
// the static ZovTypeLibDesc (platform/com/typedesc.h).
//
// Names in the generated code, for an IDL file foo.idl with `library FooLib`:
//   struct IName : IBase { virtual HRESULT STDMETHODCALLTYPE get_X(...) = 0; ... };
//   extern const IID IID_IName;   extern const CLSID CLSID_Class;
//   extern const GUID LIBID_FooLib;   const ZovTypeLibDesc* FooLib_Desc();
#pragma once

#include <string>

#include "tools/idlgen/idl_model.h"

namespace zov::idl {

// headerName is the file name the source includes (e.g. "foo_idl.h").
std::string WriteHeader(const File& file);
std::string WriteSource(const File& file, const std::string& headerName);

}  // namespace zov::idl
