// "Ledgrin.AP" through the registered libledgrin.so: the list, a shift's
// APTRANS and the corporate merge with its APPAYMENT items; the import of a
// site's shift (twice, where head office numbers the shift differently,
// refused once a charge of it is paid, named twice in one document), what
// an import skips, the merge with payments mapped to the new ids, and an
// import that fails leaving nothing.
#include <gtest/gtest.h>

#include "ledgrin/purchasing/payables_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kAPAlreadyPaid = static_cast<HRESULT>(0x80040000 | 8219);

// An "AP" item; extra is appended inside it.
std::string APItem(int id, const char* vendor, const char* charges, const std::string& extra = "") {
  return "<AP><ID>" + std::to_string(id) + "</ID><INVOICEID>" + std::to_string(100 + id) +
         "</INVOICEID><INVOICENUM>V-" + std::to_string(id) + "</INVOICENUM><VENDORID>" + vendor +
         "</VENDORID><TOTAL>" + charges + "</TOTAL><CHARGES>" + charges + "</CHARGES>" + extra + "</AP>";
}

// A document of the site with one SHIFTDATA per (SEQ, start, APTRANS items).
std::string ShiftDocument(int site, const std::vector<std::tuple<int, std::string, std::string>>& shifts) {
  std::string xml = "<ZOVDATA><SITEDATA><SITE>" + std::to_string(site) + "</SITE>";
  for (const auto& [seq, start, items] : shifts)
    xml += "<SHIFTDATA><SEQ>" + std::to_string(seq) + "</SEQ><STARTDATETIME>" + start +
           "</STARTDATETIME><APTRANS>" + items + "</APTRANS></SHIFTDATA>";
  return xml + "</SITEDATA></ZOVDATA>";
}

constexpr char kShift57[] = "3/3/2009 6:00:00 AM";
constexpr char kShift56[] = "3/2/2009 6:00:00 PM";

class APTest : public PayablesFixture {};

TEST_F(APTest, ExportsTheShiftAndTheCorporateMerge) {
  APRow("00042", 12.5, "A-57");
  APRow("00117", 8, "A-56", 56);
  APRow("00042", 40, "OTHER-SITE", 57, 4);
  RunCorp({"INSERT INTO txd_charge_payments (stat_no, pay_id, ap_id, pay_dttm, amount) VALUES (3, 9, 1, NULL, 12.5)",
           "INSERT INTO txd_charge_payments (stat_no, pay_id, ap_id, amount) VALUES (4, 2, 3, 40)"});
  auto ap = OpenAP();
  VARIANT_BOOL more = VARIANT_FALSE;
  ASSERT_EQ(ap->MoveFirst(&more), S_OK);
  EXPECT_EQ(more, VARIANT_TRUE);
  Bstr column("invoice");
  Variant value;
  ASSERT_EQ(ap->GetFieldValue(column.Get(), value.Put()), S_OK);
  EXPECT_EQ(VariantToString(value), "A-57");

  std::string xml = ExportXML(ap.Get());
  EXPECT_NE(xml.find("<SHIFTDATA>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<APTRANS><AP><ID>1</ID><INVOICEID>5</INVOICEID><INVOICENUM>A-57</INVOICENUM><DATE>3/7/2004"
                     "</DATE><DUEDATE>3/7/2004</DUEDATE><VENDORID>00042</VENDORID><TOTAL>12.5</TOTAL><CHARGES>12.5"
                     "</CHARGES><ACCOUNT>A/P-Vendor</ACCOUNT><SEQ>57</SEQ><DATETIME>3/3/2009 6:00:00 AM</DATETIME>"
                     "</AP></APTRANS></SHIFTDATA>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("APPAYMENT"), std::string::npos);

  Option(ap.Get(), "Totals", Variant::FromBool(false));
  EXPECT_EQ(ExportXML(ap.Get()).find("APTRANS"), std::string::npos);

  ASSERT_EQ(ap->ClearXMLOptions(), S_OK);
  Option(ap.Get(), "CorporateMerge", Variant::FromBool(true));
  xml = ExportXML(ap.Get());
  const size_t trans = xml.find("<APTRANS>");
  ASSERT_NE(trans, std::string::npos) << xml;
  EXPECT_NE(xml.find("</SHIFTDATA><APTRANS>"), std::string::npos) << xml;  // under SITEDATA
  EXPECT_NE(xml.find("<INVOICENUM>A-57</INVOICENUM>"), std::string::npos);
  EXPECT_NE(xml.find("<INVOICENUM>A-56</INVOICENUM>"), std::string::npos);
  EXPECT_EQ(xml.find("OTHER-SITE"), std::string::npos);
  // The station's own payments, after every transaction; an empty date stays empty.
  EXPECT_NE(xml.find("</AP><APPAYMENT><INVOICEID>9</INVOICEID><APID>1</APID><AMOUNT>12.5</AMOUNT><SITE>3</SITE>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("<APID>3</APID>"), std::string::npos);
}

TEST_F(APTest, AShiftsAPTRANSRoundTripsToAnotherStationsBooks) {
  APRow("00042", 1234.5, "HO-0301");
  APRow("00117", -5.5, "BS-7790", 57, 3, "#3/1/2009#");
  APRow("00042", 8, "A-56", 56);
  auto ap = OpenAP();
  const std::string xml = ExportXML(ap.Get());
  const char* columns = "SELECT stat_no, invoice_id, invoice, [date], due_date, vendor_id, total, charges, account_no, "
                        "seq_no, seq_dttm FROM tx_ap WHERE seq_no = 57 ORDER BY id";

  auto other = Create<IZovAP>(u"Ledgrin.AP", IID_IZovAP);
  auto station7 = OpenStation(7);
  ASSERT_EQ(other->Open(station7.Get()), S_OK);
  Option(other.Get(), "CorpImport", Variant::FromBool(true));
  const HRESULT hr = Import(other.Get(), xml);
  EXPECT_EQ(hr, S_OK) << Failure(hr);
  EXPECT_EQ(QueryRows(Path("s7/station.db"), columns), CorpRows(columns));
  other->CloseStation();
  station7->CloseStation();
}

TEST_F(APTest, ImportingAShiftTwiceReplacesItsRowsWhateverHeadOfficeNumbersIt) {
  // Head office calls the shift that began 3 March 06:00 number 12, and an
  // item names other accounts, a time of day and no due date.
  const std::string document = ShiftDocument(
      3, {{12, kShift57,
           APItem(1, "00042", "12.5", "<DATE>3/1/2009 4:30:00 PM</DATE><ACCOUNT>6000</ACCOUNT><SEQ>12</SEQ>") +
               APItem(2, "00117", "7.25",
                      "<DATE>3/1/2009</DATE><DUEDATE>3/31/2009 11:00:00 AM</DUEDATE><SITE>8</SITE>")}});
  auto ap = OpenAP();
  for (int round = 0; round < 2; ++round) {
    const HRESULT hr = Import(ap.Get(), document);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
  }
  EXPECT_EQ(CorpRows("SELECT id, stat_no, invoice_id, invoice, [date], due_date, vendor_id, total, charges, "
                     "account_no, seq_no, seq_dttm FROM tx_ap ORDER BY id"),
            "3|3|101|V-1|3/1/2009|3/1/2009|00042|12.5|12.5|A/P-Vendor|57|3/3/2009 6:00:00 AM;"
            "4|3|102|V-2|3/1/2009|3/31/2009|00117|7.25|7.25|A/P-Vendor|57|3/3/2009 6:00:00 AM");
  // The list shows the rows the import left.
  VARIANT_BOOL more = VARIANT_FALSE;
  ASSERT_EQ(ap->MoveFirst(&more), S_OK);
  EXPECT_EQ(more, VARIANT_TRUE);
}

TEST_F(APTest, APaidShiftIsRefusedAndTheOthersImported) {
  auto ap = OpenAP();
  ASSERT_EQ(Import(ap.Get(), ShiftDocument(3, {{57, kShift57, APItem(1, "00042", "20")}})), S_OK);
  RunCorp({"INSERT INTO txd_charge_payments (stat_no, pay_id, ap_id, amount) VALUES (3, 1, 1, 20)"});
  const HRESULT hr =
      Import(ap.Get(), ShiftDocument(3, {{57, kShift57, APItem(1, "00042", "99")},
                                         {56, kShift56, APItem(2, "00117", "8")}}));
  EXPECT_EQ(hr, kAPAlreadyPaid);
  EXPECT_EQ(ErrorOf(hr).description, "Some A/P transactions for site 3 seq #57 have already been imported and paid. ");
  EXPECT_EQ(CorpRows("SELECT vendor_id, charges, seq_no FROM tx_ap ORDER BY id"), "00042|20|57;00117|8|56");
}

// A shift in two blocks of one document, another in between: its first
// block stays, a second import still replaces all of it, and a paid charge
// of either block refuses the whole shift.
TEST_F(APTest, AShiftNamedTwiceInOneDocumentKeepsBothBlocks) {
  const std::string document =
      ShiftDocument(3, {{57, kShift57, APItem(1, "00042", "20")},
                        {56, kShift56, APItem(2, "00117", "8")},
                        {57, kShift57, APItem(3, "00042", "4")}});
  auto ap = OpenAP();
  for (int round = 0; round < 2; ++round) {
    const HRESULT hr = Import(ap.Get(), document);
    ASSERT_EQ(hr, S_OK) << Failure(hr);
  }
  EXPECT_EQ(CorpRows("SELECT invoice, charges, seq_no FROM tx_ap ORDER BY id"), "V-1|20|57;V-2|8|56;V-3|4|57");
  // A paid charge of the second block refuses the shift's first block too.
  const std::string shift57 = "SELECT id, invoice FROM tx_ap WHERE seq_no = 57 ORDER BY id";
  const std::string before = CorpRows(shift57);
  RunCorp({"INSERT INTO txd_charge_payments (stat_no, pay_id, ap_id, amount) VALUES (3, 1, "
           "(SELECT id FROM tx_ap WHERE invoice = 'V-3'), 4)"});
  EXPECT_EQ(Import(ap.Get(), document), kAPAlreadyPaid);
  EXPECT_EQ(CorpRows(shift57), before);
}

TEST_F(APTest, WhatAnImportSkips) {
  auto ap = OpenAP();
  // A shift that began when no local shift did; another site without the
  // merge; a site of 0; a document without SITEDATA.
  for (const std::string& xml : {ShiftDocument(3, {{57, "3/9/2009 6:00:00 AM", APItem(1, "00042", "1")}}),
                                 ShiftDocument(5, {{57, kShift57, APItem(1, "00042", "1")}}),
                                 ShiftDocument(0, {{57, kShift57, APItem(1, "00042", "1")}}),
                                 std::string("<ZOVDATA><OTHER/></ZOVDATA>")}) {
    const HRESULT hr = Import(ap.Get(), xml);
    EXPECT_EQ(hr, S_OK) << xml << Failure(hr);
  }
  // Anything but a document imports nothing.
  EXPECT_EQ(ap->putref_XML(station_.Get()), S_OK);
  EXPECT_EQ(CorpRows("SELECT COUNT(*) FROM tx_ap"), "0");
  EXPECT_EQ(ap->putref_XML(nullptr), E_POINTER);
  auto closed = Create<IZovAP>(u"Ledgrin.AP", IID_IZovAP);
  ComPtr<IDispatch> none;
  EXPECT_EQ(closed->get_XML(none.Put()), E_POINTER);
  EXPECT_EQ(ErrorOf(E_POINTER).description, "Station not setup.");
}

TEST_F(APTest, TheCorporateMergeKeepsItemsSitesAndMapsPaymentsToNewIds) {
  APRow("00042", 1, "ALREADY-HERE");  // ids at head office differ from the sender's
  const std::string document =
      "<ZOVDATA><SITEDATA><SITE>9</SITE><APTRANS>" + APItem(7, "00042", "15", "<SEQ>31</SEQ>") +
      APItem(8, "00117", "25", "<SITE>11</SITE>") +
      "<APPAYMENT><INVOICEID>4</INVOICEID><APID>8</APID><AMOUNT>25</AMOUNT><SITE>9</SITE>"
      "<DATETIME>3/4/2009 6:00:00 AM</DATETIME></APPAYMENT>"
      "<APPAYMENT><INVOICEID>4</INVOICEID><APID>99</APID><AMOUNT>5</AMOUNT></APPAYMENT>"
      "<APPAYMENT><INVOICEID>5</INVOICEID><APID>7</APID><AMOUNT>15</AMOUNT><DATETIME></DATETIME></APPAYMENT>"
      "</APTRANS></SITEDATA></ZOVDATA>";
  auto ap = OpenAP();
  EXPECT_EQ(Import(ap.Get(), document), S_OK);
  EXPECT_EQ(CorpRows("SELECT COUNT(*) FROM tx_ap"), "1");  // without the option nothing is merged
  Option(ap.Get(), "CorporateMerge", Variant::FromBool(true));
  const HRESULT hr = Import(ap.Get(), document);
  ASSERT_EQ(hr, S_OK) << Failure(hr);
  EXPECT_EQ(CorpRows("SELECT id, stat_no, vendor_id, charges, seq_no, seq_dttm FROM tx_ap WHERE id > 1 ORDER BY id"),
            "2|9|00042|15|31|1/1/1980;3|11|00117|25|0|1/1/1980");
  // The payment of a transaction not in the collection is dropped.
  EXPECT_EQ(CorpRows("SELECT stat_no, pay_id, ap_id, pay_dttm, amount FROM txd_charge_payments ORDER BY pay_id"),
            "9|4|3|3/4/2009 6:00:00 AM|25;9|5|2|1/1/1980|15");
}

TEST_F(APTest, AFailingImportLeavesNothing) {
  auto ap = OpenAP();
  ASSERT_EQ(Import(ap.Get(), ShiftDocument(3, {{57, kShift57, APItem(1, "00042", "20")}})), S_OK);
  for (const char* bad : {"not a number", "1e400"}) {
    const HRESULT hr = Import(ap.Get(), ShiftDocument(3, {{56, kShift56, APItem(2, "00117", "8")},
                                                          {57, kShift57, APItem(3, "00042", "5") +
                                                                             APItem(4, "00042", bad)}}));
    EXPECT_TRUE(FAILED(hr)) << bad;
    EXPECT_NE(ErrorOf(hr).description.find("TOTAL"), std::string::npos) << ErrorOf(hr).description;
  }
  // The shift it was replacing keeps its rows, and nothing of the other came in.
  EXPECT_EQ(CorpRows("SELECT id, vendor_id, charges, seq_no FROM tx_ap ORDER BY id"), "1|00042|20|57");
}

}  // namespace
}  // namespace zov::testing
