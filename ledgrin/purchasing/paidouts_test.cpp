// "Ledgrin.Paidouts" through the registered libledgrin.so: the margin, the
// three creates, the close with its stamps (paid to the cent), expenses,
// liabilities and payments, TotalInvoice's account rows, an open paid-out
// finished by whatever ends it, units written whole, and the states.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "ledgrin/purchasing/paidouts.h"
#include "ledgrin/purchasing/purchasing_test_support.h"

namespace zov::testing {
namespace {

TEST(PaidoutMarginTest, IsAPercentOfTheListHeldToAHundred) {
  const double cases[][3] = {
      {2.50, 0, 0}, {0, 3.00, 100}, {6.00, 2.00, -100}, {1.50, 2.00, 25}, {1.00, 3.00, 66.67}, {-1, 2, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(PaidoutMargin(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

class PaidoutsTest : public PaidoutsFixture {};

TEST_F(PaidoutsTest, TheThreeCreatesWriteTheirHeaders) {
  struct Case {
    const char* what;
    std::function<HRESULT(IZovPaidouts*)> create;
    const char* header;  // invoice|date|due_date|vendor_id|ref_no|print_check|remark|total|type
  };
  const DATE at = PurchaseDate(2009, 3, 3, 9, 30), due = PurchaseDate(2009, 3, 13, 17, 0);
  Bstr num("P-1"), vendor("SNACKS"), remark("Ice"), empty(""), ref("R-7"), stranger("STRANGER");
  Bstr longNum("123456789012345678901234567890"), longVendor("ABCDEFGHIJKL"), longRef("1234567890123456789012");
  const Case cases[] = {
      {"a number reference",
       [&](IZovPaidouts* p) { return p->CreateInvoice(num.Get(), at, due, vendor.Get(), 4711, TRUE, remark.Get()); },
       "P-1|3/3/2009|3/13/2009|SNACKS|4711|-1|Ice|0|P"},
      {"reference 0 not written, no remark",
       [&](IZovPaidouts* p) { return p->CreateInvoice(num.Get(), at, due, vendor.Get(), 0, FALSE, empty.Get()); },
       "P-1|3/3/2009|3/13/2009|SNACKS|<null>|0|<null>|0|P"},
      {"a text reference, texts cut",
       [&](IZovPaidouts* p) {
         return p->CreateInvoice2(longNum.Get(), at, due, longVendor.Get(), longRef.Get(), TRUE, nullptr);
       },
       "1234567890123456789012345|3/3/2009|3/13/2009|ABCDEFGHIJ|12345678901234567890|-1|<null>|0|P"},
      {"an empty text reference",
       [&](IZovPaidouts* p) {
         return p->CreateInvoice2(num.Get(), at, due, vendor.Get(), empty.Get(), FALSE, nullptr);
       },
       "P-1|3/3/2009|3/13/2009|SNACKS|<null>|0|<null>|0|P"},
      {"the vendor's check printing",
       [&](IZovPaidouts* p) { return p->CreateInvoice3(num.Get(), at, due, vendor.Get(), ref.Get(), nullptr); },
       "P-1|3/3/2009|3/13/2009|SNACKS|R-7|-1|<null>|0|P"},
      {"a vendor not found leaves it unset",
       [&](IZovPaidouts* p) { return p->CreateInvoice3(num.Get(), at, due, stranger.Get(), ref.Get(), nullptr); },
       "P-1|3/3/2009|3/13/2009|STRANGER|R-7|<null>|<null>|0|P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HRESULT hr = c.create(paidouts_.Get());
    ASSERT_EQ(hr, S_OK) << Failure(hr);
    EXPECT_EQ(Rows("SELECT invoice, [date], due_date, vendor_id, ref_no, print_check, remark, total, type FROM "
                   "tx_invoices WHERE id = " +
                   std::to_string(Id())),
              c.header);
  }
}

TEST_F(PaidoutsTest, CloseStampsOnlyAPaidOutPaidToTheCent) {
  struct Case {
    const char* what;
    std::vector<double> liabilities, payments;
    bool expense, nonStock, reserved;
    const char* stamps;  // total|pay_closed_seq_no|inv_closed_seq_no
  };
  const Case cases[] = {
      {"paid", {10.00}, {10.00}, false, false, true, "10|57|57"},
      {"short a cent", {10.00}, {9.99}, false, false, true, "10|<null>|<null>"},
      {"10.10 + 20.20 against 30.30", {10.10, 20.20}, {30.30}, false, false, true, "30.3|57|57"},
      {"not reserved", {10.00}, {10.00}, false, false, false, "10|<null>|<null>"},
      {"with an expense line", {}, {10.00}, true, false, true, "10|<null>|<null>"},
      {"with a non-stock line", {}, {10.00}, false, true, true, "10|<null>|<null>"},
  };
  Bstr lottery("2400"), utilities("6010"), cash("1010"), ice("Ice");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LONG id = NewPaidout();
    for (double amount : c.liabilities) ASSERT_EQ(paidouts_->AddLiability(lottery.Get(), amount), S_OK);
    if (c.expense) {
      ASSERT_EQ(paidouts_->AddExpense(utilities.Get(), 10), S_OK);
    }
    if (c.nonStock) {
      ASSERT_EQ(paidouts_->AddNonStock(4, 2.50, 3.00, 2, ice.Get()), S_OK);
    }
    for (double amount : c.payments) ASSERT_EQ(paidouts_->AddPayment(cash.Get(), amount, nullptr), S_OK);
    ASSERT_EQ(paidouts_->CloseInvoice(c.reserved ? TRUE : FALSE), S_OK);
    EXPECT_EQ(Rows("SELECT total, pay_closed_seq_no, inv_closed_seq_no FROM tx_invoices WHERE id = " +
                   std::to_string(id)),
              c.stamps);
    EXPECT_EQ(Id(), 0);
  }
  EXPECT_EQ(Failure(paidouts_->CloseInvoice(TRUE)), "0x80004003 Ledgrin.Paidouts: Header not setup.");
}

TEST_F(PaidoutsTest, ExpensesLiabilitiesAndPaymentsAddUpPerAccount) {
  const LONG id = NewPaidout();
  Bstr lottery("2400"), utilities("6010"), cash("1010"), check("881"), none("");
  ASSERT_EQ(paidouts_->AddLiability(lottery.Get(), 10.005), S_OK);  // 10.01 stored
  ASSERT_EQ(paidouts_->AddLiability(lottery.Get(), 0.004), S_OK);   // 10.014: 10.01
  ASSERT_EQ(paidouts_->AddExpense(utilities.Get(), 12.50), S_OK);
  ASSERT_EQ(paidouts_->AddExpense(utilities.Get(), 7.255), S_OK);
  EXPECT_EQ(Accounts(id), "2400|10.01;6010|19.76");
  // One expense line per account, carrying the account's expenses.
  EXPECT_EQ(Lines(id), "1|E|6010|1|0|0|19.76|19.76|0|<null>");
  EXPECT_EQ(One("SELECT description FROM tx_purchases_line_items WHERE purchase_id = " + std::to_string(id)), "6010");
  EXPECT_DOUBLE_EQ(Total(), 10.005 + 0.004 + 12.50 + 7.255);

  ASSERT_EQ(paidouts_->AddPayment(cash.Get(), 10, none.Get()), S_OK);
  ASSERT_EQ(paidouts_->AddPayment(cash.Get(), 5.005, check.Get()), S_OK);
  ASSERT_EQ(paidouts_->AddPayment(check.Get(), 1, check.Get()), S_OK);
  EXPECT_EQ(Rows("SELECT account_no, type, check_no, pymnt FROM tx_payments WHERE id = " + std::to_string(id) +
                 " ORDER BY account_no"),
            "1010|P|<null>|15.01;881|P|881|1");
  EXPECT_DOUBLE_EQ(Total(), 10.005 + 0.004 + 12.50 + 7.255);
}

TEST_F(PaidoutsTest, TotalInvoicePostsTheLinesToTheirAccounts) {
  const LONG id = NewPaidout();
  Bstr lottery("2400"), utilities("6010"), ice("Ice"), towels("TOWELS"), supplies("6100"), x("X");
  ASSERT_EQ(paidouts_->AddLiability(lottery.Get(), 20), S_OK);
  ASSERT_EQ(paidouts_->AddExpense(utilities.Get(), 12.50), S_OK);
  // Only expenses and liabilities: their rows are written already.
  ASSERT_EQ(paidouts_->TotalInvoice(), S_OK);
  EXPECT_EQ(Accounts(id), "2400|20;6010|12.5");

  ASSERT_EQ(Buy("COLA", 24, 0.625), S_OK);                  // department 2: 15.00
  ASSERT_EQ(paidouts_->AddNonStock(2, 2.505, 4, 2, ice.Get()), S_OK);  // department 2: 5.01
  ASSERT_EQ(Buy("O'HARA\"%", 2, 3.75), S_OK);               // department 3: 7.50
  ASSERT_EQ(paidouts_->AddItemAccountPurchase(towels.Get(), 1, supplies.Get(), x.Get(), 3, 1.5), S_OK);  // 6100: 4.50
  ASSERT_EQ(paidouts_->TotalInvoice(), S_OK);
  EXPECT_EQ(Accounts(id), "2400|20;6010|12.5;6100|4.5;D2|20.01;D3|7.5");
  // Totalled again after another line: each account's row follows its sum.
  ASSERT_EQ(Buy("COLA", 1, 1), S_OK);
  ASSERT_EQ(paidouts_->TotalInvoice(), S_OK);
  EXPECT_EQ(Accounts(id), "2400|20;6010|12.5;6100|4.5;D2|21.01;D3|7.5");
  EXPECT_DOUBLE_EQ(Total(), 20 + 12.50 + 15.00 + 5.01 + 7.50 + 4.50 + 1);
}

// An open paid-out is finished (Reserved FALSE) by whatever ends it: its
// header holds its total.
TEST_F(PaidoutsTest, AnOpenPaidoutIsFinishedByWhateverEndsIt) {
  Bstr lottery("2400"), cash("1010");
  for (const char* end : {"a new paid-out", "CloseStation", "Open", "the release"}) {
    SCOPED_TRACE(end);
    paidouts_ = OpenObject<IZovPaidouts>(u"Ledgrin.Paidouts", IID_IZovPaidouts);
    const LONG id = NewPaidout("SNACKS", end);
    ASSERT_EQ(paidouts_->AddLiability(lottery.Get(), 12.5), S_OK);
    ASSERT_EQ(paidouts_->AddPayment(cash.Get(), 12.5, nullptr), S_OK);
    const std::string what = end;
    if (what == "a new paid-out") {
      NewPaidout("SNACKS", "next");
    } else if (what == "CloseStation") {
      EXPECT_EQ(paidouts_->CloseStation(), S_OK);
    } else if (what == "Open") {
      EXPECT_EQ(paidouts_->Open(station_.Get()), S_OK);
    } else {
      paidouts_.Reset();
    }
    EXPECT_EQ(Rows("SELECT total, pay_closed_seq_no FROM tx_invoices WHERE id = " + std::to_string(id)),
              "12.5|<null>");
  }
}

TEST_F(PaidoutsTest, AFailedCloseFailsTheCreate) {
  const LONG id = NewPaidout("SNACKS", "P-1");
  ASSERT_EQ(paidouts_->AddLiability(Bstr("2400").Get(), 7.77), S_OK);
  Refuse("no_close", "UPDATE", "tx_invoices", "NEW.total = 7.77");
  Bstr num("P-2");
  const HRESULT hr = paidouts_->CreateInvoice(num.Get(), 39875, 39875, nullptr, 0, FALSE, nullptr);
  EXPECT_EQ(hr & 0xFFFF0000, static_cast<HRESULT>(0x800A0000)) << Failure(hr);
  EXPECT_EQ(Rows("SELECT invoice, total FROM tx_invoices"), "P-1|0");
  EXPECT_EQ(Id(), id);
  EXPECT_DOUBLE_EQ(Total(), 7.77);

  // A paid-out whose header a client's rollback took is forgotten.
  Raw("DROP TRIGGER no_close");
  ASSERT_EQ(paidouts_->CloseInvoice(FALSE), S_OK);
  ASSERT_EQ(station_->BeginTrans(), S_OK);
  NewPaidout("SNACKS", "gone");
  ASSERT_EQ(paidouts_->AddLiability(Bstr("2400").Get(), 1), S_OK);
  ASSERT_EQ(station_->Rollback(), S_OK);
  NewPaidout("SNACKS", "P-3");
  EXPECT_EQ(Rows("SELECT invoice FROM tx_invoices ORDER BY id"), "P-1;P-3");
}

// A finish that fails as the object closes is reported as any failure is
// (the thread's error info); the paid-out is forgotten and the object closes.
TEST_F(PaidoutsTest, AFailedFinishAtTheCloseIsReported) {
  NewPaidout("SNACKS", "P-1");
  ASSERT_EQ(paidouts_->AddLiability(Bstr("2400").Get(), 7.77), S_OK);
  Refuse("no_close", "UPDATE", "tx_invoices", "NEW.total = 7.77");
  ErrorOf(S_OK);  // no error info before
  EXPECT_EQ(paidouts_->CloseStation(), S_OK);
  const CallError e = ErrorOf(S_OK);
  EXPECT_EQ(e.source, "Ledgrin.Paidouts");
  EXPECT_EQ(e.description, "refused by the test");
  EXPECT_EQ(Rows("SELECT invoice, total FROM tx_invoices"), "P-1|0");
  EXPECT_EQ(Id(), 0);
  EXPECT_EQ(paidouts_->Open(station_.Get()), S_OK);
  EXPECT_EQ(Id(), 0);
}

// An expense's account row and its line go together.
TEST_F(PaidoutsTest, AnExpenseIsWrittenWhole) {
  const LONG id = NewPaidout();
  Refuse("no_line", "INSERT", "tx_purchases_line_items", "1");
  Bstr utilities("6010");
  // The engine's refusal: its code (3317) and text.
  EXPECT_EQ(Failure(paidouts_->AddExpense(utilities.Get(), 12.5)), "0x800A0CF5 Ledgrin.Paidouts: refused by the test");
  EXPECT_EQ(Accounts(id), "");
  EXPECT_DOUBLE_EQ(Total(), 0);
  Raw("DROP TRIGGER no_line");
  ASSERT_EQ(paidouts_->AddExpense(utilities.Get(), 12.5), S_OK);
  EXPECT_EQ(Lines(id), "1|E|6010|1|0|0|12.5|12.5|0|<null>");
  EXPECT_DOUBLE_EQ(Total(), 12.5);
}

TEST_F(PaidoutsTest, MembersNeedAStationAndAPaidout) {
  auto closed = Create<IZovPaidouts>(u"Ledgrin.Paidouts", IID_IZovPaidouts);
  Bstr num("P-1"), account("2400"), type("X");
  LONG id = -1;
  EXPECT_EQ(closed->get_ID(&id), S_OK);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(Failure(closed->CreateInvoice(num.Get(), 39875, 39875, nullptr, 0, FALSE, nullptr)),
            "0x80004003 Ledgrin.Paidouts: Station not setup.");
  BOOL expand = TRUE;
  EXPECT_EQ(closed->get_ExpandLinkedItems(&expand), S_OK);
  EXPECT_EQ(expand, FALSE);
  EXPECT_EQ(closed->put_ExpandLinkedItems(5), S_OK);
  EXPECT_EQ(closed->get_ExpandLinkedItems(&expand), S_OK);
  EXPECT_EQ(expand, VARIANT_TRUE);
  EXPECT_EQ(closed->get_ExpandLinkedItems(nullptr), E_POINTER);
  ComPtr<IDispatch> object;
  EXPECT_EQ(closed->get_Object(Bstr("ledgrin.inventory").Get(), object.Put()), S_OK);
  EXPECT_FALSE(object);

  // Open, no paid-out.
  double total = 0;
  const std::string noStation = "0x80004003 Ledgrin.Paidouts: Station not setup.";
  const std::string noHeader = "0x80004003 Ledgrin.Paidouts: Header not setup.";
  EXPECT_EQ(Failure(paidouts_->AddExpense(account.Get(), 1)), noStation);
  EXPECT_EQ(Failure(paidouts_->AddLiability(account.Get(), 1)), noStation);
  EXPECT_EQ(Failure(paidouts_->AddPayment(account.Get(), 1, nullptr)), noStation);
  EXPECT_EQ(Failure(paidouts_->AddNonStock(1, 1, 1, 2, nullptr)), noStation);
  EXPECT_EQ(Failure(paidouts_->TotalInvoice()), noStation);
  EXPECT_EQ(Failure(paidouts_->get_Total(&total)), noStation);
  EXPECT_EQ(Failure(Buy("COLA", 1, 1)), noStation);
  EXPECT_EQ(Failure(paidouts_->CloseInvoice(FALSE)), noHeader);
  Bstr adjust;
  EXPECT_EQ(Failure(paidouts_->get_AdjustmentType(adjust.Put())), noHeader);
  EXPECT_EQ(Failure(paidouts_->put_AdjustmentType(type.Get())), noHeader);

  // The adjustment type of the open paid-out; amounts that are no number.
  const LONG open = NewPaidout();
  EXPECT_EQ(paidouts_->get_AdjustmentType(adjust.Put()), S_OK);
  EXPECT_EQ(adjust.Utf8(), "");
  EXPECT_EQ(paidouts_->put_AdjustmentType(type.Get()), S_OK);
  EXPECT_EQ(paidouts_->get_AdjustmentType(adjust.Put()), S_OK);
  EXPECT_EQ(adjust.Utf8(), "X");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Failure(paidouts_->AddExpense(account.Get(), nan)),
            "0x80070057 Ledgrin.Paidouts: Amount is not an amount of money.");
  EXPECT_EQ(ErrorOf(paidouts_->AddPayment(account.Get(), nan, nullptr)).hr, E_INVALIDARG);
  EXPECT_EQ(ErrorOf(paidouts_->AddNonStock(nan, 1, 1, 2, nullptr)).hr, E_INVALIDARG);
  EXPECT_EQ(ErrorOf(Buy("COLA", 1, nan)).hr, E_INVALIDARG);
  EXPECT_EQ(ErrorOf(paidouts_->CreateInvoice(num.Get(), nan, 39875, nullptr, 0, FALSE, nullptr)).hr, E_INVALIDARG);
  EXPECT_EQ(Id(), open);
  EXPECT_EQ(Lines(open), "");
  EXPECT_EQ(Accounts(open), "");
}

}  // namespace
}  // namespace zov::testing
