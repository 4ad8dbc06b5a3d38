// The registry store: keys and values of HKEY_CLASSES_ROOT, HKEY_CURRENT_USER
// and HKEY_LOCAL_MACHINE kept in one SQLite file shared by every process of
// the user. This file holds the file's schema, the one connection per process
// and the Reg* functions; it knows nothing of classes or servers.
//
// Several processes may register and read at once: the file is in WAL mode,
// every call is one transaction (BEGIN IMMEDIATE when it writes, so writers
// queue on the busy timeout instead of failing on a lock upgrade), and a call
// that still meets SQLITE_BUSY is rolled back and run again.
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/com/com.h"

// An open key: the row id of the key in the registry file it was opened in.
// The key may be deleted while the handle lives; every use checks it is still
// there.
struct ZovRegKey {
  int64_t id;
  std::string file;
};

namespace {

// Every process of the system loads this library before it opens a database,
// so its start-up sets SQLite up: nothing reads the engine's memory
// statistics, and without them no allocation of the engine takes its global
// memory lock. (Once SQLite has started the call is refused and changes
// nothing.)
[[maybe_unused]] const int kSqliteMemoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

constexpr int kSchemaVersion = 1;
constexpr int64_t kClassesRootId = 1;
constexpr int64_t kCurrentUserId = 2;
constexpr int64_t kLocalMachineId = 3;
// Longest key name accepted, in bytes, as the registry has always limited it.
constexpr size_t kMaxKeyNameLength = 255;
// SQLite waits this long for another process's write transaction to end...
constexpr int kBusyTimeoutMs = 5000;
// ...and a call that is still refused is retried for this long in all.
constexpr auto kRetryDeadline = std::chrono::seconds(30);

// Tables and the three roots. Key and value names compare with NOCASE, which
// folds ASCII letters only, and keep the spelling they were created with.
constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL COLLATE NOCASE,
  UNIQUE(parent, name));
CREATE TABLE vals(
  key INTEGER NOT NULL,
  name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, name)) WITHOUT ROWID;
INSERT INTO keys(id, parent, name) VALUES
  (1, 0, 'HKEY_CLASSES_ROOT'), (2, 0, 'HKEY_CURRENT_USER'), (3, 0, 'HKEY_LOCAL_MACHINE');
PRAGMA user_version = 1;
)sql";

// A failed SQLite call inside a registry operation; the operation's runner
// turns it into a Win32 error code (or retries it when the code is BUSY).
struct SqliteError {
  int code;
};

bool IsBusy(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }

// One prepared statement; parameters are always bound, never spliced in.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) throw SqliteError{rc};
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  Statement& BindText(int index, std::string_view text) {
    // An empty view may have a null pointer, which would bind NULL, not "".
    Check(sqlite3_bind_text(stmt_, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindBlob(int index, const void* data, size_t size) {
    // A null pointer would bind NULL rather than an empty blob.
    static const char kEmpty = 0;
    Check(sqlite3_bind_blob(stmt_, index, data ? data : &kEmpty, static_cast<int>(size), SQLITE_TRANSIENT));
    return *this;
  }
  // True when a row is ready, false when the statement has finished.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqliteError{rc};
  }
  int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) {
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(static_cast<const char*>(data), size) : std::string();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw SqliteError{rc};
  }
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw SqliteError{rc};
}

// Creates the folders above path (mode 0700, as the data folder is private).
void MakeParentFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
}

// The registry file's path, from the environment each time so that a changed
// ZOV_REGISTRY takes effect at the next call.
std::string ResolvePath() {
  if (const char* env = std::getenv("ZOV_REGISTRY"); env && *env) return env;
  // The freedesktop conventions count XDG_DATA_HOME only when it is absolute.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/zov/registry.db";
  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty()) return {};
  return home + "/.local/share/zov/registry.db";
}

LONG ErrorFromSqlite(int code, bool writing) {
  switch (code & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return ERROR_BADDB;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return writing ? ERROR_CANTWRITE : ERROR_CANTREAD;
  }
}

// The process's connection to the registry file. It is reopened when the
// path changes or the file at the path is replaced, and abandoned (not
// closed) in a forked child, where the parent's connection must not be used.
class Connection {
 public:
  ~Connection() { Close(); }

  // Makes sure the connection is open on path; a Win32 error code otherwise.
  LONG Ensure(const std::string& path) {
    if (db_ && pid_ != getpid()) {
      abandoned_.push_back(db_);  // kept reachable; the parent still uses it
      db_ = nullptr;
    }
    if (db_ && path == path_ && StillAtPath()) return ERROR_SUCCESS;
    Close();
    return Open(path);
  }

  sqlite3* db() const { return db_; }
  const std::string& path() const { return path_; }
  // The file could only be opened for reading (a registry written only at
  // install, on a shared machine): every write gives ERROR_ACCESS_DENIED.
  bool ReadOnly() const { return readOnly_; }
  // True when the connection was opened by this process (not inherited).
  bool Owned() const { return db_ && pid_ == getpid(); }

  // Closing is safe even when the file was deleted or replaced meanwhile:
  // SQLite then neither checkpoints nor removes the WAL and shared-memory
  // files, which may belong to a new registry at the same path.
  void Close() {
    if (!db_) return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    readOnly_ = false;
  }

 private:
  // True when the file at path_ is the one the connection opened.
  bool StillAtPath() const {
    struct stat st {};
    return stat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
  }

  LONG Open(const std::string& path) {
    if (path.empty()) return ERROR_CANTOPEN;
    MakeParentFolders(path);
    // The file is made here rather than by SQLite so that it is private from
    // the first byte (SQLite would create it with 0644 less the umask); the
    // WAL and shared-memory files SQLite makes later copy its permissions.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool readOnly = false;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      readOnly = fd >= 0;
    }
    if (fd < 0) return ERROR_CANTOPEN;
    struct stat st {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && created && fchmod(fd, 0600) != 0) regular = false;
    close(fd);
    if (!regular) return ERROR_CANTOPEN;

    sqlite3* db = nullptr;
    LONG result = readOnly ? OpenReadOnly(path, &db) : OpenWritable(path, &db);
    if (result != ERROR_SUCCESS) return result;
    db_ = db;
    readOnly_ = readOnly;
    path_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    pid_ = getpid();
    return ERROR_SUCCESS;
  }

  static LONG OpenWritable(const std::string& path, sqlite3** out) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(db);
      return ErrorFromSqlite(rc, false) == ERROR_BADDB ? ERROR_BADDB : ERROR_CANTOPEN;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    LONG result = Prepare(db);
    if (result != ERROR_SUCCESS) {
      sqlite3_close_v2(db);
      return result;
    }
    *out = db;
    return ERROR_SUCCESS;
  }

  // A file this process may only read. SQLite reads a file in WAL mode
  // through its shared-memory file, which it cannot make in a folder the
  // process may not write either; then the file is read as one that does
  // not change (written only at install, and not while it is read).
  static LONG OpenReadOnly(const std::string& path, sqlite3** out) {
    LONG result = ERROR_CANTOPEN;
    for (bool immutable : {false, true}) {
      sqlite3* db = nullptr;
      std::string name = immutable ? "file:" + UriPath(path) + "?immutable=1" : path;
      int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        result = CheckReadOnly(db);
        if (result == ERROR_SUCCESS) {
          *out = db;
          return result;
        }
      } else {
        result = ErrorFromSqlite(rc, false) == ERROR_BADDB ? ERROR_BADDB : ERROR_CANTOPEN;
      }
      sqlite3_close_v2(db);
      if (result == ERROR_BADDB) return result;
    }
    return result;
  }

  // The schema of a registry the process cannot change: it must be there.
  static LONG CheckReadOnly(sqlite3* db) {
    try {
      Statement query(db, "PRAGMA user_version");
      int64_t version = query.Step() ? query.Int(0) : 0;
      return version == 0 || version > kSchemaVersion ? ERROR_BADDB : ERROR_SUCCESS;
    } catch (const SqliteError& e) {
      LONG error = ErrorFromSqlite(e.code, false);
      return error == ERROR_BADDB ? ERROR_BADDB : ERROR_CANTOPEN;
    }
  }

  // The path as a URI's path: characters the URI syntax gives a meaning
  // written as %XX.
  static std::string UriPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
      if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  }

  // WAL mode and the schema; both may meet another process doing the same on
  // a new file, so BUSY is retried.
  static LONG Prepare(sqlite3* db) {
    auto deadline = std::chrono::steady_clock::now() + kRetryDeadline;
    for (;;) {
      try {
        {
          Statement wal(db, "PRAGMA journal_mode = WAL");
          wal.Step();
        }
        Exec(db, "PRAGMA synchronous = NORMAL");
        Exec(db, "BEGIN IMMEDIATE");
        int64_t version = 0;
        {
          Statement query(db, "PRAGMA user_version");
          if (query.Step()) version = query.Int(0);
        }
        if (version == 0) Exec(db, kSchema);
        Exec(db, "COMMIT");
        return version > kSchemaVersion ? ERROR_BADDB : ERROR_SUCCESS;
      } catch (const SqliteError& e) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!IsBusy(e.code) || std::chrono::steady_clock::now() > deadline) {
          LONG error = ErrorFromSqlite(e.code, true);
          return error == ERROR_BADDB ? ERROR_BADDB : ERROR_CANTOPEN;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }

  sqlite3* db_ = nullptr;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  pid_t pid_ = 0;
  bool readOnly_ = false;
  std::vector<sqlite3*> abandoned_;
};

// Everything the registry keeps per process, behind one mutex.
struct Registry {
  std::mutex mutex;
  Connection connection;
  std::unordered_map<const ZovRegKey*, std::unique_ptr<ZovRegKey>> handles;
};

Registry& GetRegistry();

// Closes the connection at exit so that SQLite folds the WAL back into the
// file; a later call (from another library's exit code) simply reopens it.
void CloseAtExit() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.connection.Owned()) registry.connection.Close();
}

Registry& GetRegistry() {
  // Built once and never destroyed: servers may touch the registry from their
  // own static destructors at exit, after this file's statics would be gone.
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* registry = [] {
    Registry* made = ::new (storage) Registry;
    std::atexit(CloseAtExit);
    return made;
  }();
  return *registry;
}

// ---- Key paths ----------------------------------------------------------------

// Splits "A\B\C" into names. An empty or null path is no names (the key
// itself); one trailing "\" is tolerated, as paths are often built by
// appending. A leading "\", an empty name, "." or "..", a "/" or a name longer
// than kMaxKeyNameLength is refused, so that a path always names one key and
// no name reads like a file system path.
LONG SplitPath(const char* text, std::vector<std::string_view>* names) {
  names->clear();
  if (!text || !*text) return ERROR_SUCCESS;
  std::string_view path(text);
  if (path.front() == '\\') return ERROR_INVALID_PARAMETER;
  if (path.back() == '\\') path.remove_suffix(1);
  for (;;) {
    size_t end = path.find('\\');
    std::string_view name = path.substr(0, end);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.size() > kMaxKeyNameLength)
      return ERROR_INVALID_PARAMETER;
    names->push_back(name);
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return ERROR_SUCCESS;
}

std::string_view ValueName(const char* name) { return name ? std::string_view(name) : std::string_view(); }

// ---- Queries inside a transaction ----------------------------------------------

bool KeyExists(sqlite3* db, int64_t id) {
  Statement query(db, "SELECT 1 FROM keys WHERE id = ?1");
  query.Bind(1, id);
  return query.Step();
}

std::optional<int64_t> FindChild(sqlite3* db, int64_t parent, std::string_view name) {
  Statement query(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
  query.Bind(1, parent).BindText(2, name);
  if (!query.Step()) return std::nullopt;
  return query.Int(0);
}

// The key at names below base, or nothing when a name along the way is absent.
std::optional<int64_t> Walk(sqlite3* db, int64_t base, const std::vector<std::string_view>& names) {
  int64_t id = base;
  for (std::string_view name : names) {
    std::optional<int64_t> child = FindChild(db, id, name);
    if (!child) return std::nullopt;
    id = *child;
  }
  return id;
}

// The key at names below base, made (with its missing parents) if absent.
int64_t WalkCreating(sqlite3* db, int64_t base, const std::vector<std::string_view>& names, bool* created) {
  *created = false;
  int64_t id = base;
  for (std::string_view name : names) {
    if (std::optional<int64_t> child = FindChild(db, id, name)) {
      id = *child;
      continue;
    }
    Statement insert(db, "INSERT INTO keys(parent, name) VALUES (?1, ?2)");
    insert.Bind(1, id).BindText(2, name);
    insert.Step();
    id = sqlite3_last_insert_rowid(db);
    *created = true;
  }
  return id;
}

void StoreValue(sqlite3* db, int64_t key, std::string_view name, DWORD type, const void* data, size_t size) {
  Statement upsert(db,
                   "INSERT INTO vals(key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  upsert.Bind(1, key).BindText(2, name).Bind(3, type).BindBlob(4, data, size);
  upsert.Step();
}

struct StoredValue {
  DWORD type;
  std::string data;
};

std::optional<StoredValue> LoadValue(sqlite3* db, int64_t key, std::string_view name) {
  Statement query(db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
  query.Bind(1, key).BindText(2, name);
  if (!query.Step()) return std::nullopt;
  return StoredValue{static_cast<DWORD>(query.Int(0)), query.Text(1)};
}

// Deletes the values of key and every key below it; the key row itself too
// unless keep_key.
void DeleteSubtree(sqlite3* db, int64_t key, bool keep_key) {
  Statement values(db,
                   "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
                   "SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
                   "DELETE FROM vals WHERE key IN sub");
  values.Bind(1, key);
  values.Step();
  Statement keys(db,
                 "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
                 "SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
                 "DELETE FROM keys WHERE id IN sub AND id <> ?2");
  keys.Bind(1, key).Bind(2, keep_key ? key : -1);
  keys.Step();
}

// Copies a stored name or datum to a caller's buffer the way the Reg*
// functions do. Names: *size is in characters and excludes the terminator on
// success; on ERROR_MORE_DATA it is the size needed with the terminator.
LONG CopyName(const std::string& name, char* out, DWORD* size) {
  if (*size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Data: *size is in bytes; null out asks only for the size.
LONG CopyData(const std::string& data, BYTE* out, DWORD* size) {
  if (!size) return ERROR_SUCCESS;
  DWORD capacity = *size;
  *size = static_cast<DWORD>(data.size());
  if (!out) return ERROR_SUCCESS;
  if (capacity < data.size()) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(out, data.data(), data.size());
  return ERROR_SUCCESS;
}

bool IsRootId(int64_t id) { return id == kClassesRootId || id == kCurrentUserId || id == kLocalMachineId; }

// ---- Running an operation --------------------------------------------------------

// One registry call: holds the process lock, opens the file and resolves the
// handle, then runs the body in a transaction, again after a BUSY failure.
class Operation {
 public:
  explicit Operation(bool writing) : registry_(GetRegistry()), lock_(registry_.mutex), writing_(writing) {}

  // Resolves hKey to its key id; a Win32 error when the file cannot be opened
  // or the handle is unknown. Must be called before Run.
  LONG Begin(HKEY hKey) {
    if (hKey == nullptr) return ERROR_INVALID_HANDLE;
    LONG error = registry_.connection.Ensure(ResolvePath());
    if (error != ERROR_SUCCESS) return error;
    if (writing_ && registry_.connection.ReadOnly()) return ERROR_ACCESS_DENIED;
    if (hKey == HKEY_CLASSES_ROOT) {
      base_ = kClassesRootId;
    } else if (hKey == HKEY_CURRENT_USER) {
      base_ = kCurrentUserId;
    } else if (hKey == HKEY_LOCAL_MACHINE) {
      base_ = kLocalMachineId;
    } else {
      auto it = registry_.handles.find(hKey);
      // A handle belongs to the file it was opened in.
      if (it == registry_.handles.end() || it->second->file != registry_.connection.path())
        return ERROR_INVALID_HANDLE;
      base_ = it->second->id;
    }
    return ERROR_SUCCESS;
  }

  // Runs body(db, base) in a transaction; body returns a Win32 code and the
  // transaction is committed only when that code is ERROR_SUCCESS.
  template <class Body>
  LONG Run(Body&& body) {
    sqlite3* db = registry_.connection.db();
    assert(db);
    auto deadline = std::chrono::steady_clock::now() + kRetryDeadline;
    for (;;) {
      try {
        Exec(db, writing_ ? "BEGIN IMMEDIATE" : "BEGIN");
        LONG result = KeyExists(db, base_) ? body(db, base_) : ERROR_KEY_DELETED;
        Exec(db, result == ERROR_SUCCESS ? "COMMIT" : "ROLLBACK");
        return result;
      } catch (const SqliteError& e) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (IsBusy(e.code) && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        LONG error = ErrorFromSqlite(e.code, writing_);
        // A file that went bad is opened afresh at the next call.
        if (error == ERROR_BADDB || error == ERROR_CANTOPEN) registry_.connection.Close();
        return error;
      } catch (const std::bad_alloc&) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return ERROR_NOT_ENOUGH_MEMORY;
      }
    }
  }

  // A new handle on key id of the current file.
  HKEY NewHandle(int64_t id) {
    auto key = std::make_unique<ZovRegKey>(ZovRegKey{id, registry_.connection.path()});
    HKEY handle = key.get();
    registry_.handles.emplace(handle, std::move(key));
    return handle;
  }

 private:
  Registry& registry_;
  std::lock_guard<std::mutex> lock_;
  bool writing_;
  int64_t base_ = 0;
};

// Opens (or with create, creates) the key at subKey below hKey.
LONG OpenKey(HKEY hKey, const char* subKey, bool create, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string_view> names;
  if (LONG error = SplitPath(subKey, &names)) return error;
  Operation op(create);
  if (LONG error = op.Begin(hKey)) return error;
  int64_t id = 0;
  bool created = false;
  LONG error = op.Run([&](sqlite3* db, int64_t base) -> LONG {
    if (create) {
      id = WalkCreating(db, base, names, &created);
      return ERROR_SUCCESS;
    }
    std::optional<int64_t> found = Walk(db, base, names);
    if (!found) return ERROR_FILE_NOT_FOUND;
    id = *found;
    return ERROR_SUCCESS;
  });
  if (error != ERROR_SUCCESS) return error;
  *result = op.NewHandle(id);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// Runs the body of a function of the registry's interface: memory that runs
// out in it (a path's names, the file's path, a new handle, a copied value)
// gives ERROR_NOT_ENOUGH_MEMORY, as it does inside Operation::Run, and no
// exception reaches the C and COM callers.
template <class Body>
LONG AtBoundary(Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

// ---- Reg* functions ------------------------------------------------------------------

extern "C" LONG RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD options, DWORD samDesired, HKEY* phkResult,
                               DWORD* lpdwDisposition) {
  return AtBoundary([&] { return OpenKey(hKey, lpSubKey, true, phkResult, lpdwDisposition); });
}

extern "C" LONG RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD options, DWORD samDesired, HKEY* phkResult) {
  return AtBoundary([&] { return OpenKey(hKey, lpSubKey, false, phkResult, nullptr); });
}

extern "C" LONG RegCloseKey(HKEY hKey) {
  if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.handles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

extern "C" LONG RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  return AtBoundary([&]() -> LONG {
    if (!lpData && cbData > 0) return ERROR_INVALID_PARAMETER;
    std::string_view data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    std::string text;
    switch (dwType) {
      case REG_SZ:
        // Stored as the text up to its first zero, plus one zero, whether or not
        // the caller counted the terminator.
        text.assign(data.substr(0, data.find('\0')));
        text.push_back('\0');
        data = text;
        break;
      case REG_DWORD:
        if (cbData != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
        break;
      case REG_BINARY:
      case REG_NONE:
        break;
      default:
        return ERROR_INVALID_PARAMETER;
    }
    Operation op(true);
    if (LONG error = op.Begin(hKey)) return error;
    return op.Run([&](sqlite3* db, int64_t key) -> LONG {
      StoreValue(db, key, ValueName(lpValueName), dwType, data.data(), data.size());
      return ERROR_SUCCESS;
    });
  });
}

extern "C" LONG RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                                DWORD* lpcbData) {
  return AtBoundary([&]() -> LONG {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    Operation op(false);
    if (LONG error = op.Begin(hKey)) return error;
    std::optional<StoredValue> value;
    LONG error = op.Run([&](sqlite3* db, int64_t key) -> LONG {
      value = LoadValue(db, key, ValueName(lpValueName));
      return value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (error != ERROR_SUCCESS) return error;
    if (lpType) *lpType = value->type;
    return CopyData(value->data, lpData, lpcbData);
  });
}

extern "C" LONG RegDeleteValue(HKEY hKey, const char* lpValueName) {
  return AtBoundary([&]() -> LONG {
    Operation op(true);
    if (LONG error = op.Begin(hKey)) return error;
    return op.Run([&](sqlite3* db, int64_t key) -> LONG {
      Statement remove(db, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
      remove.Bind(1, key).BindText(2, ValueName(lpValueName));
      remove.Step();
      return sqlite3_changes(db) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
  });
}

extern "C" LONG RegDeleteKey(HKEY hKey, const char* lpSubKey) {
  return AtBoundary([&]() -> LONG {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    std::vector<std::string_view> names;
    if (LONG error = SplitPath(lpSubKey, &names)) return error;
    Operation op(true);
    if (LONG error = op.Begin(hKey)) return error;
    return op.Run([&](sqlite3* db, int64_t base) -> LONG {
      std::optional<int64_t> target = Walk(db, base, names);
      if (!target) return ERROR_FILE_NOT_FOUND;
      if (IsRootId(*target)) return ERROR_ACCESS_DENIED;
      Statement children(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
      children.Bind(1, *target);
      if (children.Step()) return ERROR_ACCESS_DENIED;
      DeleteSubtree(db, *target, false);
      return ERROR_SUCCESS;
    });
  });
}

extern "C" LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName) {
  return AtBoundary([&]() -> LONG {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    Operation op(false);
    if (LONG error = op.Begin(hKey)) return error;
    std::string name;
    LONG error = op.Run([&](sqlite3* db, int64_t key) -> LONG {
      Statement query(db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name LIMIT 1 OFFSET ?2");
      query.Bind(1, key).Bind(2, dwIndex);
      if (!query.Step()) return ERROR_NO_MORE_ITEMS;
      name = query.Text(0);
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    return CopyName(name, lpName, lpcchName);
  });
}

extern "C" LONG RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName, DWORD* lpType,
                             BYTE* lpData, DWORD* lpcbData) {
  return AtBoundary([&]() -> LONG {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    Operation op(false);
    if (LONG error = op.Begin(hKey)) return error;
    std::string name;
    StoredValue value{};
    LONG error = op.Run([&](sqlite3* db, int64_t key) -> LONG {
      Statement query(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY name LIMIT 1 OFFSET ?2");
      query.Bind(1, key).Bind(2, dwIndex);
      if (!query.Step()) return ERROR_NO_MORE_ITEMS;
      name = query.Text(0);
      value = StoredValue{static_cast<DWORD>(query.Int(1)), query.Text(2)};
      return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) return error;
    if (lpType) *lpType = value.type;
    LONG name_result = CopyName(name, lpValueName, lpcchValueName);
    LONG data_result = CopyData(value.data, lpData, lpcbData);
    return name_result != ERROR_SUCCESS ? name_result : data_result;
  });
}

namespace zov {

std::string RegistryPath() { return ResolvePath(); }

bool RegGetString(HKEY root, const std::string& path, const std::string& name, std::string* out) {
  std::vector<std::string_view> names;
  if (SplitPath(path.c_str(), &names) != ERROR_SUCCESS) return false;
  Operation op(false);
  if (op.Begin(root) != ERROR_SUCCESS) return false;
  std::optional<StoredValue> value;
  LONG error = op.Run([&](sqlite3* db, int64_t base) -> LONG {
    std::optional<int64_t> key = Walk(db, base, names);
    if (key) value = LoadValue(db, *key, name);
    return value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  if (error != ERROR_SUCCESS || value->type != REG_SZ) return false;
  if (out) out->assign(value->data.c_str());  // up to the stored terminator
  return true;
}

LONG RegSetString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
  return AtBoundary([&]() -> LONG {
    std::vector<std::string_view> names;
    if (LONG error = SplitPath(path.c_str(), &names)) return error;
    Operation op(true);
    if (LONG error = op.Begin(root)) return error;
    std::string data(value.c_str());  // as RegSetValueEx: up to the first zero
    data.push_back('\0');
    return op.Run([&](sqlite3* db, int64_t base) -> LONG {
      bool created = false;
      int64_t key = WalkCreating(db, base, names, &created);
      StoreValue(db, key, name, REG_SZ, data.data(), data.size());
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteTree(HKEY root, const std::string& path) {
  return AtBoundary([&]() -> LONG {
    std::vector<std::string_view> names;
    if (LONG error = SplitPath(path.c_str(), &names)) return error;
    Operation op(true);
    if (LONG error = op.Begin(root)) return error;
    return op.Run([&](sqlite3* db, int64_t base) -> LONG {
      std::optional<int64_t> key = Walk(db, base, names);
      if (!key) return ERROR_FILE_NOT_FOUND;
      // An empty path empties the key but keeps it, as a root must be kept.
      DeleteSubtree(db, *key, names.empty());
      return ERROR_SUCCESS;
    });
  });
}

}  // namespace zov
