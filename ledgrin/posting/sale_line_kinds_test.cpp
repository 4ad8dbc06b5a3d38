// The line kinds that do not come from the item master (non-stock, labor,
// department, charge, supplies fee), the department cost, and the
// inventory's pass-throughs, through "Ledgrin.Sales" on station 3.
#include <gtest/gtest.h>

#include "ledgrin/posting/sales_test_support.h"

namespace zov::testing {
namespace {

class SaleLineKindsTest : public SalesFixture {
 protected:
  void SetUp() override {
    SalesFixture::SetUp();
    ASSERT_EQ(NewSale(), S_OK);
    sale_ = SaleId();
  }
  // The newest line: type|code|inv_id|pack_size|description|dept|sub|qty|list|ex_list|discount|cost|employee.
  std::string LastLine() {
    return Rows("SELECT type, code, inv_id, pack_size, description, dept_no, subdepartment, qty, list, ex_list, "
                "discount, cost, employee_id FROM tx_sales_line_items WHERE rowid = (SELECT MAX(rowid) FROM "
                "tx_sales_line_items)");
  }
  LONG sale_ = 0;
};

TEST_F(SaleLineKindsTest, EachKindFillsItsColumns) {
  Bstr ice("Ice"), labor("Brake work"), employee("EMPLOYEE-0123"), oil("OIL"), orphan("ORPHAN"), r12("  R12"),
      po7("PO7  "), diesel("Diesel"), unl("UNL"), none(""), card("CARD");
  const DATE at1405 = SaleDate(2009, 3, 3, 14, 5);
  const struct {
    const char* what;
    std::function<HRESULT()> call;
    const char* line;
  } cases[] = {
      {"non-stock", [&] { return sales_->AddNonStockSale(2, 3.5, 0.5, 1.25, 2, ice.Get()); },
       "N|N|NON STOCK|0|Ice|2|0|2|3.5|6.5|0.5|1.25|<null>"},
      {"non-stock 2", [&] { return sales_->AddNonStockSale2(1, 2, 0, 1, 2, 4, ice.Get()); },
       "N|N|NON STOCK|0|Ice|2|4|1|2|2|0|1|<null>"},
      {"non-stock 3", [&] { return sales_->AddNonStockSale3(1, 2, 0, 1, 2, 4, ice.Get(), employee.Get()); },
       "N|N|NON STOCK|0|Ice|2|4|1|2|2|0|1|EMPLOYEE-0"},
      {"non-stock labor", [&] { return sales_->AddNonStockLaborSale(1.5, 60, 0, 20, 4, labor.Get()); },
       "N|L|LABOR|1|Brake work|4|0|1.5|60|90|0|20|<null>"},
      {"non-stock labor 2",
       [&] { return sales_->AddNonStockLaborSale2(1, 60, 5, 20, 4, labor.Get(), employee.Get()); },
       "N|L|LABOR|1|Brake work|4|0|1|60|55|5|20|EMPLOYEE-0"},
      // Priced by the caller, described and costed by the service's
      // department (a margin of 50 %).
      {"labor", [&] { return sales_->AddLaborSale(oil.Get(), 1, 40, 0); },
       "L|L|OIL|1|Oil change|4|0|1|40|40|0|20|<null>"},
      // A department that is not in the list costs 0.
      {"labor 2", [&] { return sales_->AddLaborSale2(orphan.Get(), 2, 10, 0, employee.Get()); },
       "L|L|ORPHAN|1|Lost labor|99|0|2|10|20|0|0|EMPLOYEE-0"},
      {"department", [&] { return sales_->AddDepartmentSale(4, 10.005); },
       "D|D|*****4|0|Service|4|0|1|10.01|10.01|0|5.005|<null>"},
      {"department 1 is charges", [&] { return sales_->AddDepartmentSale(1, 25); },
       "D|D|*****1|0|CHARGESALE|1|0|1|25|25|0|0|<null>"},
      {"charge", [&] { return sales_->AddChargeSale(r12.Get(), po7.Get(), 40); },
       "F|F|R12 PO7|0|CHARGESALE|1|0|1|40|40|0|0|<null>"},
      {"charge qty", [&] { return sales_->AddChargeSaleQty(r12.Get(), none.Get(), 2, 15, 1); },
       "F|F|R12|0|CHARGESALE|1|0|2|15|29|1|0|<null>"},
      {"described charge", [&] { return sales_->AddDescriptionChargeSale(none.Get(), po7.Get(), 12, diesel.Get()); },
       "F|F|PO7|0|Diesel|1|0|1|12|12|0|0|<null>"},
      {"grade and time",
       [&] { return sales_->AddGradeTimeChargeSale(card.Get(), none.Get(), 30, unl.Get(), at1405); },
       "F|F|CARD|0|UNL 14:05|1|0|1|30|30|0|0|<null>"},
      {"time without a grade",
       [&] { return sales_->AddGradeTimeChargeSaleQty(card.Get(), none.Get(), 10, 3.1, 0, none.Get(), at1405); },
       "F|F|CARD|0|14:05|1|0|10|3.1|31|0|0|<null>"},
  };
  for (const auto& c : cases) {
    const HRESULT hr = c.call();
    ASSERT_EQ(hr, S_OK) << c.what << " " << Failure(hr);
    EXPECT_EQ(LastLine(), c.line) << c.what;
  }
  // Numbered in order.
  EXPECT_EQ(One("SELECT COUNT(*) & '/' & MAX(line_id) FROM tx_sales_line_items"), "14/14");
}

TEST_F(SaleLineKindsTest, DepartmentLinesAndCostsNeedAKnownDepartment) {
  double cost = -1;
  // Grocery adds its taxes: the cost is the list less its 30 % margin.
  ASSERT_EQ(sales_->GetDeptCost(2, 10, &cost), S_OK);
  EXPECT_DOUBLE_EQ(cost, 7.0);
  HRESULT hr = sales_->GetDeptCost(99, 10, &cost);
  EXPECT_EQ(Failure(hr), "0x80042007 Ledgrin.Sales: ZOV department 99 does not exist.");
  EXPECT_EQ(cost, 0);
  hr = sales_->AddDepartmentSale(99, 5);
  EXPECT_EQ(Failure(hr), "0x80042007 Ledgrin.Sales: ZOV department 99 does not exist.");
  // A rounded amount of 0 writes nothing and succeeds.
  EXPECT_EQ(sales_->AddDepartmentSale(4, 0.004), S_OK);
  EXPECT_EQ(sales_->AddDepartmentSale(4, -0.004), S_OK);
  Bstr unknown("NOPE");
  hr = sales_->AddLaborSale(unknown.Get(), 1, 1, 0);
  EXPECT_EQ(Failure(hr), "0x8004200E Ledgrin.Sales: Unknown labor item NOPE");
  EXPECT_EQ(Count("tx_sales_line_items"), 0);
}

TEST_F(SaleLineKindsTest, TheSuppliesFeeIsOneLineOfTheSale) {
  Bstr shop("Shop supplies"), fee("Supplies fee"), none("");
  HRESULT hr = sales_->AddSuppliesFee(4, 2.5, shop.Get());
  EXPECT_EQ(Failure(hr), "0x80042011 Ledgrin.Sales: Supplies fee not enabled.");
  hr = sales_->TotalSuppliesFee();
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000 | 8209));
  EXPECT_EQ(Count("tx_sales_line_items"), 0);

  ASSERT_EQ(sales_->SetWorkOrder(none.Get(), none.Get(), none.Get(), none.Get(), 0, TRUE), S_OK);
  ASSERT_EQ(NonStock(1, 10, 0, 2), S_OK);
  ASSERT_EQ(sales_->AddSuppliesFee(4, 2.5, shop.Get()), S_OK);
  ASSERT_EQ(sales_->AddSuppliesFee(5, 1.25, fee.Get()), S_OK);
  ASSERT_EQ(NonStock(1, 10, 0, 2), S_OK);
  // One line 32000 with both fees and the last call's department and
  // description; it takes no line number of its own.
  EXPECT_EQ(Rows("SELECT line_id, type, code, inv_id, pack_size, qty, list, ex_list, dept_no, description FROM "
                 "tx_sales_line_items ORDER BY line_id"),
            "1|N|N|NON STOCK|0|1|10|10|2|Misc;2|N|N|NON STOCK|0|1|10|10|2|Misc;"
            "32000|S|S|****SUPPLIES FEE|0|1|3.75|3.75|5|Supplies fee");
  hr = sales_->TotalSuppliesFee();
  EXPECT_EQ(Failure(hr), "0x80004003 Ledgrin.Sales: Unimplemented.");
}

TEST_F(SaleLineKindsTest, TheInventoryIsReachedThroughTheSale) {
  Bstr upc(" 00049000000443 "), marlix;
  ASSERT_EQ(sales_->get_MarlixUPCCode(upc.Get(), marlix.Put()), S_OK);
  EXPECT_EQ(marlix.Utf8(), "49000000443");  // trimmed, leading zeros off down to 11 digits
  Bstr id("NEWITEM"), code("012345678905"), description("New item");
  ASSERT_EQ(sales_->AddInvItem(id.Get(), 1, code.Get(), 1, 2.49, 1.1, 2, 0, description.Get()), S_OK);
  ASSERT_EQ(Item("012345678905", 3, 2.49), S_OK);
  EXPECT_EQ(LastLine(), "I|N|NEWITEM|1|New item|2|0|3|2.49|7.47|0|1.1|<null>");
}

}  // namespace
}  // namespace zov::testing
