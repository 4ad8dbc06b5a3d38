// The WinInet-style FTP object's listing lines: directory entries taken
// from a LIST answer and written back in the DOS form.
#include <strings.h>

#include <cstdio>

#include "wirrow/transfer/ieftp.h"
#include "wirrow/transfer/object_helpers.h"

namespace zov {

namespace {

bool IsFtpdEntry(const std::string& name) { return name.size() >= 6 && strncasecmp(name.c_str(), "ftpd: ", 6) == 0; }

}  // namespace

std::string FindDataLine(const ListingEntry& entry, bool longFileInfo) {
  std::string name = entry.name;
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (!longFileInfo) return name;
  SYSTEMTIME st{};
  if (!VariantTimeToSystemTime(entry.dateTime, &st)) return {};
  // A true 12-hour clock: 12AM is midnight, 01PM one in the afternoon.
  int hour12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
  char date[40];
  snprintf(date, sizeof date, "%02d-%02d-%02d  %02d:%02d%s", st.wMonth, st.wDay, st.wYear % 100, hour12, st.wMinute,
           st.wHour < 12 ? "AM" : "PM");
  char size[32];
  if (entry.directory)
    snprintf(size, sizeof size, "%s", "       <DIR>         ");
  else
    snprintf(size, sizeof size, "%21lld", static_cast<long long>(entry.size));
  return std::string(date) + size + " " + name;
}

std::vector<ListingEntry> FindDataEntries(const std::vector<std::string>& lines) {
  std::vector<ListingEntry> entries;
  for (const std::string& raw : lines) {
    std::string line = transfer::Trim(raw);
    ListingEntry entry;
    if (!ParseUnixListingLine(line, entry)) {
      entry = ListingEntry();
      if (!ParseDosListingLine(line, entry)) continue;
    }
    // An entry such a name stands for is the server's own remark, no file.
    if (IsFtpdEntry(entry.name)) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace zov
