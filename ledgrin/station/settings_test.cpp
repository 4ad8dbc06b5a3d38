// "Ledgrin.Settings" on an open station: keys found as literal values,
// Setting and SettingValue written and read back, the table version, and
// the closed object.
#include <gtest/gtest.h>

#include "ledgrin/station/station_test_support.h"

namespace zov::testing {
namespace {

class SettingsTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    if (HasFatalFailure()) return;
    station_ = OpenStation(3);
    settings_ = Create<IZovSettings>(u"Ledgrin.Settings", IID_IZovSettings);
    const HRESULT hr = settings_->Open(station_.Get());
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  }
  void TearDown() override {
    if (settings_) settings_->CloseStation();
    settings_.Reset();
    station_.Reset();
    StationTest::TearDown();
  }

  CallError Put(const std::string& key, const std::string& value) {
    Bstr k(key), v(value);
    return ErrorOf(settings_->put_Setting(k.Get(), v.Get()));
  }
  std::string Get(const std::string& key) {
    Bstr k(key), data;
    EXPECT_EQ(settings_->get_Setting(k.Get(), data.Put()), S_OK);
    return data.Utf8();
  }
  bool Find(const std::string& key) {
    Bstr k(key);
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(settings_->FindFirst(k.Get(), &found), S_OK);
    return found == VARIANT_TRUE;
  }
  std::string Rows(const std::string& key) {
    return QueryText(Path("s3/station.db"),
                     "SELECT count(*) FROM t_settings WHERE key_setting = '" + key + "'");
  }
  std::string Stored(const std::string& key) {
    return QueryText(Path("s3/station.db"), "SELECT data FROM t_settings WHERE key_setting = '" + key + "'");
  }

  ComPtr<IZovStation> station_;
  ComPtr<IZovSettings> settings_;
};

TEST_F(SettingsTest, PutAddsOneRowAndThenEditsIt) {
  EXPECT_EQ(Put("Region", "west").hr, S_OK);
  EXPECT_EQ(Rows("Region"), "1");
  EXPECT_EQ(Put("REGION", "east").hr, S_OK);  // the key compares without regard to case
  EXPECT_EQ(Rows("Region"), "1");
  EXPECT_EQ(Stored("Region"), "east");
  EXPECT_EQ(Get("region"), "east");
}

TEST_F(SettingsTest, KeysAreLiteralValues) {
  // A row whose key equals its data: a key read as a column name would find it.
  auto db = dao::OpenDatabase(Path("s3/station.db"));
  db->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('same', 'same')");
  db->Close();
  const char* keys[] = {"O'Brien", "say \"hi\"", "both ' and \"", "data", "key_setting", "x' OR 'a' = 'a", ""};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(Find(key));
    EXPECT_EQ(Get(key), "");
    ASSERT_EQ(Put(key, std::string("v:") + key).hr, S_OK);
    EXPECT_TRUE(Find(key));
    EXPECT_EQ(Get(key), std::string("v:") + key);
  }
  EXPECT_EQ(QueryText(Path("s3/station.db"), "SELECT count(*) FROM t_settings"),
            std::to_string(3 + std::size(keys)));
}

TEST_F(SettingsTest, SettingValueKeepsNullAndReturnsText) {
  auto db = dao::OpenDatabase(Path("s3/station.db"));
  db->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('Blank', NULL)");
  db->Close();
  EXPECT_EQ(Get("Blank"), "");

  const struct {
    const char* key;
    Variant value;
    const char* stored;       // "<null>" for Null
    VARTYPE readType;
    const char* readText;
  } cases[] = {
      {"A", Variant::Null(), "<null>", VT_NULL, ""},
      {"B", Variant::FromLong(42), "42", VT_BSTR, "42"},
      {"C", Variant(), "", VT_BSTR, ""},
      {"D", Variant::FromString("text"), "text", VT_BSTR, "text"},
      {"E", Variant::FromDouble(2.5), "2.5", VT_BSTR, "2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Bstr key(c.key);
    ASSERT_EQ(settings_->put_SettingValue(key.Get(), *c.value.Get()), S_OK);
    EXPECT_EQ(Stored(c.key), c.stored);
    Variant read;
    ASSERT_EQ(settings_->get_SettingValue(key.Get(), read.Put()), S_OK);
    ASSERT_EQ(read.Type(), c.readType);
    if (c.readType == VT_BSTR) {
      EXPECT_EQ(Utf8FromBstr(read.Get()->bstrVal), c.readText);
    }
  }
  Bstr missing("Missing");
  Variant read = Variant::FromLong(1);
  EXPECT_EQ(settings_->get_SettingValue(missing.Get(), read.Put()), S_OK);
  EXPECT_EQ(read.Type(), VT_NULL);
}

TEST_F(SettingsTest, AValueWithoutTextIsRefusedAndTheRowKept) {
  ASSERT_EQ(Put("Kept", "old").hr, S_OK);
  Bstr key("Kept");
  // An object without a default value has no text form.
  ComPtr<IDispatch> object = Create<IDispatch>(u"Wirrow.DriveOverrider", IID_IDispatch);
  Variant value = Variant::FromDispatch(object.Get());
  CallError e = ErrorOf(settings_->put_SettingValue(key.Get(), *value.Get()));
  EXPECT_TRUE(FAILED(e.hr)) << e;
  EXPECT_EQ(e.source, "Ledgrin.Settings");
  EXPECT_EQ(Stored("Kept"), "old");
  Bstr fresh("Fresh");
  EXPECT_TRUE(FAILED(settings_->put_SettingValue(fresh.Get(), *value.Get())));
  EXPECT_EQ(Rows("Fresh"), "0");
}

TEST_F(SettingsTest, TableVersionReadsTheRowOrZero) {
  SHORT version = -1;
  EXPECT_EQ(settings_->get_TableVersion(&version), S_OK);
  EXPECT_EQ(version, 12);
  auto db = dao::OpenDatabase(Path("s3/station.db"));
  db->Execute("DELETE FROM t_settings WHERE key_setting = 'TableVersion'");
  db->Close();
  EXPECT_EQ(settings_->get_TableVersion(&version), S_OK);
  EXPECT_EQ(version, 0);
}

TEST_F(SettingsTest, AKeyHasOneRowAndFindNextNoSecond) {
  auto db = dao::OpenDatabase(Path("s3/station.db"));
  db->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('Twice', 'one')");
  db->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('Other', 'x')");
  // The key compares without regard to case, and each key has one row.
  try {
    db->Execute("INSERT INTO t_settings (key_setting, data) VALUES ('twice', 'two')");
    ADD_FAILURE() << "a second row of a key was added";
  } catch (const dao::DaoException& e) {
    EXPECT_EQ(e.jetError(), dao::kJetDuplicateKey);
  }
  db->Close();
  Bstr key("TWICE"), field("data");
  VARIANT_BOOL found = VARIANT_FALSE;
  // The dynaset was opened before these rows: Requery by opening again.
  settings_->Open(station_.Get());
  ASSERT_EQ(settings_->FindFirst(key.Get(), &found), S_OK);
  ASSERT_EQ(found, VARIANT_TRUE);
  Variant data;
  settings_->GetFieldValue(field.Get(), data.Put());
  EXPECT_EQ(Utf8FromBstr(data.Get()->bstrVal), "one");
  ASSERT_EQ(settings_->FindNext(key.Get(), &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);
  // A failed find keeps the row.
  settings_->GetFieldValue(field.Get(), data.Put());
  EXPECT_EQ(Utf8FromBstr(data.Get()->bstrVal), "one");
}

TEST_F(SettingsTest, TextKeepsLoneSurrogatesApartAndALeadingByteOrderMark) {
  // "A", a lone high surrogate, "B": the "B" stays a character of its own.
  const std::u16string cases[][2] = {
      {u"A\xD800" u"B", u"A\xFFFD" u"B"},
      {u"\xFEFF" u"start", u"\xFEFF" u"start"},
  };
  for (const auto& c : cases) {
    Bstr key("Units"), value(c[0]), data;
    ASSERT_EQ(settings_->put_Setting(key.Get(), value.Get()), S_OK);
    ASSERT_EQ(settings_->get_Setting(key.Get(), data.Put()), S_OK);
    EXPECT_TRUE(std::u16string(BstrView(data.Get())) == c[1]);
    Variant v = Variant::FromString(std::u16string_view(c[0]));
    ASSERT_EQ(settings_->put_SettingValue(key.Get(), *v.Get()), S_OK);
    Variant back;
    ASSERT_EQ(settings_->get_SettingValue(key.Get(), back.Put()), S_OK);
    EXPECT_TRUE(std::u16string(BstrView(back.Get()->bstrVal)) == c[1]);
  }
}

TEST_F(SettingsTest, BrowsingTheRows) {
  VARIANT_BOOL more = VARIANT_FALSE;
  std::vector<std::string> keys;
  Bstr field("key_setting");
  for (settings_->MoveFirst(&more); more; settings_->MoveNext(&more)) {
    Variant key;
    ASSERT_EQ(settings_->GetFieldValue(field.Get(), key.Put()), S_OK);
    ASSERT_EQ(key.Type(), VT_BSTR);
    keys.push_back(Utf8FromBstr(key.Get()->bstrVal));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"TableVersion", "Name"}));
  // At the end MoveNext stays there; MovePrev comes back.
  EXPECT_EQ(settings_->MoveNext(&more), S_OK);
  EXPECT_EQ(more, VARIANT_FALSE);
  EXPECT_EQ(settings_->MovePrev(&more), S_OK);
  EXPECT_EQ(more, VARIANT_TRUE);
  // No current row, or no such column: the engine's error.
  Bstr unknown("no_such_column");
  Variant value;
  CallError e = ErrorOf(settings_->GetFieldValue(unknown.Get(), value.Put()));
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x800A0000 | 3265)) << e;
  EXPECT_EQ(e.source, "Ledgrin.Settings");
  EXPECT_EQ(settings_->GetFieldValue(field.Get(), nullptr), E_POINTER);
}

TEST_F(SettingsTest, AnEmptyTableHasNoFirstRow) {
  auto db = dao::OpenDatabase(Path("s3/station.db"));
  db->Execute("DELETE FROM t_settings");
  db->Close();
  settings_->Open(station_.Get());
  VARIANT_BOOL more = VARIANT_TRUE;
  EXPECT_EQ(settings_->MoveFirst(&more), S_OK);
  EXPECT_EQ(more, VARIANT_FALSE);
  EXPECT_EQ(settings_->MoveNext(&more), S_OK);
  EXPECT_EQ(more, VARIANT_FALSE);
}

TEST_F(SettingsTest, AClosedObjectReportsStationNotSetup) {
  settings_->CloseStation();
  Bstr key("Name"), value("v"), data;
  Variant v;
  VARIANT_BOOL found;
  SHORT version;
  const HRESULT results[] = {
      settings_->put_Setting(key.Get(), value.Get()),     settings_->get_Setting(key.Get(), data.Put()),
      settings_->FindFirst(key.Get(), &found),            settings_->get_TableVersion(&version),
      settings_->put_SettingValue(key.Get(), *v.Get()),   settings_->get_SettingValue(key.Get(), v.Put()),
      settings_->GetFieldValue(key.Get(), v.Put()),
  };
  for (HRESULT hr : results) {
    CallError e = ErrorOf(hr);
    EXPECT_EQ(e.hr, E_POINTER);
  }
  CallError e = ErrorOf(settings_->FindNext(key.Get(), &found));
  EXPECT_EQ(e.hr, E_POINTER);
  EXPECT_EQ(e.description, "Station not setup.");
  EXPECT_EQ(e.source, "Ledgrin.Settings");
}

}  // namespace
}  // namespace zov::testing
