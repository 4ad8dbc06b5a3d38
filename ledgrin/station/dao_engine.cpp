// The database engine's use count and workgroup settings.
#include "ledgrin/station/dao_engine.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/path_helpers.h"

namespace zov {
namespace {

constexpr char kDefaultAccountText[] = "KRAMTE";
constexpr char kConfigFileName[] = "ledgrin.conf";

struct Engine {
  std::mutex lock;
  DaoEngineState state;
  std::string defaultUser;
  std::string defaultPassword;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

std::string Trimmed(std::string text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The configuration file beside the library (or program) holding this code.
std::string ConfigFilePath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ConfigFilePath), &info) || !info.dli_fname) return {};
  return PathFolder(info.dli_fname) + kConfigFileName;
}

// The keys of a configuration text; keys not in it keep what account holds.
void ParseWorkgroupConfig(const std::string& text, WorkgroupAccount* account) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trimmed(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, equals));
    const std::string value = Trimmed(line.substr(equals + 1));
    if (EqualNoCase(key, "WorkgroupDefaultUser")) account->user = value;
    if (EqualNoCase(key, "WorkgroupDefaultPassword")) account->password = value;
  }
}

}  // namespace

WorkgroupAccount ReadWorkgroupAccount(const std::string& configFile) {
  WorkgroupAccount account{kDefaultAccountText, kDefaultAccountText};
  if (!configFile.empty()) {
    std::ifstream in(configFile);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      ParseWorkgroupConfig(text.str(), &account);
    }
  }
  if (const char* user = std::getenv("ZOV_WORKGROUP_USER")) account.user = user;
  if (const char* password = std::getenv("ZOV_WORKGROUP_PASSWORD")) account.password = password;
  return account;
}

const WorkgroupAccount& WorkgroupDefaultAccount() {
  static const WorkgroupAccount account = ReadWorkgroupAccount(ConfigFilePath());
  return account;
}

void StartDaoEngine(const std::string& setupPath, LONG version) {
  const WorkgroupAccount& account = WorkgroupDefaultAccount();
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> hold(engine.lock);
  if (engine.state.useCount == 0) {
    // SQLite needs no start; the version that would select the engine
    // generation is kept for what it was.
    if (version != 0) engine.state.moduleVersion = version;
    engine.state.started = true;
  }
  ++engine.state.useCount;
  engine.state.systemDb = WorkgroupPathFor(setupPath);
  engine.defaultUser = account.user;
  engine.defaultPassword = account.password;
}

void TermDaoEngine() {
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> hold(engine.lock);
  if (engine.state.useCount <= 0) return;
  if (--engine.state.useCount == 0) engine.state.started = false;
}

DaoEngineState CurrentDaoEngineState() {
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> hold(engine.lock);
  return engine.state;
}

std::string WorkgroupPathFor(std::string_view setupPath) { return PathFolder(setupPath) + kWorkgroupFileName; }

HRESULT OpenSetupDatabase(DaoEngineUse& engine, const std::string& path, LONG version, const char16_t* source,
                          std::unique_ptr<dao::Database>* db) {
  engine.Acquire(path, version);
  std::string engineText;
  *db = OpenDaoDatabase(path, &engineText);
  if (*db) return S_OK;
  engine.Release();
  return SetComErrorInfoText(source, std::string(msg::kUnableToOpen) + path + ". " + engineText, kErrUnableToOpen);
}

}  // namespace zov
