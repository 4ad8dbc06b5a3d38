// "Ledgrin.Deposits" through the registered libledgrin.so: deposits with
// their account totals, the refused accounts, "today", the writes as one
// unit, and the "DEPOSITS" collection at TableVersion 7, 8 and 10 (site and
// transfer columns, "SITE", re-import, the corporate transfer).
#include <gtest/gtest.h>

#include <cmath>

#include "ledgrin/posting/shift_money_test_support.h"

namespace zov::testing {
namespace {

class DepositsFixture : public ShiftMoneyFixture<ILedgrinDeposits> {
 protected:
  DepositsFixture() : ShiftMoneyFixture(u"Ledgrin.Deposits", IID_ILedgrinDeposits) {}

  HRESULT Deposit(const std::string& account, double amount, const std::string& batch = "B1",
                  DATE date = MoneyDate(2009, 3, 1, 14, 30), SHORT shift = 1) {
    Bstr a(account), b(batch);
    return object_->AddDeposit(a.Get(), date, shift, b.Get(), amount);
  }
  std::string Additions() {
    return Rows("SELECT seq_no, account_no, shift, batch_no, amount, fee, site_no, verified, verified_seq_no, "
                "transferred_seq_no FROM tx_current_asset_addition ORDER BY id");
  }
  std::string Totals() {
    return Rows("SELECT seq_no, account_no, type, add, paid FROM tx_account_totals ORDER BY type, account_no");
  }
  std::string XMLText() {
    Bstr text;
    const HRESULT hr = object_->get_XMLText(text.Put());
    EXPECT_EQ(hr, S_OK) << Failure(hr);
    return text.Utf8();
  }
  HRESULT Import(const std::string& xml) {
    Bstr text(xml);
    return object_->put_XMLText(text.Get());
  }
  void Option(const char* name, const Variant& value) {
    Bstr option(name);
    ASSERT_EQ(object_->put_XMLOption(option.Get(), *value.Get()), S_OK);
  }
};

// A document of site 3's shift (its "SEQ" and start given) with deposits.
std::string DepositsDocument(int site, long seq, const std::string& deposits, const std::string& assets = "") {
  return "<ZOVDATA><SITEDATA><SITE>" + std::to_string(site) + "</SITE>" + assets +
         "<SHIFTDATA><SEQ>" + std::to_string(seq) +
         "</SEQ><STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME><SHIFT>1</SHIFT><DEPOSITS>" + deposits +
         "</DEPOSITS></SHIFTDATA></SITEDATA></ZOVDATA>";
}

std::string DepositElement(const std::string& account, const std::string& amount, const std::string& extra = "") {
  return "<DEPOSIT><ACCOUNT>" + account + "</ACCOUNT><DATE>3/2/2009</DATE><BATCH>X7</BATCH><AMOUNT>" + amount +
         "</AMOUNT><FEE>0.25</FEE>" + extra + "</DEPOSIT>";
}

TEST_F(DepositsFixture, DepositsRaiseTheAccountAndPayDownTheShiftsEORow) {
  SHORT shift = 0;
  LONG seq = 0;
  ASSERT_EQ(object_->get_CurrentShift(&shift), S_OK);
  ASSERT_EQ(object_->get_SeqNumber(&seq), S_OK);
  EXPECT_EQ(shift, 1);
  EXPECT_EQ(seq, 57);
  ASSERT_EQ(Deposit("1010", 100.00), S_OK);
  ASSERT_EQ(Deposit("1010", 50.00, ""), S_OK);
  ASSERT_EQ(Deposit("1020", 0.1), S_OK);
  ASSERT_EQ(Deposit("1020", 0.2), S_OK);
  EXPECT_EQ(Totals(), "57|1010|CA|150|0;57|1020|CA|0.3|0;57|9999|EO|0|-150.3");
  EXPECT_EQ(Additions(),
            "57|1010|1|B1|100|0|3|0|<null>|<null>;57|1010|1|<null>|50|0|3|0|<null>|<null>;"
            "57|1020|1|B1|0.1|0|3|0|<null>|<null>;57|1020|1|B1|0.2|0|3|0|<null>|<null>");

  // Later deposits go into the shift the client names.
  ASSERT_EQ(object_->put_SeqNumber(56), S_OK);
  ASSERT_EQ(Deposit("1010", 5), S_OK);
  EXPECT_EQ(Rows("SELECT add FROM tx_account_totals WHERE seq_no = 56 AND account_no = '1010'"), "5");
}

TEST_F(DepositsFixture, AccountsThatAreCashTooLongOrEmpty) {
  for (const char* cash : {"CASH", "cash", "CaSh"}) {
    const HRESULT hr = Deposit(cash, 10);
    EXPECT_EQ(Failure(hr), "0x80040000 Ledgrin.Deposits: Cash additions not allowed.") << cash;
  }
  EXPECT_EQ(Deposit("CASHBOX", 10), S_OK);  // only begins with the four letters
  EXPECT_EQ(Deposit("ABCDEFGHIJKLMNOP", 10), S_OK);
  // Too long: refused with a reason, not passed over as done.
  const HRESULT hr = Deposit("ABCDEFGHIJKLMNOPQ", 10);
  EXPECT_EQ(Failure(hr), "0x80070057 Ledgrin.Deposits: Account ABCDEFGHIJKLMNOPQ is longer than 16 characters.");
  // Empty: a money drop to an account that is not configured; nothing, S_OK.
  EXPECT_EQ(Deposit("", 10), S_OK);
  // An amount that is no number is refused as well.
  EXPECT_EQ(Failure(Deposit("1010", std::nan(""))),
            "0x80070057 Ledgrin.Deposits: The deposit's amount is not an amount of money.");
  EXPECT_EQ(Rows("SELECT account_no FROM tx_current_asset_addition ORDER BY id"), "CASHBOX;ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Rows("SELECT account_no, add FROM tx_account_totals WHERE type = 'CA' ORDER BY account_no"),
            "ABCDEFGHIJKLMNOP|10;CASHBOX|10");
}

TEST_F(DepositsFixture, BatchIsCutToTwelveAndEmptyIsNull) {
  ASSERT_EQ(Deposit("1010", 1, "ABCDEFGHIJKLMNO"), S_OK);
  ASSERT_EQ(Deposit("1010", 1, ""), S_OK);
  EXPECT_EQ(Rows("SELECT batch_no FROM tx_current_asset_addition ORDER BY id"), "ABCDEFGHIJKL;<null>");
}

TEST_F(DepositsFixture, ADepositDatedTodayTakesTheShiftsDate) {
  const ShiftMoneyClock clock(MoneyDate(2009, 3, 5, 9, 0));
  const ShiftMoneyServerClock installed(&clock);
  ASSERT_EQ(Deposit("1010", 1, "B", MoneyDate(2009, 3, 5, 23, 59, 59)), S_OK);  // today, late
  ASSERT_EQ(Deposit("1010", 2, "B", MoneyDate(2009, 3, 5)), S_OK);              // today, midnight
  ASSERT_EQ(Deposit("1010", 3, "B", MoneyDate(2009, 3, 4, 12)), S_OK);          // yesterday
  EXPECT_EQ(Rows("SELECT [date] FROM tx_current_asset_addition ORDER BY id"),
            "3/3/2009;3/3/2009;3/4/2009 12:00:00 PM");
}

TEST_F(DepositsFixture, AFailingTotalsRowTakesTheAdditionBack) {
  Raw("CREATE TRIGGER refuse_eo BEFORE INSERT ON tx_account_totals WHEN NEW.type = 'EO' "
      "BEGIN SELECT RAISE(ABORT, 'no over/short row'); END");
  const HRESULT hr = Deposit("1010", 10);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(Failure(hr).find("Ledgrin.Deposits"), std::string::npos);
  EXPECT_EQ(Count("tx_current_asset_addition"), 0);
  EXPECT_EQ(Count("tx_account_totals"), 0);
  // The object goes on working once the books take rows again.
  Raw("DROP TRIGGER refuse_eo");
  EXPECT_EQ(Deposit("1010", 10), S_OK);
  EXPECT_EQ(Totals(), "57|1010|CA|10|0;57|9999|EO|0|-10");
}

TEST_F(DepositsFixture, NotOpenIsStationNotSetup) {
  object_->CloseStation();
  EXPECT_EQ(Failure(Deposit("1010", 1)), "0x80004003 Ledgrin.Deposits: Station not setup.");
  Bstr text;
  EXPECT_EQ(object_->get_XMLText(text.Put()), E_POINTER);
  EXPECT_EQ(object_->putref_XML(nullptr), E_POINTER);
  // Closing flagged the current-asset and over/short totals for recalculation.
  EXPECT_EQ(Rows("SELECT key_setting, data FROM t_settings WHERE key_setting LIKE 'UpdateTotal*' "
                 "ORDER BY key_setting"),
            "UpdateTotalAssets|1;UpdateTotalOverShort|1");
}

TEST_F(DepositsFixture, TableVersion7WritesNoSiteColumnsAndSiteForEveryDeposit) {
  UseTableVersion(7);
  ASSERT_EQ(Deposit("1010", 12.5), S_OK);
  EXPECT_EQ(Additions(), "57|1010|1|B1|12.5|0|<null>|0|<null>|<null>");
  const std::string xml = XMLText();
  EXPECT_NE(xml.find("<DEPOSITS><DEPOSIT><ACCOUNT>1010</ACCOUNT>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<VERIFIED>FALSE</VERIFIED><SITE>3</SITE></DEPOSIT>"), std::string::npos) << xml;
}

TEST_F(DepositsFixture, TableVersion8WritesSiteOnlyForOtherSites) {
  UseTableVersion(8);
  ASSERT_EQ(Deposit("1010", 12.5), S_OK);
  Run({"INSERT INTO tx_current_asset_addition (seq_no, account_no, [date], amount, site_no, verified) "
       "VALUES (57, '1020', #3/3/2009#, 4, 9, 0)"});
  const std::string xml = XMLText();
  EXPECT_NE(xml.find("<VERIFIED>FALSE</VERIFIED></DEPOSIT>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<VERIFIED>FALSE</VERIFIED><SITE>9</SITE></DEPOSIT>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<SITE>3</SITE></DEPOSIT>"), std::string::npos) << xml;
  // The import of version 8 writes the site, not the transfer.
  ASSERT_EQ(Import(DepositsDocument(3, 41, DepositElement("1020", "7.5"))), S_OK);
  EXPECT_EQ(Rows("SELECT seq_no, site_no, transferred_seq_no, fee, [date] FROM tx_current_asset_addition "
                 "WHERE amount = 7.5"),
            "57|3|<null>|0.25|3/2/2009");
}

TEST_F(DepositsFixture, TableVersion10ReimportReplacesTheShiftsTransfer) {
  UseTableVersion(10);
  const std::string doc =
      DepositsDocument(3, 41, DepositElement("1010", "20", "<SHIFT>2</SHIFT>") + DepositElement("Cash", "5") +
                                  "<!-- a note between deposits -->" +
                                  DepositElement("1020", "30", "<VERIFIED>TRUE</VERIFIED><SITE>3</SITE>"));
  ASSERT_EQ(Import(doc), S_OK);
  ASSERT_EQ(Import(doc), S_OK);
  EXPECT_EQ(Additions(), "57|1010|2|X7|20|0.25|3|0|<null>|41;57|1020|1|X7|30|0.25|3|-1|57|41");
  // Imports leave the account totals alone.
  EXPECT_EQ(Count("tx_account_totals"), 0);
  // "SEQ" 0: nothing to replace by, the rows are added again.
  const std::string unsequenced = DepositsDocument(3, 0, DepositElement("1010", "1"));
  ASSERT_EQ(Import(unsequenced), S_OK);
  ASSERT_EQ(Import(unsequenced), S_OK);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM tx_current_asset_addition WHERE amount = 1"), "2");
}

// A shift in two blocks of one document, another in between: its first
// block stays, and a second import still replaces all of it.
TEST_F(DepositsFixture, AShiftNamedTwiceInOneDocumentKeepsBothBlocks) {
  UseTableVersion(10);
  const auto block = [](long seq, const std::string& account, const std::string& amount) {
    return "<SHIFTDATA><SEQ>" + std::to_string(seq) +
           "</SEQ><STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME><SHIFT>1</SHIFT><DEPOSITS>" +
           DepositElement(account, amount) + "</DEPOSITS></SHIFTDATA>";
  };
  const std::string doc = "<ZOVDATA><SITEDATA><SITE>3</SITE>" + block(41, "1010", "20") + block(40, "1020", "30") +
                          block(41, "1030", "40") + "</SITEDATA></ZOVDATA>";
  for (int round = 0; round < 2; ++round) ASSERT_EQ(Import(doc), S_OK);
  EXPECT_EQ(Rows("SELECT account_no, amount, transferred_seq_no FROM tx_current_asset_addition ORDER BY id"),
            "1010|20|41;1020|30|40;1030|40|41");
}

TEST_F(DepositsFixture, AFailingImportLeavesTheStationAsItWas) {
  UseTableVersion(10);
  ASSERT_EQ(Import(DepositsDocument(3, 41, DepositElement("1010", "20"))), S_OK);
  const std::string before = Additions();
  // The same shift again: its first deposit replaces the earlier one, the
  // second is bad; nothing of it stays and the replaced row comes back.
  for (const std::string& bad : {DepositElement("1020", "lots"), DepositElement("ABCDEFGHIJKLMNOPQR", "1"),
                                 std::string("<DEPOSIT><ACCOUNT>1020</ACCOUNT><DATE>the 3rd</DATE></DEPOSIT>")}) {
    const HRESULT hr = Import(DepositsDocument(3, 41, DepositElement("1010", "99") + bad));
    EXPECT_TRUE(FAILED(hr)) << bad;
    EXPECT_EQ(ErrorOf(hr).source, "Ledgrin.Deposits");
    EXPECT_EQ(Additions(), before) << bad;
  }
  // Malformed text and a document of another station's site: nothing.
  EXPECT_TRUE(FAILED(Import("<ZOVDATA><SITEDATA>")));
  EXPECT_EQ(Import(DepositsDocument(7, 41, DepositElement("1010", "3"))), S_OK);
  EXPECT_EQ(Additions(), before);
}

TEST_F(DepositsFixture, CorpImportTakesOnlyDepositsMarkedForTransfer) {
  const std::string assets =
      "<CURRENTASSETS><CURRENTASSET><ACCOUNT>1020</ACCOUNT><AUTOCORPTRANSFER>FALSE</AUTOCORPTRANSFER>"
      "</CURRENTASSET><CURRENTASSET><ACCOUNT>1010</ACCOUNT><AUTOCORPTRANSFER>TRUE</AUTOCORPTRANSFER>"
      "</CURRENTASSET></CURRENTASSETS>";
  const std::string deposits =
      DepositElement("1010", "20", "<VERIFIED>TRUE</VERIFIED>") + DepositElement("1020", "30");
  Reopen(7);  // a station of another site takes site 3's transfer
  Option("CorpImport", Variant::FromBool(true));
  ASSERT_EQ(Import(DepositsDocument(3, 41, deposits)), S_OK);  // no CURRENTASSETS: nothing
  EXPECT_EQ(Count("tx_current_asset_addition", "s7/station.db"), 0);
  ASSERT_EQ(Import(DepositsDocument(3, 41, deposits, assets)), S_OK);
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT seq_no, account_no, amount, site_no, verified, transferred_seq_no "
                                    "FROM tx_current_asset_addition"),
            "57|1010|20|3|0|41");
}

TEST_F(DepositsFixture, TheShiftsDepositsGoToHeadOfficesCopyOfTheStation) {
  ASSERT_EQ(Deposit("1010", 100), S_OK);
  ASSERT_EQ(Deposit("1020", 25.5, "ENV"), S_OK);
  const std::string xml = XMLText();
  // Head office keeps a copy of station 3's books (its own setup naming
  // another file for site 3), with the same shifts.
  MakeDatabase(Path("hq/setup.db"), "setup.sql",
               {"INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L-003', '" +
                Path("hq/station.db") + "')",
                "INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')"});
  MakeDatabase(Path("hq/station.db"), "station.sql", StandardStationRows("hq"));
  auto copy = Create<ILedgrinDeposits>(u"Ledgrin.Deposits", IID_ILedgrinDeposits);
  Bstr setup(Path("hq/setup.db")), text(xml);
  ASSERT_EQ(copy->OpenStation(setup.Get(), 3), S_OK);
  ASSERT_EQ(copy->put_XMLText(text.Get()), S_OK);
  ASSERT_EQ(copy->put_XMLText(text.Get()), S_OK);  // carried twice, held once
  copy->CloseStation();
  EXPECT_EQ(RowsOn("hq/station.db", "SELECT seq_no, account_no, batch_no, amount, site_no, transferred_seq_no "
                                    "FROM tx_current_asset_addition ORDER BY id"),
            "57|1010|B1|100|3|57;57|1020|ENV|25.5|3|57");

  // Totals off: the skeleton alone; Seq of an earlier shift: its deposits,
  // and the object still posts into the current shift.
  Option("Totals", Variant::FromBool(false));
  EXPECT_EQ(XMLText().find("DEPOSITS"), std::string::npos);
  Option("Totals", Variant::FromBool(true));
  Option("Seq", Variant::FromLong(56));
  EXPECT_EQ(XMLText().find("<ACCOUNT>"), std::string::npos);
  ASSERT_EQ(Deposit("1010", 1), S_OK);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM tx_current_asset_addition WHERE seq_no = 57"), "3");
}

}  // namespace
}  // namespace zov::testing
