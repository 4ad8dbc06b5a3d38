// PollerSetup: TARNSET.nnn, the configuration tool and the setup files.
#include "quorvane/engine/poller_setup.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>

#include "platform/text/windows1252.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/file_info.h"

extern char** environ;

namespace zov::quorvane {

namespace {

constexpr size_t kMaxLine = 259;

std::atomic<bool>& ToolAllowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

std::string SiteFileName(const char* prefix, short site) { return FormatText("%s.%03d", prefix, site); }

// Starts the program with the folder as its argument and working folder and
// waits for it; false when it could not be started.
bool RunAndWait(const std::string& program, const std::string& folder) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::string arg0 = program, arg1 = folder;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

std::string ReadConfigLine(std::string_view line) {
  size_t remark = std::string_view::npos;
  if (!line.empty() && line[0] == '/') {
    for (size_t i = 1; i < line.size() && remark == std::string_view::npos; ++i)
      if (line[i] == '/' && (line[i - 1] == ' ' || line[i - 1] == '\t')) remark = i;
  } else {
    remark = line.find('/');
  }
  return EnsureTrailingChar(line.substr(0, remark), '/');
}

std::vector<std::string> PollerFileLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
    std::string text;
    Windows1252ToUtf8(line, text);
    lines.push_back(std::move(text));
  }
  return lines;
}

PollerSetup::PollerSetup(std::string kindName, short site, const std::string& pollerFolder)
    : site_(site), pollerFolder_(EnsureTrailingChar(pollerFolder, '/')), kindName_(std::move(kindName)) {
  Reset();
}

void PollerSetup::AllowConfigTool(bool allow) { ToolAllowed() = allow; }
bool PollerSetup::ConfigToolAllowed() { return ToolAllowed(); }

std::string PollerSetup::GetConfigFileName() const {
  return PathIgnoringCase(pollerFolder_, SiteFileName("TARNSET", site_));
}

void PollerSetup::Reset() { runConfigTool_ = true; }

void PollerSetup::RunConfigToolIfMissing() {
  if (FileExists(GetConfigFileName()) || !runConfigTool_ || !ConfigToolAllowed()) return;
  // The tool's exit code says nothing; whether it wrote the file is read next.
  RunAndWait(PathIgnoringCase(pollerFolder_, "TARNSET.EXE"), pollerFolder_);
}

bool PollerSetup::LoadPollerConfig() {
  RunConfigToolIfMissing();
  dataFolder_.clear();
  secondFolder_.clear();
  versionFolder_.clear();
  const std::string path = GetConfigFileName();
  std::string bytes;
  if (!ReadFileBytes(path, &bytes)) {
    WriteMessage(ErrorSink(), "Cannot open %s.", path.c_str());
    return false;
  }
  const std::vector<std::string> lines = PollerFileLines(bytes);
  const auto line = [&](size_t i) { return i < lines.size() ? ReadConfigLine(lines[i]) : std::string(); };
  dataFolder_ = line(0);
  bool valid = !dataFolder_.empty();
  if (valid) {
    secondFolder_ = line(1);
    valid = !secondFolder_.empty();
  }
  if (valid) versionFolder_ = line(2);
  if (!valid) WriteMessage(ErrorSink(), "Invalid %s.", path.c_str());
  return valid;
}

bool PollerSetup::Load(bool loadMaps) {
  if (pollerFolder_.empty()) {
    WriteMessageId(ErrorSink(), kIdsInvalidTarnsetDir);
    return false;
  }
  if (site_ < 1) {
    WriteMessage(ErrorSink(), "Invalid site #.");
    return false;
  }
  RunConfigToolIfMissing();
  if (!LoadPollerConfig()) return false;
  if (loadMaps) LoadMaps();
  if (!LoadSetupFiles()) {
    WriteMessageId(ErrorSink(), kIdsUnableToLoadPollerSettings);
    return false;
  }
  return true;
}

bool PollerSetup::LoadSetupFiles() {
  Reset();
  for (const std::string& path : {GetSetupFileName(), GetPostSetupFileName()}) {
    std::string bytes;
    if (ReadFileBytes(path, &bytes)) ReadSetupValues(bytes);
  }
  return true;
}

bool PollerSetup::ReadSetupValues(const std::string& text) {
  std::string key, value;
  for (const std::string& line : PollerFileLines(text))
    if (SplitKeyValue(line, &key, &value)) SetSetupValue(key, value);
  return true;
}

bool PollerSetup::SetSetupValue(const std::string&, const std::string&) { return false; }

bool PollerSetup::WriteSetupValues(std::string*, bool) { return true; }

std::string PollerSetup::GetPOSVersion() {
  const std::string version = ReadLastLogLine(versionFolder_ + SiteFileName("VersionPOS", site_));
  return version.empty() ? " " : version;
}

std::string PollerSetup::GetShortcutArguments(unsigned flags) {
  std::string switches;
  if (flags & (4 | 2 | 8)) {
    switches = " /AUTO";
    if (flags & 4) switches += " /GETSALES";
    if (flags & 2) switches += " /SENDITEMS";
    if (flags & 8) switches += " /SENDFUELPRICES";
  } else if (flags & 1) {
    switches = " /AUTODIAL";
  }
  return FormatText("%d%s", site_, switches.c_str());
}

// ---- The value maps ---------------------------------------------------------------

namespace {

// The order the maps load in, with the word of each one's failure text.
struct MapLoad {
  int32_t type;
  const char* word;
};

constexpr MapLoad kMapLoads[] = {
    {kMapDepartment, "department"}, {kMapLevel, "level"},       {kMapGrade, "grade"},
    {kMapProduct, "product"},       {kMapSalesTax, "tax"},      {kMapQualifier, "modifier"},
    {kMapItemTax, "item tax"},      {kMapDeposit, "deposit"},   {kMapItemTaxNumber, "item tax"},
    {kMapSubdepartment, "subdepartment"}, {kMapTaxGroup, "tax group"},
};
constexpr size_t kNumberMapLoads = 7;

std::unique_ptr<Mapping> MakeMapping(int32_t type) {
  switch (type) {
    case kMapLevel:
    case kMapGrade:
    case kMapProduct:
      return std::make_unique<POSUniqueMapping>();
    case kMapDepartment:
    case kMapQualifier:
    case kMapItemTax:
      return std::make_unique<Mapping>();
    case kMapSalesTax:
      return std::make_unique<StringIntMapping>();
    default:
      return nullptr;
  }
}

}  // namespace

std::unique_ptr<Mapping>* PollerSetup::NumberMapSlot(int32_t type) {
  switch (type) {
    case kMapLevel: return &levelMap_;
    case kMapGrade: return &gradeMap_;
    case kMapDepartment: return &departmentMap_;
    case kMapProduct: return &productMap_;
    case kMapQualifier: return &modifierMap_;
    case kMapSalesTax: return &taxMap_;
    case kMapItemTax: return &itemTaxMap_;
    default: return nullptr;
  }
}

Mapping* PollerSetup::GetMapping(int32_t type) {
  std::unique_ptr<Mapping>* slot = NumberMapSlot(type);
  return slot ? slot->get() : nullptr;
}

StringIntMapping* PollerSetup::GetTaxMapping(int32_t type) {
  return type == kMapSalesTax ? dynamic_cast<StringIntMapping*>(taxMap_.get()) : nullptr;
}

StdStringMapping* PollerSetup::GetStringMapping(int32_t type) {
  const auto it = stringMaps_.find(type);
  return it == stringMaps_.end() ? nullptr : it->second.get();
}

std::string PollerSetup::GetMapTypeName(int32_t type) { return MapTypeName(type); }

void PollerSetup::GetMapColumnTitles(int32_t type, std::vector<std::string>* titles) {
  *titles = MapColumnTitles(type);
}

std::string PollerSetup::GetMapFileName(int32_t type) {
  return PathIgnoringCase(dataFolder_, FormatText("ZOV%sMAP.%03d", MapFileCode(type).c_str(), site_));
}

bool PollerSetup::LoadMapping(std::unique_ptr<Mapping>* slot, const std::string& fileName, int32_t type) {
  if (fileName.empty()) return true;
  if (!slot) return false;
  if (*slot)
    (*slot)->Clear();
  else
    *slot = MakeMapping(type);
  if (!*slot || site_ < 1) return false;
  if (!(*slot)->Load(fileName)) WriteMessage(LogScreenSink(), "No mapping in %s.", fileName.c_str());
  return true;
}

bool PollerSetup::LoadStringMapping(const std::string& fileName, int32_t type) {
  if (fileName.empty()) return true;
  std::unique_ptr<StdStringMapping>& map = stringMaps_[type];
  if (map)
    map->Clear();
  else
    map = std::make_unique<StdStringMapping>(false);
  if (site_ < 1) return false;
  if (!map->Load(fileName)) WriteMessage(LogScreenSink(), "No mapping in %s.", fileName.c_str());
  return true;
}

bool PollerSetup::LoadMaps() {
  for (size_t i = 0; i < kNumberMapLoads; ++i) {
    const MapLoad& load = kMapLoads[i];
    const std::string file = GetMapFileName(load.type);
    if (LoadMapping(NumberMapSlot(load.type), file, load.type)) continue;
    WriteMessage(ErrorSink(), "Cannot open %s map %s.", load.word, file.c_str());
    return false;
  }
  return true;
}

bool PollerSetup::LoadStringMaps() {
  for (const MapLoad& load : kMapLoads) {
    const std::string file = GetMapFileName(load.type);
    if (LoadStringMapping(file, load.type)) continue;
    WriteMessage(ErrorSink(), "Cannot open %s map %s.", load.word, file.c_str());
    return false;
  }
  return true;
}

// ---- Files of the data folder ------------------------------------------------------

std::string PollerSetup::GetDataFilePath(const std::string& name) { return dataFolder_ + name; }

std::string PollerSetup::GetSetupFileName() { return dataFolder_ + SiteFileName("SETUP", site_); }

std::string PollerSetup::GetPostSetupFileName() { return dataFolder_ + SiteFileName("POSTSETUP", site_); }

std::vector<short> EnumerateTarnsetSites(const std::string& folder) {
  std::vector<short> sites;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return sites;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != 11 || !EqualsIgnoringCase(name.substr(0, 8), "TARNSET.")) continue;
    const int number = AsciiToInt(name.substr(name.rfind('.') + 1));
    if (number > 0) sites.push_back(static_cast<short>(number));
  }
  closedir(dir);
  return sites;
}

}  // namespace zov::quorvane
