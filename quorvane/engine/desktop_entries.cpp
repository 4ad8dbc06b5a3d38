// Desktop entries, the submenu's directory entry and its menu file.
#include "quorvane/engine/desktop_entries.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>

#include <algorithm>

#include "quorvane/engine/installation.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/file_info.h"

namespace zov::quorvane {

namespace {

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether the text is UTF-8 without control characters other than line
// feed, tab and carriage return, which the value escapes can write.
bool Writable(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\n' && c != '\t' && c != '\r') return false;
    if (c == 0x7F) return false;
    size_t length = 1;
    if (c >= 0x80) {
      if (c >= 0xC2 && c <= 0xDF) length = 2;
      else if (c >= 0xE0 && c <= 0xEF) length = 3;
      else if (c >= 0xF0 && c <= 0xF4) length = 4;
      else return false;
      if (i + length > text.size()) return false;
      for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The escapes of a value of type string: "\\", "\n", "\t", "\r", and "\s"
// for a blank that begins the value.
std::string EscapeValue(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ':
        out += i == 0 ? "\\s" : " ";
        break;
      default: out += text[i];
    }
  }
  return out;
}

// One word of an Exec line before the value's escapes.
std::string QuoteExecWord(const std::string& word) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string body;
  for (char c : word) {
    if (c == '%') body += '%';
    body += c;
  }
  if (!word.empty() && word.find_first_of(kReserved) == std::string::npos) return body;
  std::string quoted = "\"";
  for (char c : body) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string BaseFolder(const char* variable, const char* underHome) {
  const char* value = getenv(variable);
  if (value && *value == '/') return EnsureTrailingChar(value, '/');
  const char* home = getenv("HOME");
  if (!home || *home != '/') return {};
  return EnsureTrailingChar(home, '/') + underHome;
}

std::string ErrorWithPath(const std::string& path, int code) {
  return path + ": " + GetSystemErrorText(code);
}

// Writes the whole text to the path (made or emptied, 0644).
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
  const int failure = WriteFileBytes(path, text, 0644);
  if (failure) *error = ErrorWithPath(path, failure);
  return !failure;
}

// The folder part of a path, with its "/".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The shortcut's name: the file name without ".lnk" or ".url".
std::string ShortcutName(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name;
  const std::string_view extension = std::string_view(name).substr(dot);
  if (EqualsIgnoringCase(extension, ".lnk") || EqualsIgnoringCase(extension, ".url")) name.erase(dot);
  return name;
}

bool WriteEntry(const std::string& shortcutPath, const std::string& type, const std::string& lines,
                std::string* error) {
  const std::string path = DesktopEntryPath(shortcutPath);
  const std::string name = ShortcutName(shortcutPath);
  if (!Writable(name)) {
    *error = path + ": the name cannot be written in a desktop entry";
    return false;
  }
  return WriteTextFile(path, "[Desktop Entry]\nType=" + type + "\nName=" + EscapeValue(name) + "\n" + lines, error);
}

std::string XmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

bool GetStartMenuProgramsFolder(std::string* folder) {
  const std::string data = BaseFolder("XDG_DATA_HOME", ".local/share/");
  if (data.empty()) return false;
  *folder = data + "applications/";
  return true;
}

std::string DesktopEntrySlug(std::string_view name) {
  std::string slug;
  bool run = false;
  for (char c : name) {
    if (IsAsciiAlnum(c)) {
      slug += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      run = false;
    } else if (!run) {
      slug += '-';
      run = true;
    }
  }
  return slug;
}

std::string DesktopEntryPath(const std::string& shortcutPath) {
  return FolderOf(shortcutPath) + DesktopEntrySlug(ShortcutName(shortcutPath)) + ".desktop";
}

bool DesktopExecLine(const std::string& program, const std::vector<std::string>& arguments, std::string* line) {
  if (program.empty() || !Writable(program)) return false;
  std::string words = QuoteExecWord(program);
  for (const std::string& argument : arguments) {
    if (!Writable(argument)) return false;
    words += ' ' + QuoteExecWord(argument);
  }
  *line = EscapeValue(words);
  return true;
}

bool CreateShellLink(const std::string& linkPath, const std::string& target, const std::string& iconPath,
                     int /*iconIndex*/, const std::vector<std::string>& arguments, std::string* error) {
  std::string exec;
  if (!DesktopExecLine(target, arguments, &exec)) {
    *error = DesktopEntryPath(linkPath) + ": the command cannot be written in a desktop entry";
    return false;
  }
  std::string lines = "Exec=" + exec + "\n";
  if (!iconPath.empty()) {
    if (!Writable(iconPath)) {
      *error = DesktopEntryPath(linkPath) + ": the icon cannot be written in a desktop entry";
      return false;
    }
    lines += "Icon=" + EscapeValue(iconPath) + "\n";
  }
  return WriteEntry(linkPath, "Application", lines, error);
}

bool WriteInternetShortcut(const std::string& path, const std::string& url, std::string* error) {
  if (url.empty() || !Writable(url) || url.find_first_of("\n\r\t") != std::string::npos) {
    *error = DesktopEntryPath(path) + ": the address cannot be written in a desktop entry";
    return false;
  }
  return WriteEntry(path, "Link", "URL=" + EscapeValue(url) + "\n", error);
}

std::string MenuDirectoryFile(const std::string& name) {
  const std::string data = BaseFolder("XDG_DATA_HOME", ".local/share/");
  return data.empty() ? std::string() : data + "desktop-directories/" + DesktopEntrySlug(name) + ".directory";
}

std::string MergedMenuFile(const std::string& name) {
  const std::string config = BaseFolder("XDG_CONFIG_HOME", ".config/");
  return config.empty() ? std::string() : config + "menus/applications-merged/" + DesktopEntrySlug(name) + ".menu";
}

bool WriteMenuFolder(const std::string& entriesFolder, const std::string& name, std::string* error) {
  const std::string directoryFile = MenuDirectoryFile(name), menuFile = MergedMenuFile(name);
  if (directoryFile.empty() || menuFile.empty()) {
    *error = "no home folder for the menu";
    return false;
  }
  for (const std::string& folder : {entriesFolder, FolderOf(directoryFile), FolderOf(menuFile)}) {
    if (!MakeFolders(folder)) {
      *error = ErrorWithPath(folder, errno);
      return false;
    }
  }
  if (!WriteTextFile(directoryFile, "[Desktop Entry]\nType=Directory\nName=" + EscapeValue(name) + "\n", error))
    return false;

  // The entries' IDs: the folder below the applications folder, "-" for "/".
  std::string prefix;
  std::string programs;
  if (GetStartMenuProgramsFolder(&programs) && entriesFolder.rfind(programs, 0) == 0) {
    prefix = EnsureTrailingChar(entriesFolder.substr(programs.size()), '/');
    std::replace(prefix.begin(), prefix.end(), '/', '-');
  }
  std::vector<std::string> entries;
  if (DIR* dir = opendir(entriesFolder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string file = entry->d_name;
      if (file.size() > 8 && file.compare(file.size() - 8, 8, ".desktop") == 0) entries.push_back(prefix + file);
    }
    closedir(dir);
  }
  std::sort(entries.begin(), entries.end());
  std::string menu =
      // Menu readers take the merge file without a document type line.
      "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" +
      XmlText(name) + "</Name>\n    <Directory>" + XmlText(DesktopEntrySlug(name)) +
      ".directory</Directory>\n    <Include>\n";
  for (const std::string& id : entries) menu += "      <Filename>" + XmlText(id) + "</Filename>\n";
  menu += "    </Include>\n  </Menu>\n</Menu>\n";
  return WriteTextFile(menuFile, menu, error);
}

}  // namespace zov::quorvane
