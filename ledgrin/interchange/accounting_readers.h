// The accounting members of the export reader family (export_reader.h):
//   "Ledgrin.APInvoices"  paid vendor invoices with account and fuel lines
//   "Ledgrin.ARInvoices"  charge sales with taxes and department lines
//   "Ledgrin.ARPayments"  the site's collections with the charges they pay
//   "Ledgrin.BusinessWorksNegativeARPaymentsReader",
//   "Ledgrin.QuickBooksNegativeARPaymentsReader"
//                         collections whose lines sum below zero, as invoices
//   "Ledgrin.QuickBooksNegativeARInvoicesReader"
//                         charge sales with a total below zero, as collections
// Each selects by the shift sequence that closed the document (the period's
// bounds included, to the second) and sends every value as text by the
// family's value rules (export_values.h).
#pragma once

#include "interchange_idl.h"
#include "ledgrin/interchange/export_reader.h"

namespace zov {

class CAPInvoices final : public PeriodExportReader<IZovAPInvoices> {
 public:
  explicit CAPInvoices(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  HRESULT STDMETHODCALLTYPE get_SiteReference(BSTR* pVal) override { return siteReference_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_SiteReference(BSTR newVal) override { return siteReference_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_VarianceAccount(BSTR* pVal) override { return varianceAccount_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_VarianceAccount(BSTR newVal) override { return varianceAccount_.Put(newVal); }

 private:
  void Walk(ExportWalk& walk);

  StoredText siteReference_, varianceAccount_;
};

class CARInvoices final : public PeriodExportReader<IZovARInvoices> {
 public:
  explicit CARInvoices(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE get_DefaultChargesaleAR(BSTR* pVal) override { return defaultChargesaleAR_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_DefaultChargesaleAR(BSTR newVal) override { return defaultChargesaleAR_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  HRESULT STDMETHODCALLTYPE get_SiteReference(BSTR* pVal) override { return siteReference_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_SiteReference(BSTR newVal) override { return siteReference_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_VarianceAccount(BSTR* pVal) override { return varianceAccount_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_VarianceAccount(BSTR newVal) override { return varianceAccount_.Put(newVal); }

 private:
  void Walk(ExportWalk& walk);

  StoredText defaultChargesaleAR_, siteReference_, varianceAccount_;
};

class CARPayments final : public PeriodExportReader<IZovARPayments> {
 public:
  explicit CARPayments(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  // Kept and returned; the collections are sent under their own site.
  HRESULT STDMETHODCALLTYPE get_SiteReference(BSTR* pVal) override { return siteReference_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_SiteReference(BSTR newVal) override { return siteReference_.Put(newVal); }

 private:
  void Walk(ExportWalk& walk);

  StoredText siteReference_;
};

class CBusinessWorksNegativeARPaymentsReader final
    : public PeriodExportReader<IZovBusinessWorksNegativeARPaymentsReader> {
 public:
  explicit CBusinessWorksNegativeARPaymentsReader(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  // Kept and returned; not sent.
  HRESULT STDMETHODCALLTYPE get_DefaultChargesaleAR(BSTR* pVal) override { return defaultChargesaleAR_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_DefaultChargesaleAR(BSTR newVal) override { return defaultChargesaleAR_.Put(newVal); }

 private:
  void Walk(ExportWalk& walk);

  StoredText defaultChargesaleAR_;
};

class CQuickBooksNegativeARPaymentsReader final : public PeriodExportReader<IZovQuickBooksNegativeARPaymentsReader> {
 public:
  explicit CQuickBooksNegativeARPaymentsReader(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  // The "gl" of every line sent.
  HRESULT STDMETHODCALLTYPE get_DefaultChargesaleAR(BSTR* pVal) override { return defaultChargesaleAR_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_DefaultChargesaleAR(BSTR newVal) override { return defaultChargesaleAR_.Put(newVal); }

 private:
  void Walk(ExportWalk& walk);

  StoredText defaultChargesaleAR_;
};

class CQuickBooksNegativeARInvoicesReader final : public PeriodExportReader<IZovQuickBooksNegativeARInvoicesReader> {
 public:
  explicit CQuickBooksNegativeARInvoicesReader(IUnknown* outer);

  // Kept and returned; not sent.
  HRESULT STDMETHODCALLTYPE get_DefaultChargesaleAR(BSTR* pVal) override { return defaultChargesaleAR_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_DefaultChargesaleAR(BSTR newVal) override { return defaultChargesaleAR_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  HRESULT STDMETHODCALLTYPE get_SiteReference(BSTR* pVal) override { return siteReference_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_SiteReference(BSTR newVal) override { return siteReference_.Put(newVal); }
  // Kept and returned; not sent.
  HRESULT STDMETHODCALLTYPE get_VarianceAccount(BSTR* pVal) override { return varianceAccount_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_VarianceAccount(BSTR newVal) override { return varianceAccount_.Put(newVal); }

 private:
  void Walk(ExportWalk& walk);

  StoredText defaultChargesaleAR_, siteReference_, varianceAccount_;
};

HRESULT CreateAPInvoices(IUnknown* outer, CUnknown** object);
HRESULT CreateARInvoices(IUnknown* outer, CUnknown** object);
HRESULT CreateARPayments(IUnknown* outer, CUnknown** object);
HRESULT CreateBusinessWorksNegativeARPaymentsReader(IUnknown* outer, CUnknown** object);
HRESULT CreateQuickBooksNegativeARPaymentsReader(IUnknown* outer, CUnknown** object);
HRESULT CreateQuickBooksNegativeARInvoicesReader(IUnknown* outer, CUnknown** object);

}  // namespace zov
