// "Ledgrin.Payroll" (class CPayroll): the hours employees worked, one period
// (start and end) of one employee per call, in the station's contact times
// as schedule type "HW". "Ledgrin.PayrollCheck" (class CPayrollCheck): one
// payroll check as an outside payroll product reports it (date, number,
// void flag, net amount), a value object without a station.
#pragma once

#include <memory>
#include <string>

#include "ledgrin/base/stored_property.h"
#include "ledgrin/station/station_data.h"
#include "posting_idl.h"

namespace zov {

class CPayroll final : public GenericZovSite<ILedgrinPayroll> {
 public:
  explicit CPayroll(IUnknown* outer);
  ~CPayroll() override;

  HRESULT STDMETHODCALLTYPE OpenStation(BSTR ZovSetup, SHORT Station) override;
  // Adds the period. The same period of the same employee is stored once:
  // a second call for it succeeds and writes nothing; any other failure of
  // the database is reported.
  HRESULT STDMETHODCALLTYPE AddPayroll(BSTR ContactID, DATE Start, DATE End) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;

 private:
  std::unique_ptr<dao::Recordset> times_;
};

class CPayrollCheck final : public GenericDispatchObject<IZovPayrollCheck> {
 public:
  explicit CPayrollCheck(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE get_Date(DATE* Value) override { return date_.Get(Value); }
  HRESULT STDMETHODCALLTYPE put_Date(DATE Value) override { return date_.Put(Value); }
  HRESULT STDMETHODCALLTYPE get_Number(BSTR* Value) override { return number_.Get(Value); }
  HRESULT STDMETHODCALLTYPE put_Number(BSTR Value) override { return number_.Put(Value); }
  HRESULT STDMETHODCALLTYPE get_Void(VARIANT_BOOL* Value) override { return void_.Get(Value); }
  HRESULT STDMETHODCALLTYPE put_Void(VARIANT_BOOL Value) override { return void_.Put(Value); }
  HRESULT STDMETHODCALLTYPE get_Net(DOUBLE* Value) override { return net_.Get(Value); }
  HRESULT STDMETHODCALLTYPE put_Net(DOUBLE Value) override { return net_.Put(Value); }

 private:
  StoredProperty<DOUBLE> net_;
  StoredProperty<DATE> date_;
  StoredText number_;
  StoredProperty<VARIANT_BOOL> void_;  // kept as given: 1 stays 1
};

HRESULT CreatePayroll(IUnknown* outer, CUnknown** object);
HRESULT CreatePayrollCheck(IUnknown* outer, CUnknown** object);

}  // namespace zov
