// Tests of the registry store: keys, values, names, delete rules, the file
// (mode, location, files that cannot serve) and several writers at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/test_support.h"

namespace {

using zov::testing::ScopedRegistry;
using zov::testing::TempDir;

// An open key closed at the end of the scope.
using Key = std::unique_ptr<ZovRegKey, LONG (*)(HKEY)>;

Key Adopt(HKEY key) { return Key(key, RegCloseKey); }

Key Create(HKEY root, const char* path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(root, path, 0, KEY_ALL_ACCESS, &key, disposition), ERROR_SUCCESS) << path;
  return Adopt(key);
}

LONG Open(HKEY root, const char* path) {
  HKEY key = nullptr;
  LONG error = RegOpenKeyEx(root, path, 0, KEY_READ, &key);
  if (key) RegCloseKey(key);
  return error;
}

// The names of the subkeys of root\path in enumeration order.
std::vector<std::string> SubkeyNames(HKEY root, const char* path) {
  HKEY raw = nullptr;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &raw) != ERROR_SUCCESS) return {};
  Key key = Adopt(raw);
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[300];
    DWORD size = sizeof name;
    LONG error = RegEnumKeyEx(key.get(), i, name, &size);
    if (error == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(error, ERROR_SUCCESS);
    if (error != ERROR_SUCCESS) break;
    EXPECT_EQ(size, std::strlen(name));
    names.emplace_back(name, size);
  }
  return names;
}

LONG SetText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

// Type and bytes of a value, or the error.
struct Value {
  LONG error;
  DWORD type;
  std::string data;
};

Value Query(HKEY key, const char* name) {
  Value value{ERROR_SUCCESS, 0, {}};
  DWORD size = 0;
  value.error = RegQueryValueEx(key, name, nullptr, &value.type, nullptr, &size);
  if (value.error != ERROR_SUCCESS) return value;
  value.data.resize(size);
  value.error = RegQueryValueEx(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(value.data.data()), &size);
  EXPECT_EQ(size, value.data.size());
  return value;
}

// Sets (or with a null value, removes) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class RegistryTest : public ::testing::Test {
 protected:
  ScopedRegistry registry_;
};

TEST_F(RegistryTest, CreateMakesMissingParentsAndReportsDisposition) {
  DWORD disposition = 0;
  Create(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  Create(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  Create(HKEY_CLASSES_ROOT, "CLSID\\{X}", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "CLSID"), ERROR_SUCCESS);
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32"), ERROR_SUCCESS);
  HKEY missing = reinterpret_cast<HKEY>(0x1);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{Y}", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(RegistryTest, KeysBelowAnOpenKeyAndEmptyPathReopensTheKey) {
  Key clsid = Create(HKEY_CLASSES_ROOT, "CLSID");
  Create(clsid.get(), "{A}\\ProgID");
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "CLSID\\{A}\\ProgID"), ERROR_SUCCESS);
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyEx(clsid.get(), nullptr, 0, KEY_READ, &again), ERROR_SUCCESS);
  Key again_key = Adopt(again);
  EXPECT_NE(again, clsid.get());
  EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT, "CLSID"), std::vector<std::string>{"{A}"});
}

TEST_F(RegistryTest, RootsAreSeparate) {
  ASSERT_EQ(zov::RegSetString(HKEY_CURRENT_USER, "Software\\Zov", "Where", "user"), ERROR_SUCCESS);
  ASSERT_EQ(zov::RegSetString(HKEY_LOCAL_MACHINE, "Software\\Zov", "Where", "machine"), ERROR_SUCCESS);
  std::string text;
  ASSERT_TRUE(zov::RegGetString(HKEY_CURRENT_USER, "Software\\Zov", "Where", &text));
  EXPECT_EQ(text, "user");
  ASSERT_TRUE(zov::RegGetString(HKEY_LOCAL_MACHINE, "Software\\Zov", "Where", &text));
  EXPECT_EQ(text, "machine");
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "Software"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, NamesIgnoreAsciiCaseAndKeepTheirSpelling) {
  Create(HKEY_CLASSES_ROOT, "Zov.Station\\CLSID");
  DWORD disposition = 0;
  Create(HKEY_CLASSES_ROOT, "ZOV.STATION\\clsid", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "zov.station\\Clsid"), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT, nullptr), std::vector<std::string>{"Zov.Station"});
  EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT, "zov.station"), std::vector<std::string>{"CLSID"});

  // Only ASCII letters fold: these are two keys.
  Create(HKEY_CLASSES_ROOT, "\xC3\x84");  // Ä
  Create(HKEY_CLASSES_ROOT, "\xC3\xA4");  // ä
  EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT, nullptr).size(), 3u);

  Key key = Create(HKEY_CLASSES_ROOT, "Values");
  ASSERT_EQ(SetText(key.get(), "Name", "first"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key.get(), "NAME", "second"), ERROR_SUCCESS);
  EXPECT_EQ(Query(key.get(), "name").data, std::string("second\0", 7));
  char name[16];
  DWORD size = sizeof name;
  ASSERT_EQ(RegEnumValue(key.get(), 0, name, &size, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Name");
  size = sizeof name;
  EXPECT_EQ(RegEnumValue(key.get(), 1, name, &size, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, RefusedKeyPaths) {
  const std::string too_long(256, 'k');
  const char* const cases[] = {
      "a/b", "..", ".", "a\\..\\b", "a\\.", "\\a", "\\", "a\\\\b", "a\\\\", "CLSID\\x/y", too_long.c_str(),
  };
  for (const char* path : cases) {
    SCOPED_TRACE(path);
    HKEY key = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_ALL_ACCESS, &key, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, path, "", "x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, path), ERROR_INVALID_PARAMETER);
  }
  EXPECT_TRUE(SubkeyNames(HKEY_CLASSES_ROOT, nullptr).empty()) << "nothing may be left half made";
}

TEST_F(RegistryTest, AcceptedUnusualPaths) {
  DWORD disposition = 0;
  Create(HKEY_CLASSES_ROOT, "Trailing\\", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "Trailing"), ERROR_SUCCESS);
  const std::string longest(255, 'k');
  Create(HKEY_CLASSES_ROOT, longest.c_str());
  Create(HKEY_CLASSES_ROOT, "...\\a.b\\ with spaces ");
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "...\\A.B\\ WITH SPACES "), ERROR_SUCCESS);
}

TEST_F(RegistryTest, StringValuesCountTheirTerminator) {
  Key key = Create(HKEY_CLASSES_ROOT, "Strings");
  const BYTE counted[] = "text";
  ASSERT_EQ(RegSetValueEx(key.get(), "counted", 0, REG_SZ, counted, 5), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key.get(), "uncounted", 0, REG_SZ, counted, 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key.get(), "empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  for (const char* name : {"counted", "uncounted"}) {
    Value value = Query(key.get(), name);
    EXPECT_EQ(value.error, ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_SZ);
    EXPECT_EQ(value.data, std::string("text\0", 5)) << name;
  }
  EXPECT_EQ(Query(key.get(), "empty").data, std::string(1, '\0'));

  // A buffer without room for the terminator is too small.
  BYTE buffer[5] = {};
  DWORD size = 4;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueEx(key.get(), "counted", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(type, REG_SZ);
  size = 5;
  EXPECT_EQ(RegQueryValueEx(key.get(), "counted", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "text");
  EXPECT_EQ(RegQueryValueEx(key.get(), "counted", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ValueTypes) {
  Key key = Create(HKEY_LOCAL_MACHINE, "Types");
  const DWORD number = 0xDEADBEEF;
  const BYTE binary[] = {0, 1, 0, 255, 0};
  ASSERT_EQ(RegSetValueEx(key.get(), "dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key.get(), "binary", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key.get(), "nothing", 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);

  Value dword = Query(key.get(), "dword");
  EXPECT_EQ(dword.type, REG_DWORD);
  ASSERT_EQ(dword.data.size(), 4u);
  DWORD read_back = 0;
  std::memcpy(&read_back, dword.data.data(), 4);
  EXPECT_EQ(read_back, number);
  Value bytes = Query(key.get(), "binary");
  EXPECT_EQ(bytes.type, REG_BINARY);
  EXPECT_EQ(bytes.data, std::string(reinterpret_cast<const char*>(binary), sizeof binary));
  Value none = Query(key.get(), "nothing");
  EXPECT_EQ(none.error, ERROR_SUCCESS);
  EXPECT_EQ(none.type, REG_NONE);
  EXPECT_TRUE(none.data.empty());

  // Rewriting a value may change its type.
  ASSERT_EQ(SetText(key.get(), "dword", "now text"), ERROR_SUCCESS);
  EXPECT_EQ(Query(key.get(), "dword").type, REG_SZ);

  struct Refused {
    DWORD type;
    const BYTE* data;
    DWORD size;
  };
  const Refused refused[] = {
      {REG_DWORD, binary, 3}, {REG_DWORD, binary, 5}, {2 /* expandable text */, binary, 1},
      {7 /* multiple texts */, binary, 1}, {REG_BINARY, nullptr, 4},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(RegSetValueEx(key.get(), "refused", 0, r.type, r.data, r.size), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(Query(key.get(), "refused").error, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DefaultValueIsTheEmptyName) {
  Key key = Create(HKEY_CLASSES_ROOT, "Zov.Station");
  ASSERT_EQ(SetText(key.get(), nullptr, "Station"), ERROR_SUCCESS);
  EXPECT_EQ(Query(key.get(), "").data, std::string("Station\0", 8));
  ASSERT_EQ(SetText(key.get(), "", "Renamed"), ERROR_SUCCESS);
  EXPECT_EQ(Query(key.get(), nullptr).data, std::string("Renamed\0", 8));
  std::string text;
  EXPECT_TRUE(zov::RegGetString(HKEY_CLASSES_ROOT, "Zov.Station", "", &text));
  EXPECT_EQ(text, "Renamed");
  ASSERT_EQ(RegDeleteValue(key.get(), nullptr), ERROR_SUCCESS);
  EXPECT_EQ(Query(key.get(), "").error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(key.get(), ""), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, GetStringIsFalseForAbsentOrNonTextValues) {
  ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "A\\B", "name", "value"), ERROR_SUCCESS);
  Key key = Create(HKEY_CLASSES_ROOT, "A\\B");
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueEx(key.get(), "number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  std::string text = "unchanged";
  EXPECT_TRUE(zov::RegGetString(HKEY_CLASSES_ROOT, "a\\b", "NAME", &text));
  EXPECT_EQ(text, "value");
  text = "unchanged";
  EXPECT_FALSE(zov::RegGetString(HKEY_CLASSES_ROOT, "A\\B", "number", &text));
  EXPECT_FALSE(zov::RegGetString(HKEY_CLASSES_ROOT, "A\\B", "", &text));
  EXPECT_FALSE(zov::RegGetString(HKEY_CLASSES_ROOT, "A\\C", "name", &text));
  EXPECT_FALSE(zov::RegGetString(HKEY_CLASSES_ROOT, "A/B", "name", &text));
  EXPECT_EQ(text, "unchanged");
}

TEST_F(RegistryTest, DeleteKeyRules) {
  Create(HKEY_CLASSES_ROOT, "Parent\\Child");
  ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "Parent\\Child", "", "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "parent\\CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Parent\\Child"), ERROR_FILE_NOT_FOUND);
  // The values went with the key.
  DWORD disposition = 0;
  Key recreated = Create(HKEY_CLASSES_ROOT, "Parent\\Child", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(Query(recreated.get(), "").error, ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED) << "a root is never deleted";
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, nullptr), ERROR_INVALID_PARAMETER);
  // An empty path deletes the key the handle names.
  EXPECT_EQ(RegDeleteKey(recreated.get(), ""), ERROR_SUCCESS);
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "Parent\\Child"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandlesOfDeletedKeysAndUnknownHandles) {
  Key key = Create(HKEY_CLASSES_ROOT, "Gone");
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Gone"), ERROR_SUCCESS);
  EXPECT_EQ(SetText(key.get(), "", "x"), ERROR_KEY_DELETED);
  EXPECT_EQ(Query(key.get(), "").error, ERROR_KEY_DELETED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyEx(key.get(), "Child", 0, KEY_ALL_ACCESS, &child, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "Gone\\Child"), ERROR_FILE_NOT_FOUND);
  // A key made again under the same name is another key.
  Create(HKEY_CLASSES_ROOT, "Gone");
  EXPECT_EQ(SetText(key.get(), "", "x"), ERROR_KEY_DELETED);

  HKEY raw = key.release();
  EXPECT_EQ(RegCloseKey(raw), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(raw), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  EXPECT_EQ(Open(nullptr, "Gone"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Open(reinterpret_cast<HKEY>(0x1234), "Gone"), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, EnumerationIsOrderedByNameIgnoringCase) {
  for (const char* name : {"b", "C", "A", "a2", "B1"})
    Create(HKEY_CURRENT_USER, (std::string("List\\") + name).c_str());
  EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, "List"), (std::vector<std::string>{"A", "a2", "b", "B1", "C"}));

  Key key = Create(HKEY_CURRENT_USER, "List");
  char small[2];
  DWORD size = sizeof small;
  EXPECT_EQ(RegEnumKeyEx(key.get(), 1, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u) << "the size needed, terminator included";
  size = 0;
  EXPECT_EQ(RegEnumKeyEx(key.get(), 99, small, &size), ERROR_NO_MORE_ITEMS);

  for (const char* name : {"zeta", "Alpha", "", "beta"}) ASSERT_EQ(SetText(key.get(), name, name), ERROR_SUCCESS);
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[16];
    DWORD name_size = sizeof name;
    char data[16];
    DWORD data_size = sizeof data;
    DWORD type = 0;
    LONG error = RegEnumValue(key.get(), i, name, &name_size, &type, reinterpret_cast<BYTE*>(data), &data_size);
    if (error == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(error, ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(data, name);
    EXPECT_EQ(data_size, std::strlen(name) + 1);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"", "Alpha", "beta", "zeta"}));

  char name[16];
  DWORD name_size = sizeof name;
  char data[2];
  DWORD data_size = sizeof data;
  EXPECT_EQ(RegEnumValue(key.get(), 1, name, &name_size, nullptr, reinterpret_cast<BYTE*>(data), &data_size),
            ERROR_MORE_DATA);
  EXPECT_EQ(data_size, 6u);
}

TEST_F(RegistryTest, DeleteTreeRemovesEverythingBelowAndOnlyThat) {
  for (const char* path : {"CLSID\\{A}\\InprocServer32", "CLSID\\{A}\\ProgID", "CLSID\\{AB}\\ProgID"})
    ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, path, "", "v"), ERROR_SUCCESS);
  ASSERT_EQ(zov::RegDeleteTree(HKEY_CLASSES_ROOT, "clsid\\{a}"), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT, "CLSID"), std::vector<std::string>{"{AB}"});
  EXPECT_TRUE(zov::RegGetString(HKEY_CLASSES_ROOT, "CLSID\\{AB}\\ProgID", "", nullptr));
  EXPECT_EQ(zov::RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID\\{A}"), ERROR_FILE_NOT_FOUND);

  // An empty path empties the key and keeps it.
  Key clsid = Create(HKEY_CLASSES_ROOT, "CLSID");
  ASSERT_EQ(SetText(clsid.get(), "kept?", "no"), ERROR_SUCCESS);
  ASSERT_EQ(zov::RegDeleteTree(clsid.get(), ""), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(HKEY_CLASSES_ROOT, "CLSID").empty());
  EXPECT_EQ(Query(clsid.get(), "kept?").error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetText(clsid.get(), "", "still usable"), ERROR_SUCCESS);
}

TEST(RegistryFileTest, FileIsPrivateWhateverTheUmask) {
  ScopedRegistry registry;
  mode_t old_mask = umask(0);
  LONG error = zov::RegSetString(HKEY_CLASSES_ROOT, "Key", "", "value");
  umask(old_mask);
  ASSERT_EQ(error, ERROR_SUCCESS);
  for (const std::string& file : {registry.file(), registry.file() + "-wal"}) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
}

TEST(RegistryFileTest, PathFromTheEnvironment) {
  TempDir dir;
  struct Case {
    const char* registry;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/reg.db", "/data", "/home/u", "/x/reg.db"},
      {"", "/data", "/home/u", "/data/zov/registry.db"},
      {nullptr, "/data", "/home/u", "/data/zov/registry.db"},
      {nullptr, "relative", "/home/u", "/home/u/.local/share/zov/registry.db"},
      {nullptr, "", "/home/u", "/home/u/.local/share/zov/registry.db"},
      {nullptr, nullptr, "/home/u", "/home/u/.local/share/zov/registry.db"},
  };
  for (const Case& c : cases) {
    ScopedEnv registry("ZOV_REGISTRY", c.registry);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(zov::RegistryPath(), c.expected);
  }

  // The default location's folders are made on first use.
  ScopedEnv registry("ZOV_REGISTRY", nullptr);
  ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
  ASSERT_EQ(zov::RegSetString(HKEY_CURRENT_USER, "Key", "", "value"), ERROR_SUCCESS);
  EXPECT_EQ(zov::RegistryPath(), dir.File("zov/registry.db"));
  struct stat st {};
  EXPECT_EQ(stat(dir.File("zov/registry.db").c_str(), &st), 0);
}

TEST(RegistryFileTest, FilesThatCannotServeGiveErrorsNotCrashes) {
  TempDir dir;
  const std::string plain = dir.File("plain");
  std::ofstream(plain) << "this is not a database, and it is long enough to have a header of sorts........\n";
  struct Case {
    std::string path;
    LONG error;
  };
  const Case cases[] = {
      {dir.path(), ERROR_CANTOPEN},                 // a folder
      {plain + "/registry.db", ERROR_CANTOPEN},     // below a plain file
      {plain, ERROR_BADDB},                         // not a database
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedEnv registry("ZOV_REGISTRY", c.path.c_str());
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Key", 0, KEY_ALL_ACCESS, &key, nullptr), c.error);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Key", 0, KEY_READ, &key), c.error);
    EXPECT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "Key", "", "value"), c.error);
    EXPECT_EQ(zov::RegDeleteTree(HKEY_CLASSES_ROOT, "Key"), c.error);
    EXPECT_FALSE(zov::RegGetString(HKEY_CLASSES_ROOT, "Key", "", nullptr));
  }
  // And a sound file afterwards works again.
  ScopedRegistry registry;
  EXPECT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "Key", "", "value"), ERROR_SUCCESS);
}

TEST(RegistryFileTest, HandleBelongsToItsFile) {
  ScopedRegistry first;
  Key key = Create(HKEY_CLASSES_ROOT, "Key");
  {
    ScopedRegistry second;
    Create(HKEY_CLASSES_ROOT, "Key");
    EXPECT_EQ(SetText(key.get(), "", "x"), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(SetText(key.get(), "", "x"), ERROR_SUCCESS);
}

TEST(RegistryFileTest, FileReplacedOnDiskIsOpenedAfresh) {
  ScopedRegistry registry;
  ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "Old", "", "value"), ERROR_SUCCESS);
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((registry.file() + suffix).c_str());
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, "Old"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "New", "", "value"), ERROR_SUCCESS);
  struct stat st {};
  EXPECT_EQ(stat(registry.file().c_str(), &st), 0);
}

TEST(RegistryFileTest, ClosingAReplacedFileLeavesTheNewFilesWal) {
  ScopedRegistry registry;
  ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "Old", "", "value"), ERROR_SUCCESS);
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((registry.file() + suffix).c_str());
  // Another process makes a new registry at the same path and exits without
  // closing it, so that its data is still only in its WAL file.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(zov::RegSetString(HKEY_CLASSES_ROOT, "New", "", "value") == ERROR_SUCCESS ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_TRUE(zov::RegGetString(HKEY_CLASSES_ROOT, "New", "", nullptr));
  EXPECT_FALSE(zov::RegGetString(HKEY_CLASSES_ROOT, "Old", "", nullptr));
}

TEST(RegistryFileTest, ARegistryTheProcessMayOnlyReadIsReadAndRefusesWrites) {
  // A shared machine's registry, written at install: the file and its folder
  // are read-only to the users who create objects.
  TempDir dir;
  const std::string path = dir.File("registry.db");
  {
    ScopedEnv env("ZOV_REGISTRY", path.c_str());
    ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{1}\\InprocServer32", "", "/lib/x.so"), ERROR_SUCCESS);
  }
  {
    // Using another registry closes this one, its WAL folded into the file.
    ScopedRegistry other;
    ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "Key", "", "v"), ERROR_SUCCESS);
  }
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Root may write anything: the check runs as an ordinary user.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    setenv("ZOV_REGISTRY", path.c_str(), 1);
    int failures = 0;
    std::string text;
    if (!zov::RegGetString(HKEY_CLASSES_ROOT, "CLSID\\{1}\\InprocServer32", "", &text) || text != "/lib/x.so")
      failures |= 1;
    if (Open(HKEY_CLASSES_ROOT, "CLSID\\{1}") != ERROR_SUCCESS) failures |= 2;
    if (zov::RegSetString(HKEY_CLASSES_ROOT, "CLSID\\{1}", "", "new") != ERROR_ACCESS_DENIED) failures |= 4;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{2}", 0, KEY_ALL_ACCESS, &key, nullptr) != ERROR_ACCESS_DENIED)
      failures |= 8;
    if (zov::RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID") != ERROR_ACCESS_DENIED) failures |= 16;
    if (!zov::RegGetString(HKEY_CLASSES_ROOT, "CLSID\\{1}\\InprocServer32", "", &text)) failures |= 32;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  chmod(dir.path().c_str(), 0700);
  chmod(path.c_str(), 0600);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
}

// Writes count keys under Shared (names prefixed by who) with a value each,
// reads each back, and rewrites one value every writer shares; the number of
// calls that failed.
int RegisterMany(const std::string& who, int count) {
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    std::string path = "Shared\\" + who + "-" + std::to_string(i);
    if (zov::RegSetString(HKEY_CLASSES_ROOT, path, "", who) != ERROR_SUCCESS) ++failures;
    std::string text;
    if (!zov::RegGetString(HKEY_CLASSES_ROOT, path, "", &text) || text != who) ++failures;
    if (zov::RegSetString(HKEY_CLASSES_ROOT, "Shared", "Last", who) != ERROR_SUCCESS) ++failures;
  }
  return failures;
}

TEST(RegistryConcurrencyTest, TwoProcessesRegisteringAtOnceBothSucceed) {
  ScopedRegistry registry;
  constexpr int kKeys = 200;
  // The parent's connection is open before the fork; the children must not use it.
  ASSERT_EQ(zov::RegSetString(HKEY_CLASSES_ROOT, "Shared", "", "parent"), ERROR_SUCCESS);
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (const char* who : {"first", "second"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      char byte;
      (void)!read(start[0], &byte, 1);  // returns when the parent closes its end
      _exit(RegisterMany(who, kKeys) == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT, "Shared").size(), 2u * kKeys);
  std::string text;
  EXPECT_TRUE(zov::RegGetString(HKEY_CLASSES_ROOT, "Shared", "", &text));
  EXPECT_EQ(text, "parent");
}

TEST(RegistryConcurrencyTest, ThreadsOfOneProcessShareTheConnection) {
  ScopedRegistry registry;
  constexpr int kThreads = 4;
  constexpr int kKeys = 50;
  std::vector<int> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &failures] { failures[t] = RegisterMany("thread" + std::to_string(t), kKeys); });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(SubkeyNames(HKEY_CLASSES_ROOT, "Shared").size(), size_t{kThreads} * kKeys);
}

}  // namespace
