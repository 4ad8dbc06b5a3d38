// A shift's sales as ZOVDATA between station 3 and head office's copy of it:
// the export, the replacement import into the shift that started at the
// same time, what stays home (collection invoices), what a second import
// leaves, the records it passes over, and the imports that fail whole.
#include <gtest/gtest.h>

#include "ledgrin/posting/sale_xml_test_support.h"

namespace zov::testing {
namespace {

// What must arrive unchanged, per table, for the sales of one shift
// (parent_line_id does not travel, a pack size of 1 is left out and reads
// back as 1, a sale without a work order arrives with an empty one; ids
// differ between the stations).
const char* const kSaleColumns =
    "SELECT ref_no, cust_id, cust_name, card_number, date_in, date_out, taxable, tax_override, post_type, emp_id, "
    "po_number, ve_id, license, Nz(odometer, 0), Nz(supplies_fee, 0), total, total_tax, included_tax, discount, final_printed, "
    "Nz(thank_you, 0) FROM tx_sales WHERE type = 'S' AND sale_closed_seq_no = ";
std::string ChildRows(const char* columns, const char* table, const char* key, const char* order, int shift) {
  return std::string("SELECT ") + columns + " FROM " + table + " AS c INNER JOIN tx_sales AS s ON c." + key +
         " = s.id WHERE s.type = 'S' AND s.sale_closed_seq_no = " + std::to_string(shift) + " ORDER BY s.id, " +
         order;
}

class SaleXmlTest : public ShiftDataFixture {
 protected:
  // Two sales closed into shift 57 with a row in every table, and a
  // collection invoice closed into it too.
  void PostShift() {
    ASSERT_EQ(NewSale("C100", "", "R1"), S_OK);
    ASSERT_EQ(Item("KIT", 1, 10), S_OK);
    ASSERT_EQ(Item("BEER", 2, 11.10, 0.5), S_OK);
    ASSERT_EQ(NonStock(1, 3.25, 0, 2, "Ice"), S_OK);
    ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
    ASSERT_EQ(sales_->TotalSalesTax(), S_OK);
    Bstr c("C"), e("e"), note("Call back"), other("Paid cash"), form("F1"), emp("E7"), po("PO9"), ve("V1"),
        lic("ABC123"), card("4111");
    ASSERT_EQ(sales_->AddPayment(1, 20), S_OK);
    ASSERT_EQ(sales_->AddPayment(3, 15.5), S_OK);
    ASSERT_EQ(sales_->AddRemark(c.Get(), note.Get()), S_OK);
    ASSERT_EQ(sales_->AddRemark(e.Get(), other.Get()), S_OK);
    ASSERT_EQ(sales_->AddFollowUp(form.Get(), 6), S_OK);
    ASSERT_EQ(sales_->SetWorkOrder(emp.Get(), po.Get(), ve.Get(), lic.Get(), 12345, TRUE), S_OK);
    ASSERT_EQ(sales_->SetCardNumber(card.Get()), S_OK);
    ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);

    ASSERT_EQ(NewSale("", "Walk in", "R2", TRUE, TRUE), S_OK);
    ASSERT_EQ(Item("COLA", 3, 1.29), S_OK);
    ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
    Bstr state("2310");
    ASSERT_EQ(sales_->AddSalesTax(state.Get(), 0.23), S_OK);
    ASSERT_EQ(sales_->AddSalesTax(state.Get(), 0.01), S_OK);
    ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);

    Run({"INSERT INTO tx_sales (type, ref_no, sale_closed_seq_no, total, taxable) VALUES ('C', 'COLL1', 57, 40, 0)"});
  }
  // Head office's shift 155 before the import: an older copy of a sale and
  // a collection invoice of its own.
  void SeedHeadOffice() {
    HqRun({"INSERT INTO tx_sales (type, ref_no, sale_closed_seq_no, total, taxable) VALUES ('S', 'OLD', 155, 1, 0)",
           "INSERT INTO tx_sales_line_items (sale_id, line_id, type, inv_id, qty) "
           "SELECT id, 1, 'N', 'OLDLINE', 1 FROM tx_sales WHERE ref_no = 'OLD'",
           "INSERT INTO tx_sales (type, ref_no, sale_closed_seq_no, total, taxable) "
           "VALUES ('C', 'HQCOLL', 155, 75, 0)"});
  }
  // Everything of a shift's sales that travels, on either side.
  std::string Shift(bool hq, int shift) {
    auto rows = [&](const std::string& sql) { return hq ? HqRows(sql) : Rows(sql); };
    std::string out = rows(kSaleColumns + std::to_string(shift) + " ORDER BY id");
    out += "\n" + rows(ChildRows("c.line_id, c.type, c.code, c.inv_id, c.qty, c.list, c.ex_list, "
                                 "c.discount, c.dept_no, c.subdepartment, c.description, c.cost, c.included_tax",
                                 "tx_sales_line_items", "sale_id", "c.line_id", shift));
    out += "\n" + rows(ChildRows("c.dept_no, c.amount, c.cost", "tx_sales_invoice_accounts", "id", "c.dept_no", shift));
    out += "\n" + rows(ChildRows("c.account_no, c.amount", "tx_sales_invoice_taxes", "id", "c.account_no", shift));
    out += "\n" + rows(ChildRows("c.pay_id, c.payment", "tx_customer_payments", "id", "c.pay_id", shift));
    out += "\n" + rows(ChildRows("c.type, c.remark", "tx_sales_remarks", "id", "c.type", shift));
    out += "\n" + rows(ChildRows("c.form_id, c.tickle", "tx_follow_up", "id", "c.form_id", shift));
    return out;
  }
  std::string HqTypes() { return HqRows("SELECT type, ref_no FROM tx_sales ORDER BY type, ref_no"); }
};

TEST_F(SaleXmlTest, AShiftTravelsToTheCopyStartedAtTheSameTimeOnce) {
  PostShift();
  SeedHeadOffice();
  // A sale open while the shift is written goes on as it was.
  ASSERT_EQ(NewSale("", "", "OPEN"), S_OK);
  ASSERT_EQ(NonStock(1, 2, 0, 2), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  const std::string xml = XmlTextOf(sales_.Get());
  BOOL more = 0;
  EXPECT_EQ(sales_->MoveFirstDeptTotal(&more), S_OK);
  EXPECT_EQ(more, -1);
  ASSERT_EQ(sales_->CloseSale(FALSE), S_OK);
  EXPECT_EQ(xml.find("OPEN"), std::string::npos);
  // Only the sales travel: the collection invoice stays home.
  EXPECT_EQ(xml.find("COLL1"), std::string::npos) << xml;
  ASSERT_NE(xml.find("<SALES><SALE><ID>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<TOTALS><DEPT><ID>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("</TOTALS><TAX><ACCOUNT>"), std::string::npos) << xml;

  HRESULT hr = PutText(hq_.Get(), xml);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  const std::string home = Shift(false, 57);
  EXPECT_EQ(Shift(true, 155), home);
  EXPECT_NE(home.find("4111"), std::string::npos);  // the shift is not empty
  // The older copy went, head office's own collection invoice stayed.
  EXPECT_EQ(HqTypes(), "C|HQCOLL;S|R1;S|R2");
  EXPECT_EQ(HqRows("SELECT COUNT(*) FROM tx_sales_line_items WHERE inv_id = 'OLDLINE'"), "0");

  // A second import replaces the first: one copy.
  hr = PutText(hq_.Get(), xml);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(Shift(true, 155), home);
  EXPECT_EQ(HqTypes(), "C|HQCOLL;S|R1;S|R2");
  // Head office's object is still on its own shift and posts as before.
  LONG seq = 0;
  EXPECT_EQ(hq_->get_SeqNumber(&seq), S_OK);
  EXPECT_EQ(seq, 155);
  ASSERT_EQ(NewSaleOn(hq_.Get(), "", "After", "R3"), S_OK);
  ASSERT_EQ(hq_->CloseSale(TRUE), S_OK);
  EXPECT_EQ(HqRows("SELECT COUNT(*) FROM tx_sales WHERE sale_closed_seq_no = 155 AND type = 'S'"), "3");
}

TEST_F(SaleXmlTest, OptionsChooseTheShiftAndWhetherSalesTravel) {
  PostShift();
  // "Totals" off: the skeleton alone, and a day's document reads nothing.
  ASSERT_EQ(SetOption(sales_.Get(), "Totals", "No"), S_OK);
  std::string xml = XmlTextOf(sales_.Get());
  EXPECT_NE(xml.find("<SHIFTDATA>"), std::string::npos);
  EXPECT_EQ(xml.find("<SALES"), std::string::npos);
  SeedHeadOffice();
  ASSERT_EQ(SetOption(hq_.Get(), "Totals", "No"), S_OK);
  ASSERT_EQ(PutText(hq_.Get(), DayDocument("")), S_OK);
  EXPECT_EQ(HqTypes(), "C|HQCOLL;S|OLD");
  ASSERT_EQ(hq_->ClearXMLOptions(), S_OK);

  // "Seq" chooses another shift: shift 56 has no sales.
  ASSERT_EQ(sales_->ClearXMLOptions(), S_OK);
  ASSERT_EQ(SetOption(sales_.Get(), "Seq", "56"), S_OK);
  xml = XmlTextOf(sales_.Get());
  EXPECT_NE(xml.find("<SEQ>56</SEQ>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<SALES/>"), std::string::npos) << xml;
  // Read back at head office, the empty collection empties shift 154 only.
  HqRun({"INSERT INTO tx_sales (type, ref_no, sale_closed_seq_no) VALUES ('S', 'EARLY', 154)"});
  ASSERT_EQ(PutText(hq_.Get(), xml), S_OK);
  EXPECT_EQ(HqTypes(), "C|HQCOLL;S|OLD");
}

TEST_F(SaleXmlTest, RecordsThatFailTheirConditionsArePassedOver) {
  SeedHeadOffice();
  // A comment in the middle of a sale does not end it; lines without a
  // number or department, a payment of id 6, a remark of type X and a
  // follow-up without a form are passed over; two taxes of one account add
  // up; the document's totals are kept though the lines add up otherwise.
  const std::string sale =
      "<SALE><REFNUMBER>D1</REFNUMBER><TOTAL>99.5</TOTAL><TOTALTAX>1.25</TOTALTAX><taxable>false</taxable>"
      "<LINEITEM><TYPE>N</TYPE><ID>A</ID><DEPT>2</DEPT><LINE>1</LINE><QTY>2</QTY><LIST>1.5</LIST></LINEITEM>"
      "<!-- the rest of the sale follows -->"
      "<LINEITEM><TYPE>N</TYPE><ID>B</ID><DEPT>2</DEPT><LINE>0</LINE></LINEITEM>"
      "<LINEITEM><TYPE>N</TYPE><ID>C</ID><DEPT>0</DEPT><LINE>3</LINE></LINEITEM>"
      "<lineitem><type>N</type><id>D</id><dept>3</dept><line>4</line><qty>1</qty><list>11.1</list></lineitem>"
      "<TAX><ACCOUNT>2310</ACCOUNT><AMOUNT>0.5</AMOUNT></TAX><TAX><ACCOUNT>2310</ACCOUNT><AMOUNT>0.75</AMOUNT></TAX>"
      "<TAX><AMOUNT>3</AMOUNT></TAX>"
      "<PAYMENT><ID>6</ID><AMOUNT>1</AMOUNT></PAYMENT><PAYMENT><ID>5</ID><AMOUNT>2</AMOUNT></PAYMENT>"
      "<REMARK><TYPE>X</TYPE><REMARK>no</REMARK></REMARK><REMARK><TYPE>c</TYPE><REMARK>yes</REMARK></REMARK>"
      "<FOLLOWUP><MONTHS>3</MONTHS></FOLLOWUP>"
      "<TOTALS><DEPT><ID>0</ID><LIST>1</LIST></DEPT><!-- x --><dept><ID>2</ID><LIST>3</LIST></dept></TOTALS>"
      "</SALE>";
  const HRESULT hr = PutText(hq_.Get(), DayDocument(sale));
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(HqRows("SELECT ref_no, taxable, total, total_tax, sale_closed_seq_no FROM tx_sales WHERE type = 'S'"),
            "D1|0|99.5|1.25|155");
  EXPECT_EQ(HqRows("SELECT line_id, inv_id, ex_list, included_tax FROM tx_sales_line_items ORDER BY line_id"),
            "1|A|3|0;4|D|11.1|1.1");
  EXPECT_EQ(HqRows("SELECT account_no, amount FROM tx_sales_invoice_taxes"), "2310|1.25");
  EXPECT_EQ(HqRows("SELECT pay_id, payment FROM tx_customer_payments"), "5|2");
  EXPECT_EQ(HqRows("SELECT type, remark FROM tx_sales_remarks"), "c|yes");
  EXPECT_EQ(HqRows("SELECT COUNT(*) FROM tx_follow_up"), "0");
  EXPECT_EQ(HqRows("SELECT dept_no, amount FROM tx_sales_invoice_accounts"), "2|3");
}

TEST_F(SaleXmlTest, AShiftNamedTwiceIsReplacedOnce) {
  SeedHeadOffice();
  // Two "SHIFTDATA" of the same start, separated by another shift: both
  // halves arrive.
  const std::string shift57a =
      "<SHIFTDATA><SEQ>57</SEQ><STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME><SALES>"
      "<SALE><REFNUMBER>A</REFNUMBER></SALE></SALES></SHIFTDATA>";
  const std::string shift56 =
      "<SHIFTDATA><SEQ>56</SEQ><STARTDATETIME>3/2/2009 6:00:00 PM</STARTDATETIME><SALES>"
      "<SALE><REFNUMBER>M</REFNUMBER></SALE></SALES></SHIFTDATA>";
  const std::string shift57b =
      "<SHIFTDATA><SEQ>57</SEQ><STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME><SALES>"
      "<SALE><REFNUMBER>B</REFNUMBER></SALE></SALES></SHIFTDATA>";
  const HRESULT hr = PutText(hq_.Get(), "<ZOVDATA><SITEDATA><SITE>3</SITE>" + shift57a + shift56 + shift57b +
                                            "</SITEDATA></ZOVDATA>");
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(HqRows("SELECT ref_no, sale_closed_seq_no FROM tx_sales WHERE type = 'S' ORDER BY ref_no"),
            "A|155;B|155;M|154");
}

TEST_F(SaleXmlTest, AnImportThatFailsLeavesTheBooksAsTheyWere) {
  SeedHeadOffice();
  const std::string before = HqRows("SELECT * FROM tx_sales ORDER BY id") + "/" +
                             HqRows("SELECT * FROM tx_sales_line_items ORDER BY sale_id, line_id");
  struct Case {
    const char* name;
    std::string document;
    HRESULT hr;
  };
  const Case cases[] = {
      // A shift this station never had.
      {"unknown shift", DayDocument("<SALE><REFNUMBER>X</REFNUMBER></SALE>", "3/9/2009 6:00:00 AM"),
       static_cast<HRESULT>(0x80040000 | 8217)},
      // The second sale's total is no number, after the first was written.
      {"total not a number",
       DayDocument("<SALE><REFNUMBER>X</REFNUMBER></SALE><SALE><REFNUMBER>Y</REFNUMBER><TOTAL>abc</TOTAL></SALE>"),
       static_cast<HRESULT>(0x80040000)},
      {"date not a date", DayDocument("<SALE><DATEIN>someday</DATEIN></SALE>"), static_cast<HRESULT>(0x80040000)},
      {"line qty out of range",
       DayDocument("<SALE><LINEITEM><TYPE>N</TYPE><ID>A</ID><DEPT>2</DEPT><LINE>1</LINE><QTY>1e400</QTY>"
                   "</LINEITEM></SALE>"),
       static_cast<HRESULT>(0x80040000)},
      {"payment no amount of money",
       DayDocument("<SALE><PAYMENT><ID>1</ID><AMOUNT>1e300</AMOUNT></PAYMENT></SALE>"), E_INVALIDARG},
      {"department out of range",
       DayDocument("<SALE><LINEITEM><TYPE>N</TYPE><ID>A</ID><DEPT>70000</DEPT><LINE>1</LINE></LINEITEM></SALE>"),
       E_INVALIDARG},
  };
  for (const Case& c : cases) {
    const HRESULT hr = PutText(hq_.Get(), c.document);
    const CallError e = ErrorOf(hr);
    EXPECT_EQ(hr, c.hr) << c.name << ": " << e;
    EXPECT_EQ(e.source, "Ledgrin.Sales") << c.name;
    EXPECT_EQ(HqRows("SELECT * FROM tx_sales ORDER BY id") + "/" +
                  HqRows("SELECT * FROM tx_sales_line_items ORDER BY sale_id, line_id"),
              before)
        << c.name;
  }
  // Text that is no XML is refused, and writes nothing.
  HRESULT hr = PutText(hq_.Get(), "<ZOVDATA><SITEDATA>");
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(ErrorOf(hr).source, "Ledgrin.Sales");
  // A document of another station, or an object that is no document: nothing.
  hr = PutText(hq_.Get(), "<ZOVDATA><SITEDATA><SITE>4</SITE><SHIFTDATA><SEQ>57</SEQ><STARTDATETIME>3/3/2009 6:00:00 "
                          "AM</STARTDATETIME><SALES/></SHIFTDATA></SITEDATA></ZOVDATA>");
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(hq_->putref_XML(hqStation_.Get()), S_OK);
  EXPECT_EQ(hq_->putref_XML(nullptr), E_POINTER);
  EXPECT_EQ(HqTypes(), "C|HQCOLL;S|OLD");
}

TEST_F(SaleXmlTest, BeforeTheOpenTheXmlMembersSayWhatIsMissing) {
  auto closed = Create<ILedgrinSales>(u"Ledgrin.Sales", IID_ILedgrinSales);
  ComPtr<IDispatch> document;
  HRESULT hr = closed->get_XML(document.Put());
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  EXPECT_EQ(document.Get(), nullptr);
  hr = PutText(closed.Get(), DayDocument(""));
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
  // Options are kept before the open too.
  ASSERT_EQ(SetOption(closed.Get(), "Seq", "56"), S_OK);
  Variant value;
  Bstr name("Seq");
  ASSERT_EQ(closed->get_XMLOption(name.Get(), value.Put()), S_OK);
  EXPECT_EQ(VariantToString(value), "56");
}

}  // namespace
}  // namespace zov::testing
