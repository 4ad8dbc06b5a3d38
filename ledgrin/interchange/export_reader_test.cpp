// The export readers' frame in process: the Build steps before the walk,
// the period condition, the text properties and the value rules. The walk
// itself (refused and failing builders, database errors) is shown through
// the readers in the export readers' tests.
#include "ledgrin/interchange/export_reader.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>

#include "ledgrin/base/com_test_support.h"
#include "ledgrin/base/db_test_support.h"
#include "ledgrin/interchange/export_values.h"
#include "platform/comserver/com_error.h"

namespace zov {
namespace {

using testing::ErrorOf;

// A reader's station part that is never opened.
class UnopenedReader final : public CZovStationData {
 public:
  UnopenedReader() : CZovStationData(u"Ledgrin.ARInvoices") {}

 protected:
  HRESULT OnOpen(IZovStation*) override { return S_OK; }
  void OnReset() override {}
};

// A builder that records nothing and answers the date-order request of the
// A/R invoice reader when told to; it counts the requests.
class FrameBuilder final : public testing::TestObject<IZovHierarchyDataBuilder> {
 public:
  FrameBuilder() : TestObject(IID_IZovHierarchyDataBuilder) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, kArInvoicesByDateIid)) {
      ++dateRequests;
      if (!answersDateOrder) {
        *ppv = nullptr;
        return E_NOINTERFACE;
      }
      *ppv = static_cast<IZovHierarchyDataBuilder*>(this);
      AddRef();
      return S_OK;
    }
    return TestObject::QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE Create(BSTR, VARIANT_BOOL* Result) override {
    *Result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddValue(BSTR, BSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Done() override { return S_OK; }

  bool answersDateOrder = false;
  int dateRequests = 0;
};

// An object that is no builder.
class NoBuilder final : public testing::TestObject<IDispatch> {
 public:
  NoBuilder() : TestObject(IID_IDispatch) {}
};

TEST(ExportReaderFrame, StepsBeforeTheWalk) {
  UnopenedReader reader;
  bool walked = false;
  auto walk = [&](ExportWalk&) { walked = true; };

  // A null builder: 8213 and the reader's ProgID as the source.
  HRESULT hr = RunExportBuild(reader, nullptr, &kArInvoicesByDateIid, walk);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80042015));
  const testing::CallError error = ErrorOf(hr);
  EXPECT_EQ(error.description, "Builder passed in was NULL");
  EXPECT_EQ(error.source, "Ledgrin.ARInvoices");

  // No builder: its QueryInterface's code, no error info.
  NoBuilder other;
  SetErrorInfo(0, nullptr);
  hr = RunExportBuild(reader, &other, &kArInvoicesByDateIid, walk);
  EXPECT_EQ(hr, E_NOINTERFACE);
  ComPtr<IErrorInfo> info;
  EXPECT_EQ(GetErrorInfo(0, info.Put()), S_FALSE);
  EXPECT_EQ(other.refs, 1u);

  // A builder, the date order asked and released at once, then the reader
  // that is not open.
  for (bool answers : {false, true}) {
    FrameBuilder builder;
    builder.answersDateOrder = answers;
    hr = RunExportBuild(reader, &builder, &kArInvoicesByDateIid, walk);
    EXPECT_EQ(hr, E_POINTER);
    EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
    EXPECT_EQ(builder.dateRequests, 1);
    EXPECT_EQ(builder.refs, 1u);
  }
  // A reader that asks no date order does not ask.
  FrameBuilder plain;
  RunExportBuild(reader, &plain, nullptr, walk);
  EXPECT_EQ(plain.dateRequests, 0);
  EXPECT_FALSE(walked);
}

TEST(ExportReaderFrame, PeriodBoundsAreInclusiveToTheSecond) {
  // 7 March 2024 06:00:00 and 23:59:59.
  const DATE begin = 45358.25;
  const DATE end = 45358 + 86399.0 / 86400;
  const PeriodConditions period = MakePeriodConditions(begin, end);
  EXPECT_EQ(period.begin, "t_sequence.seq_dttm >= #3/7/2024 06:00:00#");
  EXPECT_EQ(period.end, "t_sequence.seq_dttm <= #3/7/2024 23:59:59#");
  EXPECT_EQ(MakePeriodConditions(0, 0).begin, "t_sequence.seq_dttm >= #12/30/1899 00:00:00#");
  EXPECT_EQ(FillStatement("SELECT id FROM t WHERE %s AND %s %s", {period.begin, period.end, "ORDER BY id"}),
            "SELECT id FROM t WHERE " + period.begin + " AND " + period.end + " ORDER BY id");
  EXPECT_EQ(FillStatement("%s-%s", {"a"}), "a-%s");
}

TEST(ExportReaderFrame, TextPropertyKeepsItsTextOnANullPut) {
  StoredText text;
  Bstr out;
  EXPECT_EQ(text.Get(out.Put()), S_OK);
  EXPECT_EQ(out.Utf8(), "");
  EXPECT_EQ(text.Put(Bstr("4000").Get()), S_OK);
  EXPECT_EQ(text.Put(nullptr), E_POINTER);
  EXPECT_EQ(text.Text(), "4000");
  EXPECT_EQ(text.Put(Bstr("").Get()), S_OK);
  EXPECT_EQ(text.Text(), "");
  EXPECT_EQ(text.Get(nullptr), E_POINTER);
}

TEST(ExportReaderValues, MoneyDateFlagAndStationTexts) {
  struct Case {
    Variant value;
    const char* money;
  };
  const Case money[] = {
      {Variant::FromDouble(0.004), "0.00"},  {Variant::FromDouble(-0.009), "0.00"},
      {Variant::FromDouble(0.01), "0.01"},   {Variant::FromDouble(-0.01), "-0.01"},
      {Variant::FromDouble(12.5), "12.5"},   {Variant::FromDouble(25.18), "25.18"},
      {Variant::Null(), "0.00"},             {Variant::FromString("abc"), "0.00"},
      {Variant::FromLong(-40), "-40"},
  };
  for (const Case& c : money) EXPECT_EQ(MoneyText(c.value), c.money) << ColumnText(c.value);

  EXPECT_EQ(ColumnText(Variant::FromDouble(12.50)), "12.5");
  EXPECT_EQ(ColumnText(Variant::Null()), "");

  EXPECT_EQ(DateText(Variant::FromDate(45358)), "3/7/2024");
  EXPECT_EQ(DateText(Variant::FromDate(45358.25)), "3/7/2024 6:00:00 AM");
  EXPECT_EQ(DateText(Variant::Null()), "12:00:00 AM");
  EXPECT_THROW(DateText(Variant::FromString("no date")), VariantConversionError);

  EXPECT_EQ(FlagText(Variant::FromLong(-1)), "1");
  EXPECT_EQ(FlagText(Variant::FromLong(2)), "1");
  EXPECT_EQ(FlagText(Variant::FromLong(0)), "0");
  EXPECT_EQ(FlagText(Variant::Null()), "0");

  EXPECT_EQ(StationText("", 7), "ZOV007");
  EXPECT_EQ(StationText("", 1234), "ZOV1234");
  EXPECT_EQ(StationText("NORTH-7", 7), "NORTH-7");

  EXPECT_EQ(NegatedAmountText(-12.5), "12.500000");
  EXPECT_EQ(NegatedAmountText(-40), "40.000000");
}

TEST(ExportReaderValues, ExternalIdPrefersTheContactsOwn) {
  testing::TempDir dir;
  const std::string path = dir.File("corp.db");
  testing::MakeDatabase(path, "station.sql",
                        {"INSERT INTO t_contacts (contact_id, type, external_id) VALUES ('C100', 'C', 'EXT-77')",
                         "INSERT INTO t_contacts (contact_id, type, external_id) VALUES ('V1', 'V', 'VEND-1')",
                         "INSERT INTO t_contacts (contact_id, type, external_id) VALUES ('C200', 'C', NULL)",
                         "INSERT INTO t_contacts (contact_id, type, external_id) VALUES ('O''Neil', 'C', 'EXT-Q')"});
  auto db = dao::OpenDatabase(path);
  const std::string_view customer = "C";
  EXPECT_EQ(ExternalId(*db, Variant::FromString("C100"), customer), "EXT-77");
  EXPECT_EQ(ExternalId(*db, Variant::FromString("c100"), customer), "EXT-77");  // ids compare in any case
  EXPECT_EQ(ExternalId(*db, Variant::FromString("V1"), customer), "V1");        // another type
  EXPECT_EQ(ExternalId(*db, Variant::FromString("V1"), std::nullopt), "VEND-1");
  EXPECT_EQ(ExternalId(*db, Variant::FromString("C200"), customer), "C200");    // empty external id
  EXPECT_EQ(ExternalId(*db, Variant::FromString("C999"), customer), "C999");    // no contact
  EXPECT_EQ(ExternalId(*db, Variant::FromString("O'Neil"), customer), "EXT-Q");  // a value, not SQL
  EXPECT_EQ(ExternalId(*db, Variant::Null(), customer), "");
  db->Close();
  // A corporate database without contacts.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, "DROP TABLE t_contacts", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  db = dao::OpenDatabase(path);
  EXPECT_THROW(ExternalId(*db, Variant::FromString("C100"), customer), dao::DaoException);
}

}  // namespace
}  // namespace zov
