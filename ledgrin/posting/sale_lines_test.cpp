// The line writer and the item lines of "Ledgrin.Sales": the search order,
// kits expanded into their components (and not, when told), line numbers,
// a line's included tax, texts cut by the text rule, amounts refused, item
// numbers no line can take, and the all-or-nothing writes: a refused row
// leaves no discount behind and no component of a kit, a failed expansion
// no trace.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ledgrin/posting/sales_test_support.h"

namespace zov::testing {
namespace {

class SaleLinesTest : public SalesFixture {
 protected:
  void SetUp() override {
    SalesFixture::SetUp();
    ASSERT_EQ(NewSale(), S_OK);
    sale_ = SaleId();
  }
  std::string LinesNow() { return Lines(sale_); }
  LONG sale_ = 0;
};

// Each case's line ("inv_id|description|dept_no|cost") or failure.
TEST_F(SaleLinesTest, TheSearchOrderFindsTheItem) {
  // Two items sharing a UPC (the one written first is last by id), an item
  // whose department holds text, one whose description is not UTF-8.
  Run({"INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, ave_cost, inv_type) "
       "VALUES ('ZZSHARED', 1, '000000555001', 1, 'Shared last', 2, 1, 'I')",
       "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, ave_cost, inv_type) "
       "VALUES ('AASHARED', 1, '000000555001', 1, 'Shared first', 2, 1, 'I')",
       "INSERT INTO t_inv (id, pack_size, description, department, ave_cost, inv_type) "
       "VALUES ('ODD', 1, 'Text department', 'abc', 1, 'I')"});
  Raw("INSERT INTO t_inv (id, pack_size, description, department, ave_cost, inv_type) "
      "VALUES ('BADTEXT', 1, CAST(X'42616420FF2074657874' AS TEXT), 2, 1, 'I')");
  sales_->CloseStation();
  ASSERT_EQ(sales_->Open(station_.Get()), S_OK);
  const struct {
    const char* order;
    std::string id;
    const char* expected;  // nullptr: the same on both paths is all that is asked
  } cases[] = {
      {"UI", "028400090858", "CHIPS|Potato chips|2|0.6"},         // the UPC first
      {"iu", "028400090858", "028400090858|Chips by id|2|0.7"},  // lower case: the id first
      {"UX", "049000000443", "COLA|Cola can|2|0.4"},              // found by UPC: the X is never read
      {"IQ", "cola", "COLA|Cola can|2|0.4"},
      {"I", "O'HARA*%", "O'HARA*%|Quoted item|2|1"},             // quotes and wildcards are characters
      {"I", "LONGITEMID123456789-AND-MORE", "LONGITEMID123456789|Long id item|2|1"},  // the first 19
      {"XU", "049000000443", "0x800420 Unknown AddItemSaleSearch SearchOrder type X"},
      {"uz", "NOPE", "0x800420 Unknown AddItemSaleSearch SearchOrder type Z"},
      {"", "COLA", "0x800420 No SearchOrder specified for AddItemSaleSearch"},
      {"I", "049000000443", "0x800420 Unknown inventory item 049000000443"},
      {"UI", "NOPE", "0x800420 Unknown inventory item NOPE"},
      {"UI", "000000999001", "0x800420 Inventory item is an expense item 000000999001"},
      {"UI", "000000555001", "AASHARED|Shared first|2|1"},  // the first by id
      {"I", "ODD", nullptr},
      {"I", "BADTEXT", nullptr},
  };
  // While no client holds the inventory object the items are read in SQL;
  // once get_Object handed it out, through the object. Both answer alike.
  std::vector<std::string> answers[2];
  for (int byObject = 0; byObject < 2; ++byObject) {
    if (byObject) {
      Bstr inventory("Ledgrin.Inventory");
      ComPtr<IDispatch> object;
      ASSERT_EQ(sales_->get_Object(inventory.Get(), object.Put()), S_OK);
    }
    ASSERT_EQ(NewSale(), S_OK);
    for (const auto& c : cases) {
      const long before = Count("tx_sales_line_items");
      const HRESULT hr = Item(c.id.c_str(), 1, 2.0, 0, c.order);
      std::string answer;
      if (SUCCEEDED(hr)) {
        answer = Rows("SELECT inv_id, description, dept_no, cost FROM tx_sales_line_items WHERE rowid = "
                      "(SELECT MAX(rowid) FROM tx_sales_line_items)");
      } else {
        char code[16];
        std::snprintf(code, sizeof code, "0x%06X", static_cast<unsigned>(hr) >> 8);
        answer = std::string(code) + " " + ErrorOf(hr).description;
        EXPECT_EQ(Count("tx_sales_line_items"), before) << c.order;
      }
      if (c.expected) {
        EXPECT_EQ(answer, c.expected) << c.order << " " << c.id << (byObject ? " by object" : "");
      }
      answers[byObject].push_back(answer);
    }
  }
  EXPECT_EQ(answers[0], answers[1]);
  // The codes themselves.
  EXPECT_EQ(Item("NOPE", 1, 1, 0, ""), static_cast<HRESULT>(0x80040000 | 8235));
  EXPECT_EQ(Item("NOPE", 1, 1), static_cast<HRESULT>(0x80040000 | 8195));
  EXPECT_EQ(Item("EXPENSE", 1, 1), static_cast<HRESULT>(0x80040000 | 8234));
}

TEST_F(SaleLinesTest, AKitIsWrittenAsItsComponentsBeforeItsMaster) {
  ASSERT_EQ(Item("KIT", 1, 10.0), S_OK);
  ASSERT_EQ(Item("COLA", 2, 1.29), S_OK);
  // Ordered by line: the master first, with its quantity and no money; the
  // components after it carry the money, 3.33 and 6.67 by their costs.
  EXPECT_EQ(LinesNow(),
            "1|I|N|KIT|1|0|0|0|2|<null>;"
            "2|I|N|KA|1|3.33|3.33|0|2|1;"
            "3|I|N|KB|1|6.67|6.67|0|2|1;"
            "4|I|N|COLA|2|1.29|2.58|0|2|<null>");
  // Written components first.
  EXPECT_EQ(Rows("SELECT inv_id FROM tx_sales_line_items ORDER BY rowid"), "KA;KB;KIT;COLA");

  // Turned off after opening: one line with the given money.
  ASSERT_EQ(sales_->put_ExpandLinkedItems(0), S_OK);
  ASSERT_EQ(NewSale(), S_OK);
  const LONG second = SaleId();
  ASSERT_EQ(Item("KIT", 2, 10.0, 1.5), S_OK);
  EXPECT_EQ(Lines(second), "1|I|N|KIT|2|10|18.5|1.5|2|<null>");
}

TEST_F(SaleLinesTest, AFailedExpansionLeavesNoTrace) {
  Run({"INSERT INTO t_inv (id, pack_size, description, department, ave_cost, unit_list, inv_type) "
       "VALUES ('KIT2', 1, 'Broken kit', 2, 1, 5, 'I')",
       "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
       "VALUES ('KIT2', 1, 'KA', 1, 1)",
       "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
       "VALUES ('KIT2', 1, 'MISSING', 1, 1)",
       "INSERT INTO t_inv (id, pack_size, description, department, ave_cost, unit_list, inv_type) "
       "VALUES ('LOOP', 1, 'Made of itself', 2, 1, 5, 'I')",
       "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
       "VALUES ('LOOP', 1, 'LOOP', 1, 1)"});
  sales_->CloseStation();
  ASSERT_EQ(sales_->Open(station_.Get()), S_OK);
  ASSERT_EQ(NewSale(), S_OK);
  sale_ = SaleId();
  ASSERT_EQ(Item("COLA", 1, 1.29), S_OK);
  const struct {
    const char* id;
    const char* message;
  } cases[] = {
      {"KIT2", "Linked inventory item MISSING under item KIT2 doesn't exist"},
      {"LOOP", "Exceeded linked item depth of 10."},
  };
  for (const auto& c : cases) {
    const HRESULT hr = Item(c.id, 1, 5);
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000 | 8207)) << c.id;
    EXPECT_EQ(ErrorOf(hr).description, c.message);
  }
  // Nothing of them written, and the next line takes the next number.
  ASSERT_EQ(Item("COLA", 1, 1.29), S_OK);
  EXPECT_EQ(LinesNow(), "1|I|N|COLA|1|1.29|1.29|0|2|<null>;2|I|N|COLA|1|1.29|1.29|0|2|<null>");
}

TEST_F(SaleLinesTest, ARefusedRowLeavesNoDiscountAndNoComponents) {
  // The fixture's trigger refuses two rows: a line described "REFUSED" and
  // the master row of the kit (after its components were written).
  Raw("CREATE TRIGGER refuse_line BEFORE INSERT ON tx_sales_line_items "
      "WHEN NEW.description = 'REFUSED' OR NEW.inv_id = 'KIT' BEGIN SELECT RAISE(ABORT, 'line refused'); END");
  HRESULT hr = NonStock(1, 10, 2, 2, "REFUSED");
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(ErrorOf(hr).description.find("line refused"), std::string::npos) << Failure(hr);
  hr = Item("KIT", 1, 10);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(LinesNow(), "");
  // The sale goes on as if they had never been tried.
  ASSERT_EQ(NonStock(1, 10, 1, 2, "Fine"), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(sales_->CloseSale(FALSE), S_OK);
  EXPECT_EQ(LinesNow(), "1|N|N|NON STOCK|1|10|9|1|2|<null>");
  EXPECT_EQ(Rows("SELECT discount, total FROM tx_sales WHERE id = " + std::to_string(sale_)), "1|9");
}

TEST_F(SaleLinesTest, ALineStoresTheTaxItsPriceIncludes) {
  const struct {
    SHORT dept;
    double qty, list, discount;
    const char* stored;
  } cases[] = {
      {5, 2, 5.50, 0, "1"},        // 0.1 x 11 / 1.1 with rates of 8 % and 2 %
      {5, 1, 0.01, 0, "0"},        // 0.0009: too small to keep
      {5, 3, 10, 3, "2.455"},      // 0.1 x 27 / 1.1, to 3 places
      {3, 2, 11.10, 0, "2.2"},     // 6 % and 0.50 a unit: (0.06 x 22.2 + 1) / 1.06
      {2, 1, 100, 0, "0"},         // taxes added to the price
      {99, 1, 100, 0, "0"},        // no such department
  };
  for (const auto& c : cases) {
    Bstr type("N"), code("N"), id("X"), text("Line");
    ASSERT_EQ(sales_->AddSaleLineItem(type.Get(), code.Get(), id.Get(), 1, text.Get(), c.dept, 0, c.qty, c.list,
                                      c.discount, 0, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(One("SELECT included_tax FROM tx_sales_line_items WHERE rowid = (SELECT MAX(rowid) FROM "
                  "tx_sales_line_items)"),
              c.stored)
        << c.dept << " " << c.list;
  }
}

TEST_F(SaleLinesTest, AFreeLineTakesItsValuesCutToTheirColumns) {
  Bstr type("Nx"), code("Lx"), id("ID-OF-TWENTY-FIVE-CHARS!!"), text(std::string(40, 'd') + "'*%"),
      employee("EMPLOYEE-0123"), location("LOCATION-0123");
  ASSERT_EQ(sales_->AddSaleLineItem(type.Get(), code.Get(), id.Get(), 6, text.Get(), 4, 2, 3, 1.5, 0.25, 0.75,
                                    employee.Get(), location.Get()),
            S_OK);
  Bstr empty("");
  ASSERT_EQ(sales_->AddSaleLineItem(empty.Get(), empty.Get(), empty.Get(), 0, empty.Get(), 0, 0, 1, 0, 0, 0,
                                    empty.Get(), nullptr),
            S_OK);
  EXPECT_EQ(Rows("SELECT line_id, type, code, inv_id, pack_size, description, dept_no, subdepartment, qty, list, "
                 "ex_list, discount, cost, employee_id, inv_location_id, item_size_description_type_id, "
                 "item_size_description_amount FROM tx_sales_line_items ORDER BY line_id"),
            "1|N|L|ID-OF-TWENTY-FIVE-C|6|" + std::string(35, 'd') +
                "|4|2|3|1.5|4.25|0.25|0.75|EMPLOYEE-0|LOCATION-0|<null>|1;"
                "2|<null>|<null>|<null>|0|<null>|0|0|1|0|0|0|0|<null>|<null>|<null>|1");
}

TEST_F(SaleLinesTest, AmountsThatAreNoNumbersAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Bstr text("x");
  const struct {
    const char* what;
    std::function<HRESULT()> call;
  } cases[] = {
      {"item qty NaN", [&] { return Item("COLA", nan, 1); }},
      {"item list infinite", [&] { return Item("COLA", 1, inf); }},
      {"item discount beyond currency", [&] { return Item("COLA", 1, 1, 1e300); }},
      {"item amount overflowing", [&] { return Item("COLA", 1e200, 1e200); }},
      {"non-stock cost NaN", [&] { return sales_->AddNonStockSale(1, 1, 0, nan, 2, text.Get()); }},
      {"department NaN", [&] { return sales_->AddDepartmentSale(2, nan); }},
      {"charge infinite", [&] { return sales_->AddChargeSale(text.Get(), text.Get(), -inf); }},
      {"labor list NaN", [&] { return sales_->AddLaborSale(text.Get(), 1, nan, 0); }},
      {"grade time NaN",
       [&] { return sales_->AddGradeTimeChargeSale(text.Get(), text.Get(), 5, text.Get(), nan); }},
  };
  for (const auto& c : cases) {
    const HRESULT hr = c.call();
    EXPECT_EQ(hr, E_INVALIDARG) << c.what << " " << Failure(hr);
    EXPECT_EQ(ErrorOf(hr).source, "Ledgrin.Sales") << c.what;
  }
  EXPECT_EQ(LinesNow(), "");
  // The sale is as it was: its first line is line 1.
  ASSERT_EQ(Item("COLA", 1, 1.29), S_OK);
  EXPECT_EQ(One("SELECT MIN(line_id) FROM tx_sales_line_items"), "1");
}

// A cost or an included tax the books hold as no number fails the line; it
// is never posted as 0.
TEST_F(SaleLinesTest, BooksValuesThatAreNoNumbersFailTheLine) {
  Bstr type("N"), code("N"), id("X"), text("Line");
  const struct {
    const char* what;
    const char* sql;
    std::function<HRESULT()> post;
    const char* description;
  } cases[] = {
      {"an item's cost", "UPDATE t_inv SET ave_cost = 'n/a' WHERE id = 'COLA'", [&] { return Item("COLA", 1, 1.29); },
       "The item's ave_cost is not a number."},
      {"a department's included tax", "UPDATE t_taxes SET unit_tax = 'eight' WHERE tax_no = 5",
       [&] {
         return sales_->AddSaleLineItem(type.Get(), code.Get(), id.Get(), 1, text.Get(), 5, 0, 1, 10.80, 0, 0,
                                        nullptr, nullptr);
       },
       "The taxes of department 5 are not numbers."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Raw(c.sql);
    // The object reads the changed books from its next open on.
    ASSERT_EQ(sales_->CloseStation(), S_OK);
    ASSERT_EQ(sales_->Open(station_.Get()), S_OK);
    ASSERT_EQ(NewSale(), S_OK);
    const HRESULT hr = c.post();
    EXPECT_EQ(hr, ComErrorResult(kErrGeneral)) << Failure(hr);
    const CallError e = ErrorOf(hr);
    EXPECT_EQ(e.description, c.description);
    EXPECT_EQ(Lines(SaleId()), "");
  }
}

// A kit's component whose cost, list or link quantity is no finite number,
// or whose department is no whole number within a short, fails the kit's
// line with the text the item lines give, and so does such a department of
// a plain item: nothing written, whether the item is read in SQL or through
// the inventory object a client holds. The edges of a short are kept.
TEST_F(SaleLinesTest, ItemNumbersNoLineCanTakeFailTheLine) {
  // The failures: the expansion's (8207) for a kit, a plain item's column.
  const std::string kitCost = "0x8004200F Cost is not a number.", kitList = "0x8004200F List is not a number.",
                    kitQty = "0x8004200F Qty is not a number.",
                    kitDept = "0x8004200F The item's department is not a number.",
                    kitSubdept = "0x8004200F The item's subdepartment is not a number.",
                    itemDept = "0x80040000 The item's department is not a number.",
                    itemSubdept = "0x80040000 The item's subdepartment is not a number.";
  const std::string kb = " WHERE id = 'KB'", kbLink = " WHERE linked_inv_id = 'KB'", cola = " WHERE id = 'COLA'";
  const struct {
    const char* sold;
    std::string change;
    std::string answer;  // the failure, or the lines' inv_id|dept_no|subdepartment|list|cost
  } cases[] = {
      {"KIT", "UPDATE t_inv SET ave_cost = 'NaN'" + kb, kitCost},
      {"KIT", "UPDATE t_inv SET ave_cost = 'abc'" + kb, kitCost},
      {"KIT", "UPDATE t_inv SET ave_cost = 'Infinity'" + kb, kitCost},
      {"KIT", "UPDATE t_inv SET unit_list = 'NaN' WHERE id = 'KA'", kitList},
      {"KIT", "UPDATE t_inv_links SET qty = 'NaN'" + kbLink, kitQty},
      {"KIT", "UPDATE t_inv_links SET qty = 'abc'" + kbLink, kitQty},
      {"KIT", "UPDATE t_inv SET department = 99999" + kb, kitDept},
      {"KIT", "UPDATE t_inv SET department = 40000" + kb, kitDept},
      {"KIT", "UPDATE t_inv SET department = -40000" + kb, kitDept},
      {"KIT", "UPDATE t_inv SET department = 'abc'" + kb, kitDept},
      {"KIT", "UPDATE t_inv SET subdepartment = 40000" + kb, kitSubdept},
      {"KIT", "UPDATE t_inv SET department = 32767, subdepartment = -32768" + kb,
       "KIT|2|7|0|2.5;KA|2|7|3.33|1;KB|32767|-32768|6.67|2"},
      // A fraction reads as the short column reads it, through the object too.
      {"KIT", "UPDATE t_inv SET department = 12.5" + kb, "KIT|2|7|0|2.5;KA|2|7|3.33|1;KB|12|7|6.67|2"},
      {"COLA", "UPDATE t_inv SET department = 99999" + cola, itemDept},
      {"COLA", "UPDATE t_inv SET department = 40000" + cola, itemDept},
      {"COLA", "UPDATE t_inv SET department = -40000" + cola, itemDept},
      {"COLA", "UPDATE t_inv SET department = 'abc'" + cola, itemDept},
      {"COLA", "UPDATE t_inv SET subdepartment = -40000" + cola, itemSubdept},
      {"COLA", "UPDATE t_inv SET department = -32768, subdepartment = 32767" + cola, "COLA|-32768|32767|10|0.4"},
      {"COLA", "UPDATE t_inv SET department = 12.5" + cola, "COLA|12|7|10|0.4"},
      // Found by its UPC's pack size, the item's own pack size outside a short.
      {"049000000443", "UPDATE t_inv SET pack_size = 40000" + cola, "0x80040000 The item's pack_size is not a number."},
  };
  for (int byObject = 0; byObject < 2; ++byObject) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.change + (byObject ? " by object" : ""));
      Raw(c.change);
      // The object reads the changed books from its next open on.
      ASSERT_EQ(sales_->CloseStation(), S_OK);
      ASSERT_EQ(sales_->Open(station_.Get()), S_OK);
      if (byObject) {
        Bstr inventory("Ledgrin.Inventory");
        ComPtr<IDispatch> object;
        ASSERT_EQ(sales_->get_Object(inventory.Get(), object.Put()), S_OK);
      }
      ASSERT_EQ(NewSale(), S_OK);
      const LONG sale = SaleId();
      const long before = Count("tx_sales_line_items");
      const HRESULT hr = Item(c.sold, 1, 10);
      std::string answer;
      if (SUCCEEDED(hr)) {
        answer = Rows("SELECT inv_id, dept_no, subdepartment, list, cost FROM tx_sales_line_items WHERE sale_id = " +
                      std::to_string(sale) + " ORDER BY line_id");
      } else {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X ", static_cast<unsigned>(hr));
        answer = code + ErrorOf(hr).description;
        EXPECT_EQ(Count("tx_sales_line_items"), before);
        // The sale goes on at line 1.
        EXPECT_EQ(Item("CHIPS", 1, 1.79), S_OK);
        EXPECT_EQ(Rows("SELECT line_id, inv_id FROM tx_sales_line_items WHERE sale_id = " + std::to_string(sale)),
                  "1|CHIPS");
      }
      EXPECT_EQ(answer, c.answer);
      Raw("UPDATE t_inv SET pack_size = 1, department = 2, subdepartment = 7, ave_cost = unit_cost, "
          "unit_list = CASE id WHEN 'KA' THEN 4 WHEN 'KB' THEN 7 ELSE unit_list END "
          "WHERE id IN ('COLA', 'KA', 'KB'); UPDATE t_inv_links SET qty = 1");
    }
  }
}

}  // namespace
}  // namespace zov::testing
