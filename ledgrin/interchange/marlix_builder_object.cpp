// "Ledgrin.MarlixBuilder": the members over MarlixBuilder.
#include "ledgrin/interchange/marlix_builder_object.h"

#include <memory>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/builders/string_mapper_com_wrapper.h"
#include "platform/comserver/com_error.h"

namespace zov {
namespace {
constexpr char16_t kSource[] = u"Ledgrin.MarlixBuilder";
}  // namespace

CMarlixBuilder::CMarlixBuilder(IUnknown* outer)
    : GenericDispatchObject(outer, g_ledgrinModule, kSource, IID_IMarlixBuilder), part_(kSource) {}

HRESULT CMarlixBuilder::Init() {
  const HRESULT hr = GenericDispatchObject::Init();
  if (FAILED(hr)) return hr;
  // The object is not made without its builder.
  return GuardMember(kSource, [&] { part_.SetBuilder(std::make_unique<MarlixBuilder>()); });
}

// ---- The protocol ----------------------------------------------------------------------

HRESULT CMarlixBuilder::Create(BSTR ObjectName, VARIANT_BOOL* Result) {
  if (!ObjectName || !Result || !Builder()) return part_.Create(ObjectName, Result);
  return GuardBuilder(kSource, [&] {
    *Result = Builder()->Create(Utf8FromBstr(ObjectName).c_str()) ? VARIANT_TRUE : VARIANT_FALSE;
  });
}

HRESULT CMarlixBuilder::AddValue(BSTR Parameter, BSTR Value) {
  if (!Parameter || !Value || !Builder()) return part_.AddValue(Parameter, Value);
  return GuardBuilder(kSource, [&] { Builder()->AddValueString(Utf8FromBstr(Parameter), Utf8FromBstr(Value)); });
}

HRESULT CMarlixBuilder::Done() {
  if (!Builder()) return part_.Done();
  return GuardBuilder(kSource, [&] { Builder()->Done(); });
}

// ---- Settings --------------------------------------------------------------------------

HRESULT CMarlixBuilder::get_StationObject(IDispatch** Object) {
  if (!Object) return E_POINTER;
  *Object = nullptr;
  IZovStation* station = Builder() ? Builder()->Station() : nullptr;
  return station ? station->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Object)) : S_OK;
}

HRESULT CMarlixBuilder::putref_StationObject(IUnknown* Object) {
  if (!Object) return E_POINTER;
  ComPtr<IZovStation> station;
  const HRESULT hr = Object->QueryInterface(IID_IZovStation, station.PutVoid());
  if (FAILED(hr)) return hr;
  if (!station) return E_NOINTERFACE;
  Builder()->SetStation(std::move(station));
  return S_OK;
}

HRESULT CMarlixBuilder::get_NewItemDefaultDepartment(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Builder()->Settings().newItemDefaultDepartment;
  return S_OK;
}

HRESULT CMarlixBuilder::put_NewItemDefaultDepartment(SHORT newVal) {
  Builder()->Settings().newItemDefaultDepartment = newVal;
  return S_OK;
}

HRESULT CMarlixBuilder::get_SalePostType(BSTR* pVal) { return GetStringProperty(Builder()->Settings().salePostType, pVal); }

HRESULT CMarlixBuilder::put_SalePostType(BSTR newVal) {
  if (!newVal) return E_POINTER;
  return PutStringProperty(newVal, &Builder()->Settings().salePostType);
}

HRESULT CMarlixBuilder::AddMap(BSTR Type, IUnknown* Map) {
  if (!Type || !Map) return E_POINTER;
  return GuardBuilder(kSource, [&] {
    Builder()->SetMapper(Utf8FromBstr(Type), std::make_unique<StringMapperComWrapper>(Map));
  });
}

HRESULT CMarlixBuilder::get_DefaultFuelLevel(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Builder()->Settings().defaultFuelLevel;
  return S_OK;
}

HRESULT CMarlixBuilder::put_DefaultFuelLevel(SHORT newVal) {
  Builder()->Settings().defaultFuelLevel = newVal;
  return S_OK;
}

HRESULT CMarlixBuilder::get_DefaultEnvelopeDropAccount(BSTR* pVal) {
  return GetStringProperty(Builder()->Settings().envelopeDropAccount, pVal);
}

HRESULT CMarlixBuilder::put_DefaultEnvelopeDropAccount(BSTR newVal) {
  if (!newVal) return E_POINTER;
  return PutStringProperty(newVal, &Builder()->Settings().envelopeDropAccount);
}

HRESULT CMarlixBuilder::get_DefaultPaidoutExpenseAccount(BSTR* pVal) {
  return GetStringProperty(Builder()->Settings().paidoutExpenseAccount, pVal);
}

HRESULT CMarlixBuilder::put_DefaultPaidoutExpenseAccount(BSTR newVal) {
  if (!newVal) return E_POINTER;
  return PutStringProperty(newVal, &Builder()->Settings().paidoutExpenseAccount);
}

HRESULT CreateMarlixBuilder(IUnknown* outer, CUnknown** object) { return CreateObject<CMarlixBuilder>(outer, object); }

}  // namespace zov
