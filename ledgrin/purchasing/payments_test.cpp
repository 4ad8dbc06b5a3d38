// "Ledgrin.Payments" through the registered libledgrin.so: a payment
// invoice closes into the current shift when its payments equal its charges
// to the cent (stamping every charge row), stays open otherwise and is made
// current again by its id; whatever ends an invoice writes its total; the
// rows as written; and a close that fails in either database leaves both as
// they were.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ledgrin/purchasing/payables_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80040000 | 8220);

class PaymentsTest : public PayablesFixture {
 protected:
  // A payment invoice of vendor 00042 dated 5 March 2009 at 14:30; its id.
  LONG NewInvoice(const char* number = "PAY-1") {
    Bstr invoice(number), vendor("00042"), ref("CHK-881"), remark("March charges");
    const HRESULT hr = Payments()->CreateInvoice(invoice.Get(), PurchaseDate(2009, 3, 5, 14, 30), vendor.Get(),
                                                 ref.Get(), TRUE, remark.Get());
    EXPECT_EQ(hr, S_OK) << Failure(hr);
    return Id();
  }
  LONG Id() {
    LONG id = -1;
    EXPECT_EQ(Payments()->get_ID(&id), S_OK);
    return id;
  }
  double Total() {
    double total = -1;
    const HRESULT hr = Payments()->get_Total(&total);
    EXPECT_EQ(hr, S_OK) << Failure(hr);
    return total;
  }
  void Pay(double amount) {
    Bstr account("1010");
    const HRESULT hr = Payments()->AddPayment(account.Get(), amount);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
  }
  std::string Header(LONG id) {
    return Rows("SELECT total, pay_closed_seq_no, inv_closed_seq_no FROM tx_payment_invoices WHERE id = " +
                std::to_string(id));
  }
  std::string ChargeDates(LONG id) {
    return CorpRows("SELECT ap_id, pay_dttm FROM txd_charge_payments WHERE pay_id = " + std::to_string(id) +
                    " ORDER BY ap_id");
  }
};

TEST_F(PaymentsTest, PaidToTheCentTheInvoiceClosesIntoTheShift) {
  struct Case {
    std::vector<double> charges, payments;
    bool closes;
  };
  const Case cases[] = {
      {{50.00}, {30.00, 20.00}, true},
      {{10.10, 20.20}, {30.30}, true},  // not equal as doubles
      {{50.00}, {49.99}, false},
      {{50.00}, {50.001}, true},
      {{12.34}, {}, false},
  };
  for (const Case& c : cases) {
    const LONG id = NewInvoice();
    LONG apId = 0;
    for (double charge : c.charges) ASSERT_EQ(Payments()->AddCharge(++apId, charge), S_OK);
    for (double payment : c.payments) Pay(payment);
    ASSERT_EQ(Payments()->CloseInvoice(FALSE), S_OK);
    EXPECT_EQ(Id(), 0);
    double total = 0;
    for (double charge : c.charges) total += charge;
    char written[64];
    std::snprintf(written, sizeof written, "%g", total);
    EXPECT_EQ(Header(id), std::string(written) + (c.closes ? "|57|57" : "|<null>|<null>")) << written;
    std::string dates;
    for (LONG ap = 1; ap <= apId; ++ap)
      dates += (dates.empty() ? "" : ";") + std::to_string(ap) + (c.closes ? "|3/3/2009 6:00:00 AM" : "|<null>");
    EXPECT_EQ(ChargeDates(id), dates) << written;
  }
}

TEST_F(PaymentsTest, AnOpenInvoiceIsMadeCurrentAgainAndAClosedOneIsNot) {
  const LONG id = NewInvoice();
  ASSERT_EQ(Payments()->AddCharge(7, 50.00), S_OK);
  Pay(49.99);
  ASSERT_EQ(Payments()->CloseInvoice(TRUE), S_OK);
  EXPECT_EQ(Header(id), "50|<null>|<null>");

  ASSERT_EQ(Payments()->put_ID(id), S_OK);
  EXPECT_EQ(Id(), id);
  EXPECT_EQ(Total(), 50.00);
  Bstr vendor;
  ASSERT_EQ(Payments()->get_VendorID(vendor.Put()), S_OK);
  EXPECT_EQ(vendor.Utf8(), "00042");
  // The earlier payment is not counted: this one covers the whole total.
  Pay(50.00);
  ASSERT_EQ(Payments()->CloseInvoice(FALSE), S_OK);
  EXPECT_EQ(Header(id), "50|57|57");

  const LONG other = NewInvoice("PAY-2");
  HRESULT hr = Payments()->put_ID(id);
  EXPECT_EQ(hr, kNotFound);
  EXPECT_EQ(ErrorOf(hr).description, "An open payment invoice with id " + std::to_string(id) + " was not found.");
  EXPECT_EQ(Id(), 0);
  // The invoice current before was ended, its total written.
  EXPECT_EQ(Header(other), "0|57|57");
  hr = Payments()->put_ID(999);
  EXPECT_EQ(hr, kNotFound);
}

TEST_F(PaymentsTest, WhateverEndsAnInvoiceWritesItsTotal) {
  Bstr vendor;
  ASSERT_EQ(Payments()->get_VendorID(vendor.Put()), S_OK);
  EXPECT_EQ(vendor.Utf8(), "");
  const LONG first = NewInvoice("PAY-1");
  ASSERT_EQ(Payments()->AddCharge(1, 20.00), S_OK);
  ASSERT_EQ(Payments()->TotalInvoice(), S_OK);
  EXPECT_EQ(Header(first), "0|<null>|<null>");  // TotalInvoice writes nothing
  const LONG second = NewInvoice("PAY-2");      // ends the first
  EXPECT_EQ(Header(first), "20|<null>|<null>");
  ASSERT_EQ(Payments()->AddCharge(2, 7.50), S_OK);
  ASSERT_EQ(Payments()->CloseStation(), S_OK);  // ends the second
  EXPECT_EQ(Header(second), "7.5|<null>|<null>");
  LONG id = -1;
  ASSERT_EQ(Payments()->get_ID(&id), S_OK);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(One("SELECT data FROM t_settings WHERE key_setting = 'UpdateTotalLiab'"), "1");

  // Opening the object again ends a current invoice.
  ASSERT_EQ(Payments()->Open(station_.Get()), S_OK);
  const LONG reopened = NewInvoice("PAY-R");
  ASSERT_EQ(Payments()->AddCharge(4, 3.75), S_OK);
  ASSERT_EQ(Payments()->Open(station_.Get()), S_OK);
  EXPECT_EQ(Header(reopened), "3.75|<null>|<null>");
  EXPECT_EQ(Id(), 0);

  // Releasing the object ends a current invoice too.
  payments_.Reset();
  const LONG third = NewInvoice("PAY-3");
  ASSERT_EQ(Payments()->AddCharge(3, 1.25), S_OK);
  payments_.Reset();
  EXPECT_EQ(Header(third), "1.25|<null>|<null>");
}

TEST_F(PaymentsTest, TheRowsAsWritten) {
  const std::string remark(1100, 'r');
  Bstr invoice("INVOICE-NUMBER-OF-30-CHARS-XX"), vendor("VENDOR-0042-LONG"), ref("REFERENCE-OF-24-CHARS-X"),
      text(remark);
  ASSERT_EQ(Payments()->CreateInvoice(invoice.Get(), PurchaseDate(2009, 3, 5, 14, 30), vendor.Get(), ref.Get(),
                                      TRUE, text.Get()),
            S_OK);
  const LONG id = Id();
  ASSERT_EQ(Payments()->AddCharge(41, 12.5), S_OK);
  Bstr account("CHECKING-ACCOUNT-WITH-A-LONG-NAME");
  ASSERT_EQ(Payments()->AddPayment(account.Get(), 12.5), S_OK);
  EXPECT_EQ(Rows("SELECT type, invoice, [date], vendor_id, print_check, ref_no, Len(remark), total FROM "
                 "tx_payment_invoices WHERE id = " + std::to_string(id)),
            "A|INVOICE-NUMBER-OF-30-CHAR|3/5/2009|VENDOR-004|1|REFERENCE-OF-24-CHAR|1024|0");
  EXPECT_EQ(Rows("SELECT id, account_no, type, pymnt FROM tx_payments WHERE type = 'A'"),
            std::to_string(id) + "|CHECKING-ACCOUNT-WITH-A-LONG-NAME|A|12.5");
  EXPECT_EQ(CorpRows("SELECT stat_no, pay_id, ap_id, pay_dttm, amount FROM txd_charge_payments"),
            "3|" + std::to_string(id) + "|41|<null>|12.5");
}

TEST_F(PaymentsTest, RefusalsAndACloseThatFailsLeaveBothDatabasesAsTheyWere) {
  HRESULT hr = Payments()->AddCharge(1, 5);
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  hr = Payments()->CloseInvoice(FALSE);
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Header not setup.");
  double total = 0;
  EXPECT_EQ(Payments()->get_Total(&total), E_POINTER);
  auto closed = Create<IZovPayments>(u"Ledgrin.Payments", IID_IZovPayments);
  Bstr none("X");
  EXPECT_EQ(closed->CreateInvoice(none.Get(), 0, none.Get(), none.Get(), FALSE, none.Get()), E_POINTER);

  const LONG id = NewInvoice();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Payments()->AddCharge(1, nan), E_INVALIDARG);
  Bstr account("1010");
  EXPECT_EQ(Payments()->AddPayment(account.Get(), nan), E_INVALIDARG);
  EXPECT_EQ(Payments()->CreateInvoice(none.Get(), nan, none.Get(), none.Get(), FALSE, none.Get()), E_INVALIDARG);
  EXPECT_EQ(Id(), id);  // refused input leaves the current invoice
  EXPECT_EQ(CorpRows("SELECT COUNT(*) FROM txd_charge_payments"), "0");

  ASSERT_EQ(Payments()->AddCharge(1, 30), S_OK);
  Pay(30);
  // The corporate books refuse the stamp: the invoice is not closed either.
  Raw("CREATE TRIGGER refuse_stamp BEFORE UPDATE ON txd_charge_payments BEGIN SELECT RAISE(ABORT, 'refused by the "
      "test'); END",
      "corp/corp.db");
  hr = Payments()->CloseInvoice(TRUE);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(Header(id), "0|<null>|<null>");
  EXPECT_EQ(Id(), id);
  Raw("DROP TRIGGER refuse_stamp", "corp/corp.db");
  ASSERT_EQ(Payments()->CloseInvoice(TRUE), S_OK);
  EXPECT_EQ(Header(id), "30|57|57");
}

// An end that fails as the object closes is reported as any failure is (the
// thread's error info); the invoice is forgotten and the object closes.
TEST_F(PaymentsTest, AFailedEndAtTheCloseIsReported) {
  const LONG id = NewInvoice();
  ASSERT_EQ(Payments()->AddCharge(1, 30), S_OK);
  Raw("CREATE TRIGGER refuse_total BEFORE UPDATE ON tx_payment_invoices BEGIN SELECT RAISE(ABORT, 'refused by the "
      "test'); END");
  ErrorOf(S_OK);  // no error info before
  EXPECT_EQ(Payments()->CloseStation(), S_OK);
  const CallError e = ErrorOf(S_OK);
  EXPECT_EQ(e.source, "Ledgrin.Payments");
  EXPECT_EQ(e.description, "refused by the test");
  EXPECT_EQ(Header(id), "0|<null>|<null>");
  EXPECT_EQ(Id(), 0);
}

}  // namespace
}  // namespace zov::testing
