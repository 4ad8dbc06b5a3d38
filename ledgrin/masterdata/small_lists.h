// The small setup lists of the station, each a list object over one record
// set: "Ledgrin.Employees" (the corporate database's employees, with their
// names joined), "Ledgrin.Rates" (labour rates), "Ledgrin.Services" (labour
// items), "Ledgrin.Subdepartments" (with those only the inventory uses, and
// two computed columns), "Ledgrin.SuppliesFee" and "Ledgrin.Taxes" (the
// sales taxes). Ids of rates and services are matched as values, whatever
// characters they hold.
#pragma once

#include <memory>

#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"

namespace zov {

// A list object over one record set opened by OnOpen; I derives from IZovList.
template <class I>
class CSmallList : public GenericZovList<I> {
 public:
  CSmallList(IUnknown* outer, const char16_t* progId, const IID& iid) : GenericZovList<I>(outer, progId, iid) {}
  ~CSmallList() override { CZovStationData::CloseStation(); }

 protected:
  void OnReset() override { this->ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return list_.get(); }

  std::unique_ptr<dao::Recordset> list_;
};

class CEmployees final : public CSmallList<IZovEmployees> {
 public:
  explicit CEmployees(IUnknown* outer);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
};

class CRates final : public CSmallList<IZovRates> {
 public:
  explicit CRates(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE FindFirst(BSTR RateID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR RateID, VARIANT_BOOL* Success) override;
  // Adds a rate (description cut to 50, Null when empty) and makes it current.
  HRESULT STDMETHODCALLTYPE AddRate(BSTR RateID, BSTR Description, double RateAmount) override;
  // The first rate equal to RateAmount written with six decimals.
  HRESULT STDMETHODCALLTYPE FindFirstRateAmount(double RateAmount, VARIANT_BOOL* Success) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
};

class CServices final : public CSmallList<IZovServices> {
 public:
  explicit CServices(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE FindFirst(BSTR ServiceID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR ServiceID, VARIANT_BOOL* Success) override;
  // Adds a service (rate id as given, description cut to 35, memo whole;
  // empty description and memo Null) and makes it current.
  HRESULT STDMETHODCALLTYPE AddService(BSTR ServiceID, SHORT Dept, BSTR RateID, BSTR Description,
                                       BSTR Memo) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
};

class CSubdepartments final : public CSmallList<IZovSubdepartments> {
 public:
  explicit CSubdepartments(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE FindFirst(SHORT Dept, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNext(SHORT Dept, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindID(SHORT Dept, SHORT Subdepartment, VARIANT_BOOL* Success) override;
  // Also the computed columns "dept_subdept" ("3.07") and
  // "dept_subdept_name" (the department's and the subdepartment's names).
  HRESULT STDMETHODCALLTYPE GetFieldValue(BSTR Field, VARIANT* Value) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
};

class CSuppliesFee final : public CSmallList<IZovSuppliesFee> {
 public:
  explicit CSuppliesFee(IUnknown* outer);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
};

class CTaxes final : public CSmallList<IZovTaxes> {
 public:
  explicit CTaxes(IUnknown* outer);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
};

HRESULT CreateEmployees(IUnknown* outer, CUnknown** object);
HRESULT CreateRates(IUnknown* outer, CUnknown** object);
HRESULT CreateServices(IUnknown* outer, CUnknown** object);
HRESULT CreateSubdepartments(IUnknown* outer, CUnknown** object);
HRESULT CreateSuppliesFee(IUnknown* outer, CUnknown** object);
HRESULT CreateTaxes(IUnknown* outer, CUnknown** object);

}  // namespace zov
