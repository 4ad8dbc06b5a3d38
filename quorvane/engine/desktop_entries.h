// The user's application menu as the shortcuts of a Start-menu folder: the
// freedesktop menu in place of shell links, internet shortcuts and the
// Programs folder.
//
//   std::string programs;
//   GetStartMenuProgramsFolder(&programs);            // ~/.local/share/applications/
//   const std::string folder = programs + "vorn/";
//   CreateShellLink(folder + "Synch 001.lnk", "/usr/bin/quorvane", "/usr/bin/quorvane", 0,
//                   {"/AUTO", "/SITESETUP=1"}, &error);  // vorn/synch-001.desktop
//   WriteMenuFolder(folder, "VORN", &error);           // the "VORN" submenu lists the folder
//
// A shortcut "<folder>/<name>.lnk" (or ".url") is the desktop entry
// "<folder>/<slug>.desktop": the name lower-cased, every run of characters
// other than ASCII letters and digits turned into "-". A folder "vorn/"
// under the applications folder gives the entries the desktop-file IDs
// "vorn-<slug>.desktop". `Name=` is the shortcut's name.
//
// Exec lines are quoted as desktop entries require: an argument holding a
// reserved character (blank, quote, "\", "$", "*", ...) or empty is written
// in double quotes with '"', "`", "$" and "\" escaped by "\"; "%" is "%%";
// then the value's own escapes ("\\", "\n", "\t", "\r") apply. Text that is
// not UTF-8 or holds another control character cannot be written.
//
// The submenu: "$XDG_DATA_HOME/desktop-directories/<name lower-cased>.directory"
// names it, and "$XDG_CONFIG_HOME/menus/applications-merged/<...>.menu" puts
// it into the applications menu with every entry of the folder. Folders
// that are missing are made (0700, as the base-directory rules say).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zov::quorvane {

// "$XDG_DATA_HOME/applications/" (else "$HOME/.local/share/applications/");
// false when neither is set. The all-users menu belongs to packaging.
bool GetStartMenuProgramsFolder(std::string* folder);

// "Synch & Send Items 001" -> "synch-send-items-001".
std::string DesktopEntrySlug(std::string_view name);
// The desktop entry a shortcut path stands for: its folder, the slug of its
// name without ".lnk" or ".url", ".desktop".
std::string DesktopEntryPath(const std::string& shortcutPath);

// The Exec value of a program and its arguments; false for text that cannot
// be written.
bool DesktopExecLine(const std::string& program, const std::vector<std::string>& arguments, std::string* line);

// Writes the entry of a program shortcut (Type=Application): the shortcut's
// name, the Exec line, the icon (a path or an icon name; the index has no
// meaning here). False, with the reason, when it cannot be written.
bool CreateShellLink(const std::string& linkPath, const std::string& target, const std::string& iconPath,
                     int iconIndex, const std::vector<std::string>& arguments, std::string* error);

// Writes the entry of a web page (Type=Link, URL=). False, with the reason,
// when it cannot be written.
bool WriteInternetShortcut(const std::string& path, const std::string& url, std::string* error);

// Writes the submenu `name` listing every entry now in the folder (made when
// missing). False, with the reason, when a file or folder cannot be made.
bool WriteMenuFolder(const std::string& entriesFolder, const std::string& name, std::string* error);

// The submenu's two files, for the same name.
std::string MenuDirectoryFile(const std::string& name);
std::string MergedMenuFile(const std::string& name);

}  // namespace zov::quorvane
