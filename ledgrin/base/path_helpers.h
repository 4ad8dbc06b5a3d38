// Stored paths and file names: the folder part of a path, a stored
// (possibly Windows) path as this machine takes it, equality without regard
// to case and free file names.
// Both '\' and '/' separate folders.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zov {

// Drive and folder of a path: everything up to and including its last '\'
// or '/'; "" when it has none. PathFolder("C:\\VORN\\SETUP.MDB") is "C:\\VORN\\".
std::string PathFolder(std::string_view path);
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

// The file name itself when no directory entry has that name; otherwise the
// first of folder + base name + "-" + n + extension, n from 1 to 9999, that
// no entry has ("a.txt" taken and "a-1.txt" taken give "a-2.txt"). A link
// takes its name whether or not its target exists. Nothing when all 9999
// are taken, so that an existing entry is never handed out.
std::optional<std::string> UniqueFileName(const std::string& fileName);

}  // namespace zov
