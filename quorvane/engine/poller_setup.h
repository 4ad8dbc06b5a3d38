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
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

 protected:
  // The value maps; none are read yet.
  virtual bool LoadMaps() { return true; }

 private:
  short site_;
  std::string dataFolder_;
  std::string secondFolder_;
  std::string pollerFolder_;
  std::string versionFolder_;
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
