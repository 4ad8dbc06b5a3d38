// Test support of the payables: station 3 of the purchase tests (its
// corporate books at corp/corp.db, shifts 55 to 57 with 57 open) with
// vendors in the corporate books, A/P transactions written straight into
// them, and "Ledgrin.AP" and "Ledgrin.Payments" opened on the station.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ledgrin/purchasing/purchasing_test_support.h"

namespace zov::testing {

// The vendors of the corporate books: 00042 (G/L 2100), 00117 (no G/L),
// 123456 (six digits), 0042A (a letter), all of type "V"; C0042 a customer.
inline std::vector<std::string> PayablesVendorRows() {
  return {
      "INSERT INTO t_contacts (contact_id, type, company_name, gl) VALUES ('00042', 'V', 'Harbor Oil', '2100')",
      "INSERT INTO t_contacts (contact_id, type, company_name, gl) VALUES ('00117', 'V', 'Bay Snacks', NULL)",
      "INSERT INTO t_contacts (contact_id, type, company_name, gl) VALUES ('123456', 'V', 'Six Digits', '2200')",
      "INSERT INTO t_contacts (contact_id, type, company_name, gl) VALUES ('0042A', 'V', 'Lettered', '2300')",
      "INSERT INTO t_contacts (contact_id, type, company_name, gl) VALUES ('00043', 'C', 'A customer', '2400')",
  };
}

class PayablesFixture : public PurchasingFixture {
 protected:
  void SetUp() override {
    PurchasingFixture::SetUp();
    RunCorp(PayablesVendorRows());
  }
  void TearDown() override {
    for (auto& ap : aps_) ap->CloseStation();
    aps_.clear();
    if (payments_) payments_->CloseStation();
    payments_.Reset();
    PurchasingFixture::TearDown();
  }

  // Runs Jet SQL on the corporate books.
  void RunCorp(const std::vector<std::string>& statements) {
    auto db = dao::OpenDatabase(Path("corp/corp.db"));
    for (const std::string& sql : statements) db->Execute(sql);
    db->Close();
  }
  std::string CorpRows(const std::string& sql) { return QueryRows(Path("corp/corp.db"), sql); }
  // An A/P transaction of station 3 in the corporate books; its id.
  LONG APRow(const char* vendor, double charges, const char* invoice = "INV-1", int seq = 57, int site = 3,
             const char* date = "#3/7/2004#") {
    char sql[512];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO tx_ap (stat_no, invoice_id, invoice, [date], due_date, vendor_id, total, charges, "
                  "account_no, seq_no, seq_dttm) VALUES (%d, 5, '%s', %s, %s, '%s', %.2f, %.2f, 'A/P-Vendor', %d, "
                  "#3/3/2009 06:00:00#)",
                  site, invoice, date, date, vendor, charges, charges, seq);
    RunCorp({sql});
    return std::atol(CorpRows("SELECT MAX(id) FROM tx_ap").c_str());
  }

  ComPtr<IZovAP> OpenAP() {
    auto ap = OpenObject<IZovAP>(u"Ledgrin.AP", IID_IZovAP);
    aps_.push_back(ap);
    return ap;
  }
  IZovPayments* Payments() {
    if (!payments_) payments_ = OpenObject<IZovPayments>(u"Ledgrin.Payments", IID_IZovPayments);
    return payments_.Get();
  }

  static void Option(IZovAP* ap, const char* name, const Variant& value) {
    Bstr option(name);
    ASSERT_EQ(ap->put_XMLOption(option.Get(), *value.Get()), S_OK);
  }
  static std::string ExportXML(IZovAP* ap) {
    Bstr text;
    const HRESULT hr = ap->get_XMLText(text.Put());
    EXPECT_EQ(hr, S_OK) << Failure(hr);
    return text.Utf8();
  }
  static HRESULT Import(IZovAP* ap, const std::string& xml) {
    Bstr text(xml);
    return ap->put_XMLText(text.Get());
  }

  std::vector<ComPtr<IZovAP>> aps_;
  ComPtr<IZovPayments> payments_;
};

}  // namespace zov::testing
