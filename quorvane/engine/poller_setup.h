// One site's poller configuration in the poller folder: TARNSET.nnn (three
// folder lines: the data folder, a second folder, the version folder), the
// poller's setup files SETUP.nnn and POSTSETUP.nnn in the data folder, and
// its version log VersionPOS.nnn in the version folder (nnn: the site in
// three digits).
//
//   PollerSetup setup("UNKNOWN", 7, "/srv/poller/");
//   if (setup.LoadPollerConfig()) source = setup.GetDataPath();
//
// TARNSET.nnn lines. At most 259 characters of a line are read (the rest of
// a longer line is dropped). A remark is cut off: from the first "/" of a
// line, or, in a line that begins with "/" (a path of this system), from the
// first "/" that directly follows a blank or tab. What is left is trimmed
// and a value that is not empty ends with "/".
//
// The configuration tool. When TARNSET.nnn is missing, an interactive run
// starts the poller folder's TARNSET.EXE (found without regard to case) with
// the poller folder as its one argument and working folder, no shell, and
// waits for it; a run without a window never starts it, and the missing file
// is reported as when the tool did not start.
//
// The value maps (value_maps.h) of the site lie in the data folder as
// "ZOV" + the type's code + "MAP.nnn" (ZOVDMAP.001: the departments of site
// 1). Seven number maps have a slot each (department, level, grade,
// product, qualifier, item tax, and the sales tax as a StringIntMapping);
// every type may have a text map. A missing map file is only logged
// ("No mapping in %s."); "Cannot open ... map %s." comes when no map could
// be made or the site is below 1.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/engine/value_maps.h"

namespace zov::quorvane {

class PollerSetup {
 public:
  // `pollerFolder` gets a trailing "/" when it has none.
  PollerSetup(std::string kindName, short site, const std::string& pollerFolder);
  virtual ~PollerSetup() = default;

  // The poller's POS version: the message ReadLastLogLine takes from
  // VersionPOS.nnn; " " when that is empty or the file is missing.
  virtual std::string GetPOSVersion();
  // Reads TARNSET.nnn (starting the tool first when it is missing); true
  // when its first two lines are not empty. "Cannot open %s." or
  // "Invalid %s." to the error sink otherwise.
  virtual bool LoadPollerConfig();
  // Checks the folder and site, reads TARNSET.nnn, the value maps when asked
  // and the setup files.
  virtual bool Load(bool loadMaps);
  // Reads SETUP.nnn then POSTSETUP.nnn (missing ones skipped) into
  // SetSetupValue; true.
  virtual bool LoadSetupFiles();
  // "%d%s": the site, then " /AUTO" with " /GETSALES" (4), " /SENDITEMS" (2)
  // and " /SENDFUELPRICES" (8) when any of those flags is set, else
  // " /AUTODIAL" for flag 1, else nothing.
  virtual std::string GetShortcutArguments(unsigned flags);
  virtual void Reset();
  // The data folder followed by the name.
  virtual std::string GetDataFilePath(const std::string& name);
  virtual std::string GetSetupFileName();
  virtual std::string GetPostSetupFileName();
  // Passes every key=value line of the text to SetSetupValue; true.
  virtual bool ReadSetupValues(const std::string& text);
  // One setup value; this class takes none.
  virtual bool SetSetupValue(const std::string& key, const std::string& value);
  // The setup values for writing; this class writes none.
  virtual bool WriteSetupValues(std::string* text, bool post);

  // The number map of a type (0 to 6) once loaded; null otherwise.
  virtual Mapping* GetMapping(int32_t type);
  // The sales-tax map for type 5; null for any other type.
  virtual StringIntMapping* GetTaxMapping(int32_t type);
  // The text map of a type once loaded; null otherwise.
  virtual StdStringMapping* GetStringMapping(int32_t type);
  virtual std::string GetMapTypeName(int32_t type);
  // Empties the array and puts the four column texts into it.
  virtual void GetMapColumnTitles(int32_t type, std::vector<std::string>* titles);
  // The map file of a type in the data folder (found without regard to case).
  virtual std::string GetMapFileName(int32_t type);
  // Loads a number map into its slot (NumberMapSlot), made for the type when
  // the slot is empty, cleared otherwise. True at once for an empty name;
  // false when no map could be made or the site is below 1; a file that
  // cannot be read is logged and still gives true.
  virtual bool LoadMapping(std::unique_ptr<Mapping>* slot, const std::string& fileName, int32_t type);
  // The seven number maps, departments first; false, with "Cannot open ...
  // map %s." to the error sink, at the first that fails.
  virtual bool LoadMaps();
  // The text maps of the types 2, 0, 1, 3, 5, 4, 6, 7, 8, 9 and 11.
  virtual bool LoadStringMaps();
  // Loads the type's text map (made, not reversed, when missing).
  virtual bool LoadStringMapping(const std::string& fileName, int32_t type);
  // The slot of a type's number map; null for a type without one.
  std::unique_ptr<Mapping>* NumberMapSlot(int32_t type);

  const std::string& GetKindName() const { return kindName_; }
  const std::string& GetDataPath() const { return dataFolder_; }
  const std::string& GetConfigLine2() const { return secondFolder_; }
  const std::string& GetVersionPath() const { return versionFolder_; }
  const std::string& GetPollerFolder() const { return pollerFolder_; }
  // The path of TARNSET.nnn as it is on disk (or as it would be made).
  std::string GetConfigFileName() const;

  // Starts TARNSET.EXE when TARNSET.nnn is missing (interactive runs only).
  void RunConfigToolIfMissing();

  // Whether the configuration tool may be started: a run without a window
  // turns this off for the process.
  static void AllowConfigTool(bool allow);
  static bool ConfigToolAllowed();

 private:
  short site_;
  std::string dataFolder_;
  std::string secondFolder_;
  std::string pollerFolder_;
  std::string versionFolder_;
  std::map<int32_t, std::unique_ptr<StdStringMapping>> stringMaps_;
  std::unique_ptr<Mapping> departmentMap_, levelMap_, gradeMap_, productMap_, modifierMap_, itemTaxMap_, taxMap_;
  std::string kindName_;
  bool runConfigTool_ = true;
};

// The sites that have a poller configuration in the folder: the numbers
// above 0 that end the names "TARNSET.???" (found without regard to case),
// in the order the folder lists them. TARNSET.ABC reads as 0 and is left out.
std::vector<short> EnumerateTarnsetSites(const std::string& folder);

// One line of TARNSET.nnn (as PollerFileLines gives it) read as a folder:
// the remark cut off, trimmed, a trailing "/" added to a value that is not
// empty.
std::string ReadConfigLine(std::string_view line);

// The lines of a poller file's bytes (Windows-1252) as UTF-8, each cut at
// 259 characters, without their line ends.
std::vector<std::string> PollerFileLines(std::string_view bytes);

}  // namespace zov::quorvane
