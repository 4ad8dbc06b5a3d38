// Which channel add-ins zovchannelhost loads when it is given none: those
// named under HKEY_CURRENT_USER
// "Software\Microsoft\Terminal Server Client\Default\AddIns\<name>" by the
// value NAME. A NAME is a file name; one without "/" is looked for in the
// folders of the registered in-process servers (CLSID\*\InprocServer32),
// first as it stands, then ignoring case, then as the library a Windows
// name stands for ("LEDGRIN.DLL" is libledgrin.so).
#pragma once

#include <string>
#include <vector>

namespace zov::channelhost {

inline constexpr char kAddInsKey[] = "Software\\Microsoft\\Terminal Server Client\\Default\\AddIns";

// The NAME values of the add-in keys, in key order.
std::vector<std::string> RegisteredAddInNames();

// The file a NAME stands for; "" when none is found.
std::string FindAddInLibrary(const std::string& name);

}  // namespace zov::channelhost
