// "Ledgrin.MarlixBuilder" (CMarlixBuilder): the COM side of the Marlix
// day-data import (marlix_builder.h): the builder protocol's three members
// over its own MarlixBuilder, the station the postings go to, the defaults
// the elements read and the value maps by type name. It is not opened on a
// station and holds no database: the posting objects it creates are.
#pragma once

#include "interchange_idl.h"
#include "ledgrin/builders/hierarchy_builder_com.h"
#include "ledgrin/interchange/marlix_builder.h"
#include "platform/comserver/com_frame.h"

namespace zov {

class CMarlixBuilder final : public GenericDispatchObject<IMarlixBuilder> {
 public:
  explicit CMarlixBuilder(IUnknown* outer);
  // Makes the owned builder; E_OUTOFMEMORY when it cannot be made.
  HRESULT Init() override;

  HRESULT STDMETHODCALLTYPE Create(BSTR ObjectName, VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE AddValue(BSTR Parameter, BSTR Value) override;
  HRESULT STDMETHODCALLTYPE Done() override;
  // Before a station was set: S_OK with a null object.
  HRESULT STDMETHODCALLTYPE get_StationObject(IDispatch** Object) override;
  // An object that is no station: the query's failure, without error info,
  // and the station held before is kept.
  HRESULT STDMETHODCALLTYPE putref_StationObject(IUnknown* Object) override;
  HRESULT STDMETHODCALLTYPE get_NewItemDefaultDepartment(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_NewItemDefaultDepartment(SHORT newVal) override;
  HRESULT STDMETHODCALLTYPE get_SalePostType(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_SalePostType(BSTR newVal) override;
  // Keeps Map as the value map of the type name Type (exact), releasing the
  // map it replaces; "Unable to get IZovStringBuilder interface." (8213)
  // for an object that is no string map, and nothing is kept.
  HRESULT STDMETHODCALLTYPE AddMap(BSTR Type, IUnknown* Map) override;
  HRESULT STDMETHODCALLTYPE get_DefaultFuelLevel(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_DefaultFuelLevel(SHORT newVal) override;
  HRESULT STDMETHODCALLTYPE get_DefaultEnvelopeDropAccount(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_DefaultEnvelopeDropAccount(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_DefaultPaidoutExpenseAccount(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_DefaultPaidoutExpenseAccount(BSTR newVal) override;

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return GenericDispatchObject::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovHierarchyDataBuilder);
  }

 private:
  MarlixBuilder* Builder() const { return static_cast<MarlixBuilder*>(part_.GetBuilder()); }
  CHierarchyDataBuilder part_;
};

HRESULT CreateMarlixBuilder(IUnknown* outer, CUnknown** object);

}  // namespace zov
