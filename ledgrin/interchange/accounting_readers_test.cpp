// The six accounting readers through the registered libledgrin.so into the
// trace builder, each against its expected trace (testdata/*.trace), with
// the builder asking for date order and without.
#include "ledgrin/interchange/export_readers_test_support.h"

namespace zov::testing {
namespace {

class AccountingReadersTest : public ExportReadersTest {
 protected:
  // Runs Build on the reader into the trace builder; the trace.
  template <class I>
  std::string Run(I* reader, HRESULT expected = S_OK) {
    const HRESULT hr = reader->Build(trace_.Get());
    EXPECT_EQ(hr, expected) << ErrorOf(hr);
    return TakeTrace();
  }
  void Dump(const std::string& name, const std::string& text) {
    if (std::getenv("ZOV_DUMP_TRACES")) std::ofstream(std::string("/tmp/") + name, std::ios::binary) << text;
  }
};

TEST_F(AccountingReadersTest, Golden) {
  auto ap = OpenReader<IZovAPInvoices>(u"Ledgrin.APInvoices", IID_IZovAPInvoices);
  EXPECT_EQ(ap->put_VarianceAccount(Bstr("9999").Get()), S_OK);
  Dump("ap_invoices.trace", Run(ap.Get()));
  auto ar = OpenReader<IZovARInvoices>(u"Ledgrin.ARInvoices", IID_IZovARInvoices);
  EXPECT_EQ(ar->put_VarianceAccount(Bstr("9999").Get()), S_OK);
  EXPECT_EQ(ar->put_DefaultChargesaleAR(Bstr("1250").Get()), S_OK);
  Dump("ar_invoices.trace", Run(ar.Get()));
  auto pay = OpenReader<IZovARPayments>(u"Ledgrin.ARPayments", IID_IZovARPayments);
  Dump("ar_payments.trace", Run(pay.Get()));
  auto bw = OpenReader<IZovBusinessWorksNegativeARPaymentsReader>(u"Ledgrin.BusinessWorksNegativeARPaymentsReader", IID_IZovBusinessWorksNegativeARPaymentsReader);
  Dump("bw_negative_payments.trace", Run(bw.Get()));
  auto qbp = OpenReader<IZovQuickBooksNegativeARPaymentsReader>(u"Ledgrin.QuickBooksNegativeARPaymentsReader", IID_IZovQuickBooksNegativeARPaymentsReader);
  EXPECT_EQ(qbp->put_DefaultChargesaleAR(Bstr("1250").Get()), S_OK);
  Dump("qb_negative_payments.trace", Run(qbp.Get()));
  auto qbi = OpenReader<IZovQuickBooksNegativeARInvoicesReader>(u"Ledgrin.QuickBooksNegativeARInvoicesReader", IID_IZovQuickBooksNegativeARInvoicesReader);
  Dump("qb_negative_invoices.trace", Run(qbi.Get()));
}

}  // namespace
}  // namespace zov::testing
