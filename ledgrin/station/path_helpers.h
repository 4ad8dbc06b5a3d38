// Stored paths and file names: the folder part of a path, the workgroup
// file beside the setup database, equality without regard to case, the
// drive overrider that maps stored (possibly Windows) paths to local ones,
// and free file names. Both '\' and '/' separate folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "station_idl.h"
#include "platform/com/ptr.h"

namespace zov {

// The workgroup file's name, beside the setup database.
inline constexpr char kWorkgroupFileName[] = "VORN.MDW";

// Drive and folder of a path: everything up to and including its last '\'
// or '/'; "" when it has none. PathFolder("C:\\VORN\\SETUP.MDB") is "C:\\VORN\\".
std::string PathFolder(std::string_view path);
// PathFolder(setupPath) + "VORN.MDW".
std::string WorkgroupPathFor(std::string_view setupPath);
// The path as this machine's file system takes it: an absolute path ('/'
// first) has every '\\' turned into '/', since a stored Windows path mapped
// by the drive overrider keeps its remaining backslashes; other paths are
// unchanged.
std::string ToLocalPath(std::string_view path);
// True when the path ends with '\' or '/'.
bool EndsWithSeparator(std::string_view path);
// A folder path ending with a separator: the path itself when it ends with
// one, else the path with the separator it is written with appended ('/'
// for a path with '/' and no '\\', else '\\').
std::string WithFinalSeparator(std::string path);
// The texts are equal without regard to case (ASCII and Latin-1 letters).
bool EqualNoCase(std::string_view a, std::string_view b);

// The path mapped by the overrider's OverridePath; the path itself when
// there is no overrider or its call fails.
std::string ApplyDriveOverride(IZovDriveOverrider* overrider, const std::string& path);
// A new "Wirrow.DriveOverrider", created in process by its CLSID.
HRESULT CreateDefaultDriveOverrider(ComPtr<IZovDriveOverrider>* out);

// The file name itself when no file of that name exists; otherwise the first
// of folder + base name + "-" + n + extension, n from 1 to 9999, that does
// not exist ("a.txt" taken and "a-1.txt" taken give "a-2.txt"). Nothing when
// all 9999 are taken, so that an existing file is never handed out.
std::optional<std::string> UniqueFileName(const std::string& fileName);

}  // namespace zov
