// The six accounting readers through the registered libledgrin.so into the
// trace builder: each against its expected trace (testdata/*.trace), with
// the builder asking for date order and without; the frame's answers on
// every reader; builders that refuse or fail; broken books.
#include <sqlite3.h>

#include <cstdlib>

#include "ledgrin/interchange/export_readers_test_support.h"
#include "platform/com/dispatch_driver.h"

namespace zov::testing {
namespace {

constexpr const char* kReaderProgIds[] = {
    "Ledgrin.APInvoices",
    "Ledgrin.ARInvoices",
    "Ledgrin.ARPayments",
    "Ledgrin.BusinessWorksNegativeARPaymentsReader",
    "Ledgrin.QuickBooksNegativeARInvoicesReader",
    "Ledgrin.QuickBooksNegativeARPaymentsReader",
};

// The trace without its indentation (the recorder indents accepted
// elements only).
std::string Unindented(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && c == ' ') continue;
    out += c;
    lineStart = c == '\n';
  }
  return out;
}

// The lines of a trace up to (not including) line `count`.
std::string FirstLines(const std::string& text, int count) {
  size_t at = 0;
  for (int i = 0; i < count && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

class AccountingReadersTest : public ExportReadersTest {
 protected:
  // A reader by ProgID, late bound, opened on site 1 over the test period.
  DispatchDriver Reader(const char* progId) {
    DispatchDriver reader;
    reader.CreateDispatch(progId);
    reader.Call("Open", {Variant::FromUnknown(station_.Get())});
    reader.Put("BeginDate", Variant::FromDate(kPeriodBegin));
    reader.Put("EndDate", Variant::FromDate(kPeriodEnd));
    return reader;
  }

  // Build into the trace builder; the outcome and the trace.
  struct Built {
    HRESULT hr = S_OK;
    std::string error;
    std::string trace;
  };
  Built Build(const DispatchDriver& reader, IUnknown* builder = nullptr) {
    Built b;
    try {
      reader.Call("Build", {Variant::FromUnknown(builder ? builder : trace_.Get())});
    } catch (const ComError& e) {
      b.hr = e.hr();
      b.error = e.description();
    }
    b.trace = TakeTrace();
    return b;
  }

  // Raw SQL on a file, beside the station's own connections (DROP and
  // DELETE of whole tables, which the database layer does not offer).
  void RawSql(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path(file).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
};

TEST_F(AccountingReadersTest, EachReaderSendsItsExpectedTrace) {
  struct Case {
    const char* progId;
    bool dateOrder;
    const char* expected;
  };
  const Case cases[] = {
      {"Ledgrin.APInvoices", false, "ap_invoices.trace"},
      {"Ledgrin.APInvoices", true, "ap_invoices_by_date.trace"},
      {"Ledgrin.ARInvoices", false, "ar_invoices.trace"},
      {"Ledgrin.ARInvoices", true, "ar_invoices_by_date.trace"},
      {"Ledgrin.ARPayments", false, "ar_payments.trace"},
      {"Ledgrin.BusinessWorksNegativeARPaymentsReader", false, "bw_negative_payments.trace"},
      {"Ledgrin.QuickBooksNegativeARPaymentsReader", false, "qb_negative_payments.trace"},
      // Always by the day the sale was taken.
      {"Ledgrin.QuickBooksNegativeARInvoicesReader", false, "qb_negative_invoices.trace"},
      {"Ledgrin.QuickBooksNegativeARInvoicesReader", true, "qb_negative_invoices.trace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.progId) + (c.dateOrder ? " by date" : ""));
    DispatchDriver reader = Reader(c.progId);
    // Texts each reader has; those it does not send change nothing.
    for (const char* property : {"VarianceAccount", "DefaultChargesaleAR"}) {
      try {
        reader.Put(property, Variant::FromString(std::string(property) == "VarianceAccount" ? "9999" : "1250"));
      } catch (const ComError&) {  // not a property of this reader
      }
    }
    EXPECT_EQ(trace_->put_DateOrder(c.dateOrder ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    const Built b = Build(reader);
    EXPECT_EQ(b.hr, S_OK) << b.error;
    EXPECT_EQ(b.trace, ExpectedTrace(c.expected));
  }
}

TEST_F(AccountingReadersTest, TheFrameAnswersAlikeOnEveryReader) {
  auto other = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);  // no builder
  for (const char* progId : kReaderProgIds) {
    SCOPED_TRACE(progId);
    DispatchDriver fresh;
    fresh.CreateDispatch(progId);
    EXPECT_EQ(fresh.Get("BeginDate").Get()->date, 0.0);
    EXPECT_EQ(fresh.Get("EndDate").Get()->date, 0.0);
    EXPECT_EQ(fresh.Get("Station").Get()->iVal, 0);
    // Not open: the builder is checked first, then the station.
    Built b = Build(fresh);
    EXPECT_EQ(b.hr, E_POINTER);
    EXPECT_EQ(b.error, "Station not setup.");

    DispatchDriver reader = Reader(progId);
    EXPECT_EQ(reader.Get("Station").Get()->iVal, 1);
    try {
      reader.Call("Build", {Variant::FromUnknown(nullptr)});
      ADD_FAILURE() << "a null builder was taken";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), static_cast<HRESULT>(0x80042015));
      EXPECT_EQ(e.description(), "Builder passed in was NULL");
      EXPECT_EQ(e.source(), progId);
    }
    b = Build(reader, other.Get());
    EXPECT_EQ(b.hr, E_NOINTERFACE);
    EXPECT_EQ(b.trace, "");
    // A period the wrong way round selects nothing.
    reader.Put("BeginDate", Variant::FromDate(kPeriodEnd));
    reader.Put("EndDate", Variant::FromDate(kPeriodBegin));
    b = Build(reader);
    EXPECT_EQ(b.hr, S_OK) << b.error;
    EXPECT_EQ(b.trace, "");
    reader.Call("CloseStation");
    EXPECT_EQ(reader.Get("Station").Get()->iVal, 0);
    EXPECT_EQ(Build(reader).error, "Station not setup.");
  }
}

TEST_F(AccountingReadersTest, TextPropertiesAndTheStationValue) {
  auto ap = OpenReader<IZovAPInvoices>(u"Ledgrin.APInvoices", IID_IZovAPInvoices);
  Bstr text;
  EXPECT_EQ(ap->get_SiteReference(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "");
  EXPECT_EQ(ap->put_SiteReference(Bstr("NORTH-1").Get()), S_OK);
  EXPECT_EQ(ap->put_SiteReference(nullptr), E_POINTER);
  EXPECT_EQ(ap->get_SiteReference(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "NORTH-1");
  EXPECT_EQ(ap->get_SiteReference(nullptr), E_POINTER);
  DATE date = 1;
  EXPECT_EQ(ap->get_BeginDate(&date), S_OK);
  EXPECT_EQ(date, kPeriodBegin);
  EXPECT_EQ(ap->get_EndDate(nullptr), E_POINTER);

  // The invoice readers send the site reference in place of ZOV001 (the A/P
  // reader's site number stays 1); the payments reader keeps the site's own.
  EXPECT_EQ(ap->Build(trace_.Get()), S_OK);
  std::string trace = TakeTrace();
  EXPECT_NE(trace.find("  V station=NORTH-1\n  V site_number=1\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("ZOV001"), std::string::npos);

  for (const char* progId : {"Ledgrin.ARInvoices", "Ledgrin.QuickBooksNegativeARInvoicesReader", "Ledgrin.ARPayments"}) {
    DispatchDriver reader = Reader(progId);
    reader.Put("SiteReference", Variant::FromString("NORTH-1"));
    const Built b = Build(reader);
    const bool sent = std::string(progId) != "Ledgrin.ARPayments";
    EXPECT_EQ(b.trace.find("V station=NORTH-1") != std::string::npos, sent) << progId;
    EXPECT_EQ(b.trace.find("V station=ZOV001") != std::string::npos, !sent) << progId;
  }
}

TEST_F(AccountingReadersTest, ARefusingBuilderStillGetsTheValuesAndChildren) {
  EXPECT_EQ(trace_->put_Refuse(Bstr("Invoice,Detail").Get()), S_OK);
  DispatchDriver reader = Reader("Ledgrin.ARInvoices");
  reader.Put("VarianceAccount", Variant::FromString("9999"));
  reader.Put("DefaultChargesaleAR", Variant::FromString("1250"));
  const Built b = Build(reader);
  EXPECT_EQ(b.hr, S_OK);
  std::string expected = ExpectedTrace("ar_invoices.trace");
  for (const char* name : {"C Invoice\n", "C Detail\n"})
    for (size_t at = 0; (at = expected.find(name, at)) != std::string::npos; ++at) expected[at] = 'R';
  EXPECT_EQ(Unindented(b.trace), Unindented(expected));
}

TEST_F(AccountingReadersTest, AFailingBuilderEndsTheWalkWithItsError) {
  struct Case {
    const char* progId;
    const char* expected;
    int failAt;
  };
  for (const Case& c : {Case{"Ledgrin.APInvoices", "ap_invoices.trace", 20},
                        Case{"Ledgrin.ARPayments", "ar_payments.trace", 3},
                        Case{"Ledgrin.QuickBooksNegativeARInvoicesReader", "qb_negative_invoices.trace", 1}}) {
    SCOPED_TRACE(c.progId);
    DispatchDriver reader = Reader(c.progId);
    EXPECT_EQ(trace_->put_FailAt(c.failAt), S_OK);
    const Built b = Build(reader);
    EXPECT_EQ(b.hr, static_cast<HRESULT>(0x80042015));
    EXPECT_EQ(b.error, "Trace builder failed at call " + std::to_string(c.failAt) + ".");
    // What came before the failing call stays sent; nothing follows it.
    EXPECT_EQ(b.trace, FirstLines(ExpectedTrace(c.expected), c.failAt - 1));
    EXPECT_EQ(trace_->put_FailAt(0), S_OK);
  }
}

TEST_F(AccountingReadersTest, AccountsThatDoNotExistSendNoValueAtAll) {
  RawSql("s1/station.db", "DELETE FROM t_accounts WHERE account_no IN ('A/R', 'SALES TAX', 'CASH')");
  for (const char* progId : {"Ledgrin.ARInvoices", "Ledgrin.ARPayments", "Ledgrin.QuickBooksNegativeARPaymentsReader",
                             "Ledgrin.QuickBooksNegativeARInvoicesReader"}) {
    const Built b = Build(Reader(progId));
    EXPECT_EQ(b.hr, S_OK) << progId << " " << b.error;
    EXPECT_NE(b.trace.find("  V id="), std::string::npos) << progId;
    for (const char* value : {"V ar_gl=", "V sales_tax_gl=1", "V sales_tax_gl=2", "V cash_gl="})
      EXPECT_EQ(b.trace.find(value), std::string::npos) << progId << " " << value;
  }
}

// A fuel line's amount that is no finite number fails the A/P build with
// 8213, naming the column and its text, where atof sent 0, the leading
// digits or "inf"; the invoice's lines before it stay sent.
TEST_F(AccountingReadersTest, FuelAmountsThatAreNoNumbersFailTheBuild) {
  struct Case {
    const char* sql;
    const char* error;
  };
  const Case cases[] = {
      {"UPDATE txd_fuel_delivery SET total = 'abc' WHERE id = 502 AND tank_no = 1",
       "Type mismatch in element total: \"abc\""},
      {"UPDATE txd_fuel_delivery SET additional_cost = '12abc' WHERE id = 502 AND tank_no = 1",
       "Type mismatch in element additional_cost: \"12abc\""},
      {"UPDATE txd_fuel_delivery SET total = 'NaN' WHERE id = 502 AND tank_no = 1",
       "Type mismatch in element total: \"NaN\""},
      {"UPDATE txd_fuel_delivery_taxes SET amount = 9e999 WHERE id = 502 AND tank_no = 1 AND amount = 0.25",
       "Type mismatch in element amount: \"Infinity\""},
  };
  const std::string sent = ExpectedTrace("ap_invoices.trace");
  const std::string beforeFuel = sent.substr(0, sent.find("  C Detail\n    V amount=104.00"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    RawSql("s1/station.db",
           "UPDATE txd_fuel_delivery SET total = 100, additional_cost = 2.5 WHERE id = 502 AND tank_no = 1;"
           "UPDATE txd_fuel_delivery_taxes SET amount = 0.25 WHERE id = 502 AND tank_no = 1 AND amount <> 1.25");
    RawSql("s1/station.db", c.sql);
    DispatchDriver reader = Reader("Ledgrin.APInvoices");
    reader.Put("VarianceAccount", Variant::FromString("9999"));
    const Built b = Build(reader);
    EXPECT_EQ(b.hr, static_cast<HRESULT>(0x80042015));
    EXPECT_EQ(b.error, c.error);
    EXPECT_EQ(b.trace, beforeFuel);
  }
}

TEST_F(AccountingReadersTest, BrokenBooksFailWithTheEnginesError) {
  // Without site 1's row in t_current the payments readers have no site:
  // they fail before anything is sent.
  RawSql("s1/station.db", "DELETE FROM t_current");
  for (const char* progId : {"Ledgrin.ARPayments", "Ledgrin.BusinessWorksNegativeARPaymentsReader",
                             "Ledgrin.QuickBooksNegativeARPaymentsReader"}) {
    const Built b = Build(Reader(progId));
    EXPECT_EQ(b.hr & 0xFFFF0000, static_cast<HRESULT>(0x800A0000)) << progId << " " << b.error;
    EXPECT_EQ(b.trace, "") << progId;
  }
  // A corporate database without contacts fails the A/P reader inside the
  // first invoice, after its due date.
  RawSql("corp/corp.db", "DROP TABLE t_contacts");
  Built b = Build(Reader("Ledgrin.APInvoices"));
  EXPECT_EQ(b.hr & 0xFFFF0000, static_cast<HRESULT>(0x800A0000)) << b.error;
  EXPECT_NE(b.error.find("t_contacts"), std::string::npos) << b.error;
  EXPECT_EQ(b.trace, FirstLines(ExpectedTrace("ap_invoices.trace"), 7));
  // ... and one without A/P charges before anything is sent.
  RawSql("corp/corp.db", "DROP TABLE tx_ap");
  b = Build(Reader("Ledgrin.APInvoices"));
  EXPECT_EQ(b.hr & 0xFFFF0000, static_cast<HRESULT>(0x800A0000)) << b.error;
  EXPECT_NE(b.error.find("tx_ap"), std::string::npos) << b.error;
  EXPECT_EQ(b.trace, "");
}

}  // namespace
}  // namespace zov::testing
