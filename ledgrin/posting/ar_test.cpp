// "Ledgrin.AR" through the registered libledgrin.so: the list, a shift's
// export with its payment items, the import of a site's shift (twice, and
// refused once its charges were paid elsewhere, this station included), the
// corporate merge with collections keeping their site, a shift named twice
// in one document, the items an import skips, and an import that fails
// leaving nothing.
#include <gtest/gtest.h>

#include "ledgrin/posting/receivables_test_support.h"

namespace zov::testing {
namespace {

constexpr HRESULT kARAlreadyPaid = static_cast<HRESULT>(0x80040000 | 8219);

class ARTest : public ReceivablesFixture {
 protected:
  ComPtr<IZovAR> OpenAR(SHORT site) {
    auto ar = Create<IZovAR>(u"Ledgrin.AR", IID_IZovAR);
    const HRESULT hr = ar->Open(Station(site).Get());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    ars_.push_back(ar);
    return ar;
  }
  void TearDown() override {
    for (auto& ar : ars_) ar->CloseStation();
    ars_.clear();
    ReceivablesFixture::TearDown();
  }
  static void Option(IZovAR* ar, const char* name, bool on) {
    Bstr option(name);
    Variant value = Variant::FromBool(on);
    ASSERT_EQ(ar->put_XMLOption(option.Get(), *value.Get()), S_OK);
  }
  static std::string Export(IZovAR* ar) {
    Bstr text;
    const HRESULT hr = ar->get_XMLText(text.Put());
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return text.Utf8();
  }
  static HRESULT Import(IZovAR* ar, const std::string& xml) {
    Bstr text(xml);
    return ar->put_XMLText(text.Get());
  }
  // A document of site 3 with the given shifts' "ARTRANS" contents.
  static std::string SiteDocument(const std::vector<std::pair<int, std::string>>& shifts, int site = 3) {
    std::string xml = "<ZOVDATA><SITEDATA><SITE>" + std::to_string(site) + "</SITE>";
    for (const auto& [seq, items] : shifts)
      xml += "<SHIFTDATA><SEQ>" + std::to_string(seq) +
             "</SEQ><STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME>"
             "<ARTRANS>" +
             items + "</ARTRANS></SHIFTDATA>";
    return xml + "</SITEDATA></ZOVDATA>";
  }
  static std::string Charge(int id, const char* cust, const char* total) {
    return "<AR><ID>" + std::to_string(id) + "</ID><TYPE>C</TYPE><CUSTID>" + cust +
           "</CUSTID><DATETIME>3/3/2009 9:00:00 AM</DATETIME><TOTAL>" + total +
           "</TOTAL><CODE>C</CODE><PAID>FALSE</PAID></AR>";
  }

  std::vector<ComPtr<IZovAR>> ars_;
};

TEST_F(ARTest, ExportsTheShiftsChargesThenItsCollectionInvoicesAsPayments) {
  ChargeOn("corp/corp.db", "C100", 20, 3);               // shift 57 of station 3
  ChargeOn("corp/corp.db", "C200", 30, 2, "R9", 3, 56);  // another shift
  ChargeOn("corp/corp.db", "C200", 40, 3, nullptr, 4);   // another station
  NewInvoice("C100");
  ASSERT_EQ(collections_->AddCharge(0, 20), S_OK);
  ASSERT_EQ(collections_->AddPayment(1, 20), S_OK);
  ASSERT_EQ(collections_->CloseInvoice(TRUE), S_OK);

  auto ar = OpenAR(3);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(ar->MoveFirst(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  const std::string xml = Export(ar.Get());
  const size_t trans = xml.find("<SHIFTDATA>");
  ASSERT_NE(trans, std::string::npos) << xml;
  EXPECT_NE(xml.find("<ARTRANS><AR><ID>1</ID><TYPE>C</TYPE><CUSTID>C100</CUSTID>", trans), std::string::npos) << xml;
  // Every element of a charge is written, empty ones too.
  EXPECT_TRUE(xml.find("<PONUMBER/>") != std::string::npos || xml.find("<PONUMBER></PONUMBER>") != std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<PAID>TRUE</PAID></AR><AR><TYPE>P</TYPE><CUSTID>C100</CUSTID>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<CHECKNUMBER>1001</CHECKNUMBER><PRINTED>FALSE</PRINTED><CODE>N</CODE></AR></ARTRANS>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("R9"), std::string::npos);
  EXPECT_EQ(xml.find("<TOTAL>40"), std::string::npos);

  Option(ar.Get(), "Totals", false);
  EXPECT_EQ(Export(ar.Get()).find("ARTRANS"), std::string::npos);

  // The out pointer is only written: what it held is not released.
  ComPtr<IDispatch> held;
  ASSERT_EQ(ar->get_XML(held.Put()), S_OK);
  IDispatch* slot = held.Get();
  ASSERT_EQ(ar->get_XML(&slot), S_OK);
  ASSERT_NE(slot, nullptr);
  slot->Release();
  Bstr text;
  ComPtr<IDispatch> stillThere = held;
  EXPECT_TRUE(stillThere);
}

TEST_F(ARTest, ImportingAShiftTwiceLeavesOneCopyAndAPaymentBecomesACredit) {
  const std::string document =
      SiteDocument({{57, Charge(11, "C100", "20") + Charge(12, "C200", "30.5") +
                             "<AR><TYPE>P</TYPE><CUSTID>C200</CUSTID><DATETIME>3/3/2009</DATETIME><TOTAL>25.00</TOTAL>"
                             "<REFNUMBER>PAY1</REFNUMBER><COLLECTIONID>77</COLLECTIONID><CHECKNUMBER>5</CHECKNUMBER>"
                             "<PRINTED>FALSE</PRINTED><CODE>N</CODE></AR>"
                             "<AR><TYPE>C</TYPE><TOTAL>9</TOTAL></AR><AR><CUSTID>C100</CUSTID><TOTAL>9</TOTAL></AR>"}});
  auto ar = OpenAR(7);
  Option(ar.Get(), "CorpImport", true);
  for (int round = 0; round < 2; ++round) {
    const HRESULT hr = Import(ar.Get(), document);
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  }
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT stat_no, cust_id, amount, code, eos_seq, paid FROM tx_ar ORDER BY id"),
            "3|C100|20|C|57|0;3|C200|30.5|C|57|0;3|C200|0|L|57|0");
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT site_no, collection_id, check_no, seq_no, ref_no FROM tx_ar_collections"),
            "3|77|5|57|PAY1");
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT amount FROM txd_ar_collections"), "25");
}

// A shift in two blocks of one document, another in between: its first
// block's charges and collection stay, and a second import still replaces
// all of it.
TEST_F(ARTest, AShiftNamedTwiceInOneDocumentKeepsBothBlocks) {
  const std::string payment =
      "<AR><TYPE>P</TYPE><CUSTID>C100</CUSTID><DATETIME>3/3/2009</DATETIME><TOTAL>5</TOTAL>"
      "<REFNUMBER>PAY1</REFNUMBER><COLLECTIONID>77</COLLECTIONID><CHECKNUMBER>5</CHECKNUMBER></AR>";
  const std::string document = SiteDocument(
      {{57, Charge(11, "C100", "20") + payment}, {56, Charge(12, "C200", "8")}, {57, Charge(13, "C300", "4")}});
  auto ar = OpenAR(7);
  Option(ar.Get(), "CorpImport", true);
  for (int round = 0; round < 2; ++round) {
    const HRESULT hr = Import(ar.Get(), document);
    ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  }
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT cust_id, amount, code, eos_seq FROM tx_ar ORDER BY id"),
            "C100|20|C|57;C100|0|L|57;C200|8|C|56;C300|4|C|57");
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT site_no, seq_no, ref_no FROM tx_ar_collections"), "3|57|PAY1");
}

TEST_F(ARTest, AShiftWhoseChargesWerePaidHereIsRefusedAndTheOthersImported) {
  auto ar = OpenAR(7);
  Option(ar.Get(), "CorpImport", true);
  ASSERT_EQ(Import(ar.Get(), SiteDocument({{57, Charge(11, "C100", "20")}})), S_OK);
  // This station takes a payment against the imported charge.
  NewInvoice("C100", "INV7", 7);
  ASSERT_EQ(collections_->AddCharge(0, 20), S_OK);
  ASSERT_EQ(collections_->CloseInvoice(FALSE), S_OK);

  const HRESULT hr = Import(ar.Get(), SiteDocument({{57, Charge(11, "C100", "20")}, {58, Charge(21, "C200", "8")}}));
  EXPECT_EQ(hr, kARAlreadyPaid);
  EXPECT_EQ(ErrorOf(hr).description, "Some A/R transactions for site 3 seq #57 have already been imported and paid. ");
  // The refused shift and this station's collection stay; the other shift came in.
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT cust_id, amount, eos_seq, paid FROM tx_ar ORDER BY id"),
            "C100|20|57|-1;C200|8|58|0");
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT site_no FROM tx_ar_collections"), "7");
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT COUNT(*) FROM tx_sales WHERE type = 'C'"), "1");
  EXPECT_EQ(Applications("s7/station.db"), "1|20");
}

TEST_F(ARTest, TheCorporateMergeAddsChargesAndCollectionsWithTheirOwnSites) {
  const LONG first = ChargeOn("corp/corp.db", "C100", 20, 2);
  ChargeOn("corp/corp.db", "C200", 30, 3);
  const LONG foreign = ChargeOn("corp/corp.db", "C200", 40, 3, nullptr, 4);
  RunOn("corp/corp.db",
        {"INSERT INTO tx_ar_collections (site_no, collection_id, cust_id, seq_no, dttm) VALUES "
         "(9, 501, 'C100', 12, #3/3/2009#)",
         "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (1, " + std::to_string(first) + ", 20)",
         "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (1, " + std::to_string(foreign) + ", 5)"});
  auto source = OpenAR(3);
  Option(source.Get(), "CorporateMerge", true);
  const std::string xml = Export(source.Get());
  EXPECT_NE(xml.find("<SITE>9</SITE>"), std::string::npos) << xml;

  ChargeOn("s7/station.db", "C900", 1, 1, nullptr, 7);  // ids differ at the destination
  auto target = OpenAR(7);
  Option(target.Get(), "CorporateMerge", true);
  const HRESULT hr = Import(target.Get(), xml);
  ASSERT_EQ(hr, S_OK) << ErrorOf(hr);
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT id, stat_no, cust_id, amount FROM tx_ar ORDER BY id"),
            "1|7|C900|1;2|3|C100|20;3|3|C200|30");
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT site_no, collection_id, seq_no FROM tx_ar_collections"), "9|501|12");
  // The application to the charge that was not in the document is not written.
  EXPECT_EQ(Applications("s7/station.db"), "2|20");
}

TEST_F(ARTest, AFailingImportLeavesNothingAndSiteZeroIsNotAStation) {
  auto ar = OpenAR(7);
  Option(ar.Get(), "CorpImport", true);
  const HRESULT hr =
      Import(ar.Get(), SiteDocument({{57, Charge(11, "C100", "20") + Charge(12, "C100", "not a number")}}));
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT COUNT(*) FROM tx_ar"), "0");
  EXPECT_EQ(Import(ar.Get(), SiteDocument({{57, Charge(11, "C100", "20")}}, 0)), S_OK);
  EXPECT_EQ(RowsOn("s7/station.db", "SELECT COUNT(*) FROM tx_ar"), "0");
  EXPECT_EQ(ar->putref_XML(nullptr), E_POINTER);
  auto closed = Create<IZovAR>(u"Ledgrin.AR", IID_IZovAR);
  ComPtr<IDispatch> none;
  EXPECT_EQ(closed->get_XML(none.Put()), E_POINTER);
  EXPECT_EQ(ErrorOf(E_POINTER).description, "Station not setup.");
}

}  // namespace
}  // namespace zov::testing
