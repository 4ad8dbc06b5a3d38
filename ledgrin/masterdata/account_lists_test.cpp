// "Ledgrin.CurrentAssets", "Ledgrin.Expenses" and "Ledgrin.Liabilities"
// through the registered libledgrin.so on station 3: one table of cases run
// for each kind (export with and without openings and the totals each kind
// writes, the import of new and existing accounts, openings and shift
// totals), and the current assets' flags.
#include <gtest/gtest.h>

#include "ledgrin/masterdata/masterdata_test_support.h"

namespace zov::testing {
namespace {

struct Kind {
  const char* name;
  const char16_t* progId;
  const char* collection;
  const char* item;
  const char* first;     // an account of the kind with an opening amount, sort 2
  const char* second;    // one without, sort 1
  const char* defaultType;
  const char* openings;  // its opening rows: account|amount, by account
  const char* totalsOf55;  // its totals rows of shift 55: account|type|add|paid
  const char* exportedTotals;
};

// The accounts: current assets 1010 (CA, opening 150.5, verified
// automatically) and 1020 (CB); expenses 6010 (EX, opening 20) and 6020 (EF);
// liabilities 2010 (LL, opening 1000) and 2020 (LT); and department 2.
const std::vector<std::string> kAccountRows = {
    "INSERT INTO t_accounts (account_no, name, gl, type, sort, auto_verify, auto_corp_transfer) "
    "VALUES ('1010', 'Cash', '1000', 'CA', 2, True, False)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('1020', 'Checking', 'CB', 1)",
    "INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ('6010', 'Rent', '6000', 'EX', 2)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('6020', 'Fuel', 'EF', 1)",
    "INSERT INTO t_accounts (account_no, name, gl, type, sort) VALUES ('2010', 'Payable', '2000', 'LL', 2)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('2020', 'Loan', 'LT', 1)",
    "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('2', 'Grocery', 'DE', 1)",
    "INSERT INTO tx_current_asset_addition (seq_no, account_no, [date], amount, verified, site_no) "
    "VALUES (0, '1010', #12/30/1899#, 150.5, True, 3)",
    "INSERT INTO tx_current_asset_addition (seq_no, account_no, amount) VALUES (57, '1020', 20)",
    "INSERT INTO tx_invoice_accounts (id, account_no, amount) VALUES (0, '6010', 20)",
    "INSERT INTO tx_invoice_accounts (id, account_no, amount) VALUES (0, '2010', 1000)",
    "INSERT INTO tx_invoice_accounts (id, account_no, amount) VALUES (5, '6020', 3)",
    // Shift 57: what each kind writes and leaves out.
    "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (57, '1010', 'CA', 10, 0)",
    "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (57, '1020', 'CB', 0, 0)",
    "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (57, '6010', 'EX', 5, 0)",
    "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (57, '6020', 'EF', 0, 7.125)",
    "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (57, '2010', 'LL', 0, 2)",
    "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (57, '2020', 'LT', 0, 0)",
    // Shift 55: one row of each kind, replaced by an import of that shift.
    "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (55, '1010', 'CA', 1, 1)",
    "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (55, '6010', 'EX', 1, 1)",
    "INSERT INTO tx_account_totals (seq_no, account_no, type, add, paid) VALUES (55, '2010', 'LL', 1, 1)",
};

const Kind kKinds[] = {
    {"CurrentAssets", u"Ledgrin.CurrentAssets", "CURRENTASSETS", "CURRENTASSET", "1010", "1020", "CA", "1010|150.5",
     "1010|CA|1|1", "<CURRENTASSET><ACCOUNT>1010</ACCOUNT><ADD>10.00</ADD><PAID>0.00</PAID></CURRENTASSET>"},
    {"Expenses", u"Ledgrin.Expenses", "EXPENSES", "EXPENSE", "6010", "6020", "EX", "6010|20", "6010|EX|1|1",
     "<EXPENSE><ACCOUNT>6020</ACCOUNT><PAID>7.13</PAID></EXPENSE>"},
    {"Liabilities", u"Ledgrin.Liabilities", "LIABILITIES", "LIABILITY", "2010", "2020", "LL", "2010|1000",
     "2010|LL|1|1", "<LIABILITY><ACCOUNT>2010</ACCOUNT><ADD>0.00</ADD><PAID>2.00</PAID></LIABILITY>"},
};

class AccountListsTest : public MasterDataTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    Rows("s3/station.db", kAccountRows);
    station_ = OpenStation(3);
    list_ = OpenObject<IZovList>(GetParam().progId, IID_IZovList, station_.Get());
    ASSERT_TRUE(list_);
    ASSERT_EQ(list_.As(IID_IZovXML, &xml_), S_OK);
  }
  void TearDown() override {
    xml_.Reset();
    if (list_) list_->CloseStation();
    list_.Reset();
    station_->CloseStation();
    station_.Reset();
    MasterDataTest::TearDown();
  }

  bool IsAssets() const { return std::string(GetParam().name) == "CurrentAssets"; }

  // The kind's accounts: account|name|gl|type|sort (and the two flags of
  // current assets), by account.
  std::string Accounts() {
    return Table("s3/station.db", std::string("SELECT account_no, name, gl, type, sort") +
                                      (IsAssets() ? ", auto_verify, auto_corp_transfer" : "") +
                                      " FROM t_accounts WHERE type NOT LIKE 'DE' AND Left(account_no, 1) = '" +
                                      std::string(GetParam().first).substr(0, 1) + "' ORDER BY account_no");
  }
  std::string Openings() {
    return Table("s3/station.db", IsAssets() ? "SELECT account_no, amount FROM tx_current_asset_addition "
                                               "WHERE seq_no = 0 ORDER BY account_no"
                                             : "SELECT account_no, amount FROM tx_invoice_accounts WHERE id = 0 AND "
                                               "Left(account_no, 1) = '" +
                                                   std::string(GetParam().first).substr(0, 1) + "' ORDER BY account_no");
  }
  std::string Totals(int seq) {
    return Table("s3/station.db", "SELECT account_no, type, add, paid FROM tx_account_totals WHERE seq_no = " +
                                      std::to_string(seq) + " ORDER BY account_no");
  }
  HRESULT Import(const std::string& site, const char* shift = nullptr) {
    Bstr text(StationDocument(site, shift));
    const HRESULT hr = xml_->put_XMLText(text.Get());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return hr;
  }
  // One setup collection of the kind holding items.
  std::string Setup(const std::string& items) {
    const Kind& k = GetParam();
    return std::string("<") + k.collection + ">" + items + "</" + k.collection + ">";
  }
  std::string Item(const std::string& fields) {
    const Kind& k = GetParam();
    return std::string("<") + k.item + ">" + fields + "</" + k.item + ">";
  }

  ComPtr<IZovStation> station_;
  ComPtr<IZovList> list_;
  ComPtr<IZovXML> xml_;
};

TEST_P(AccountListsTest, ListsTheKindsAccountsBySortThenNumber) {
  const Kind& k = GetParam();
  VARIANT_BOOL more = VARIANT_FALSE;
  std::string seen;
  for (list_->MoveFirst(&more); more; list_->MoveNext(&more)) seen += Field(list_.Get(), "account_no") + " ";
  EXPECT_EQ(seen, std::string(k.second) + " " + k.first + " ");
}

TEST_P(AccountListsTest, ExportsAccountsWithOpeningsAndTheTotalsTheKindWrites) {
  const Kind& k = GetParam();
  Bstr text;
  const HRESULT hr = xml_->get_XMLText(text.Put());
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  const std::string xml = Flat(text.Utf8());
  const std::string setupOpen = std::string("</SHIFTDATA><") + k.collection + ">";
  const size_t setup = xml.find(setupOpen);
  ASSERT_NE(setup, std::string::npos) << xml;
  const std::string items = Between(xml, k.collection, setup);
  // The account without an opening row comes first (sort 1) with 0.00.
  EXPECT_EQ(items.find(std::string("<") + k.item + "><ACCOUNT>" + k.second), 0u) << items;
  EXPECT_NE(items.find(std::string("<SORT>1</SORT><OPENADJUST>0.00</OPENADJUST>")), std::string::npos) << items;
  const std::string first = items.substr(items.find(std::string("<ACCOUNT>") + k.first));
  if (IsAssets()) {
    EXPECT_EQ(first.substr(0, first.find("</CURRENTASSET>")),
              "<ACCOUNT>1010</ACCOUNT><NAME>Cash</NAME><AUTOVERIFY>TRUE</AUTOVERIFY><GLACCOUNT>1000</GLACCOUNT>"
              "<AUTOCORPTRANSFER>FALSE</AUTOCORPTRANSFER><TYPE>CA</TYPE><SORT>2</SORT><OPENADJUST>150.50</OPENADJUST>");
  } else {
    const std::string opening = k.name == std::string("Expenses") ? "20.00" : "1000.00";
    EXPECT_EQ(first.substr(0, first.find(std::string("</") + k.item)),
              std::string("<ACCOUNT>") + k.first + "</ACCOUNT><NAME>" + (k.first[0] == '6' ? "Rent" : "Payable") +
                  "</NAME><GLACCOUNT>" + (k.first[0] == '6' ? "6000" : "2000") + "</GLACCOUNT><TYPE>" +
                  k.defaultType + "</TYPE><SORT>2</SORT><OPENADJUST>" + opening + "</OPENADJUST>");
  }
  EXPECT_EQ(Between(xml, k.collection, xml.find("<SHIFTDATA>")), k.exportedTotals);

  // A shift without totals still writes the collection; without accounts
  // (setup off) no openings are read.
  Bstr option("Seq");
  ASSERT_EQ(xml_->put_XMLOption(option.Get(), *Variant::FromLong(56).Get()), S_OK);
  Bstr setupOption("Setup");
  ASSERT_EQ(xml_->put_XMLOption(setupOption.Get(), *Variant::FromString("F").Get()), S_OK);
  ASSERT_EQ(xml_->get_XMLText(text.Put()), S_OK);
  EXPECT_NE(Flat(text.Utf8()).find(std::string("<") + k.collection + "/></SHIFTDATA></SITEDATA>"), std::string::npos)
      << text.Utf8();
}

TEST_P(AccountListsTest, ImportsNewAndExistingAccountsAndOpenings) {
  const Kind& k = GetParam();
  const std::string first = k.first, second = k.second;
  const std::string prefix = first.substr(0, 1);
  ASSERT_EQ(Import(Setup(
                // Existing: empty TYPE and SORT 0 keep theirs, no OPENADJUST keeps the opening.
                Item("<ACCOUNT>" + first + "</ACCOUNT><NAME>Renamed account number one</NAME><TYPE></TYPE><SORT>0</SORT>") +
                // Existing without an opening row: OPENADJUST 0 adds none; a new type and sort.
                Item("<ACCOUNT>" + second + "</ACCOUNT><TYPE>" + prefix + "Z</TYPE><SORT>7</SORT><OPENADJUST>0"
                     "</OPENADJUST>") +
                // New without SORT and TYPE, with an opening of more than six decimals.
                Item("<ACCOUNT>" + prefix + "030</ACCOUNT><NAME>New</NAME><GLACCOUNT>12345678901234567890</GLACCOUNT>"
                     "<OPENADJUST>12.3456789</OPENADJUST>") +
                // New, OPENADJUST 0: no opening row; an apostrophe in the number.
                Item("<ACCOUNT>" + prefix + "0'4</ACCOUNT><SORT>0</SORT><OPENADJUST>0</OPENADJUST>") +
                Item("<ACCOUNT></ACCOUNT><NAME>no number, not saved</NAME>"))),
            S_OK);
  const std::string flags = IsAssets() ? "|0|0" : "";
  const std::string keptFlags = IsAssets() ? "|0|0" : "";  // flags are written on every save
  EXPECT_EQ(Accounts(), prefix + "0'4|<null>|<null>|" + k.defaultType + "|9999" + flags + ";" + first +
                            "|Renamed account number on|<null>|" + (first == "1010" ? "CA" : k.defaultType) + "|2" +
                            keptFlags + ";" + second + "|<null>|<null>|" + prefix + "Z|7" + flags + ";" + prefix +
                            "030|New|1234567890123456|" + k.defaultType + "|9999" + flags);
  EXPECT_EQ(Openings(), std::string(k.openings) + ";" + prefix + "030|12.3456789");

  // OPENADJUST 0 on an account with an opening row sets it to 0.
  ASSERT_EQ(Import(Setup(Item("<ACCOUNT>" + first + "</ACCOUNT><OPENADJUST>0.00</OPENADJUST>"))), S_OK);
  EXPECT_EQ(Openings(), first + "|0;" + prefix + "030|12.3456789");
  if (IsAssets()) {
    EXPECT_EQ(Table("s3/station.db", "SELECT seq_no, [date], verified, site_no FROM tx_current_asset_addition "
                                     "WHERE account_no = '1030'"),
              "0|12:00:00 AM|-1|3");
  }
}

TEST_P(AccountListsTest, AShiftsTotalsOfTheKindAreReplacedEvenByNone) {
  const Kind& k = GetParam();
  const std::string first = k.first, prefix = first.substr(0, 1);
  // The item of the kind's first account takes its type, an unknown account
  // the kind's default; an item whose ACCOUNT is not spelt exactly writes
  // nothing.
  ASSERT_EQ(Import("", (std::string("<") + k.collection + ">" +
                        Item("<ACCOUNT>" + first + "</ACCOUNT><ADD>3.5</ADD><PAID>1.25</PAID>") +
                        Item("<ACCOUNT>" + prefix + "099</ACCOUNT><ADD>0</ADD><PAID>9</PAID>") +
                        Item("<account>" + prefix + "098</account><PAID>9</PAID>") + "</" + k.collection +
                        ">")
                           .c_str()),
            S_OK);
  const std::string after = Totals(55);
  EXPECT_NE(after.find(first + "|" + std::string(k.totalsOf55).substr(5, 2) + "|3.5|1.25"), std::string::npos)
      << after;
  EXPECT_NE(after.find(prefix + "099|" + k.defaultType + "|0|9"), std::string::npos) << after;
  EXPECT_EQ(after.find(prefix + "098|"), std::string::npos) << after;
  // The other kinds' rows of the shift stay.
  for (const char* row : {"1010|CA|1|1", "2010|LL|1|1", "6010|EX|1|1"}) {
    const bool kindsOwn = row == std::string(k.totalsOf55);
    EXPECT_EQ(after.find(row) != std::string::npos, !kindsOwn) << row << " in " << after;
  }
  // An empty collection deletes the kind's rows of the shift and adds none.
  ASSERT_EQ(Import("", (std::string("<") + k.collection + "/>").c_str()), S_OK);
  const std::string emptied = Totals(55);
  EXPECT_EQ(emptied.find(first + "|"), std::string::npos) << emptied;
  EXPECT_EQ(emptied.size(), after.size() - (first + "|xx|3.5|1.25;").size() - (prefix + "099|xx|0|9;").size())
      << emptied;
  // Other shifts are untouched.
  EXPECT_EQ(Table("s3/station.db", "SELECT Count(*) FROM tx_account_totals WHERE seq_no = 57"), "6");
}

TEST_P(AccountListsTest, ClosedObjectsUnknownShiftsAndDocumentsThatAreNotThere) {
  const Kind& k = GetParam();
  // Shift data whose start this station does not know: 8217 after the setup.
  Bstr text(StationDocument(Setup(Item("<ACCOUNT>" + std::string(k.first).substr(0, 1) + "777</ACCOUNT>")),
                            (std::string("<") + k.collection + "/>").c_str(), "1/1/2001 6:00:00 AM"));
  HRESULT hr = xml_->put_XMLText(text.Get());
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80042019));
  const CallError error = ErrorOf(hr);
  EXPECT_EQ(error.description, "Sequence number for date does not exist.  Import sequence numbers first.");
  EXPECT_EQ(error.source, std::string(k.name) == "CurrentAssets" ? "Ledgrin.CurrentAssets"
                                                                  : std::string("Ledgrin.") + k.name);
  EXPECT_NE(Accounts().find("777|"), std::string::npos);
  EXPECT_EQ(xml_->putref_XML(station_.Get()), S_OK);  // no document: nothing read
  EXPECT_EQ(xml_->putref_XML(nullptr), E_POINTER);

  // No shift to write: 8210.
  Rows("s3/station.db", {"UPDATE t_current SET seq_no = 99"});
  ComPtr<IDispatch> document;
  hr = xml_->get_XML(document.Put());
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80042012)) << ErrorOf(hr);
  EXPECT_FALSE(document);

  list_->CloseStation();
  hr = xml_->get_XML(document.Put());
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  EXPECT_EQ(ErrorOf(xml_->putref_XML(station_.Get())).description, "Station not setup.");
}

INSTANTIATE_TEST_SUITE_P(Kinds, AccountListsTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

class CurrentAssetsTest : public MasterDataTest {};

TEST_F(CurrentAssetsTest, FlagsAreReadAsTrueOnlyForTOrANumberOtherThanZero) {
  Rows("s3/station.db", kAccountRows);
  auto station = OpenStation(3);
  auto assets = OpenObject<IZovCurrentAssets>(u"Ledgrin.CurrentAssets", IID_IZovCurrentAssets, station.Get());
  struct Case {
    const char* fields;
    const char* expected;  // auto_verify|auto_corp_transfer
  } cases[] = {
      {"", "0|0"},  // missing: false, also for an account that had them set
      {"<AUTOVERIFY>TRUE</AUTOVERIFY><AUTOCORPTRANSFER>1</AUTOCORPTRANSFER>", "-1|-1"},
      {"<autoverify>t</autoverify><AUTOCORPTRANSFER>YES</AUTOCORPTRANSFER>", "-1|0"},
      {"<AUTOVERIFY>FALSE</AUTOVERIFY><AUTOCORPTRANSFER>-2</AUTOCORPTRANSFER>", "0|-1"},
      {"<AUTOVERIFY></AUTOVERIFY><AUTOCORPTRANSFER>0</AUTOCORPTRANSFER>", "0|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Rows("s3/station.db", {"UPDATE t_accounts SET auto_verify = True, auto_corp_transfer = True WHERE "
                           "account_no = '1010'"});
    ASSERT_EQ(PutXmlText(assets.Get(), StationDocument(std::string("<CURRENTASSETS><CURRENTASSET><ACCOUNT>1010"
                                                                   "</ACCOUNT>") +
                                                       c.fields + "</CURRENTASSET></CURRENTASSETS>")),
              S_OK);
    EXPECT_EQ(Table("s3/station.db", "SELECT auto_verify, auto_corp_transfer FROM t_accounts WHERE account_no = '1010'"),
              c.expected);
  }
  assets->CloseStation();
  station->CloseStation();
}

}  // namespace
}  // namespace zov::testing
