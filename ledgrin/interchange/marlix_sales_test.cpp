// The Marlix import of sales and money drops on the demo station: the
// header and when it is posted, taxable sales, unknown items, fuel lines
// as meter readings, and deposits.
#include "ledgrin/interchange/interchange_test_support.h"

namespace zov::testing {
namespace {

class MarlixSalesTest : public MarlixFixture {
 protected:
  // One Period with one Sales element holding `sale` (its lines).
  Outcome SendSale(const std::string& sale) { return Send("C Period\nC Sales\nC Sale\n" + sale + "D\nD\nD\n"); }
  // The open shift's reading of full serve's regular pump.
  std::string FullServeRegular() {
    return Rows("SELECT money, volume FROM tx_meter WHERE seq_no = 1003 AND level_no = 2 AND grade_no = 1");
  }
};

// A cola at 1.29 taxed by its department (state 6 % and county 1 %... as
// the demo's taxes give), unless the sale is not taxable or names its taxes.
TEST_F(MarlixSalesTest, TaxableAndTaxLines) {
  const std::string item = "C Item\nV ID=049000000443\nV PackSize=1\nV SalesQuantity=10\nV ActualSellPrice=1.29\nD\n";
  struct Case {
    const char* what;
    std::string sale;
    const char* taxable;
    bool worksOutTaxes;
    const char* taxes;
  };
  const Case cases[] = {
      {"no Taxable value", item, "-1", true, nullptr},
      {"TRUE in any case", "V Taxable=true\n" + item, "-1", true, nullptr},
      {"T", "V Taxable=T\n" + item, "0", false, ""},
      {"Yes", "V Taxable=Yes\n" + item, "0", false, ""},
      {"1", "V Taxable=1\n" + item, "0", false, ""},
      {"a tax line given", item + "C Tax\nV Account=2310\nV Amount=0.55\nD\n", "-1", false, "2310|0.55"},
      {"a tax line without an account", item + "C Tax\nV Amount=0.40\nD\n", "-1", false, "SALES TAX|0.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Rows("SELECT max(id) FROM tx_sales");
    ASSERT_EQ(SendSale(c.sale), kPosted);
    const std::string id = Rows("SELECT max(id) FROM tx_sales");
    ASSERT_NE(id, before);
    EXPECT_EQ(Rows("SELECT taxable, sale_closed_seq_no FROM tx_sales WHERE id = " + id),
              std::string(c.taxable) + "|<null>");
    const std::string taxes = Rows("SELECT account_no, amount FROM tx_sales_invoice_taxes WHERE id = " + id);
    if (c.worksOutTaxes)
      EXPECT_NE(taxes, "");
    else
      EXPECT_EQ(taxes, c.taxes);
  }
}

TEST_F(MarlixSalesTest, TheHeaderComesAtTheFirstChildThatIsNoFuelLine) {
  builder_->put_SalePostType(Bstr("M").Get());
  // Values after the first item are stored but not read; a refused first
  // child still posts the header (what it holds is not sent); a sale of
  // fuel lines only is no sale.
  ASSERT_EQ(SendSale("V CustomerID=C1001\nV CustomerName=Baker\nV CardNumber=4111\nV BeginDate=3/3/2009 9:15 AM\n"
                     "C Payment\nV Amount=5\nD\nV ReferenceNumber=late\nC Tax\nV Amount=0.10\nD\n"),
            kPosted);
  ASSERT_EQ(SendSale("C Item\nV ID=049000000443\nV PackSize=1\nV SalesQuantity=1\nV ActualSellPrice=1\nD\n"
                     "V CustomerID=C1001\nV ReferenceNumber=R9\nC Tax\nV Amount=0.07\nD\n"),
            kPosted);
  AddMap("FuelGradeID", {{"001", "1"}});
  builder_->put_DefaultFuelLevel(2);
  ASSERT_EQ(SendSale("V CustomerID=C1001\nC Fuel\nV FuelGradeID=001\nV SalesQuantity=10.000\nV SalesAmount=25.90\nD\n"),
            kPosted);
  // The customer's own name is the sales object's choice; the second sale
  // is dated now.
  EXPECT_EQ(Rows("SELECT cust_id, cust_name, card_number, post_type, date_in FROM tx_sales WHERE id > 1 ORDER BY id"),
            "C1001|Tom Baker|4111|M|3/3/2009;<null>|<null>|<null>|M|" +
                Rows("SELECT date_in FROM tx_sales WHERE id = (SELECT max(id) FROM tx_sales)"));
  // Neither reference came before the header: each sale's is its id, as an
  // empty one stores.
  EXPECT_EQ(Rows("SELECT ref_no = CStr(id) FROM tx_sales WHERE id > 1 ORDER BY id"), "-1;-1");
  EXPECT_EQ(Rows("SELECT money, volume FROM tx_meter WHERE seq_no = 1003 AND level_no = 2"), "00000002590|00000010000");
}

TEST_F(MarlixSalesTest, UnknownItemsAreAddedThenSold) {
  AddMap("MerchandiseCode", {{"CANDY", "14"}, {"NONE", ""}});
  const char* item =
      "C Item\nV ID=%s\n%sV SalesQuantity=2\nV ActualSellPrice=0.99\nV DiscountAmount=0.10\n"
      "V Description=Mint gum\nV MerchandiseCode=%s\nD\n";
  struct Case {
    const char* what;
    const char* id;
    const char* packSize;
    const char* code;
    SHORT defaultDept;
    const char* item;  // id, pack, UPC, UPC pack, dept, subdept, description, list, cost
  };
  const Case cases[] = {
      {"department from the map", "071720539972", "V PackSize=1\n", "CANDY", 2,
       "071720539972|1|071720539972|1|14|0|Mint gum|0.99|0.59"},
      {"the default department when the code maps to nothing", "071720539973", "V PackSize=1\n", "NONE", 2,
       "071720539973|1|071720539973|1|2|0|Mint gum|0.99|0.69"},
      {"a default of the client's and no pack size", "071720539974", "", "NONE", 5,
       "071720539974|0|071720539974|0|5|0|Mint gum|0.99|0.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    builder_->put_NewItemDefaultDepartment(c.defaultDept);
    char text[512];
    std::snprintf(text, sizeof text, item, c.id, c.packSize, c.code);
    ASSERT_EQ(SendSale(text), kPosted);
    EXPECT_EQ(Rows(std::string("SELECT id, pack_size, UPC_code, UPC_pack_size, department, subdepartment, "
                               "description, unit_list, Round(unit_cost, 2) FROM t_inv WHERE id = '") +
                   c.id + "'"),
              c.item);
    EXPECT_EQ(Rows(std::string("SELECT qty, list, discount FROM tx_sales_line_items WHERE inv_id = '") + c.id + "'"),
              "2|0.99|0.1");
  }
}

TEST_F(MarlixSalesTest, FuelLinesBecomeMeterReadingsOnAGradeAndLevel) {
  AddMap("FuelGradeID", {{"001", "1"}, {"NEG", "-2"}});
  AddMap("ServiceLevelCode", {{"F", "2"}});
  struct Case {
    const char* what;
    const char* values;
    SHORT defaultLevel;
    bool posted;
  };
  const Case cases[] = {
      {"a mapped level", "V FuelGradeID=001\nV ServiceLevelCode=F\n", 0, true},
      {"a level code the map lacks, a default set", "V FuelGradeID=001\nV ServiceLevelCode=S\n", 2, false},
      {"no level code, no default", "V FuelGradeID=001\n", 0, false},
      {"no level code, a default", "V FuelGradeID=001\n", 2, true},
      {"a grade the map lacks", "V FuelGradeID=009\nV ServiceLevelCode=F\n", 0, false},
  };
  int volume = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    builder_->put_DefaultFuelLevel(c.defaultLevel);
    const std::string before = FullServeRegular();
    ASSERT_EQ(SendSale(std::string("C Fuel\n") + c.values + "V SalesQuantity=" + std::to_string(++volume) +
                       "\nV SalesAmount=30.00\nD\n"),
              kPosted);
    char posted[32];
    std::snprintf(posted, sizeof posted, "00000003000|%011d", volume * 1000);
    EXPECT_EQ(FullServeRegular(), c.posted ? posted : before);
  }
  EXPECT_EQ(Rows("SELECT count(*) FROM tx_sales WHERE id > 1"), "0");
  // A negative grade is not 0: it is posted, and the meters refuse it.
  EXPECT_EQ(SendSale("C Fuel\nV FuelGradeID=NEG\nV ServiceLevelCode=F\nV SalesQuantity=1\nV SalesAmount=1\nD\n"),
            (Outcome{ComErrorResult(kErrGrade), "day(9): Period/Sales/Sale/Fuel: Unknown grade #."}));
}

TEST_F(MarlixSalesTest, DropsAreDepositsIntoTheEnvelopeAccount) {
  builder_->put_DefaultEnvelopeDropAccount(Bstr("1020").Get());
  ASSERT_EQ(Send("C Period\nC MoneyDrops\n"
                 "C Envelope\nV EnvelopeDropTotal=0.00\nD\n"
                 "C Envelope\nV EnvelopeDropTotal=twelve\nD\n"  // no number: 0
                 "C Envelope\nV EnvelopeDropTotal=-5\nV BeginDate=3/3/2009 10:00 AM\nD\n"
                 "C BillReader\nV DepositBillReadersAmount=120.50\nV BeginDate=3/2/2009\nD\n"
                 "C BillReader\nV EnvelopeDropTotal=99\nD\n"
                 "D\nD\n"),
            kPosted);
  // A deposit dated today would take the shift's date: these are not.
  EXPECT_EQ(Rows("SELECT account_no, [date], shift, batch_no, amount FROM tx_current_asset_addition "
                 "WHERE seq_no = 1003 ORDER BY id"),
            "1020|3/3/2009 10:00:00 AM|1|<null>|-5;1020|3/2/2009|1|<null>|120.5");
}

}  // namespace
}  // namespace zov::testing
