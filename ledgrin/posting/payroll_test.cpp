// "Ledgrin.Payroll" and "Ledgrin.PayrollCheck" through the registered
// libledgrin.so: worked periods stored once, refused rows reported, and the
// check's defaults and values as they are given.
#include <gtest/gtest.h>

#include "ledgrin/posting/shift_money_test_support.h"
#include "platform/com/dispatch_driver.h"

namespace zov::testing {
namespace {

class PayrollFixture : public ShiftMoneyFixture<ILedgrinPayroll> {
 protected:
  PayrollFixture() : ShiftMoneyFixture(u"Ledgrin.Payroll", IID_ILedgrinPayroll) {}

  HRESULT Hours(const char* employee, DATE start, DATE end) {
    Bstr id(employee);
    return object_->AddPayroll(id.Get(), start, end);
  }
};

TEST_F(PayrollFixture, PeriodsAreStoredOnceAndFailuresReported) {
  const DATE start = MoneyDate(2009, 3, 3, 6), end = MoneyDate(2009, 3, 3, 14, 30);
  ASSERT_EQ(Hours("E1", start, end), S_OK);
  EXPECT_EQ(Hours("E1", start, end), S_OK);          // the same period again: no error, one row
  EXPECT_EQ(Hours("e1", start, end + 0.01), S_OK);   // the same start (ids compare without case)
  ASSERT_EQ(Hours("E1", end, end + 0.25), S_OK);     // the next period
  ASSERT_EQ(Hours("", start, end), S_OK);            // an empty id is written as it is
  EXPECT_EQ(Rows("SELECT schedule_type, contact_id, contact_type, StartDateTime, EndDateTime FROM t_contact_times "
                 "ORDER BY contact_id, StartDateTime"),
            "HW||E|3/3/2009 6:00:00 AM|3/3/2009 2:30:00 PM;HW|E1|E|3/3/2009 6:00:00 AM|3/3/2009 2:30:00 PM;"
            "HW|E1|E|3/3/2009 2:30:00 PM|3/3/2009 8:30:00 PM");

  // A row the books refuse for another reason is reported, not swallowed.
  Raw("CREATE TRIGGER refuse_times BEFORE INSERT ON t_contact_times BEGIN SELECT RAISE(ABORT, 'closed'); END");
  const HRESULT hr = Hours("E2", start, end);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(ErrorOf(hr).source, "Ledgrin.Payroll");
  Raw("DROP TRIGGER refuse_times");
  EXPECT_EQ(Hours("E2", start, end), S_OK);

  object_->CloseStation();
  EXPECT_EQ(Failure(Hours("E3", start, end)), "0x80004003 Ledgrin.Payroll: Station not setup.");
}

TEST_F(PayrollFixture, OpenStationOpensAStationOfItsOwn) {
  auto payroll = Create<ILedgrinPayroll>(u"Ledgrin.Payroll", IID_ILedgrinPayroll);
  Bstr setup(Path("setup.db"));
  ASSERT_EQ(payroll->OpenStation(setup.Get(), 7), S_OK);
  SHORT station = 0;
  EXPECT_EQ(payroll->get_Station(&station), S_OK);
  EXPECT_EQ(station, 7);
  Bstr id("E9");
  EXPECT_EQ(payroll->AddPayroll(id.Get(), MoneyDate(2009, 3, 3, 6), MoneyDate(2009, 3, 3, 7)), S_OK);
  payroll->CloseStation();
  EXPECT_EQ(Count("t_contact_times", "s7/station.db"), 1);
  Bstr missing(Path("nowhere/setup.db"));
  EXPECT_TRUE(FAILED(payroll->OpenStation(missing.Get(), 7)));
}

class PayrollCheckFixture : public ServersTest {};

TEST_F(PayrollCheckFixture, DefaultsAndValuesAsGiven) {
  auto check = Create<IZovPayrollCheck>(u"Ledgrin.PayrollCheck", IID_IZovPayrollCheck);
  DATE date = -1;
  double net = -1;
  VARIANT_BOOL isVoid = -1;
  Bstr number;
  ASSERT_EQ(check->get_Date(&date), S_OK);
  ASSERT_EQ(check->get_Net(&net), S_OK);
  ASSERT_EQ(check->get_Void(&isVoid), S_OK);
  ASSERT_EQ(check->get_Number(number.Put()), S_OK);
  EXPECT_EQ(date, 0.0);
  EXPECT_EQ(net, 0.0);
  EXPECT_EQ(isVoid, 0);
  ASSERT_NE(number.Get(), nullptr);
  EXPECT_EQ(number.Utf8(), "");

  EXPECT_EQ(check->put_Void(1), S_OK);  // kept as given, not made -1
  EXPECT_EQ(check->get_Void(&isVoid), S_OK);
  EXPECT_EQ(isVoid, 1);
  Bstr value("10442");
  EXPECT_EQ(check->put_Number(value.Get()), S_OK);
  EXPECT_EQ(check->put_Number(nullptr), E_POINTER);  // keeps the number
  EXPECT_EQ(check->get_Number(number.Put()), S_OK);
  EXPECT_EQ(number.Utf8(), "10442");
  EXPECT_EQ(check->put_Net(1234.56), S_OK);
  EXPECT_EQ(check->get_Net(&net), S_OK);
  EXPECT_DOUBLE_EQ(net, 1234.56);
  EXPECT_EQ(check->put_Date(MoneyDate(2009, 3, 6)), S_OK);
  EXPECT_EQ(check->get_Date(&date), S_OK);
  EXPECT_EQ(date, MoneyDate(2009, 3, 6));
  for (HRESULT hr : {check->get_Date(nullptr), check->get_Number(nullptr), check->get_Void(nullptr),
                     check->get_Net(nullptr)})
    EXPECT_EQ(hr, E_POINTER);

  // Late bound, as the payroll reader hands checks to scripts.
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(check->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
  DispatchDriver driver(dispatch.Get());
  EXPECT_EQ(VariantToString(driver.Get("Number")), "10442");
}

}  // namespace
}  // namespace zov::testing
