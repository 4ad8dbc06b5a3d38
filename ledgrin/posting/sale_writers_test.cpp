// The sale row writer beneath "Ledgrin.Sales", as the members and the sale
// imports use it: the rows (on record sets the caller opened, the lines on
// the station's books), and the removal of a whole sale, all or nothing.
#include <gtest/gtest.h>

#include "ledgrin/posting/sales.h"
#include "ledgrin/posting/sales_test_support.h"

namespace zov::testing {
namespace {

// "Ledgrin.Sales" of the COM server for the members, and the writer on the
// same books (TableVersion 12: references of 12 characters).
class SaleWritersTest : public SalesFixture {
 protected:
  void SetUp() override {
    SalesFixture::SetUp();
    writer_ = std::make_unique<SaleWriter>(Books(), 12);
  }
  void TearDown() override {
    writer_.reset();
    SalesFixture::TearDown();
  }
  dao::Database& Books() {
    Variant handle;
    EXPECT_EQ(station_->get_StationDAODB(handle.Put()), S_OK);
    return *DatabaseFromHandle(*handle.Get());
  }
  // A sale with a row in every table, posted through the members.
  LONG PostFullSale(const char* ref) {
    EXPECT_EQ(NewSale("", "", ref), S_OK);
    const LONG id = SaleId();
    EXPECT_EQ(Item("KIT", 1, 10), S_OK);
    EXPECT_EQ(sales_->TotalSaleLineItems(), S_OK);
    EXPECT_EQ(sales_->TotalSalesTax(), S_OK);
    EXPECT_EQ(sales_->AddPayment(1, 10.75), S_OK);
    Bstr c("C"), text("Note"), form("F1");
    EXPECT_EQ(sales_->AddRemark(c.Get(), text.Get()), S_OK);
    EXPECT_EQ(sales_->AddFollowUp(form.Get(), 6), S_OK);
    EXPECT_EQ(sales_->CloseSale(TRUE), S_OK);
    return id;
  }
  std::string RowsOf(LONG id) {
    const std::string key = std::to_string(id);
    std::string out;
    for (const char* table : {"tx_sales", "tx_sales_invoice_accounts", "tx_sales_invoice_taxes", "tx_customer_payments",
                              "tx_follow_up", "tx_sales_remarks"})
      out += One(std::string("SELECT COUNT(*) FROM ") + table + " WHERE id = " + key) + " ";
    return out + One("SELECT COUNT(*) FROM tx_sales_line_items WHERE sale_id = " + key);
  }

  std::unique_ptr<SaleWriter> writer_;
};

TEST_F(SaleWritersTest, TheRowWritersWorkOnTheCallersSets) {
  dao::Database& db = Books();
  auto sales = db.OpenRecordset("SELECT * FROM tx_sales ORDER BY id", dao::RecordsetType::Dynaset);
  SaleHeaderRow header;
  header.closingShift = 55;
  header.custId = "C100";
  header.custName = "Imported name";
  header.cardNumber = "4111";
  header.reference = "IMPORTED-REFERENCE-OF-30-CHARS";
  header.postType = "S";
  header.phone1 = "(310) 555-0142 x";
  header.ext1 = "12";
  header.phone2 = "555";
  header.ext2 = "";
  header.dateIn = SaleDate(2009, 3, 2, 8, 15);
  header.dateOut = SaleDate(2009, 3, 2, 9, 0);
  header.taxable = true;
  header.finalPrinted = true;
  header.total = 12.34;
  header.totalTax = 1.1;
  header.includedTax = 0.25;
  header.discount = 0.5;
  const LONG id = writer_->WriteHeader(*sales, header);
  EXPECT_EQ(VariantToLong(sales->GetField("id")), id);  // the new row is current
  SaleWriter::WriteWorkOrder(*sales, "E1", "P1", "V1", "L1", 1200, false, true);
  EXPECT_EQ(Rows("SELECT ref_no, cust_name, ph1, ext1, ph2, ext2, date_in, final_printed, total, included_tax, "
                 "sale_closed_seq_no, emp_id, odometer, thank_you FROM tx_sales WHERE id = " +
                 std::to_string(id)),
            "IMPORTED-REF|Imported name|(310) 555-0142|12|555|<null>|3/2/2009|-1|12.34|0.25|55|E1|1200|-1");
  EXPECT_THROW(
      {
        SaleHeaderRow bad = header;
        bad.dateIn = 1e10;
        writer_->WriteHeader(*sales, bad);
      },
      SaleInputError);

  SaleLineRow line;
  line.type = "I";
  line.code = "N";
  line.invId = "BEER";
  line.packSize = 1;
  line.dept = 3;
  line.qty = 2;
  line.list = 11.10;
  line.lineNumber = 7;
  writer_->WriteLine(id, line);
  EXPECT_EQ(Lines(id), "7|I|N|BEER|2|11.1|22.2|0|3|<null>");
  EXPECT_EQ(One("SELECT included_tax FROM tx_sales_line_items WHERE sale_id = " + std::to_string(id)), "2.2");

  writer_->AddTaxAmount(id, "O'NEIL-TAX-ACCOUNT", 0.1);
  writer_->AddTaxAmount(id, "o'neil-tax-account", 0.2);
  auto payments = db.OpenRecordset("SELECT * FROM tx_customer_payments", dao::RecordsetType::Dynaset);
  SaleWriter::WritePayment(*payments, id, 3, 12.34);
  auto followUps = db.OpenRecordset("SELECT * FROM tx_follow_up", dao::RecordsetType::Dynaset);
  SaleWriter::WriteFollowUp(*followUps, id, "F", 1);
  auto remarks = db.OpenRecordset("SELECT * FROM tx_sales_remarks", dao::RecordsetType::Dynaset);
  SaleWriter::WriteRemark(*remarks, id, "E", "Imported remark");
  EXPECT_EQ(RowsOf(id), "1 0 1 1 1 1 1");
  EXPECT_EQ(Rows("SELECT account_no, amount FROM tx_sales_invoice_taxes"), "O'NEIL-TAX-ACCOU|0.3");
  // Two rows of the account (one written behind the writer), and another
  // sale's: the sale's first row by rowid takes the amount.
  Raw("INSERT INTO tx_sales_invoice_taxes (id, account_no, amount) VALUES (" + std::to_string(id) +
      ", 'O''NEIL-TAX-ACCOU', 5), (" + std::to_string(id + 1) + ", 'O''NEIL-TAX-ACCOU', 7)");
  writer_->AddTaxAmount(id, "O'NEIL-TAX-ACCOUNT", 1);
  EXPECT_EQ(Rows("SELECT id - " + std::to_string(id) + ", amount FROM tx_sales_invoice_taxes ORDER BY rowid"),
            "0|1.3;0|5;1|7");
  for (auto* set : {&sales, &payments, &followUps, &remarks}) (*set)->Close();
}

TEST_F(SaleWritersTest, DeleteSaleRemovesEveryRowOfTheSaleOrNone) {
  const LONG first = PostFullSale("ONE");
  const LONG second = PostFullSale("TWO");
  EXPECT_EQ(RowsOf(first), "1 1 2 1 1 1 3");
  writer_->DeleteSale(first);
  EXPECT_EQ(RowsOf(first), "0 0 0 0 0 0 0");
  EXPECT_EQ(RowsOf(second), "1 1 2 1 1 1 3");

  // The last statement refused: the statements before it are undone too.
  Raw("CREATE TRIGGER refuse_delete BEFORE DELETE ON tx_sales BEGIN SELECT RAISE(ABORT, 'delete refused'); END");
  EXPECT_THROW(writer_->DeleteSale(second), dao::DaoException);
  EXPECT_EQ(RowsOf(second), "1 1 2 1 1 1 3");
}

}  // namespace
}  // namespace zov::testing
