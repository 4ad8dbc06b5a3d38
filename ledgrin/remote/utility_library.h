// The utility library (libhelvik.so) as Ledgrin binds it: the file named by
// $ZOV_HELVIK_LIBRARY, else libhelvik.so in the folder of the library this
// code is linked into (libledgrin.so). Bound at first use and kept; when it
// or a function is missing, the lookup answers null and is tried again at
// the next use.
#pragma once

#include <string>

#include "ledgrin/remote/helvik/helvik.h"

namespace zov {

// The path that is loaded.
std::string UtilityLibraryPath();

// The library's ExecuteCommandLine; null when it cannot be had.
HelvikExecuteCommandLine BindExecuteCommandLine();

}  // namespace zov
