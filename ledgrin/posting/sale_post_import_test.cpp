// The posting import of live sales: a "SALES" element handed to
// "Ledgrin.Sales" posts each "SALE" through the members, one unit each,
// with its taxes worked out after its departments are totalled.
#include <gtest/gtest.h>

#include "ledgrin/posting/sale_xml_test_support.h"

namespace zov::testing {
namespace {

class SalePostImportTest : public ShiftDataFixture {
 protected:
  HRESULT Post(const std::string& body) { return PutText(sales_.Get(), "<SALES>" + body + "</SALES>"); }
  std::string Sales() {
    return Rows("SELECT ref_no, total, total_tax, included_tax, discount, Nz(sale_closed_seq_no, 0) FROM tx_sales "
                "ORDER BY id");
  }
};

TEST_F(SalePostImportTest, EachSaleIsPostedAndClosedAsAClientWould) {
  // A taxable sale without "TOTALS" and the same with it end alike: the
  // departments totalled, then the taxes worked out from them.
  const std::string lines =
      "<INVENTORYITEM><ID>BEER</ID><QTY>2</QTY><LIST>11.10</LIST><DISCOUNT>0.5</DISCOUNT></INVENTORYITEM>"
      "<INVENTORYITEM><ID>049000000443</ID><QTY>1</QTY><LIST>1.29</LIST></INVENTORYITEM>"
      "<NONSTOCK><QTY>1</QTY><LIST>3.25</LIST><COST>1</COST><DEPT>2</DEPT><DESCRIPTION>Ice</DESCRIPTION></NONSTOCK>"
      "<DEPARTMENT><DEPT>4</DEPT><LIST>5</LIST></DEPARTMENT>"
      "<LABOR><ID>OIL</ID><QTY>1</QTY><LIST>20</LIST></LABOR>"
      "<NONSTOCKLABOR><QTY>2</QTY><LIST>7.5</LIST><DEPT>4</DEPT><DESCRIPTION>Wash</DESCRIPTION></NONSTOCKLABOR>"
      "<FUELCHARGE><REFNUMBER>R12</REFNUMBER><PONUMBER>PO7</PONUMBER><LIST>40</LIST>"
      "<DESCRIPTION>UNL</DESCRIPTION></FUELCHARGE>"
      "<LINEITEM><TYPE>N</TYPE><CODE>N</CODE><ID>FREE</ID><DEPT>2</DEPT><QTY>1</QTY><LIST>2</LIST></LINEITEM>"
      "<!-- a comment does not end the sale -->"
      "<PAYMENT><ID>1</ID><AMOUNT>50</AMOUNT></PAYMENT><PAYMENT><ID>9</ID><AMOUNT>1</AMOUNT></PAYMENT>"
      "<FOLLOWUP><FORMID>F1</FORMID><MONTHS>6</MONTHS></FOLLOWUP><REMARK><TYPE>E</TYPE><REMARK>ok</REMARK></REMARK>"
      "<TAX><ACCOUNT>2310</ACCOUNT><AMOUNT>99</AMOUNT></TAX>";
  const std::string sale = "<SALE><REFNUMBER>P1</REFNUMBER><CUSTID>C100</CUSTID><NAME>Ignored</NAME>"
                           "<DATEIN>5/3/2024 2:35:00 PM</DATEIN><CARDNUMBER>4111</CARDNUMBER>" +
                           lines + "</SALE>";
  const std::string withTotals =
      "<SALE><REFNUMBER>P2</REFNUMBER><TOTALS><DEPT><ID>2</ID></DEPT></TOTALS>" + lines + "</SALE>";
  HRESULT hr = Post(sale + withTotals);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);

  // The same sale through the members gives the same totals.
  ASSERT_EQ(NewSale("", "", "M1"), S_OK);
  Bstr beer("BEER"), cola("049000000443"), ice("Ice"), oil("OIL"), wash("Wash"), r12("R12"), po7("PO7"), unl("UNL"),
      n("N"), free("FREE"), empty("");
  ASSERT_EQ(sales_->AddItemSale(beer.Get(), 1, 2, 11.10, 0.5), S_OK);
  ASSERT_EQ(sales_->AddItemSale(cola.Get(), 1, 1, 1.29, 0), S_OK);
  ASSERT_EQ(sales_->AddNonStockSale(1, 3.25, 0, 1, 2, ice.Get()), S_OK);
  ASSERT_EQ(sales_->AddDepartmentSale(4, 5), S_OK);
  ASSERT_EQ(sales_->AddLaborSale(oil.Get(), 1, 20, 0), S_OK);
  ASSERT_EQ(sales_->AddNonStockLaborSale(2, 7.5, 0, 0, 4, wash.Get()), S_OK);
  ASSERT_EQ(sales_->AddDescriptionChargeSale(r12.Get(), po7.Get(), 40, unl.Get()), S_OK);
  ASSERT_EQ(sales_->AddSaleLineItem(n.Get(), n.Get(), free.Get(), 1, empty.Get(), 2, 0, 1, 2, 0, 0, empty.Get(),
                                    empty.Get()),
            S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(sales_->TotalSalesTax(), S_OK);
  ASSERT_EQ(sales_->CloseSale(FALSE), S_OK);

  const std::string rows = Sales();
  const size_t first = rows.find('|'), second = rows.find(';');
  ASSERT_NE(second, std::string::npos) << rows;
  const std::string p1 = rows.substr(first, second - first);
  EXPECT_GT(std::atof(rows.substr(first + 1).c_str()), 90.0) << rows;
  EXPECT_EQ(rows, "P1" + p1 + ";P2" + p1 + ";M1" + p1) << "the totals of the three sales differ";
  // Not filed under a shift; the customer's own name; the date at midnight;
  // the card; line numbers and rows of the object's own.
  EXPECT_EQ(Rows("SELECT cust_name, date_in, card_number FROM tx_sales WHERE ref_no = 'P1'"),
            "Ann Lee|5/3/2024|4111");
  EXPECT_EQ(Rows("SELECT COUNT(*), MAX(line_id) FROM tx_sales_line_items GROUP BY sale_id"), "8|8;8|8;8|8");
  EXPECT_EQ(Rows("SELECT pay_id FROM tx_customer_payments ORDER BY id, pay_id"), "1;9;1;9");
  EXPECT_EQ(Count("tx_follow_up"), 2);
  EXPECT_EQ(Count("tx_sales_remarks"), 2);
  // The "TAX" of a sale whose taxes are worked out is passed over.
  EXPECT_EQ(One("SELECT COUNT(*) FROM tx_sales_invoice_taxes WHERE amount = 99"), "0");
  LONG id = -1;
  EXPECT_EQ(sales_->get_SaleID(&id), S_OK);
  EXPECT_EQ(id, 0);
}

TEST_F(SalePostImportTest, GivenTaxesOnlyForOverriddenTaxableSales) {
  const std::string body = "<INVENTORYITEM><ID>COLA</ID><QTY>10</QTY><LIST>1</LIST></INVENTORYITEM>"
                           "<TAX><ACCOUNT>2310</ACCOUNT><AMOUNT>0.25</AMOUNT></TAX>"
                           "<TAX><ACCOUNT>2310</ACCOUNT><AMOUNT>0.5</AMOUNT></TAX>";
  const HRESULT hr = Post("<SALE><REFNUMBER>O</REFNUMBER><TAXABLE>TRUE</TAXABLE><TAXOVERRIDE>TRUE</TAXOVERRIDE>" +
                          body + "</SALE><SALE><REFNUMBER>N</REFNUMBER><TAXABLE>FALSE</TAXABLE>" + body +
                          "</SALE><SALE><REFNUMBER>W</REFNUMBER><TAXABLE>T</TAXABLE><TAXOVERRIDE>F</TAXOVERRIDE>" +
                          body + "</SALE>");
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  // Given: 0.75 in one row; not taxable: none; worked out: 6 % and 1.5 %.
  EXPECT_EQ(Sales(), "O|10.75|0.75|0|0|0;N|10|0|0|0|0;W|10.75|0.75|0|0|0");
  EXPECT_EQ(Rows("SELECT s.ref_no, t.account_no, t.amount FROM tx_sales_invoice_taxes AS t INNER JOIN tx_sales AS s "
                 "ON t.id = s.id ORDER BY s.id, t.account_no"),
            "O|2310|0.75;W|2310|0.6;W|2320|0.15");
}

TEST_F(SalePostImportTest, AFailingSaleLeavesNothingAndEndsTheImport) {
  const HRESULT hr =
      Post("<SALE><REFNUMBER>A</REFNUMBER><NONSTOCK><QTY>1</QTY><LIST>2</LIST><DEPT>2</DEPT></NONSTOCK></SALE>"
           "<SALE><REFNUMBER>B</REFNUMBER><NONSTOCK><QTY>1</QTY><LIST>2</LIST><DEPT>2</DEPT></NONSTOCK>"
           "<LABOR><ID>NOSUCH</ID><QTY>1</QTY><LIST>5</LIST></LABOR></SALE>"
           "<SALE><REFNUMBER>C</REFNUMBER></SALE>");
  const CallError e = ErrorOf(hr);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000 | 8206)) << e;
  EXPECT_EQ(e.description, "Unknown labor item NOSUCH");
  EXPECT_EQ(e.source, "Ledgrin.Sales");
  EXPECT_EQ(Sales(), "A|2.15|0.15|0|0|0");
  EXPECT_EQ(Count("tx_sales_line_items"), 1);
  LONG id = -1;
  EXPECT_EQ(sales_->get_SaleID(&id), S_OK);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(sales_->TotalSaleLineItems(), E_POINTER);

  // Values that are no numbers or dates fail their sale the same way.
  for (const char* bad : {"<NONSTOCK><QTY>lots</QTY><DEPT>2</DEPT></NONSTOCK>", "<DATEIN>soon</DATEIN>",
                          "<PAYMENT><ID>1</ID><AMOUNT>1e300</AMOUNT></PAYMENT>", "<PAYMENT><ID>99999</ID></PAYMENT>"}) {
    const HRESULT failed = Post(std::string("<SALE><REFNUMBER>X</REFNUMBER>") + bad + "</SALE>");
    EXPECT_TRUE(FAILED(failed)) << bad;
    EXPECT_EQ(ErrorOf(failed).source, "Ledgrin.Sales") << bad;
  }
  EXPECT_EQ(Sales(), "A|2.15|0.15|0|0|0");
  // No "SALE": nothing, and success.
  EXPECT_EQ(Post(""), S_OK);
  EXPECT_EQ(Count("tx_sales"), 1);
}

TEST_F(SalePostImportTest, UnknownItemsAreAddedUnlessTheOptionSaysNo) {
  const std::string unknown =
      "<SALE><INVENTORYITEM><ID>NEWITEM</ID><QTY>1</QTY><LIST>10</LIST><DEPT>2</DEPT>"
      "<DESCRIPTION>New</DESCRIPTION></INVENTORYITEM></SALE>";
  ASSERT_EQ(SetOption(sales_.Get(), "AddUnknownItems", "F"), S_OK);
  HRESULT hr = Post(unknown);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000 | 8195)) << ErrorOf(hr);
  EXPECT_EQ(One("SELECT COUNT(*) FROM t_inv WHERE id = 'NEWITEM'"), "0");
  // Without a department the item cannot be added, whatever the option.
  ASSERT_EQ(sales_->ClearXMLOptions(), S_OK);
  hr = Post("<SALE><INVENTORYITEM><ID>NEWITEM</ID><QTY>1</QTY><LIST>10</LIST></INVENTORYITEM></SALE>");
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80040000 | 8195)) << ErrorOf(hr);
  EXPECT_EQ(Count("tx_sales"), 0);
  // Unset: added at the department's cost (margin 30 %) with its id as UPC, then sold.
  hr = Post(unknown);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(Rows("SELECT UPC_code, department, description FROM t_inv WHERE id = 'NEWITEM'"),
            "NEWITEM|2|New");
  EXPECT_EQ(Rows("SELECT inv_id, dept_no, cost FROM tx_sales_line_items"), "NEWITEM|2|7");
}

TEST_F(SalePostImportTest, WhereTheSalesElementIsFoundAndWhatStaysAfter) {
  // Kits unexpanded for a sale that says so, and left so after it; a sale
  // without dates takes the object's shift date; only a vehicle id writes
  // the work order.
  HRESULT hr = PutText(sales_.Get(),
                       "<sales><SALE><EXPANDLINKEDITEMS>FALSE</EXPANDLINKEDITEMS><VEHICLEID>V9</VEHICLEID>"
                       "<INVENTORYITEM><ID>KIT</ID><QTY>1</QTY><LIST>9.99</LIST></INVENTORYITEM></SALE></sales>");
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  BOOL expand = -1;
  EXPECT_EQ(sales_->get_ExpandLinkedItems(&expand), S_OK);
  EXPECT_EQ(expand, 0);
  EXPECT_EQ(Rows("SELECT date_in, date_out, ve_id, Nz(thank_you, 1), Nz(odometer, -1) FROM tx_sales"),
            "3/3/2009|3/3/2009|V9|0|0");
  EXPECT_EQ(Count("tx_sales_line_items"), 1);

  // A "SALES" child of the root, and of this station's "SITEDATA".
  hr = PutText(sales_.Get(), "<ROOT><SALES><SALE><ODOMETER>0</ODOMETER></SALE></SALES></ROOT>");
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  hr = PutText(sales_.Get(),
               "<ZOVDATA><SITEDATA><SITE>4</SITE></SITEDATA><SITEDATA><SITE>3</SITE><SALES><SALE/></SALES></SITEDATA>"
               "</ZOVDATA>");
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(Rows("SELECT Nz(ve_id, '-') FROM tx_sales ORDER BY id"), "V9;-;-");
  // A child named "sales" in lower case is no "SALES": nothing is posted.
  hr = PutText(sales_.Get(), "<ROOT><sales><SALE/></sales></ROOT>");
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(Count("tx_sales"), 3);
}

}  // namespace
}  // namespace zov::testing
