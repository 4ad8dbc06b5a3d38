// "Ledgrin.PromotionData" through the registered libledgrin.so: rows of the
// shift, register and poll, their amounts, finds by promotion id (an
// apostrophe in it too) and the register's removal.
#include <gtest/gtest.h>

#include <limits>

#include "ledgrin/posting/shift_money_test_support.h"

namespace zov::testing {
namespace {

class PromotionDataFixture : public ShiftMoneyFixture<IZovPromotionData> {
 protected:
  PromotionDataFixture() : ShiftMoneyFixture(u"Ledgrin.PromotionData", IID_IZovPromotionData) {}

  HRESULT Promotion(const char* id, double qty, double discount, double exList) {
    Bstr promotion(id);
    HRESULT hr = object_->Create(promotion.Get());
    if (SUCCEEDED(hr)) hr = object_->put_Quantity(*Variant::FromDouble(qty).Get());
    if (SUCCEEDED(hr)) hr = object_->put_Discount(*Variant::FromDouble(discount).Get());
    if (SUCCEEDED(hr)) hr = object_->put_ExtendedList(*Variant::FromDouble(exList).Get());
    return hr;
  }
  bool Find(bool first, const char* id) {
    Bstr promotion(id);
    BOOL result = 5;
    const HRESULT hr = first ? object_->FindFirst(promotion.Get(), &result) : object_->FindNext(promotion.Get(), &result);
    EXPECT_EQ(hr, S_OK) << Failure(hr);
    return result == -1;
  }
};

TEST_F(PromotionDataFixture, RowsOfTheShiftRegisterAndPoll) {
  ASSERT_EQ(Promotion("2FOR3", 2, 0.5, 5.98), S_OK);
  EXPECT_EQ(Rows("SELECT seq_no, register_number, poller_seq_no, promotion_id, ex_list, discount, qty "
                 "FROM tx_promotion_sales_totals"),
            "57|1|0|2FOR3|5.98|0.5|2");
  ASSERT_EQ(Promotion("O'Hara's deal", 1, 0.25, 3), S_OK);
  ASSERT_EQ(Promotion("O'Hara's deal", 4, 1, 12), S_OK);
  EXPECT_TRUE(Find(true, "o'hara's DEAL"));
  Variant qty;
  ASSERT_EQ(object_->get_Quantity(qty.Put()), S_OK);
  EXPECT_EQ(VariantToString(qty), "1");
  EXPECT_TRUE(Find(false, "O'Hara's deal"));
  ASSERT_EQ(object_->get_Quantity(qty.Put()), S_OK);
  EXPECT_EQ(VariantToString(qty), "4");
  EXPECT_FALSE(Find(false, "O'Hara's deal"));
  EXPECT_FALSE(Find(true, "' OR ''='"));
  Bstr id;
  ASSERT_EQ(object_->get_PromotionID(id.Put()), S_OK);
  EXPECT_EQ(id.Utf8(), "O'Hara's deal");

  // Register -1 lists only rows stored with -1; each filter applies always.
  ASSERT_EQ(object_->put_RegisterNumber(-1), S_OK);
  VARIANT_BOOL any = VARIANT_TRUE;
  ASSERT_EQ(object_->MoveFirst(&any), S_OK);
  EXPECT_EQ(any, VARIANT_FALSE);
  ASSERT_EQ(Promotion("NEG", 1, 0, 1), S_OK);
  ASSERT_EQ(object_->DeleteCurrentTotals(), S_OK);
  EXPECT_EQ(Count("tx_promotion_sales_totals"), 3);
  ASSERT_EQ(object_->put_RegisterNumber(1), S_OK);
  ASSERT_EQ(object_->put_PollerSequenceNumber(4), S_OK);
  ASSERT_EQ(object_->MoveFirst(&any), S_OK);
  EXPECT_EQ(any, VARIANT_FALSE);
  ASSERT_EQ(object_->DeleteCurrentTotals(), S_OK);  // the register's rows of every poll
  EXPECT_EQ(Count("tx_promotion_sales_totals"), 0);
}

// Quantities and amounts that are no finite numbers are refused; the row
// keeps what it held.
TEST_F(PromotionDataFixture, AmountsThatAreNoNumbersAreRefused) {
  ASSERT_EQ(Promotion("2FOR3", 2, 0.5, 5.98), S_OK);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    HRESULT (IZovPromotionData::*put)(VARIANT);
    double value;
    const char* failure;
  } cases[] = {
      {&IZovPromotionData::put_Quantity, nan, "0x80070057 Ledgrin.PromotionData: Quantity is not a number."},
      {&IZovPromotionData::put_ExtendedList, inf, "0x80070057 Ledgrin.PromotionData: ExtendedList is not a number."},
      {&IZovPromotionData::put_Discount, -inf, "0x80070057 Ledgrin.PromotionData: Discount is not a number."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Failure((object_.Get()->*c.put)(*Variant::FromDouble(c.value).Get())), c.failure);
  EXPECT_EQ(Rows("SELECT qty, ex_list, discount FROM tx_promotion_sales_totals"), "2|5.98|0.5");
}

TEST_F(PromotionDataFixture, DeleteAndTheClosedObject) {
  ASSERT_EQ(Promotion("A", 1, 0, 1), S_OK);
  ASSERT_EQ(Promotion("B", 1, 0, 2), S_OK);
  ASSERT_EQ(object_->Delete(), S_OK);  // B, then the list stands on A
  Bstr id;
  ASSERT_EQ(object_->get_PromotionID(id.Put()), S_OK);
  EXPECT_EQ(id.Utf8(), "A");
  ASSERT_EQ(object_->Delete(), S_OK);
  EXPECT_EQ(Count("tx_promotion_sales_totals"), 0);

  object_->CloseStation();
  Bstr promotion("A");
  EXPECT_EQ(Failure(object_->Create(promotion.Get())), "0x80004003 Ledgrin.PromotionData: Station not setup.");
  EXPECT_EQ(Failure(object_->put_Discount(*Variant::FromLong(1).Get())),
            "0x80004003 Ledgrin.PromotionData: Station not setup.");
  BOOL found = 5;
  EXPECT_EQ(object_->FindFirst(promotion.Get(), nullptr), E_POINTER);
  EXPECT_EQ(Failure(object_->FindFirst(promotion.Get(), &found)),
            "0x80004003 Ledgrin.PromotionData: Station not setup.");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(object_->get_Seq(nullptr), E_POINTER);
}

}  // namespace
}  // namespace zov::testing
