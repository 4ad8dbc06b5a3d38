// The poller kinds: which point-of-sale poller fills a site's poller folder,
// found from the command line, from the programs in the folder, or as the
// table's last kind.
//
//   PollerKindList kinds;
//   PollerKind kind;
//   kinds.FindByName("poll07", &kind);   // id 7, "POLL07", "POLL07.EXE", "Poller 07"
//
// The table has 24 rows, one per id, in a fixed order that matters: both
// detections prefer the last row that fits. A poller's program is found in
// the folder without regard to the case of its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zov::quorvane {

class CMainInfo;

struct PollerKind {
  int id = 0;  // 0: no kind
  std::string baseName;
  std::string programFile;
  std::string displayName;
};

// How the first-time setup makes a kind's menu entries: the label of its
// entries, the icon of its program's entry, the program's arguments, the
// batch files it uses, and its log.
struct ShortcutRecipe {
  enum class Icon { kProgramFile, kIconFile };                  // the program, or <base name>.ico beside it
  enum class Arguments { kSiteNumber, kThreeDigitSiteNoDial };  // "7", or "007" "NODIAL"
  enum class BatchFamily { kSendPlu, kGetnSend };               // SENDPLU.BAT and GETSALES.BAT, or GETnSEND.BAT
  std::string label;
  Icon icon = Icon::kProgramFile;
  Arguments arguments = Arguments::kSiteNumber;
  BatchFamily family = BatchFamily::kSendPlu;
  std::string templatePrefix;  // of the batch templates in the program folder
  std::string logFile;         // in the site's subfolder of the poller folder; "" for none
};

// The recipe of a kind; false for a kind that has none (ids 17 to 24, and
// ids the table does not hold).
bool FindShortcutRecipe(int kindId, ShortcutRecipe* recipe);

class PollerKindList {
 public:
  PollerKindList();
  bool FindById(int id, PollerKind* kind) const;
  // The base name, ignoring case.
  bool FindByName(std::string_view name, PollerKind* kind) const;
  // The display name, ignoring case.
  bool FindByDisplayName(std::string_view name, PollerKind* kind) const;
  // A copy of the row at the index, or the empty row past the end.
  PollerKind GetAt(size_t index) const;
  size_t GetCount() const { return rows_.size(); }

 private:
  std::vector<PollerKind> rows_;
};

// The id of the kind with that base name (ignoring case); 0 when none.
int FindPollerKindIdByName(std::string_view name);

// The id named by the last switch that is a kind's base name; 0 without one
// or without a command line.
int FindNamedPollerKind(const CMainInfo* info);

class PollerInterfaceGuesser {
 public:
  virtual ~PollerInterfaceGuesser() = default;
  // The id of the last row whose program is in the folder; 0 when none is.
  virtual int Guess(const PollerKindList& list, const std::string& folder);
};

// The site's kind: the one the command line names; else, for a site of 1 or
// more whose TARNSET.nnn reads, the last kind whose program is in the
// folder, or the table's last kind. 0 with "Invalid station #." or "Unable
// to open tarnset." in *errorText otherwise.
int FindPollerKindForSite(const CMainInfo* info, short site, const std::string& folder, std::string* errorText);
int FindPollerKindForSiteQuiet(const CMainInfo* info, short site, const std::string& folder);

// The Settings dialog's poller names: a kind's display name, or "Auto
// Detect" for an id the table lacks (0 included); and back, 0 for "Auto
// Detect" and for a name no kind has.
inline constexpr const char* kAutoDetectPollerName = "Auto Detect";
std::string PollerKindDisplayName(int id);
int FindPollerKindIdByDisplayName(std::string_view name);

}  // namespace zov::quorvane
