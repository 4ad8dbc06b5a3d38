// A sale's totals, taxes, payments and close through "Ledgrin.Sales": the
// worked example of ledgrin/calc/README.md posted end to end, money without
// drift, the edge cases of the taxes, the close and the department-totals
// cursor, and members that fail or a client that rolls back, leaving the
// sale and the books as they were.
#include <gtest/gtest.h>

#include <limits>

#include "ledgrin/posting/sales_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kTotalsHeaderCode = static_cast<HRESULT>(0x80040000);

class SaleTotalsTest : public SalesFixture {
 protected:
  // A column of the sale's header read as the double stored.
  double Stored(LONG sale, const char* column) {
    auto db = dao::OpenDatabase(Path("s3/station.db"));
    auto rs = db->OpenRecordset("SELECT " + std::string(column) + " FROM tx_sales WHERE id = " + std::to_string(sale),
                                dao::RecordsetType::Snapshot);
    const double value = VariantToDouble(rs->GetField(0));
    rs->Close();
    db->Close();
    return value;
  }
  std::string Of(const char* table, LONG sale, const char* columns, const char* order = "") {
    return Rows(std::string("SELECT ") + columns + " FROM " + table + " WHERE id = " + std::to_string(sale) + order);
  }
  // The department totals as the cursor walks them: "dept|list|cost;...".
  std::string Cursor() {
    std::string out;
    BOOL more = 0;
    EXPECT_EQ(sales_->MoveFirstDeptTotal(&more), S_OK);
    while (more) {
      SHORT dept = 0;
      double list = 0, cost = 0;
      EXPECT_EQ(sales_->GetDepartmentTotals(&dept, &list, &cost), S_OK);
      if (!out.empty()) out += ";";
      out += std::to_string(dept) + "|" + VariantToString(Variant::FromDouble(list)) + "|" +
             VariantToString(Variant::FromDouble(cost));
      EXPECT_EQ(sales_->MoveNextDeptTotal(&more), S_OK);
    }
    return out;
  }
  HRESULT Tax(const char* account, double amount) {
    Bstr text(account);
    return sales_->AddSalesTax(text.Get(), amount);
  }
};

TEST_F(SaleTotalsTest, TheWorkedSaleOfTheCalculationLibrary) {
  // Departments of 100.00 (state 6 % and city 1.5 % added), 22.20 for two
  // units (state 6 % and 0.50 a unit included) and 10.00 (a 0.5 % levy on
  // the state account, added).
  ASSERT_EQ(NewSale("C100", "", "W1"), S_OK);
  const LONG sale = SaleId();
  ASSERT_EQ(Item("049000000443", 10, 1.29), S_OK);  // COLA by UPC
  Bstr groceries("Groceries");
  ASSERT_EQ(sales_->AddNonStockSale(1, 87.10, 0, 50, 2, groceries.Get()), S_OK);
  ASSERT_EQ(Item("BEER", 2, 11.10), S_OK);
  ASSERT_EQ(sales_->AddDepartmentSale(6, 10), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  EXPECT_DOUBLE_EQ(Total(), 132.20);
  ASSERT_EQ(sales_->TotalSalesTax(), S_OK);
  double tax = 0;
  ASSERT_EQ(sales_->get_TotalTax(&tax), S_OK);
  EXPECT_DOUBLE_EQ(tax, 9.75);
  // The included 2.20 comes off the line total: 130.00 + 9.75.
  EXPECT_DOUBLE_EQ(Total(), 139.75);
  EXPECT_EQ(Cursor(), "2|100|54;3|22.2|12;6|10|10");
  double dept = -1;
  ASSERT_EQ(sales_->get_DepartmentTotal(3, &dept), S_OK);
  EXPECT_DOUBLE_EQ(dept, 22.2);
  ASSERT_EQ(sales_->get_DepartmentTotal(9, &dept), S_OK);
  EXPECT_EQ(dept, 0);
  ASSERT_EQ(sales_->AddPayment(1, 139.75), S_OK);
  Bstr emp("EMP1"), po("PO-77"), van("VAN1"), plate("7ABC123"), c("C"), remark("Receipt by e-mail"),
      form("OILCHG");
  ASSERT_EQ(sales_->SetWorkOrder(emp.Get(), po.Get(), van.Get(), plate.Get(), 45210, FALSE), S_OK);
  ASSERT_EQ(sales_->AddRemark(c.Get(), remark.Get()), S_OK);
  ASSERT_EQ(sales_->AddFollowUp(form.Get(), 3), S_OK);
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  EXPECT_EQ(SaleId(), 0);

  EXPECT_EQ(Of("tx_sales", sale,
                "type, ref_no, cust_id, cust_name, total, total_tax, included_tax, discount, sale_closed_seq_no, "
                "emp_id, po_number, ve_id, license, odometer, supplies_fee, thank_you"),
            "S|W1|C100|Ann Lee|139.75|9.75|2.2|0|57|EMP1|PO-77|VAN1|7ABC123|45210|0|0");
  EXPECT_EQ(Lines(sale),
            "1|I|N|COLA|10|1.29|12.9|0|2|<null>;2|N|N|NON STOCK|1|87.1|87.1|0|2|<null>;"
            "3|I|N|BEER|2|11.1|22.2|0|3|<null>;4|D|D|*****6|1|10|10|0|6|<null>");
  EXPECT_EQ(Rows("SELECT included_tax FROM tx_sales_line_items ORDER BY line_id"), "0;0;2.2;0");
  EXPECT_EQ(Of("tx_sales_invoice_accounts", sale, "dept_no, amount, cost", " ORDER BY dept_no"),
            "2|100|54;3|22.2|12;6|10|10");
  EXPECT_EQ(Of("tx_sales_invoice_taxes", sale, "account_no, amount", " ORDER BY account_no"),
            "2310|7.25;2320|1.5;2330|1");
  EXPECT_EQ(Of("tx_customer_payments", sale, "pay_id, payment"), "1|139.75");
  EXPECT_EQ(Of("tx_follow_up", sale, "form_id, tickle"), "OILCHG|3");
  EXPECT_EQ(Of("tx_sales_remarks", sale, "type, remark"), "C|Receipt by e-mail");
}

// The tax input is read from the station's saved query in SQL; through the
// query's set when a value is of another kind than SQL reads alike (text in
// an amount); through the input's own text on books without the query. The
// taxes come out the same every way.
TEST_F(SaleTotalsTest, TheTaxInputReadsAlikeEveryWay) {
  const struct {
    const char* why;
    const char* change;  // SQLite SQL run on the books first
  } cases[] = {
      {"the saved query", ""},
      {"text amounts", "DROP VIEW qry_sale_tax_input; CREATE VIEW qry_sale_tax_input AS SELECT a.dept_no AS dept_no, "
                       "a.id AS id, CAST(a.amount AS TEXT) AS amount, d.tax1_no AS tax1_no, d.tax2_no AS tax2_no, "
                       "d.tax3_no AS tax3_no, d.tax4_no AS tax4_no, d.added_included AS added_included, "
                       "t1.account_no AS tax1_account_no, t2.account_no AS tax2_account_no, t3.account_no AS "
                       "tax3_account_no, t4.account_no AS tax4_account_no, t1.unit_tax AS tax1_unit_tax, "
                       "t2.unit_tax AS tax2_unit_tax, t3.unit_tax AS tax3_unit_tax, t4.unit_tax AS tax4_unit_tax, "
                       "t1.amount AS tax1_amount, t2.amount AS tax2_amount, t3.amount AS tax3_amount, t4.amount AS "
                       "tax4_amount, (SELECT SUM(l.qty) FROM tx_sales_line_items AS l WHERE l.sale_id = a.id AND "
                       "l.dept_no = a.dept_no) AS qty FROM tx_sales_invoice_accounts AS a INNER JOIN "
                       "td_department_accounts AS d ON a.dept_no = d.dept_no INNER JOIN t_accounts AS t ON "
                       "t.account_no = d.account_no LEFT JOIN t_taxes AS t1 ON d.tax1_no = t1.tax_no LEFT JOIN "
                       "t_taxes AS t2 ON d.tax2_no = t2.tax_no LEFT JOIN t_taxes AS t3 ON d.tax3_no = t3.tax_no LEFT "
                       "JOIN t_taxes AS t4 ON d.tax4_no = t4.tax_no WHERE t.type = 'DE'"},
      {"no saved query", "DROP VIEW qry_sale_tax_input"},
  };
  for (const auto& c : cases) {
    if (*c.change) {
      sales_->CloseStation();
      Raw(c.change);
      ASSERT_EQ(sales_->Open(station_.Get()), S_OK) << c.why;
    }
    ASSERT_EQ(NewSale(), S_OK);
    const LONG sale = SaleId();
    ASSERT_EQ(Item("049000000443", 10, 1.29), S_OK);
    ASSERT_EQ(NonStock(1, 87.10, 0, 2), S_OK);
    ASSERT_EQ(Item("BEER", 2, 11.10), S_OK);
    ASSERT_EQ(sales_->AddDepartmentSale(6, 10), S_OK);
    ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
    ASSERT_EQ(sales_->TotalSalesTax(), S_OK) << c.why;
    double tax = 0;
    ASSERT_EQ(sales_->get_TotalTax(&tax), S_OK);
    EXPECT_DOUBLE_EQ(tax, 9.75) << c.why;
    EXPECT_DOUBLE_EQ(Total(), 139.75) << c.why;
    EXPECT_EQ(Of("tx_sales_invoice_taxes", sale, "account_no, amount", " ORDER BY rowid"),
              "2310|7.25;2320|1.5;2330|1")
        << c.why;
  }
}

// The totalling reads the header's two flags as they stand in the file,
// whatever wrote them.
TEST_F(SaleTotalsTest, TheTaxFlagsAreReadFromTheHeader) {
  const struct {
    const char* change;  // SET clause of the header, or "" to delete it
    const char* expected;
  } cases[] = {
      {"tax_override = 0, taxable = -1", "S_OK"},
      {"tax_override = 1, taxable = -1", "0x80042005 Ledgrin.Sales: Tax override enabled."},
      {"tax_override = 0, taxable = 0", "0x80042004 Ledgrin.Sales: Invoice not taxable."},
      {"tax_override = 0, taxable = 2", "S_OK"},
      {"tax_override = NULL, taxable = NULL", "0x80042004 Ledgrin.Sales: Invoice not taxable."},
      {"tax_override = 'x', taxable = -1", "0x80040000 Ledgrin.Sales: Type mismatch"},
      {"", "0x800A0C5F Ledgrin.Sales: Record is deleted."},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(NewSale(), S_OK);
    const std::string id = std::to_string(SaleId());
    ASSERT_EQ(NonStock(1, 10, 0, 2), S_OK);
    ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
    Raw(*c.change ? "UPDATE tx_sales SET " + std::string(c.change) + " WHERE id = " + id
                  : "DELETE FROM tx_sales WHERE id = " + id);
    const HRESULT hr = sales_->TotalSalesTax();
    EXPECT_EQ(hr == S_OK ? std::string("S_OK") : Failure(hr), c.expected) << c.change;
  }
}

TEST_F(SaleTotalsTest, MoneyAddsUpWithoutDrift) {
  ASSERT_EQ(NewSale(), S_OK);
  const LONG sale = SaleId();
  ASSERT_EQ(NonStock(1, 0.10, 0, 4), S_OK);
  ASSERT_EQ(NonStock(1, 0.20, 0, 1), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(Tax("2310", 0.1), S_OK);
  ASSERT_EQ(Tax("2310", 0.2), S_OK);
  // 0.1 + 0.2 is 0.30000000000000004 in doubles; the books get 0.3.
  EXPECT_EQ(Total(), 0.6);
  ASSERT_EQ(sales_->CloseSale(FALSE), S_OK);
  EXPECT_EQ(Stored(sale, "total"), 0.6);
  EXPECT_EQ(Stored(sale, "total_tax"), 0.3);
  EXPECT_EQ(Of("tx_sales_invoice_taxes", sale, "amount"), "0.3");
  auto db = dao::OpenDatabase(Path("s3/station.db"));
  auto rs = db->OpenRecordset("SELECT amount FROM tx_sales_invoice_taxes", dao::RecordsetType::Snapshot);
  EXPECT_EQ(VariantToDouble(rs->GetField(0)), 0.3);
  rs->Close();
  db->Close();
}

TEST_F(SaleTotalsTest, TaxesTheClientGivesOverrideTheWorkedOutOnes) {
  ASSERT_EQ(NewSale(), S_OK);
  const LONG sale = SaleId();
  ASSERT_EQ(NonStock(1, 100, 0, 2), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(Tax("2310", 6), S_OK);
  ASSERT_EQ(Tax("2310", 0.5), S_OK);  // one row of the account
  ASSERT_EQ(Tax("ST'ATE \"*%", 1), S_OK);
  ASSERT_EQ(Tax("ST'ATE \"*%", 1), S_OK);
  ASSERT_EQ(Tax("ACCOUNT-OF-TWENTY-CHR", 2), S_OK);  // found again as stored, cut to 16
  ASSERT_EQ(Tax("ACCOUNT-OF-TWENTY-CHR", 2), S_OK);
  EXPECT_EQ(Of("tx_sales", sale, "tax_override"), "-1");
  // Set, the override turns the worked-out taxes off and changes nothing.
  HRESULT hr = sales_->TotalSalesTax();
  EXPECT_EQ(Failure(hr), "0x80042005 Ledgrin.Sales: Tax override enabled.");
  double tax = 0;
  ASSERT_EQ(sales_->get_TotalTax(&tax), S_OK);
  EXPECT_DOUBLE_EQ(tax, 12.5);
  EXPECT_DOUBLE_EQ(Total(), 112.5);
  EXPECT_EQ(Of("tx_sales_invoice_taxes", sale, "account_no, amount", " ORDER BY amount"),
            "ST'ATE \"*%|2;ACCOUNT-OF-TWENT|4;2310|6.5");

  // A sale that is not taxable is marked overridden all the same.
  ASSERT_EQ(NewSale("", "", "NT", FALSE), S_OK);
  const LONG untaxed = SaleId();
  hr = Tax("2310", 1);
  EXPECT_EQ(Failure(hr), "0x80042004 Ledgrin.Sales: Invoice not taxable.");
  EXPECT_EQ(Of("tx_sales", untaxed, "tax_override"), "-1");
  EXPECT_EQ(Of("tx_sales_invoice_taxes", untaxed, "amount"), "");
  ASSERT_EQ(sales_->get_TotalTax(&tax), S_OK);
  EXPECT_EQ(tax, 0);
  ASSERT_EQ(NewSale("", "", "NT2", FALSE), S_OK);
  EXPECT_EQ(Failure(sales_->TotalSalesTax()), "0x80042004 Ledgrin.Sales: Invoice not taxable.");
}

TEST_F(SaleTotalsTest, IncludedTaxComesOffTheLineTotalOnceHoweverOftenTotalled) {
  ASSERT_EQ(NewSale(), S_OK);
  const LONG sale = SaleId();
  ASSERT_EQ(NonStock(1, 11, 0, 5), S_OK);  // wine: 8 % and 2 % included
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  EXPECT_DOUBLE_EQ(Total(), 11.0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(sales_->TotalSalesTax(), S_OK);
    // The tax total 1.00 plus a line total 1.00 lower than the departments'.
    EXPECT_DOUBLE_EQ(Total(), 11.0) << i;
  }
  // More lines, totalled again.
  ASSERT_EQ(NonStock(1, 11, 0, 5), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(sales_->TotalSalesTax(), S_OK);
  ASSERT_EQ(sales_->CloseSale(FALSE), S_OK);
  EXPECT_EQ(Of("tx_sales", sale, "total, total_tax, included_tax, sale_closed_seq_no"), "22|2|2|<null>");
  EXPECT_EQ(Of("tx_sales_invoice_taxes", sale, "account_no, amount", " ORDER BY account_no"), "2350|1.6;2360|0.4");
}

TEST_F(SaleTotalsTest, ATaxWithoutAnAccountFailsTheTotallingButKeepsTheRest) {
  ASSERT_EQ(NewSale(), S_OK);
  const LONG sale = SaleId();
  ASSERT_EQ(NonStock(1, 100, 0, 2), S_OK);
  ASSERT_EQ(NonStock(1, 50, 0, 7), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  const HRESULT hr = sales_->TotalSalesTax();
  EXPECT_EQ(Failure(hr), "0x80042006 Ledgrin.Sales: Tax totaling failed.");
  EXPECT_EQ(Of("tx_sales_invoice_taxes", sale, "account_no, amount", " ORDER BY account_no"), "2310|6;2320|1.5");
  EXPECT_DOUBLE_EQ(Total(), 157.5);
}

TEST_F(SaleTotalsTest, TheCloseAndTheCursorNeedASale) {
  ASSERT_EQ(NewSale("", "", "A"), S_OK);
  const LONG first = SaleId();
  // An open sale without department rows: the cursor is empty.
  BOOL more = 7;
  ASSERT_EQ(sales_->MoveFirstDeptTotal(&more), S_OK);
  EXPECT_EQ(more, 0);
  SHORT dept = 7;
  double list = 7, cost = 7;
  ASSERT_EQ(sales_->GetDepartmentTotals(&dept, &list, &cost), S_OK);
  EXPECT_EQ(dept + list + cost, 0);
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  HRESULT hr = sales_->CloseSale(TRUE);
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Header not setup.");
  hr = sales_->MoveFirstDeptTotal(&more);
  EXPECT_EQ(hr, kTotalsHeaderCode);
  EXPECT_EQ(ErrorOf(hr).description, "Header not setup.");
  hr = sales_->FindFirstDeptTotal(2, &more);
  EXPECT_EQ(hr, kTotalsHeaderCode);
  // Closed into the shift only with Reserved and a shift number.
  ASSERT_EQ(NewSale("", "", "B"), S_OK);
  ASSERT_EQ(sales_->CloseSale(FALSE), S_OK);
  ASSERT_EQ(sales_->put_SeqNumber(0), S_OK);
  ASSERT_EQ(NewSale("", "", "C"), S_OK);
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  EXPECT_EQ(Rows("SELECT ref_no, sale_closed_seq_no FROM tx_sales WHERE id >= " + std::to_string(first) +
                 " ORDER BY id"),
            "A|57;B|<null>;C|<null>");
}

TEST_F(SaleTotalsTest, EachSaleTotalsOnlyItsOwnRows) {
  // The totals' sets are kept from sale to sale: each sale sees its own
  // lines, department rows and taxes, and none of the last sale's.
  ASSERT_EQ(NewSale("", "", "A"), S_OK);
  const LONG first = SaleId();
  ASSERT_EQ(NonStock(1, 100, 0, 2), S_OK);
  ASSERT_EQ(Item("BEER", 2, 11.10), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(sales_->TotalSalesTax(), S_OK);
  EXPECT_EQ(Cursor(), "2|100|0.25;3|22.2|12");
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  ASSERT_EQ(NewSale("", "", "B"), S_OK);
  const LONG second = SaleId();
  EXPECT_EQ(Cursor(), "");
  ASSERT_EQ(NonStock(1, 10, 0, 2), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(sales_->TotalSalesTax(), S_OK);
  EXPECT_DOUBLE_EQ(Total(), 10.75);
  EXPECT_EQ(Cursor(), "2|10|0.25");
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  ASSERT_EQ(NewSale("", "", "C"), S_OK);
  const LONG third = SaleId();
  ASSERT_EQ(Tax("2330", 0.25), S_OK);
  ASSERT_EQ(Tax("2330", 0.5), S_OK);
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  EXPECT_EQ(Of("tx_sales_invoice_accounts", first, "dept_no, amount", " ORDER BY dept_no"), "2|100;3|22.2");
  EXPECT_EQ(Of("tx_sales_invoice_accounts", second, "dept_no, amount", " ORDER BY dept_no"), "2|10");
  EXPECT_EQ(Of("tx_sales_invoice_taxes", second, "account_no, amount", " ORDER BY account_no"),
            "2310|0.6;2320|0.15");
  EXPECT_EQ(Of("tx_sales_invoice_taxes", third, "account_no, amount"), "2330|0.75");
  BOOL more = 0;
  EXPECT_EQ(sales_->MoveFirstDeptTotal(&more), kTotalsHeaderCode);  // no sale: no cursor
}

TEST_F(SaleTotalsTest, PaymentsRemarksFollowUpsWorkOrderAndAdjustmentType) {
  ASSERT_EQ(NewSale(), S_OK);
  const LONG sale = SaleId();
  ASSERT_EQ(sales_->AddPayment(9, 5), S_OK);  // any pay id
  ASSERT_EQ(sales_->AddPayment(9, 2.5), S_OK);
  Bstr lower("c"), x("X"), two("CE"), e("E"), text("Called back"), form("FORM-OF-12-CH");
  ASSERT_EQ(sales_->AddRemark(lower.Get(), text.Get()), S_OK);
  ASSERT_EQ(sales_->AddRemark(x.Get(), text.Get()), S_OK);
  ASSERT_EQ(sales_->AddRemark(two.Get(), text.Get()), S_OK);
  const std::string longRemark(400, 'r');
  Bstr whole(longRemark);
  ASSERT_EQ(sales_->AddRemark(e.Get(), whole.Get()), S_OK);
  ASSERT_EQ(sales_->AddFollowUp(form.Get(), -2), S_OK);
  Bstr emp("EMPLOYEE-12"), po(std::string(25, 'P')), vehicle("VEHICLE-123"), plate("LICENSE-123");
  ASSERT_EQ(sales_->SetWorkOrder(emp.Get(), po.Get(), vehicle.Get(), plate.Get(), -1, 1), S_OK);
  EXPECT_EQ(Of("tx_customer_payments", sale, "pay_id, payment", " ORDER BY payment"), "9|2.5;9|5");
  EXPECT_EQ(Of("tx_sales_remarks", sale, "type, remark", " ORDER BY type"), "c|Called back;E|" + longRemark);
  EXPECT_EQ(Of("tx_follow_up", sale, "form_id, tickle"), "FORM-OF-12|-2");
  EXPECT_EQ(Of("tx_sales", sale, "emp_id, po_number, ve_id, license, odometer, supplies_fee, thank_you"),
            "EMPLOYEE-1|" + std::string(20, 'P') + "|VEHICLE-12|LICENSE-12|-1|-1|0");

  Bstr refund("Refund"), none(""), got;
  ASSERT_EQ(sales_->put_AdjustmentType(refund.Get()), S_OK);
  ASSERT_EQ(sales_->get_AdjustmentType(got.Put()), S_OK);
  EXPECT_EQ(got.Utf8(), "Refund");
  EXPECT_EQ(Of("tx_sales", sale, "adjust_type, post_type"), "Refund|H");
  Run({"UPDATE tx_sales SET post_type = 'S' WHERE id = " + std::to_string(sale)});
  ASSERT_EQ(sales_->put_AdjustmentType(none.Get()), S_OK);
  EXPECT_EQ(Of("tx_sales", sale, "adjust_type, post_type"), "<null>|S");
  EXPECT_EQ(sales_->get_AdjustmentType(nullptr), E_POINTER);
  ASSERT_EQ(sales_->CloseSale(FALSE), S_OK);
  const HRESULT hr = sales_->get_AdjustmentType(got.Put());
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Header not setup.");
}

TEST_F(SaleTotalsTest, AFailingMemberLeavesTheSaleAsItWas) {
  ASSERT_EQ(NewSale(), S_OK);
  const LONG sale = SaleId();
  ASSERT_EQ(NonStock(1, 100, 0, 2), S_OK);
  ASSERT_EQ(NonStock(1, 22.2, 0, 3), S_OK);
  // The second department's row refused: no department row stays, and the
  // totals are those before.
  Raw("CREATE TRIGGER refuse_dept BEFORE INSERT ON tx_sales_invoice_accounts WHEN NEW.dept_no = 3 "
      "BEGIN SELECT RAISE(ABORT, 'department refused'); END");
  HRESULT hr = sales_->TotalSaleLineItems();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(Of("tx_sales_invoice_accounts", sale, "dept_no"), "");
  EXPECT_EQ(Total(), 0);
  Raw("DROP TRIGGER refuse_dept");
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(sales_->TotalSalesTax(), S_OK);
  const double total = Total();

  // Refused amounts write nothing.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(sales_->AddPayment(1, nan), E_INVALIDARG);
  EXPECT_EQ(sales_->AddPayment(1, 1e300), E_INVALIDARG);
  EXPECT_EQ(Tax("2310", nan), E_INVALIDARG);
  EXPECT_EQ(Of("tx_sales", sale, "tax_override"), "0");
  EXPECT_EQ(Of("tx_customer_payments", sale, "payment"), "");

  // A refused close leaves the sale current with its totals.
  Raw("CREATE TRIGGER refuse_close BEFORE UPDATE OF total ON tx_sales BEGIN SELECT RAISE(ABORT, 'close refused'); "
      "END");
  hr = sales_->CloseSale(TRUE);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(SaleId(), sale);
  EXPECT_DOUBLE_EQ(Total(), total);
  Raw("DROP TRIGGER refuse_close");
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  EXPECT_EQ(Of("tx_sales", sale, "total, sale_closed_seq_no"), VariantToString(Variant::FromDouble(total)) + "|57");
}

TEST_F(SaleTotalsTest, AfterAClientsRollbackTheObjectGoesOn) {
  // The client spans a sale with its own transaction and rolls it back.
  ASSERT_EQ(station_->BeginTrans(), S_OK);
  ASSERT_EQ(NewSale("", "", "GONE"), S_OK);
  ASSERT_EQ(Item("COLA", 1, 1.29), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(station_->Rollback(), S_OK);
  // The sale went with the transaction: nothing more is written for it.
  EXPECT_EQ(SaleId(), 0);
  EXPECT_EQ(Item("COLA", 1, 1.29), E_POINTER);
  EXPECT_EQ(sales_->CloseSale(TRUE), E_POINTER);
  EXPECT_EQ(Count("tx_sales") + Count("tx_sales_line_items") + Count("tx_sales_invoice_accounts"), 0);

  // The next sale, in a transaction the client commits, posts whole.
  ASSERT_EQ(station_->BeginTrans(), S_OK);
  ASSERT_EQ(NewSale("", "", "KEPT"), S_OK);
  const LONG sale = SaleId();
  ASSERT_EQ(Item("KIT", 1, 10), S_OK);
  ASSERT_EQ(sales_->TotalSaleLineItems(), S_OK);
  ASSERT_EQ(sales_->TotalSalesTax(), S_OK);
  ASSERT_EQ(sales_->AddPayment(1, Total()), S_OK);
  ASSERT_EQ(station_->CommitTrans(), S_OK);
  ASSERT_EQ(sales_->CloseSale(TRUE), S_OK);
  EXPECT_EQ(Of("tx_sales", sale, "ref_no, total, total_tax, sale_closed_seq_no"), "KEPT|10.75|0.75|57");
  EXPECT_EQ(Lines(sale),
            "1|I|N|KIT|1|0|0|0|2|<null>;2|I|N|KA|1|3.33|3.33|0|2|1;3|I|N|KB|1|6.67|6.67|0|2|1");
}

}  // namespace
}  // namespace zov::testing
