// "Ledgrin.POSData" through the registered libledgrin.so: the type table
// against its golden list, the list and its filters, rows written and
// found, the existence tests and the period tolerances; the table's
// look-ups also in process.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "ledgrin/posting/pos_data_types.h"
#include "ledgrin/posting/shift_money_test_support.h"

namespace zov::testing {
namespace {

class POSDataFixture : public ShiftMoneyFixture<IZovPOSData> {
 protected:
  POSDataFixture() : ShiftMoneyFixture(u"Ledgrin.POSData", IID_IZovPOSData) {}

  HRESULT Total(const char* type, const char* id, const Variant& amount) {
    Bstr t(type), i(id);
    HRESULT hr = object_->Create(t.Get(), i.Get());
    if (FAILED(hr)) return hr;
    return object_->put_Amount(*amount.Get());
  }
  bool Found(HRESULT (IZovPOSData::*find)(BSTR, BOOL*), const char* type) {
    Bstr t(type);
    BOOL result = 7;
    const HRESULT hr = (object_.Get()->*find)(t.Get(), &result);
    EXPECT_EQ(hr, S_OK) << Failure(hr);
    return result == -1;
  }
  std::string Listed() {
    std::string out;
    VARIANT_BOOL more = VARIANT_FALSE;
    for (object_->MoveFirst(&more); more == VARIANT_TRUE; object_->MoveNext(&more)) {
      Bstr type, id;
      Variant amount;
      object_->get_Type(type.Put());
      object_->get_ID(id.Put());
      object_->get_Amount(amount.Put());
      out += (out.empty() ? "" : ";") + type.Utf8() + "/" + id.Utf8() + "=" + VariantToString(amount);
    }
    return out;
  }
  // A reported period of the poll: begin and end date-times.
  void Period(LONG poll, DATE begin, DATE end) {
    ASSERT_EQ(object_->put_PollerSequenceNumber(poll), S_OK);
    ASSERT_EQ(Total("PeriodBeginDateTime", "", Variant::FromDate(begin)), S_OK);
    ASSERT_EQ(Total("PeriodEndDateTime", "", Variant::FromDate(end)), S_OK);
  }
};

TEST(PosDataTypesTable, MatchesTheGoldenList) {
  std::ifstream golden(ZOV_POSTING_TESTDATA "/pos_data_types.golden");
  ASSERT_TRUE(golden);
  std::string line;
  size_t row = 0;
  const auto table = PosDataTypes();
  for (; std::getline(golden, line); ++row) {
    ASSERT_LT(row, table.size());
    const PosDataType& type = table[row];
    EXPECT_EQ(std::to_string(type.number) + "|" + type.name + "|" + PosTypeReadable(type.number), line);
  }
  EXPECT_EQ(row, 182u);
  EXPECT_EQ(SpelledOutPosName("MOPSalesCount"), "MOP Sales Count");
  EXPECT_EQ(SpelledOutPosName("NRGT"), "NRGT");
}

TEST_F(POSDataFixture, TypeNamesAndDescriptions) {
  struct Case {
    const char* name;
    int number;
  } names[] = {{"fuelsalesvalue", 86}, {"InsideCustCount", 113}, {"VOIDSCOUNT", 59}, {"NoSuchTotal", 0}, {"", 0}};
  for (const Case& c : names) {
    Bstr name(c.name);
    INT number = -1;
    EXPECT_EQ(object_->get_DescriptionType(name.Get(), &number), S_OK);
    EXPECT_EQ(number, c.number) << c.name;
  }
  struct Text {
    INT number;
    const char* name;
    const char* readable;
  } texts[] = {{122, "FuelSalesValue", "Fuel Sales Value"},
               {117, "CashDrawCount", "Cash Drawer Open Too Long Count"},
               {2, "AutoPayCreditCount", "Auto Pay Credit Count"},
               {157, "CommAccountValue", "Commerical Account Tender Value"},
               {0, "", ""},
               {183, "", ""}};
  for (const Text& t : texts) {
    Bstr name, readable;
    EXPECT_EQ(object_->get_TypeDescription(t.number, name.Put()), S_OK);
    EXPECT_EQ(object_->get_TypeReadableDescription(t.number, readable.Put()), S_OK);
    EXPECT_EQ(name.Utf8(), t.name);
    EXPECT_EQ(readable.Utf8(), t.readable);
  }

  Variant numbers, descriptions;
  ASSERT_EQ(object_->DumpIt(numbers.Put(), descriptions.Put()), S_OK);
  ASSERT_EQ(numbers.Type(), VT_ARRAY | VT_VARIANT);
  ASSERT_EQ(descriptions.Type(), VT_ARRAY | VT_VARIANT);
  for (SAFEARRAY* array : {numbers.Get()->parray, descriptions.Get()->parray}) {
    LONG low = -1, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 181);
  }
  auto at = [](const Variant& array, LONG index) {
    Variant item;
    SafeArrayGetElement(array.Get()->parray, &index, item.Put());
    return VariantToString(item);
  };
  EXPECT_EQ(at(numbers, 0), "1");
  EXPECT_EQ(at(numbers, 181), "182");
  EXPECT_EQ(at(descriptions, 0), "Non-Resettable Grand Total");
  EXPECT_EQ(at(descriptions, 49), "SVC Activate");
  EXPECT_EQ(at(descriptions, 181), "Sales On A Tax Forgiven Basis");
}

TEST_F(POSDataFixture, RowsOfTheShiftRegisterAndPoll) {
  ASSERT_EQ(Total("VoidsCount", "", Variant::FromLong(3)), S_OK);
  EXPECT_EQ(Rows("SELECT seq_no, register_number, poller_seq_no, type, id, amount FROM tx_pos_data"),
            "57|1|0|59||3");
  ASSERT_EQ(Total("MerchSalesCount", "A", Variant::FromLong(10)), S_OK);
  ASSERT_EQ(Total("MerchSalesCount", "O'B", Variant::FromString("7")), S_OK);  // the database converts
  ASSERT_EQ(object_->put_RegisterNumber(2), S_OK);
  ASSERT_EQ(Total("MerchSalesCount", "A", Variant::FromLong(100)), S_OK);
  ASSERT_EQ(object_->put_PollerSequenceNumber(9), S_OK);
  ASSERT_EQ(Total("NoSalesCount", "", Variant::FromLong(1)), S_OK);
  EXPECT_EQ(Listed(), "NoSalesCount/=1");

  // Negative filters show every register and poll of the shift.
  ASSERT_EQ(object_->put_RegisterNumber(-1), S_OK);
  ASSERT_EQ(object_->put_PollerSequenceNumber(-1), S_OK);
  EXPECT_EQ(Listed(), "NoSalesCount/=1;VoidsCount/=3;MerchSalesCount/A=10;MerchSalesCount/A=100;MerchSalesCount/O'B=7");
  // Summing a type as the day-data export does.
  long sum = 0;
  for (bool more = Found(&IZovPOSData::FindFirst, "merchsalescount"); more;
       more = Found(&IZovPOSData::FindNext, "MerchSalesCount")) {
    Variant amount;
    ASSERT_EQ(object_->get_Amount(amount.Put()), S_OK);
    sum += VariantToLong(amount);
  }
  EXPECT_EQ(sum, 117);
  // An id with quotes is a value, not criteria.
  Bstr type("MerchSalesCount"), id("O'B");
  BOOL found = 0;
  ASSERT_EQ(object_->FindID(type.Get(), id.Get(), &found), S_OK);
  EXPECT_EQ(found, -1);
  Variant amount;
  ASSERT_EQ(object_->get_Amount(amount.Put()), S_OK);
  EXPECT_EQ(VariantToString(amount), "7");

  // Register -1 deletes the rows stored with register -1 only.
  ASSERT_EQ(object_->DeleteCurrentTotals(), S_OK);
  EXPECT_EQ(Count("tx_pos_data"), 5);
  ASSERT_EQ(object_->put_RegisterNumber(2), S_OK);
  ASSERT_EQ(object_->DeleteCurrentTotals(), S_OK);  // every poll of register 2
  EXPECT_EQ(Rows("SELECT register_number, type, id FROM tx_pos_data ORDER BY register_number, type, id"),
            "1|59|;1|178|A;1|178|O'B");
}

// An amount that is no finite number is refused, whatever number type
// carries it; the row keeps what it held.
TEST_F(POSDataFixture, AmountsThatAreNoNumbersAreRefused) {
  ASSERT_EQ(Total("VoidsCount", "", Variant::FromLong(3)), S_OK);
  VARIANT single;
  VariantInit(&single);
  single.vt = VT_R4;
  single.fltVal = -std::numeric_limits<float>::infinity();
  const VARIANT cases[] = {*Variant::FromDouble(std::numeric_limits<double>::quiet_NaN()).Get(),
                           *Variant::FromDouble(std::numeric_limits<double>::infinity()).Get(), single};
  for (const VARIANT& amount : cases)
    EXPECT_EQ(Failure(object_->put_Amount(amount)), "0x80070057 Ledgrin.POSData: Amount is not a number.");
  EXPECT_EQ(Rows("SELECT type, amount FROM tx_pos_data"), "59|3");
}

TEST_F(POSDataFixture, UnknownTypesAndTheCurrentRow) {
  Bstr unknown("Tips"), id("");
  EXPECT_EQ(Failure(object_->Create(unknown.Get(), id.Get())),
            "0x80042027 Ledgrin.POSData: Unknown POSData type Tips.");
  BOOL found = 5;
  EXPECT_EQ(Failure(object_->FindFirst(unknown.Get(), &found)),
            "0x80042027 Ledgrin.POSData: Unknown POSData type Tips.");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(object_->FindNext(unknown.Get(), nullptr), E_POINTER);

  ASSERT_EQ(Total("VoidsCount", "1", Variant::FromLong(1)), S_OK);
  ASSERT_EQ(Total("VoidsValue", "1", Variant::FromDouble(2.5)), S_OK);
  // Seq set to the value it has keeps the current row.
  ASSERT_EQ(object_->put_Seq(57), S_OK);
  Bstr type;
  ASSERT_EQ(object_->get_Type(type.Put()), S_OK);
  EXPECT_EQ(type.Utf8(), "VoidsValue");
  Variant poll;
  ASSERT_EQ(object_->get_PollerSeq(poll.Put()), S_OK);
  EXPECT_EQ(VariantToLong(poll), 0);
  ASSERT_EQ(object_->Delete(), S_OK);
  EXPECT_EQ(Listed(), "VoidsCount/1=1");
  Run({"UPDATE tx_pos_data SET type = 999"});
  ASSERT_EQ(object_->put_Seq(56), S_OK);
  ASSERT_EQ(object_->put_Seq(57), S_OK);
  EXPECT_EQ(Listed(), "/1=1");  // a number outside the table reads as ""

  object_->CloseStation();
  LONG seq = -1, reg = -1, pollNo = -1;
  object_->get_Seq(&seq);
  object_->get_RegisterNumber(&reg);
  object_->get_PollerSequenceNumber(&pollNo);
  EXPECT_EQ(seq, 0);
  EXPECT_EQ(reg, 1);
  EXPECT_EQ(pollNo, 0);
  Bstr voids("VoidsCount");
  EXPECT_EQ(Failure(object_->Create(voids.Get(), id.Get())), "0x80004003 Ledgrin.POSData: Station not setup.");
  EXPECT_EQ(Failure(object_->put_Amount(*Variant::FromLong(1).Get())),
            "0x80004003 Ledgrin.POSData: Station not setup.");
  EXPECT_EQ(object_->get_Amount(nullptr), E_POINTER);
}

TEST_F(POSDataFixture, ShiftAndPollExistenceTests) {
  ASSERT_EQ(object_->put_PollerSequenceNumber(500), S_OK);
  ASSERT_EQ(Total("VoidsCount", "", Variant::FromLong(1)), S_OK);  // shift 57, register 1, poll 500
  struct Case {
    LONG seq, reg, value;
    int current, poll, currentOrPoll, currentAndPoll;
  } cases[] = {
      {57, 1, 500, -1, -1, -1, -1},
      {57, 1, 501, -1, 0, -1, 0},
      {56, 1, 500, 0, -1, -1, 0},
      {56, 2, 500, 0, 0, 0, 0},
      {57, -1, 500, 0, 0, 0, 0},  // no register: no test
      {57, 1, -1, -1, 0, 0, 0},   // no poll: no test of a poll
  };
  for (const Case& c : cases) {
    ASSERT_EQ(object_->put_Seq(c.seq), S_OK);
    ASSERT_EQ(object_->put_RegisterNumber(c.reg), S_OK);
    BOOL current = 5, poll = 5, either = 5, both = 5;
    ASSERT_EQ(object_->FindCurrent(&current), S_OK);
    ASSERT_EQ(object_->FindPollerSeq(c.value, &poll), S_OK);
    ASSERT_EQ(object_->FindCurrentPollerSeq(c.value, &either), S_OK);
    ASSERT_EQ(object_->FindCurrentAndPollerSeq(c.value, &both), S_OK);
    EXPECT_EQ(current, c.current) << c.seq << " " << c.reg << " " << c.value;
    EXPECT_EQ(poll, c.poll) << c.seq << " " << c.reg << " " << c.value;
    EXPECT_EQ(either, c.currentOrPoll) << c.seq << " " << c.reg << " " << c.value;
    EXPECT_EQ(both, c.currentAndPoll) << c.seq << " " << c.reg << " " << c.value;
  }
}

TEST_F(POSDataFixture, PeriodsAreFoundWithinTheirTolerances) {
  Period(31, MoneyDate(2009, 3, 3, 8), MoneyDate(2009, 3, 3, 16));
  Period(32, MoneyDate(2009, 3, 3, 16), MoneyDate(2009, 3, 3, 23));
  const double halfSecond = 0.5 / 86400;
  struct Case {
    Variant begin, end;
    int found;
  } cases[] = {
      {Variant::FromDate(MoneyDate(2009, 3, 3, 8)), Variant::FromDate(MoneyDate(2009, 3, 3, 16)), -1},
      {Variant::FromDouble(MoneyDate(2009, 3, 3, 8) + halfSecond),
       Variant::FromDouble(MoneyDate(2009, 3, 3, 16) + halfSecond), -1},
      {Variant::FromDate(MoneyDate(2009, 3, 3, 8, 0, 3)), Variant::FromDate(MoneyDate(2009, 3, 3, 16)), 0},
      {Variant::FromString("3/3/2009 4:00:00 PM"), Variant::FromString("3/3/2009 11:00:00 PM"), -1},  // text dates
      {Variant::FromDate(MoneyDate(2009, 3, 3, 8)), Variant::FromDate(MoneyDate(2009, 3, 3, 23)), 0},  // two polls
  };
  for (const Case& c : cases) {
    BOOL found = 5;
    ASSERT_EQ(object_->FindByBeginEndDateTime(*c.begin.Get(), *c.end.Get(), &found), S_OK);
    EXPECT_EQ(found, c.found) << VariantToString(c.begin) << " - " << VariantToString(c.end);
  }
  struct EndCase {
    DATE end;
    LONG poll;
    int found;
  } ends[] = {{MoneyDate(2009, 3, 3, 16, 0, 1), 31, -1},
              {MoneyDate(2009, 3, 3, 15, 59, 59), 31, -1},
              {MoneyDate(2009, 3, 3, 16, 0, 5), 31, 0},
              {MoneyDate(2009, 3, 3, 16), 32, 0}};
  for (const EndCase& e : ends) {
    BOOL found = 5;
    ASSERT_EQ(object_->FindByEndDateTimePollerSeq(*Variant::FromDate(e.end).Get(), e.poll, &found), S_OK);
    EXPECT_EQ(found, e.found) << e.poll;
  }
  // What is no date is refused, not read as a date number.
  BOOL found = 5;
  const Variant text = Variant::FromString("yesterday");
  EXPECT_EQ(object_->FindByBeginEndDateTime(*text.Get(), *text.Get(), &found), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(object_->FindByEndDateTimePollerSeq(*text.Get(), 31, &found), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(found, 0);
  // An integer is a day number: midnight, no period ends then.
  EXPECT_EQ(object_->FindByEndDateTimePollerSeq(*Variant::FromLong(39875).Get(), 31, &found), S_OK);
  EXPECT_EQ(found, 0);
}

}  // namespace
}  // namespace zov::testing
