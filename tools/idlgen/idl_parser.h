// Reads the subset of MIDL that our servers are written in and resolves it:
// comments, import/importlib, library, interface (object, dual,
// oleautomation, custom interfaces on IUnknown, inheritance), coclass, the
// member and parameter attributes of automation, and the automation types.
// Unknown attributes are skipped; anything else unknown is an error.
#pragma once

#include <string>
#include <vector>

#include "tools/idlgen/idl_model.h"

namespace zov::idl {

// Parses IDL text; `file` names the source in error messages. The result has
// its types resolved and its DISPIDs assigned. Throws Error.
File Parse(const std::string& text, const std::string& file);

// Reads and parses a file. Throws Error (also when it cannot be read).
//
// `import "x.idl"` of a project file, found beside the importing file or under
// one of `includeDirs`, is read too (each file once): its interfaces and
// coclasses join the result marked `imported`, before the file's own, so a
// library block describes everything its imports declare. An import that is
// not found is a system file (oaidl.idl ...) and is ignored, unless its name
// holds a folder, which makes it an error.
File ParseFile(const std::string& path, const std::vector<std::string>& includeDirs = {});

// The DISPID base of the members an interface adds: 0x60000000 plus its depth
// in the 16-bit field above the position (0x60020000 for a child of IDispatch).
int32_t DefaultDispidBase(int depth);

}  // namespace zov::idl
