// "Ledgrin.CategoryManager" through the registered libledgrin.so over the
// standard setup database with category-manager rows: the departments of a
// user by site and by zone, the criteria texts, the user rules, the
// failures, and a failed load that leaves nothing to answer from.
#include <gtest/gtest.h>

#include "ledgrin/station/category_manager.h"
#include "ledgrin/station/site_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kSetupError = static_cast<HRESULT>(0x8004201E);   // 8222
constexpr HRESULT kUserNotSet = static_cast<HRESULT>(0x80042015);   // 8213

TEST(DeptAccessCriteriaTest, Texts) {
  const struct {
    std::set<SHORT> departments;
    bool where, quotes;
    const char* andOr;
    const char* field;
    const char* text;
  } cases[] = {
      {{12, 3}, true, false, "", "dept_no", "WHERE ( dept_no = 3 OR dept_no = 12 )"},
      {{12, 3}, false, true, "AND ", "dept_no", "AND ( dept_no = '3' OR dept_no = '12' )"},
      // AndOr is used as given, and not at all after WHERE.
      {{5}, false, false, " OR", "t_inv.dept_no", " OR( t_inv.dept_no = 5 )"},
      {{5}, true, true, "AND ", "d", "WHERE ( d = '5' )"},
      {{0, -2, 7}, true, false, "", "d", "WHERE ( d = -2 OR d = 0 OR d = 7 )"},
      {{}, true, false, "AND ", "dept_no", ""},
      {{}, false, true, "AND ", "dept_no", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DeptAccessCriteria(c.departments, c.where, c.quotes, c.andOr, c.field), c.text);
  }
}

class CategoryManagerTest : public ServersTest {
 protected:
  void SetUp() override {
    ServersTest::SetUp();
    std::vector<std::string> rows = StandardSetupRows(dir_.path(), "40");
    for (const std::string& row : CategoryManagerRows()) rows.push_back(row);
    MakeDatabase(Path("setup.db"), "setup.sql", rows);
  }

  ComPtr<IZovCategoryManager> OpenManager() {
    auto manager = Create<IZovCategoryManager>(u"Ledgrin.CategoryManager", IID_IZovCategoryManager);
    Bstr setup(Path("setup.db"));
    const HRESULT hr = manager->Open(setup.Get());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return manager;
  }

  static HRESULT PutName(IZovCategoryManager* manager, const char* name) {
    Bstr text(name);
    return manager->put_UserName(text.Get());
  }

  // DeptAccessSQLCriteria's result and text.
  struct Criteria {
    HRESULT hr;
    std::string text;
  };
  static Criteria CriteriaOf(IZovCategoryManager* manager, bool where = true, bool quotes = false,
                             const char* andOr = "", const char* field = "dept_no") {
    Bstr andOrText(andOr), fieldText(field), text;
    Criteria c;
    c.hr = manager->get_DeptAccessSQLCriteria(where ? VARIANT_TRUE : VARIANT_FALSE,
                                             quotes ? VARIANT_TRUE : VARIANT_FALSE, andOrText.Get(),
                                             fieldText.Get(), text.Put());
    c.text = text.Utf8();
    return c;
  }

  // The departments from 0 to 100 the manager grants.
  static std::set<SHORT> Granted(IZovCategoryManager* manager) {
    std::set<SHORT> granted;
    for (SHORT dept = 0; dept <= 100; ++dept) {
      VARIANT_BOOL access = VARIANT_FALSE;
      EXPECT_EQ(manager->get_DeptAccess(dept, &access), S_OK);
      if (access) granted.insert(dept);
    }
    return granted;
  }

  static HRESULT Restricted(IZovCategoryManager* manager, VARIANT_BOOL* restricted) {
    *restricted = VARIANT_TRUE;
    return manager->get_DepartmentsRestricted(restricted);
  }
};

TEST_F(CategoryManagerTest, TheDepartmentsOfAUserBySiteAndByZone) {
  const struct {
    const char* label;
    LONG uid;            // set by id when not 0
    const char* name;    // else by name
    SHORT site;          // loaded when not 0
    SHORT zone;          // else this zone
    std::set<SHORT> departments;
    const char* criteria;
  } cases[] = {
      {"one zone", 1, nullptr, 0, 10, {3, 12}, "WHERE ( dept_no = 3 OR dept_no = 12 )"},
      // A site in two zones collects both, each department once.
      {"site in two zones", 1, nullptr, 3, 0, {3, 5, 12}, "WHERE ( dept_no = 3 OR dept_no = 5 OR dept_no = 12 )"},
      {"site in one zone", 1, nullptr, 7, 0, {3, 12}, "WHERE ( dept_no = 3 OR dept_no = 12 )"},
      // Ann's department row in zone 30 has no category row: not hers.
      {"zone not managed", 1, nullptr, 9, 0, {}, ""},
      {"another user", 2, nullptr, 9, 0, {40}, "WHERE ( dept_no = 40 )"},
      {"by name", 0, "Bob", 0, 30, {40}, "WHERE ( dept_no = 40 )"},
      {"name in another case", 0, "bOB", 9, 0, {40}, "WHERE ( dept_no = 40 )"},
      {"name with both quotes", 0, "O'Neil \"Jr\"", 0, 30, {41, 42}, "WHERE ( dept_no = 41 OR dept_no = 42 )"},
      // A manager of a zone without departments, and a user without rows.
      {"zone without departments", 4, nullptr, 3, 0, {}, ""},
      {"no rows", 5, nullptr, 3, 0, {}, ""},
      {"no rows, by zone", 5, nullptr, 0, 10, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto manager = OpenManager();
    const HRESULT userSet = c.uid ? manager->put_UserID(c.uid) : PutName(manager.Get(), c.name);
    ASSERT_EQ(userSet, S_OK) << ErrorOf(userSet);
    const HRESULT loaded = c.site ? manager->LoadSite(c.site) : manager->LoadZone(c.zone);
    ASSERT_EQ(loaded, S_OK) << ErrorOf(loaded);
    VARIANT_BOOL restricted;
    EXPECT_EQ(Restricted(manager.Get(), &restricted), S_OK);
    EXPECT_EQ(restricted != VARIANT_FALSE, !c.departments.empty());
    EXPECT_EQ(Granted(manager.Get()), c.departments);
    const Criteria criteria = CriteriaOf(manager.Get());
    EXPECT_EQ(criteria.hr, S_OK);
    EXPECT_EQ(criteria.text, c.criteria);
    EXPECT_EQ(manager->Close(), S_OK);
  }
}

TEST_F(CategoryManagerTest, TheCriteriaTextsOfTheManagedDepartments) {
  auto manager = OpenManager();
  ASSERT_EQ(manager->put_UserID(1), S_OK);
  ASSERT_EQ(manager->LoadZone(10), S_OK);
  EXPECT_EQ(CriteriaOf(manager.Get(), true, false, "", "dept_no").text, "WHERE ( dept_no = 3 OR dept_no = 12 )");
  EXPECT_EQ(CriteriaOf(manager.Get(), false, true, "AND ", "dept_no").text, "AND ( dept_no = '3' OR dept_no = '12' )");
  // Without a field name there is no text.
  const Criteria none = CriteriaOf(manager.Get(), true, false, "", "");
  EXPECT_EQ(none.hr, E_POINTER);
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(manager->get_DeptAccessSQLCriteria(VARIANT_TRUE, VARIANT_FALSE, nullptr, nullptr, nullptr), E_POINTER);
}

TEST_F(CategoryManagerTest, TheUser) {
  auto manager = OpenManager();
  ASSERT_EQ(manager->put_UserID(1), S_OK);
  LONG uid = 0;
  Bstr name;
  EXPECT_EQ(manager->get_UserID(&uid), S_OK);
  EXPECT_EQ(manager->get_UserName(name.Put()), S_OK);
  EXPECT_EQ(uid, 1);
  EXPECT_EQ(name.Utf8(), "Ann");
  // One user per Open.
  EXPECT_EQ(manager->put_UserID(2), E_POINTER);
  EXPECT_EQ(PutName(manager.Get(), "Bob"), E_POINTER);
  EXPECT_EQ(manager->get_UserID(&uid), S_OK);
  EXPECT_EQ(uid, 1);
  // Close and Open forget the user.
  EXPECT_EQ(manager->Close(), S_OK);
  EXPECT_EQ(manager->get_UserID(&uid), S_OK);
  EXPECT_EQ(uid, 0);
  Bstr setup(Path("setup.db"));
  ASSERT_EQ(manager->Open(setup.Get()), S_OK);
  ASSERT_EQ(manager->put_UserID(2), S_OK);
  ASSERT_EQ(manager->Open(setup.Get()), S_OK);
  ASSERT_EQ(PutName(manager.Get(), "ann"), S_OK);
  EXPECT_EQ(manager->get_UserID(&uid), S_OK);
  EXPECT_EQ(manager->get_UserName(name.Put()), S_OK);
  EXPECT_EQ(uid, 1);
  EXPECT_EQ(name.Utf8(), "ann");
}

TEST_F(CategoryManagerTest, UsersThatAreNotThere) {
  const struct {
    LONG uid;
    const char* name;
    const char* text;
  } cases[] = {
      {99, nullptr, "User ID 99 not setup."},
      {-1, nullptr, "User ID -1 not setup."},
      {0, "Nobody", "User name 'Nobody' not setup."},
      {0, "Ann' OR '1' = '1", "User name 'Ann' OR '1' = '1' not setup."},
      {0, "uid", "User name 'uid' not setup."},
      {0, "", "User name '' not setup."},
  };
  auto manager = OpenManager();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CallError e = ErrorOf(c.name ? PutName(manager.Get(), c.name) : manager->put_UserID(c.uid));
    EXPECT_EQ(e.hr, kSetupError) << e;
    EXPECT_EQ(e.source, "Ledgrin.CategoryManager");
    EXPECT_EQ(e.description, c.text);
  }
  // None of them was taken: a user can still be set.
  EXPECT_EQ(manager->put_UserID(2), S_OK);
}

TEST_F(CategoryManagerTest, SitesAndZonesThatAreNotThere) {
  auto manager = OpenManager();
  ASSERT_EQ(manager->put_UserID(1), S_OK);
  const struct {
    SHORT site, zone;
    const char* text;
  } cases[] = {
      {42, 0, "Site number 42 not setup."},
      {0, 99, "Zone number 99 not setup."},
      // A zone without sites is not in the zones the object reads.
      {0, 40, "Zone number 40 not setup."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CallError e = ErrorOf(c.site ? manager->LoadSite(c.site) : manager->LoadZone(c.zone));
    EXPECT_EQ(e.hr, kSetupError) << e;
    EXPECT_EQ(e.description, c.text);
  }
}

TEST_F(CategoryManagerTest, LoadingBeforeTheUserIsSet) {
  auto manager = OpenManager();
  CallError e = ErrorOf(manager->LoadSite(3));
  EXPECT_EQ(e.hr, kUserNotSet) << e;
  EXPECT_EQ(e.description, "UserID or UserName not set.");
  EXPECT_EQ(e.source, "Ledgrin.CategoryManager");
  e = ErrorOf(manager->LoadZone(10));
  EXPECT_EQ(e.hr, kUserNotSet) << e;
  EXPECT_EQ(e.description, "UserID or UserName not set.");
  VARIANT_BOOL restricted;
  EXPECT_EQ(Restricted(manager.Get(), &restricted), E_POINTER);
}

// A failed load leaves nothing loaded: the user is not answered as if he
// managed no departments (and so could see them all).
TEST_F(CategoryManagerTest, AFailedLoadLeavesNothingToAnswerFrom) {
  const struct {
    const char* label;
    bool loadFirst;  // Ann's site 3 loaded before the failing load
    bool userBeforeFailure;
    SHORT site, zone;  // the failing load
  } cases[] = {
      {"site loaded before the user is set", false, false, 3, 0},
      {"zone loaded before the user is set", false, false, 0, 10},
      {"a site that is not there after a good load", true, true, 42, 0},
      {"a zone that is not there after a good load", true, true, 0, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto manager = OpenManager();
    if (c.userBeforeFailure) {
      ASSERT_EQ(manager->put_UserID(1), S_OK);
    }
    if (c.loadFirst) {
      ASSERT_EQ(manager->LoadSite(3), S_OK);
    }
    EXPECT_NE(c.site ? manager->LoadSite(c.site) : manager->LoadZone(c.zone), S_OK);
    if (!c.userBeforeFailure) {
      ASSERT_EQ(manager->put_UserID(1), S_OK);
    }
    VARIANT_BOOL restricted, access;
    EXPECT_EQ(Restricted(manager.Get(), &restricted), E_POINTER);
    EXPECT_EQ(restricted, VARIANT_FALSE);
    EXPECT_EQ(manager->get_DeptAccess(3, &access), E_POINTER);
    const Criteria criteria = CriteriaOf(manager.Get());
    EXPECT_EQ(criteria.hr, E_POINTER);
    EXPECT_EQ(criteria.text, "");
    // A good load answers again.
    ASSERT_EQ(manager->LoadSite(3), S_OK);
    EXPECT_EQ(Restricted(manager.Get(), &restricted), S_OK);
    EXPECT_EQ(restricted, VARIANT_TRUE);
  }
}

TEST_F(CategoryManagerTest, WithoutAnOpenSetup) {
  auto manager = Create<IZovCategoryManager>(u"Ledgrin.CategoryManager", IID_IZovCategoryManager);
  const struct {
    const char* label;
    HRESULT (*call)(IZovCategoryManager*);
  } calls[] = {
      {"UserID", [](IZovCategoryManager* m) { return m->put_UserID(1); }},
      {"UserName", [](IZovCategoryManager* m) { return PutName(m, "Ann"); }},
      {"null UserName", [](IZovCategoryManager* m) { return m->put_UserName(nullptr); }},
      {"LoadSite", [](IZovCategoryManager* m) { return m->LoadSite(3); }},
      {"LoadZone", [](IZovCategoryManager* m) { return m->LoadZone(10); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.label);
    CallError e = ErrorOf(c.call(manager.Get()));
    EXPECT_EQ(e.hr, kSetupError) << e;
    EXPECT_EQ(e.description, "Setup not opened.");
  }
  VARIANT_BOOL restricted;
  EXPECT_EQ(Restricted(manager.Get(), &restricted), E_POINTER);
  EXPECT_EQ(manager->Close(), S_OK);

  // A null name is refused also when the setup is open.
  auto opened = OpenManager();
  CallError e = ErrorOf(opened->put_UserName(nullptr));
  EXPECT_EQ(e.hr, kSetupError) << e;
  EXPECT_EQ(e.description, "Setup not opened.");
}

TEST_F(CategoryManagerTest, ASetupDatabaseThatCannotBeOpened) {
  auto manager = Create<IZovCategoryManager>(u"Ledgrin.CategoryManager", IID_IZovCategoryManager);
  Bstr missing(Path("none/setup.db"));
  CallError e = ErrorOf(manager->Open(missing.Get()));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042001)) << e;
  EXPECT_TRUE(e.description.starts_with("Unable to open " + Path("none/setup.db") + ". ")) << e;
  EXPECT_EQ(e.source, "Ledgrin.CategoryManager");
  e = ErrorOf(manager->put_UserID(1));
  EXPECT_EQ(e.description, "Setup not opened.");
  EXPECT_EQ(manager->Close(), S_OK);
}

TEST_F(CategoryManagerTest, ASetupDatabaseWithoutTheCategoryTables) {
  DropTable(Path("setup.db"), "td_category_manager_departments");
  auto manager = Create<IZovCategoryManager>(u"Ledgrin.CategoryManager", IID_IZovCategoryManager);
  Bstr setup(Path("setup.db"));
  CallError e = ErrorOf(manager->Open(setup.Get()));
  EXPECT_TRUE(FAILED(e.hr));
  EXPECT_NE(e.hr & 0xFFFF0000, 0x80040000) << "the engine's own code";
  EXPECT_EQ(e.source, "Ledgrin.CategoryManager");
  // Nothing stays open.
  e = ErrorOf(manager->LoadSite(3));
  EXPECT_EQ(e.description, "Setup not opened.");
}

TEST_F(CategoryManagerTest, OlderSetupVersionsOpenToo) {
  for (const char* version : {"8", "9"}) {
    SCOPED_TRACE(version);
    auto db = dao::OpenDatabase(Path("setup.db"));
    db->Execute(std::string("UPDATE t_zovsetup_settings SET data = '") + version + "' WHERE key_setting = 'Version'");
    db->Close();
    auto manager = OpenManager();
    ASSERT_EQ(manager->put_UserID(1), S_OK);
    ASSERT_EQ(manager->LoadSite(7), S_OK);
    EXPECT_EQ(CriteriaOf(manager.Get()).text, "WHERE ( dept_no = 3 OR dept_no = 12 )");
  }
}

}  // namespace
}  // namespace zov::testing
