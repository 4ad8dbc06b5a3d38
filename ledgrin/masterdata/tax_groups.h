// The tax groups: "Ledgrin.TaxGroups" (the groups, found by id),
// "Ledgrin.TaxGroupTaxes" (every group's taxes, with typed getters of the
// current tax) and "Ledgrin.TaxGroupReader", which sends each group and the
// accounts of its taxes to any hierarchy builder as "TaxGroup" elements
// holding "id" and one "Detail" with "account_no" per tax (one empty
// "Detail" for a group without taxes).
#pragma once

#include <memory>

#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"

namespace zov {

class CTaxGroups final : public GenericZovList<IZovTaxGroups> {
 public:
  explicit CTaxGroups(IUnknown* outer);
  ~CTaxGroups() override;

  HRESULT STDMETHODCALLTYPE Find(BSTR TaxGroupID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE get_TaxGroupID(BSTR* Result) override;
  HRESULT STDMETHODCALLTYPE get_Description(BSTR* Result) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return groups_.get(); }

 private:
  // The current row's column as text into *result.
  HRESULT TextColumn(const char* column, BSTR* result);

  std::unique_ptr<dao::Recordset> groups_;
};

class CTaxGroupTaxes final : public GenericZovList<IZovTaxGroupTaxes> {
 public:
  explicit CTaxGroupTaxes(IUnknown* outer);
  ~CTaxGroupTaxes() override;

  HRESULT STDMETHODCALLTYPE FindFirst(BSTR TaxGroupID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR TaxGroupID, VARIANT_BOOL* Success) override;
  // tax_no, unit_tax and amount as the engine gives them (Null for a group
  // without taxes); account_no and description as text, Null when empty.
  HRESULT STDMETHODCALLTYPE get_TaxID(VARIANT* Result) override;
  HRESULT STDMETHODCALLTYPE get_Account(VARIANT* Result) override;
  HRESULT STDMETHODCALLTYPE get_TaxRate(VARIANT* Result) override;
  HRESULT STDMETHODCALLTYPE get_QtyTaxRate(VARIANT* Result) override;
  HRESULT STDMETHODCALLTYPE get_TaxDescription(VARIANT* Result) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return taxes_.get(); }

 private:
  HRESULT Column(const char* column, bool textOrNull, VARIANT* result);

  std::unique_ptr<dao::Recordset> taxes_;
};

class CTaxGroupReader final : public GenericZovSite<IZovTaxGroupReader> {
 public:
  explicit CTaxGroupReader(IUnknown* outer);
  ~CTaxGroupReader() override;

  // Sends every tax group to the builder. A null builder is an error (8213);
  // an object that is no builder gives its query's failure; a reader not
  // opened on a station "Station not setup.". A failure ends the walk with
  // what was sent so far left sent.
  HRESULT STDMETHODCALLTYPE Build(IUnknown* Builder) override;
  // The groups sent by every Build since the reader was made.
  HRESULT STDMETHODCALLTYPE get_NumImported(LONG* Value) override;

 protected:
  HRESULT OnOpen(IZovStation*) override { return S_OK; }
  void OnReset() override {}
  HRESULT Close() override { return StationObjectClose(); }

 private:
  LONG numImported_ = 0;
};

HRESULT CreateTaxGroups(IUnknown* outer, CUnknown** object);
HRESULT CreateTaxGroupTaxes(IUnknown* outer, CUnknown** object);
HRESULT CreateTaxGroupReader(IUnknown* outer, CUnknown** object);

}  // namespace zov
