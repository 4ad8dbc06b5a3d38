// "Ledgrin.CreditCardVerificationTemp" through the registered
// libledgrin.so, on a work database made from card_verify.sql, with a
// string mapper that records what it was asked: matching by date (with the
// tolerance), batch, amount and site, exceptions, UNKNOWN dates, equal
// lines finding equal deposits, the chargebacks spread at release, the
// protocol's refusals and the input the object must survive.
#include <gtest/gtest.h>

#include <map>

#include "ledgrin/base/com_test_support.h"
#include "ledgrin/posting/receivables_test_support.h"
#include "platform/comserver/com_error.h"
#include "zovstringmap_idl.h"

namespace zov::testing {
namespace {

constexpr HRESULT kVerifyBuilderError = static_cast<HRESULT>(0x80040000 | 8213);

// A string mapper that answers from its pairs and records every look-up.
class RecordingStringMap final : public TestObject<IZovStringBuilder> {
 public:
  RecordingStringMap() : TestObject(IID_IZovStringBuilder) {}
  HRESULT STDMETHODCALLTYPE Add(BSTR source, BSTR destination) override {
    pairs[Utf8FromBstr(source)] = Utf8FromBstr(destination);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Lookup(BSTR source, BSTR* destination) override {
    *destination = nullptr;
    const std::string key = Utf8FromBstr(source);
    asked.push_back(key);
    if (failing) return SetComErrorInfoText(u"Recording.Map", "broken", 0);
    const auto it = pairs.find(key);
    if (it == pairs.end()) return S_FALSE;
    *destination = Bstr(it->second).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LookupAll(BSTR, VARIANT* v) override {
    VariantInit(v);
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Clear() override {
    pairs.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAll(VARIANT* k, VARIANT* v) override {
    VariantInit(k);
    VariantInit(v);
    return E_NOTIMPL;
  }

  bool failing = false;
  std::map<std::string, std::string> pairs;
  std::vector<std::string> asked;
};

using ReportLineValues = std::vector<std::pair<const char*, const char*>>;

class CardVerifyTest : public ReceivablesFixture {
 protected:
  void SetUp() override {
    ReceivablesFixture::SetUp();
    MakeDatabase(Path("work/verify.db"), "card_verify.sql", {});
    map_.pairs["Store 3"] = "3";
  }
  void TearDown() override {
    verifier_.Reset();
    EXPECT_EQ(map_.refs, 1u);
    ReceivablesFixture::TearDown();
  }
  void Deposit(const char* date, const char* batch, double amount, int site = 3) {
    char sql[256];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO t_verify_temp ([date], batch_no, amount, site_no, fee, net, verified, changed) "
                  "VALUES (#%s#, '%s', %.2f, %d, 0, 0, False, False)",
                  date, batch, amount, site);
    RunOn("work/verify.db", {sql});
  }
  void OpenVerifier(bool withMapper = true) {
    verifier_ = Create<IZovCreditCardVerificationTemp>(u"Ledgrin.CreditCardVerificationTemp",
                                                       IID_IZovCreditCardVerificationTemp);
    Bstr location(Path("work/verify.db"));
    ASSERT_EQ(verifier_->put_Location(location.Get()), S_OK);
    const HRESULT hr = verifier_->Open(Station(3).Get());
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
    if (withMapper) {
      ASSERT_EQ(verifier_->SetStringMapper(&map_), S_OK);
    }
  }
  HRESULT Send(const ReportLineValues& line) {
    VARIANT_BOOL accepted = VARIANT_FALSE;
    Bstr verify("Verify");
    HRESULT hr = verifier_->Create(verify.Get(), &accepted);
    if (FAILED(hr)) return hr;
    EXPECT_EQ(accepted, VARIANT_TRUE);
    for (const auto& [name, value] : line) {
      Bstr n(name), v(value);
      EXPECT_EQ(verifier_->AddValue(n.Get(), v.Get()), S_OK);
    }
    return verifier_->Done();
  }
  // The usual line of the March batch 0123 at "Store 3".
  static ReportLineValues Usual(const char* date = "3/15/2024", const char* amount = "250.00",
                                const char* chargeback = "4.10", const char* batch = "0123") {
    return {{"Station", "Store 3"}, {"Batch", batch},           {"InvDate", date},
            {"InvAmount", amount},  {"Chargeback", chargeback}, {"EFTAmount", ""}};
  }
  // Releases the object: the chargeback allocation runs.
  void Release() {
    if (verifier_) verifier_->CloseStation();
    verifier_.Reset();
  }
  std::string Deposits() {
    return RowsOn(
        "work/verify.db",
        "SELECT batch_no, amount, verified, verified_seq_no, fee, net, changed FROM t_verify_temp ORDER BY id");
  }
  std::string Report() {
    return RowsOn("work/verify.db",
                  "SELECT imported, exception, inv_date, batch, location, marlix_mapped_site, inv_amount, fee, net "
                  "FROM t_temp_credit_card_verify_report ORDER BY id");
  }

  RecordingStringMap map_;
  ComPtr<IZovCreditCardVerificationTemp> verifier_;
};

TEST_F(CardVerifyTest, ALineMatchesItsDepositByDateBatchAmountAndSite) {
  Deposit("3/15/2024", "0123", 250, 4);  // another site, found first without one
  Deposit("3/15/2024", "0123", 250);
  OpenVerifier();
  // "Store 3" maps to site 3: the second deposit.
  ASSERT_EQ(Send(Usual()), S_OK);
  EXPECT_EQ(Deposits(), "0123|250|0|<null>|0|0|0;0123|250|-1|57|4.1|245.9|-1");
  // The Station is looked up as received (unmapped here), and stored trimmed.
  ASSERT_EQ(Send({{"Station", " Store 3"},
                  {"Batch", " 0123 "},
                  {"InvDate", "3/15/2024"},
                  {"InvAmount", "250.00"},
                  {"Chargeback", "4.10"}}),
            S_OK);
  EXPECT_EQ(map_.asked, (std::vector<std::string>{"Store 3", " Store 3"}));
  EXPECT_EQ(Deposits(), "0123|250|-1|57|4.1|245.9|-1;0123|250|-1|57|4.1|245.9|-1");
  EXPECT_EQ(Report(), "-1|0|3/15/2024|0123|Store 3|3|250|4.1|245.9;-1|0|3/15/2024|0123|Store 3|<null>|250|4.1|245.9");
}

TEST_F(CardVerifyTest, TheDateToleranceTheExceptionsAndUnknownDates) {
  struct Case {
    const char* what;
    const char* deposit;  // date
    const char* depositBatch;
    LONG days;
    ReportLineValues line;
    const char* verified;  // the deposit's verified flag
    const char* imported;  // the report row: imported|exception
  };
  const Case cases[] = {
      {"two days before", "3/13/2024", "0123", 2, Usual(), "-1", "-1|0"},
      {"two days after, by date and amount", "3/17/2024", "0999", 2, Usual(), "-1", "-1|0"},
      {"three days after", "3/18/2024", "0999", 2, Usual(), "0", "0|0"},
      {"another amount: an exception", "3/15/2024", "0123", 0, Usual("3/15/2024", "251.00"), "0", "0|-1"},
      {"UNKNOWN by batch and amount", "1/1/2024", "0123", 0, Usual("UNKNOWN"), "-1", "-1|0"},
      {"UNKNOWN by amount alone", "1/1/2024", "0999", 0, Usual("UNKNOWN"), "-1", "-1|0"},
      {"a date that is no date", "1/1/2024", "0999", 0, Usual("sometime"), "-1", "-1|0"},
      {"apostrophes dropped", "3/15/2024", "ONeil", 0, Usual("3/15/2024", "250.00", "0", "O'Neil"), "-1", "-1|0"},
      {"an amount that is no number", "3/15/2024", "0123", 0, Usual("3/15/2024", "abc"), "0", "0|-1"},
      {"no date: no match", "3/15/2024", "0123", 0, Usual(""), "0", "0|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Release();
    RawOn("work/verify.db", "DELETE FROM t_verify_temp; DELETE FROM t_temp_credit_card_verify_report;");
    Deposit(c.deposit, c.depositBatch, 250);
    OpenVerifier();
    ASSERT_EQ(verifier_->put_InvDateNumDaysRange(c.days), S_OK);
    LONG days = -1;
    ASSERT_EQ(verifier_->get_InvDateNumDaysRange(&days), S_OK);
    EXPECT_EQ(days, c.days);
    ASSERT_EQ(Send(c.line), S_OK);
    EXPECT_EQ(RowsOn("work/verify.db", "SELECT verified FROM t_verify_temp"), c.verified);
    EXPECT_EQ(RowsOn("work/verify.db", "SELECT imported, exception FROM t_temp_credit_card_verify_report"), c.imported);
  }
}

TEST_F(CardVerifyTest, EqualLinesFindEqualDepositsOneEach) {
  Deposit("3/15/2024", "0123", 250);
  Deposit("3/15/2024", "0123", 250);
  OpenVerifier();
  ASSERT_EQ(Send(Usual()), S_OK);
  ASSERT_EQ(Send(Usual()), S_OK);
  EXPECT_EQ(RowsOn("work/verify.db", "SELECT verified FROM t_verify_temp ORDER BY id"), "-1;-1");
  // A third equal line (a re-run) still matches.
  ASSERT_EQ(Send(Usual()), S_OK);
  EXPECT_EQ(RowsOn("work/verify.db", "SELECT imported FROM t_temp_credit_card_verify_report"), "-1;-1;-1");
}

TEST_F(CardVerifyTest, ChargebacksOfATransferGoToItsDepositsAtRelease) {
  Deposit("3/15/2024", "0201", 100);
  Deposit("3/15/2024", "0202", 200);
  Deposit("3/16/2024", "0301", 80);
  OpenVerifier();
  const auto transfer = [](const char* batch, const char* amount, const char* chargeback, const char* date) {
    return ReportLineValues{{"Station", "Store 3"}, {"Batch", batch},           {"InvDate", date},
                            {"InvAmount", amount},  {"Chargeback", chargeback}, {"EFTAmount", "300.00"}};
  };
  // Two matched lines, then a chargeback of the transfer alone (not a whole cent).
  ASSERT_EQ(Send(transfer("0201", "100.00", "0", "3/15/2024")), S_OK);
  ASSERT_EQ(Send(transfer("0202", "200.00", "0", "3/15/2024")), S_OK);
  ASSERT_EQ(Send(transfer("", "", "6.005", "")), S_OK);
  // Another transfer: three chargebacks and one matched deposit.
  const auto other = [](const char* batch, const char* amount, const char* chargeback) {
    return ReportLineValues{{"Station", "Store 3"}, {"Batch", batch},           {"InvDate", "3/16/2024"},
                            {"InvAmount", amount},  {"Chargeback", chargeback}, {"EFTAmount", "80.00"}};
  };
  ASSERT_EQ(Send(other("0301", "80.00", "1.00")), S_OK);
  ASSERT_EQ(Send(other("", "", "2.00")), S_OK);
  ASSERT_EQ(Send(other("", "", "3.00")), S_OK);
  Release();
  EXPECT_EQ(RowsOn("work/verify.db", "SELECT batch_no, fee, net FROM t_verify_temp ORDER BY id"),
            "0201|6.01|93.99;0202|0|200;0301|6|74");
  EXPECT_EQ(RowsOn("work/verify.db", "SELECT imported, exception, fee FROM t_temp_credit_card_verify_report"),
            "-1|0|0;-1|0|0;-1|0|6.005;-1|0|1;-1|0|2;-1|0|3");
}

TEST_F(CardVerifyTest, AFailingAllocationTakesItselfBackAndTellsTheThread) {
  Deposit("3/15/2024", "0201", 100);
  OpenVerifier();
  const ReportLineValues line = {
      {"Station", "Store 3"}, {"Batch", "0201"}, {"InvDate", "3/15/2024"}, {"InvAmount", "100"}, {"EFTAmount", "100"}};
  ASSERT_EQ(Send(line), S_OK);
  ASSERT_EQ(Send({{"Station", "Store 3"}, {"Chargeback", "2.50"}, {"EFTAmount", "100"}}), S_OK);
  RawOn("work/verify.db",
        "CREATE TRIGGER no_import BEFORE UPDATE ON t_temp_credit_card_verify_report WHEN NEW.imported <> "
        "OLD.imported BEGIN SELECT RAISE(ABORT, 'report locked'); END");
  SetErrorInfo(0, nullptr);
  Release();
  const CallError e = ErrorOf(S_OK);
  EXPECT_EQ(e.source, "Ledgrin.CreditCardVerificationTemp");
  EXPECT_NE(e.description.find("report locked"), std::string::npos) << e.description;
  EXPECT_EQ(RowsOn("work/verify.db", "SELECT fee, net FROM t_verify_temp"), "0|100");
}

TEST_F(CardVerifyTest, TheProtocolAndTheInputTheObjectSurvives) {
  Deposit("3/15/2024", "0123", 250);
  OpenVerifier();
  VARIANT_BOOL accepted = VARIANT_TRUE;
  Bstr other("Deposit"), verify("VERIFY"), station("Station"), text("Store 3");
  // Another element is refused, and its values are dropped.
  ASSERT_EQ(verifier_->Create(other.Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_FALSE);
  EXPECT_EQ(verifier_->AddValue(station.Get(), text.Get()), S_OK);
  EXPECT_EQ(verifier_->Done(), S_OK);
  // An element inside "Verify" fails with an empty text.
  ASSERT_EQ(verifier_->Create(verify.Get(), &accepted), S_OK);
  HRESULT hr = verifier_->Create(verify.Get(), &accepted);
  EXPECT_EQ(hr, kVerifyBuilderError);
  EXPECT_EQ(ErrorOf(hr).description, "");
  EXPECT_EQ(verifier_->Done(), S_OK);
  EXPECT_EQ(RowsOn("work/verify.db", "SELECT COUNT(*) FROM t_temp_credit_card_verify_report"), "1");
  // A failing mapper fails the line; the next line opens again.
  map_.failing = true;
  hr = Send(Usual());
  EXPECT_EQ(hr, kVerifyBuilderError);
  EXPECT_EQ(ErrorOf(hr).description, "StringMapper usage failed.");
  map_.failing = false;
  EXPECT_EQ(Send(Usual()), S_OK);
  EXPECT_EQ(verifier_->SetStringMapper(nullptr), E_POINTER);
  ComPtr<IZovCollections> notAMap = Create<IZovCollections>(u"Ledgrin.Collections", IID_IZovCollections);
  hr = verifier_->SetStringMapper(notAMap.Get());
  EXPECT_EQ(hr, kVerifyBuilderError);
  EXPECT_EQ(ErrorOf(hr).description, "Unable to set StringMappper object.");
  Release();

  // Without a mapper or a current shift, lines are still reported.
  RawOn("s3/station.db", "DELETE FROM t_current;");
  OpenVerifier(false);
  EXPECT_EQ(Send(Usual()), S_OK);
  EXPECT_EQ(RowsOn("work/verify.db",
                   "SELECT imported, exception FROM t_temp_credit_card_verify_report "
                   "ORDER BY id DESC"),
            "0|0;-1|0;0|0");
  Release();

  // A work database that does not open.
  verifier_ =
      Create<IZovCreditCardVerificationTemp>(u"Ledgrin.CreditCardVerificationTemp", IID_IZovCreditCardVerificationTemp);
  Bstr missing(Path("nowhere/verify.db"));
  ASSERT_EQ(verifier_->put_Location(missing.Get()), S_OK);
  hr = verifier_->Open(Station(3).Get());
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000 | 8193));
  EXPECT_EQ(ErrorOf(hr).description.rfind("Unable to open " + Path("nowhere/verify.db") + ". ", 0), 0u);
  // Lines before a successful open are a clear error.
  EXPECT_EQ(Send(Usual()), kVerifyBuilderError);
}

}  // namespace
}  // namespace zov::testing
