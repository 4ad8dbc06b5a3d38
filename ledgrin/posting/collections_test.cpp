// "Ledgrin.Collections" through the registered libledgrin.so: money spread
// over a customer's charges (oldest first, credits, negative amounts), paid
// flags to the cent, references by table version, the refusals and their
// rollback, credits linked by the customer's terms, the close into the
// shift, the bad input refused, one unit over both databases, and a station
// whose corporate books are its own database.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ledgrin/posting/receivables_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kCollectionsOverpaid = static_cast<HRESULT>(0x80040000 | 8232);
constexpr HRESULT kCollectionsChargeNotFound = static_cast<HRESULT>(0x80040000 | 8233);
constexpr HRESULT kCollectionsNotFound = static_cast<HRESULT>(0x80040000 | 8220);

class CollectionsTest : public ReceivablesFixture {
 protected:
  // Empty books (ids from 1 again) and the collections object closed.
  void ResetBooks() {
    if (collections_) collections_->CloseStation();
    collections_.Reset();
    RawOn("corp/corp.db",
          "DELETE FROM tx_ar; DELETE FROM tx_ar_collections; DELETE FROM txd_ar_collections; "
          "DELETE FROM sqlite_sequence;");
    RawOn("s3/station.db", "DELETE FROM tx_sales; DELETE FROM tx_customer_payments; DELETE FROM sqlite_sequence;");
  }
  // The charges of the corporate books as "id|amount|paid|code" in id order.
  std::string Charges(const std::string& file = "corp/corp.db") {
    return RowsOn(file, "SELECT id, amount, paid, code FROM tx_ar ORDER BY id");
  }
  // A credit of `amount` for the customer: a code "L" charge of 0 with the
  // money applied through a collection of another invoice.
  LONG CreditOn(const char* cust, double amount, int day) {
    const LONG id = ChargeOn("corp/corp.db", cust, 0, day);
    RunOn("corp/corp.db", {"INSERT INTO tx_ar_collections (site_no, collection_id, cust_id, seq_no) VALUES "
                           "(3, 9999, '" +
                               std::string(cust) + "', 0)",
                           "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES ((SELECT MAX(id) FROM "
                           "tx_ar_collections), " +
                               std::to_string(id) + ", " + std::to_string(amount) + ")"});
    return id;
  }
};

TEST_F(CollectionsTest, SpreadsOverTheOldestChargesWithCreditsAndNegativeAmounts) {
  struct Case {
    const char* what;
    std::vector<double> charges;  // amounts, oldest first (day 1, 2, ...)
    double credit;                // 0: none; else a credit dated before (creditFirst) or after the charges
    bool creditFirst;
    double amount;
    const char* applications;  // charge:amount in charge order
    const char* newCredit;     // the code "L" charge made, "" for none
  };
  const Case cases[] = {
      {"30/50/40 with 100", {30, 50, 40}, 0, false, 100, "1|30;2|50;3|20", ""},
      {"a single 60 with 100", {60}, 0, false, 100, "1|60;2|40", "2|0|0|L"},
      {"credit after the charge", {70}, -40, false, 50, "1|50;2|40", ""},
      {"credit before the charge", {70}, -40, true, 50, "1|40;1|-40;2|70;3|20", "3|0|0|L"},
      {"-15 against 40 open", {40, 10}, 0, false, -15, "1|-15", ""},
      {"0.004 writes nothing", {40}, 0, false, 0.004, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetBooks();
    int day = 2;
    if (c.credit != 0 && c.creditFirst) CreditOn("C100", -c.credit, 1);
    for (double amount : c.charges) ChargeOn("corp/corp.db", "C100", amount, day++);
    if (c.credit != 0 && !c.creditFirst) CreditOn("C100", -c.credit, day++);
    NewInvoice("C100");
    const HRESULT added = collections_->AddCharge(0, c.amount);
    ASSERT_EQ(added, S_OK) << ErrorOf(added);
    EXPECT_EQ(Applications(), c.applications);
    if (*c.newCredit) {
      EXPECT_EQ(RowsOn("corp/corp.db", "SELECT id, amount, paid, code FROM tx_ar WHERE dttm = #3/5/2009#"),
                c.newCredit);
    }
  }
  // The first case's paid flags: yes/no values, -1 and 0.
  ResetBooks();
  for (double amount : {30.0, 50.0, 40.0}) ChargeOn("corp/corp.db", "C100", amount, 2);
  NewInvoice("C100");
  ASSERT_EQ(collections_->AddCharge(0, 100), S_OK);
  EXPECT_EQ(Charges(), "1|30|-1|C;2|50|-1|C;3|40|0|C");
  EXPECT_DOUBLE_EQ(InvoiceTotal(), 100);
  // The collection row of the invoice (made before the amount is looked at).
  EXPECT_EQ(RowsOn("corp/corp.db", "SELECT site_no, cust_id, ref_no, check_no, seq_no FROM tx_ar_collections"),
            "3|C100|INV1|1001|0");
}

TEST_F(CollectionsTest, PaidExactlyToTheCentAndAppliedTwiceIsOneRow) {
  const LONG charge = ChargeOn("corp/corp.db", "C100", 25.00, 2);
  NewInvoice("C100");
  ASSERT_EQ(collections_->AddCharge(charge, 10), S_OK);
  ASSERT_EQ(collections_->AddCharge(charge, 15), S_OK);
  // One row holds the sum (the duplicate key adds).
  EXPECT_EQ(Applications(), "1|25");
  EXPECT_EQ(Charges(), "1|25|-1|C");
  ASSERT_EQ(collections_->AddCharge(charge, 0.01), S_OK);
  EXPECT_EQ(Applications(), "1|25.01");
  EXPECT_EQ(Charges(), "1|25|0|C");
  // The -0.01 left is a credit the next spread consumes (raising what is
  // left for later charges: the cent becomes a credit again).
  ChargeOn("corp/corp.db", "C100", 5, 3);
  ASSERT_EQ(collections_->AddCharge(0, 5), S_OK);
  EXPECT_EQ(Applications(), "1|25;2|5;3|0.01");
  EXPECT_EQ(Charges(), "1|25|-1|C;2|5|-1|C;3|0|0|L");
  EXPECT_NEAR(InvoiceTotal(), 30.01, 1e-9);
  ASSERT_EQ(collections_->TotalInvoice(), S_OK);
  EXPECT_NEAR(InvoiceTotal(), 30.01, 1e-9);
}

TEST_F(CollectionsTest, ReferencesMatchTheirFirstTwelveCharactersOrTheWholeFromVersion17) {
  for (const char* version : {"16", "17"}) {
    SCOPED_TRACE(version);
    ResetBooks();
    RunOn("s3/station.db",
          {std::string("UPDATE t_settings SET data = '") + version + "' WHERE key_setting = 'TableVersion'"});
    ChargeOn("corp/corp.db", "C100", 10, 2, "ABCDEFGHIJKLMNO");
    ChargeOn("corp/corp.db", "C100", 20, 3, "ABCDEFGHIJKL");
    ChargeOn("corp/corp.db", "C100", 40, 4, "OTHER");
    NewInvoice("C100");
    Bstr ref("ABCDEFGHIJKLMNO");
    double owed = 0;
    ASSERT_EQ(collections_->get_ChargeAmountOwed(ref.Get(), &owed), S_OK);
    EXPECT_DOUBLE_EQ(owed, std::string(version) == "17" ? 30 : 20);
    collections_->put_RequireUnpaidReferenceNumberMatch(TRUE);
    ASSERT_EQ(collections_->AddChargeReferenceNumber(ref.Get(), owed), S_OK) << ErrorOf(E_FAIL);
    EXPECT_EQ(Applications(), std::string(version) == "17" ? "1|10;2|20" : "2|20");
  }
}

TEST_F(CollectionsTest, RefusalsRollBackTheirApplicationsAndTheTotal) {
  ChargeOn("corp/corp.db", "C100", 30, 2, "R1");
  NewInvoice("C100");
  ASSERT_EQ(collections_->AddCharge(1, 5), S_OK);
  collections_->put_RequireUnpaidReferenceNumberMatch(TRUE);
  BOOL flag = 0;
  ASSERT_EQ(collections_->get_RequireUnpaidReferenceNumberMatch(&flag), S_OK);
  EXPECT_EQ(flag, -1);
  Bstr r1("R1"), r2("R2");
  HRESULT hr = collections_->AddChargeReferenceNumber(r1.Get(), 50);
  EXPECT_EQ(hr, kCollectionsOverpaid);
  EXPECT_EQ(ErrorOf(hr).description, "Charge R1 is overpaid by 25.00");
  hr = collections_->AddChargeReferenceNumber(r2.Get(), 50);
  EXPECT_EQ(hr, kCollectionsChargeNotFound);
  EXPECT_EQ(ErrorOf(hr).description, "Charge R2 with an open amount cannot be found");
  // Nothing of either call stays, in the books or in the invoice's total.
  EXPECT_EQ(Applications(), "1|5");
  EXPECT_DOUBLE_EQ(InvoiceTotal(), 5);
  ASSERT_EQ(collections_->CloseInvoice(FALSE), S_OK);
  EXPECT_EQ(RowsOn("s3/station.db", "SELECT total FROM tx_sales WHERE type = 'C'"), "5");
}

TEST_F(CollectionsTest, WhatAReferenceLeavesBecomesACreditOrGoesToOtherChargesByTheCustomersTerms) {
  for (const char* cust : {"C100", "C200"}) {
    SCOPED_TRACE(cust);
    ResetBooks();
    ChargeOn("corp/corp.db", cust, 15, 1);        // older, without the reference
    ChargeOn("corp/corp.db", cust, 30, 2, "R1");  // the reference
    NewInvoice(cust);
    Bstr r1("R1");
    ASSERT_EQ(collections_->AddChargeReferenceNumber(r1.Get(), 50), S_OK);
    if (std::string(cust) == "C100") {
      // AutoLinkCredits off: a credit charge with the reference takes the rest.
      EXPECT_EQ(Applications(), "2|30;3|20");
      EXPECT_EQ(RowsOn("corp/corp.db", "SELECT ref_no, code, amount FROM tx_ar WHERE id = 3"), "R1|L|0");
    } else {
      // On: the rest pays the older charge, and what still remains is a credit without reference.
      EXPECT_EQ(Applications(), "1|15;2|30;3|5");
      EXPECT_EQ(RowsOn("corp/corp.db", "SELECT ref_no, code FROM tx_ar WHERE id = 3"), "<null>|L");
    }
    EXPECT_DOUBLE_EQ(InvoiceTotal(), 50);
  }
}

TEST_F(CollectionsTest, MoneyGoesOnlyToTheInvoiceCustomersCharges) {
  ChargeOn("corp/corp.db", "C200", 30, 2);
  NewInvoice("C100");
  for (LONG charge : {1, 42}) {
    const HRESULT hr = collections_->AddCharge(charge, 10);
    EXPECT_EQ(hr, kCollectionsChargeNotFound) << charge;
    EXPECT_EQ(ErrorOf(hr).description, "Charge " + std::to_string(charge) + " with an open amount cannot be found");
  }
  EXPECT_EQ(Applications(), "");
  EXPECT_DOUBLE_EQ(InvoiceTotal(), 0);
}

TEST_F(CollectionsTest, BadAmountsAreRefusedAndAnInvoiceWithoutCustomerWritesNothing) {
  ChargeOn("corp/corp.db", "C100", 30, 2);
  NewInvoice("C100");
  Bstr ref("R'1\"");
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(collections_->AddCharge(0, bad), E_INVALIDARG);
    EXPECT_EQ(collections_->AddChargeReferenceNumber(ref.Get(), bad), E_INVALIDARG);
    EXPECT_EQ(collections_->AddPayment(1, bad), E_INVALIDARG);
  }
  // Quotes in a reference are only text.
  EXPECT_EQ(collections_->AddChargeReferenceNumber(ref.Get(), 5), S_OK);
  EXPECT_EQ(RowsOn("corp/corp.db", "SELECT ref_no FROM tx_ar WHERE code = 'L'"), "R'1\"");
  EXPECT_EQ(Applications(), "2|5");
  // A reference longer than the column is cut (to 12 before TableVersion 17).
  Bstr longRef("ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(collections_->AddChargeReferenceNumber(longRef.Get(), 1), S_OK);
  EXPECT_EQ(RowsOn("corp/corp.db", "SELECT ref_no FROM tx_ar WHERE id = 3"), "ABCDEFGHIJKL");
  ASSERT_EQ(collections_->CloseInvoice(FALSE), S_OK);

  NewInvoice("");
  EXPECT_EQ(collections_->AddCharge(0, 30), S_OK);
  EXPECT_EQ(collections_->AddCharge(1, 30), S_OK);
  EXPECT_EQ(Applications(), "2|5;3|1");
}

TEST_F(CollectionsTest, CloseIntoTheShiftWhenPaidInFullToTheCent) {
  ChargeOn("corp/corp.db", "C100", 0.30, 2);
  NewInvoice("C100");
  LONG id = 0;
  ASSERT_EQ(collections_->get_ID(&id), S_OK);
  ASSERT_EQ(collections_->AddCharge(0, 0.30), S_OK);
  ASSERT_EQ(collections_->AddPayment(1, 0.1), S_OK);
  ASSERT_EQ(collections_->AddPayment(2, 0.2), S_OK);
  Bstr cust;
  ASSERT_EQ(collections_->get_CustID(cust.Put()), S_OK);
  EXPECT_EQ(cust.Utf8(), "C100");
  ASSERT_EQ(collections_->TotalInvoice(), S_OK);
  ASSERT_EQ(collections_->CloseInvoice(TRUE), S_OK);
  EXPECT_EQ(RowsOn("s3/station.db",
                   "SELECT type, ref_no, date_in, date_out, cust_id, cust_name, total, "
                   "sale_closed_seq_no, check_no FROM tx_sales"),
            "C|INV1|3/5/2009|3/5/2009|C100|Ann Lee|0.3|57|1001");
  EXPECT_EQ(RowsOn("corp/corp.db", "SELECT seq_no, dttm FROM tx_ar_collections"), "57|3/3/2009");
  EXPECT_EQ(RowsOn("s3/station.db", "SELECT pay_id, payment FROM tx_customer_payments ORDER BY pay_id"), "1|0.1;2|0.2");
  // Closed into a shift, the invoice cannot be reopened.
  const HRESULT hr = collections_->put_ID(id);
  EXPECT_EQ(hr, kCollectionsNotFound);
  EXPECT_EQ(ErrorOf(hr).description, "An open collection invoice with id " + std::to_string(id) + " was not found.");
  EXPECT_EQ(collections_->CloseInvoice(TRUE), E_POINTER);
  EXPECT_EQ(ErrorOf(E_POINTER).description, "Header not setup.");

  // Not paid in full: the invoice stays open, reopened with its totals.
  NewInvoice("C100", "INV2");
  ASSERT_EQ(collections_->get_ID(&id), S_OK);
  ASSERT_EQ(collections_->AddPayment(1, 4), S_OK);
  ASSERT_EQ(collections_->AddCharge(0, 5), S_OK);
  ASSERT_EQ(collections_->CloseInvoice(TRUE), S_OK);
  EXPECT_EQ(RowsOn("s3/station.db", "SELECT total, sale_closed_seq_no FROM tx_sales WHERE id = " + std::to_string(id)),
            "5|<null>");
  ASSERT_EQ(collections_->put_ID(id), S_OK);
  EXPECT_DOUBLE_EQ(InvoiceTotal(), 5);
  ASSERT_EQ(collections_->AddPayment(2, 1), S_OK);
  ASSERT_EQ(collections_->CloseInvoice(TRUE), S_OK);
  EXPECT_EQ(RowsOn("s3/station.db", "SELECT sale_closed_seq_no FROM tx_sales WHERE id = " + std::to_string(id)), "57");
}

TEST_F(CollectionsTest, AShiftThatCannotBeReadFailsTheCloseAndKeepsTheInvoiceOpen) {
  ChargeOn("corp/corp.db", "C100", 10, 2);
  NewInvoice("C100");
  LONG id = 0;
  ASSERT_EQ(collections_->get_ID(&id), S_OK);
  ASSERT_EQ(collections_->AddCharge(0, 10), S_OK);
  ASSERT_EQ(collections_->AddPayment(1, 10), S_OK);
  RawOn("s3/station.db", "DELETE FROM t_current; DELETE FROM t_sequence;");
  EXPECT_TRUE(FAILED(collections_->CloseInvoice(TRUE)));
  LONG still = 0;
  ASSERT_EQ(collections_->get_ID(&still), S_OK);
  EXPECT_EQ(still, id);
  EXPECT_EQ(RowsOn("s3/station.db", "SELECT total, sale_closed_seq_no FROM tx_sales"), "0|<null>");
  EXPECT_EQ(RowsOn("corp/corp.db", "SELECT seq_no FROM tx_ar_collections"), "0");
  // Closed without the shift, it stays open in the books.
  ASSERT_EQ(collections_->CloseInvoice(FALSE), S_OK);
  EXPECT_EQ(RowsOn("s3/station.db", "SELECT total, sale_closed_seq_no FROM tx_sales"), "10|<null>");
}

TEST_F(CollectionsTest, AFailureHalfwayLeavesNothingInEitherDatabase) {
  ChargeOn("corp/corp.db", "C100", 60, 2);
  // The credit charge for the rest cannot be written.
  RawOn("corp/corp.db",
        "CREATE TRIGGER no_credit BEFORE INSERT ON tx_ar WHEN NEW.code = 'L' BEGIN SELECT RAISE(ABORT, 'no "
        "credits'); END");
  NewInvoice("C100");
  EXPECT_TRUE(FAILED(collections_->AddCharge(0, 100)));
  EXPECT_EQ(Applications(), "");
  EXPECT_EQ(Charges(), "1|60|0|C");
  EXPECT_DOUBLE_EQ(InvoiceTotal(), 0);
  // The object goes on: the next call applies.
  ASSERT_EQ(collections_->AddCharge(0, 60), S_OK);
  EXPECT_EQ(Applications(), "1|60");
}

TEST_F(CollectionsTest, AStationWhoseCorporateBooksAreItsOwnDatabase) {
  ChargeOn("s7/station.db", "C100", 30, 2, nullptr, 7);
  ChargeOn("s7/station.db", "C100", 50, 3, nullptr, 7);
  NewInvoice("C100", "INV7", 7);
  ASSERT_EQ(collections_->AddCharge(0, 40), S_OK);
  ASSERT_EQ(collections_->AddPayment(1, 40), S_OK);
  ASSERT_EQ(collections_->CloseInvoice(TRUE), S_OK);
  EXPECT_EQ(Applications("s7/station.db"), "1|30;2|10");
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT site_no, seq_no FROM tx_ar_collections"), "7|57");
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT total, sale_closed_seq_no FROM tx_sales"), "40|57");
}

TEST_F(CollectionsTest, MembersBeforeOpenOrWithoutInvoice) {
  auto closed = Create<IZovCollections>(u"Ledgrin.Collections", IID_IZovCollections);
  Bstr text("x");
  double amount = 0;
  EXPECT_EQ(closed->CreateInvoice(text.Get(), 40000, text.Get(), text.Get()), E_POINTER);
  EXPECT_EQ(ErrorOf(E_POINTER).description, "Station not setup.");
  EXPECT_EQ(closed->AddCharge(0, 1), E_POINTER);
  EXPECT_EQ(closed->put_ID(1), E_POINTER);
  EXPECT_EQ(closed->get_Total(&amount), E_POINTER);
  EXPECT_EQ(closed->CloseInvoice(TRUE), E_POINTER);
  EXPECT_EQ(ErrorOf(E_POINTER).description, "Header not setup.");
  EXPECT_EQ(closed->get_RequireUnpaidReferenceNumberMatch(nullptr), E_POINTER);
  collections_ = OpenCollections(Station(3).Get());
  EXPECT_EQ(collections_->put_ID(12345), kCollectionsNotFound);
  EXPECT_EQ(collections_->AddPayment(1, 1), E_POINTER);
}

}  // namespace
}  // namespace zov::testing
