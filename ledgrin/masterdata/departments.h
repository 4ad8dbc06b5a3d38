// "Ledgrin.Departments": the station's sales departments (accounts of type
// "DE" with their td_department_accounts detail) as a list object. FindFirst
// positions it on a department; the included tax of a list amount and the
// cost its margin gives are then worked out for that department by the
// calculation library. Its XML members write the departments with their
// opening adjustments and a shift's department and group totals, and read
// them back.
#pragma once

#include <memory>

#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "masterdata_idl.h"

namespace zov {

class CDepartments final : public ZovXMLObject<GenericZovList<IZovDepartments>> {
 public:
  explicit CDepartments(IUnknown* outer);
  ~CDepartments() override;

  HRESULT STDMETHODCALLTYPE FindFirst(SHORT Dept, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNext(SHORT Dept, VARIANT_BOOL* Success) override;
  // The tax included in List for the current department (quantity 0); 0
  // unless its added_included is exactly "I".
  HRESULT STDMETHODCALLTYPE GetIncludedTaxAmount(double List, double* IncludedTax) override;
  // (List - included tax) x (1 - margin / 100) of the current department.
  HRESULT STDMETHODCALLTYPE GetCostAmount(double List, double* Cost) override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  // From TableVersion 12 on the per-unit taxes of Qty units count too;
  // below it the same as GetIncludedTaxAmount.
  HRESULT STDMETHODCALLTYPE GetIncludedTaxAmount2(double List, double Qty, double* IncludedTax) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return departments_.get(); }

 private:
  HRESULT WorkOutIncludedTax(double list, double qty, double* out);

  std::unique_ptr<dao::Recordset> departments_;  // writable join of t_accounts and td_department_accounts
  std::unique_ptr<dao::Recordset> taxes_;        // t_taxes, read whole
};

HRESULT CreateDepartments(IUnknown* outer, CUnknown** object);

}  // namespace zov
