// The poller-kind table, its look-ups and the two detections.
#include "quorvane/engine/poller_kinds.h"

#include <dirent.h>

#include <set>

#include "quorvane/engine/command_line.h"
#include "quorvane/engine/poller_setup.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/file_info.h"

namespace zov::quorvane {

namespace {

// The ids in table order; row nn is "POLLnn", "POLLnn.EXE", "Poller nn".
constexpr int kKindOrder[] = {12, 2, 13, 1, 4, 5, 3, 6, 7, 15, 16, 21, 8, 17, 10, 9, 11, 14, 18, 19, 20, 22, 23, 24};

// The upper-case names of a folder's entries, read once per detection.
class FolderNames {
 public:
  explicit FolderNames(const std::string& folder) {
    if (folder.empty()) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) names_.insert(AsciiUpper(entry->d_name));
    closedir(dir);
  }
  bool Has(const std::string& name) const { return !name.empty() && names_.count(AsciiUpper(name)) > 0; }

 private:
  std::set<std::string> names_;
};

}  // namespace

PollerKindList::PollerKindList() {
  for (int id : kKindOrder)
    rows_.push_back({id, FormatText("POLL%02d", id), FormatText("POLL%02d.EXE", id), FormatText("Poller %02d", id)});
}

namespace {

template <class Fits>
bool FindRow(const std::vector<PollerKind>& rows, Fits fits, PollerKind* kind) {
  for (const PollerKind& row : rows) {
    if (!fits(row)) continue;
    *kind = row;
    return true;
  }
  return false;
}

}  // namespace

bool PollerKindList::FindById(int id, PollerKind* kind) const {
  return FindRow(
      rows_, [&](const PollerKind& row) { return row.id == id; }, kind);
}

bool PollerKindList::FindByName(std::string_view name, PollerKind* kind) const {
  return FindRow(
      rows_, [&](const PollerKind& row) { return EqualsIgnoringCase(row.baseName, name); }, kind);
}

bool PollerKindList::FindByDisplayName(std::string_view name, PollerKind* kind) const {
  return FindRow(
      rows_, [&](const PollerKind& row) { return EqualsIgnoringCase(row.displayName, name); }, kind);
}

PollerKind PollerKindList::GetAt(size_t index) const { return index < rows_.size() ? rows_[index] : PollerKind(); }

namespace {

// The kinds with menu entries; label and template prefix are the kind's
// display name and base name.
struct RecipeRow {
  int id;
  ShortcutRecipe::Icon icon;
  ShortcutRecipe::Arguments arguments;
  ShortcutRecipe::BatchFamily family;
  const char* logFile;
};

using Icon = ShortcutRecipe::Icon;
using Arguments = ShortcutRecipe::Arguments;
using Family = ShortcutRecipe::BatchFamily;

constexpr RecipeRow kRecipes[] = {
    {1, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {2, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {3, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {4, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {5, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {6, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {7, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {8, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {9, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {10, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {11, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {12, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {13, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {14, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {15, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
    {16, Icon::kProgramFile, Arguments::kSiteNumber, Family::kSendPlu, ""},
};

}  // namespace

bool FindShortcutRecipe(int kindId, ShortcutRecipe* recipe) {
  PollerKind kind;
  if (!PollerKindList().FindById(kindId, &kind)) return false;
  for (const RecipeRow& row : kRecipes) {
    if (row.id != kindId) continue;
    *recipe = {kind.displayName, row.icon, row.arguments, row.family, kind.baseName, row.logFile};
    return true;
  }
  return false;
}

int FindPollerKindIdByName(std::string_view name) {
  PollerKind kind;
  return PollerKindList().FindByName(name, &kind) ? kind.id : 0;
}

int FindNamedPollerKind(const CMainInfo* info) {
  if (!info) return 0;
  int named = 0;
  for (const std::string& word : info->switches)
    if (const int id = FindPollerKindIdByName(word)) named = id;
  return named;
}

int PollerInterfaceGuesser::Guess(const PollerKindList& list, const std::string& folder) {
  const FolderNames names(folder);
  int result = 0;
  for (size_t i = 0; i < list.GetCount(); ++i) {
    const PollerKind row = list.GetAt(i);
    if (names.Has(row.programFile)) result = row.id;
  }
  return result;
}

int FindPollerKindForSite(const CMainInfo* info, short site, const std::string& folder, std::string* errorText) {
  if (const int named = FindNamedPollerKind(info)) return named;
  if (site < 1) {
    *errorText = "Invalid station #.";
    return 0;
  }
  PollerSetup setup("UNKNOWN", site, folder);
  if (!setup.LoadPollerConfig()) {
    *errorText = "Unable to open tarnset.";
    return 0;
  }
  const PollerKindList list;
  const FolderNames names(folder);
  int result = 0, found = 0;
  for (size_t i = 0; i < list.GetCount(); ++i) {
    const PollerKind row = list.GetAt(i);
    result = row.id;
    if (names.Has(row.programFile)) found = row.id;
  }
  return found ? found : result;
}

int FindPollerKindForSiteQuiet(const CMainInfo* info, short site, const std::string& folder) {
  std::string ignored;
  return FindPollerKindForSite(info, site, folder, &ignored);
}

std::string PollerKindDisplayName(int id) {
  PollerKind kind;
  return PollerKindList().FindById(id, &kind) ? kind.displayName : kAutoDetectPollerName;
}

int FindPollerKindIdByDisplayName(std::string_view name) {
  PollerKind kind;
  return PollerKindList().FindByDisplayName(name, &kind) ? kind.id : 0;
}

}  // namespace zov::quorvane
