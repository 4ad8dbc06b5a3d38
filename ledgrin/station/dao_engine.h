// The database engine's process-wide start and stop. The station, the sites
// object and the category manager each hold one use of the engine while they
// have databases open; the first use starts it and the last stops it. The
// count, the start and stop and the engine's workgroup settings change under
// one lock, so objects on different client threads never race on them.
//
// With SQLite the workgroup file and the default account mean nothing: they
// are kept as the engine's settings so that the objects behave as before,
// and are otherwise inert.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/com/types.h"
#include "platform/dao/dao.h"

namespace zov {

// The workgroup file's name, beside the setup database.
inline constexpr char kWorkgroupFileName[] = "VORN.MDW";
// PathFolder(setupPath) + "VORN.MDW".
std::string WorkgroupPathFor(std::string_view setupPath);

// The default account for the workgroup file, from the deliverable's
// configuration: the environment (ZOV_WORKGROUP_USER, ZOV_WORKGROUP_PASSWORD)
// first, then "ledgrin.conf" beside the library (lines
// "WorkgroupDefaultUser=..." and "WorkgroupDefaultPassword=..."), else
// "KRAMTE". Read once per process. These values are never logged.
struct WorkgroupAccount {
  std::string user;
  std::string password;
};
const WorkgroupAccount& WorkgroupDefaultAccount();
// The account as WorkgroupDefaultAccount reads it, from the environment and
// the given configuration file (which may be missing), without caching.
WorkgroupAccount ReadWorkgroupAccount(const std::string& configFile);

// Takes one use of the engine for an object opening the setup database at
// setupPath: the first use starts the engine (a non-zero version selects
// the engine generation); every use sets the workgroup file (the setup
// database's folder + "VORN.MDW") and the default account again.
void StartDaoEngine(const std::string& setupPath, LONG version);
// Gives one use back; the last stops the engine. Nothing when no use is held.
void TermDaoEngine();

// One object's use of the engine, held from Acquire to Release; a use still
// held at destruction is given back.
class DaoEngineUse {
 public:
  DaoEngineUse() = default;
  DaoEngineUse(const DaoEngineUse&) = delete;
  DaoEngineUse& operator=(const DaoEngineUse&) = delete;
  ~DaoEngineUse() { Release(); }

  bool Held() const { return held_; }
  // Takes a use (StartDaoEngine) unless one is held already.
  void Acquire(const std::string& setupPath, LONG version) {
    if (held_) return;
    StartDaoEngine(setupPath, version);
    held_ = true;
  }
  void Release() {
    if (!held_) return;
    TermDaoEngine();
    held_ = false;
  }

 private:
  bool held_ = false;
};

// The open of the setup database shared by the objects that hold an engine
// use of their own: takes the use (unless held), opens path; when it cannot
// be opened the use is given back and the result is 8193 "Unable to open " +
// path + ". " + the engine's text, with source as the error source.
HRESULT OpenSetupDatabase(DaoEngineUse& engine, const std::string& path, LONG version, const char16_t* source,
                          std::unique_ptr<dao::Database>* db);

// What the engine holds now (for tests).
struct DaoEngineState {
  int useCount = 0;
  bool started = false;
  LONG moduleVersion = 0;
  std::string systemDb;
};
DaoEngineState CurrentDaoEngineState();

}  // namespace zov
