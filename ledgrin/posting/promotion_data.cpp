// "Ledgrin.PromotionData": the list bodies are those of "Ledgrin.POSData"
// (register_totals_list.h); here only the promotion's own columns.
#include "ledgrin/posting/promotion_data.h"

#include "ledgrin/base/variant_helpers.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.PromotionData";

}  // namespace

CPromotionData::CPromotionData(IUnknown* outer)
    : RegisterTotalsList(outer, kSource, IID_IZovPromotionData, "tx_promotion_sales_totals") {}

CPromotionData::~CPromotionData() { CZovStationData::CloseStation(); }

std::string CPromotionData::ListSql(std::vector<Variant>* params) const {
  *params = {Variant::FromLong(Seq()), Variant::FromLong(RegisterNumber()), Variant::FromLong(Poll())};
  return "SELECT * FROM tx_promotion_sales_totals WHERE seq_no = ? AND register_number = ? AND poller_seq_no = ? "
         "ORDER BY seq_no, promotion_id";
}

HRESULT CPromotionData::Create(BSTR PromotionID) {
  const std::string id = Utf8FromBstr(PromotionID);
  return CreateRow([&](dao::Recordset& row) { row.SetField("promotion_id", Variant::FromString(id)); });
}

HRESULT CPromotionData::FindFirst(BSTR PromotionID, BOOL* Result) {
  // The id is a bound value: an apostrophe in it is only a character.
  const Variant params[] = {Variant::FromString(Utf8FromBstr(PromotionID))};
  return Find(true, "promotion_id = ?", params, Result);
}

HRESULT CPromotionData::FindNext(BSTR PromotionID, BOOL* Result) {
  const Variant params[] = {Variant::FromString(Utf8FromBstr(PromotionID))};
  return Find(false, "promotion_id = ?", params, Result);
}

HRESULT CPromotionData::get_PromotionID(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  Variant id;
  const HRESULT hr = GetColumn("promotion_id", id.Put());
  if (FAILED(hr)) return hr;
  const bool none = id.Type() == VT_NULL || id.Type() == VT_EMPTY;
  return GetStringProperty(none ? std::string() : VariantToString(id), pVal);
}

HRESULT CPromotionData::put_ExtendedList(VARIANT newVal) { return PutAmountColumn("ex_list", newVal, "ExtendedList"); }
HRESULT CPromotionData::get_ExtendedList(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  return GetColumn("ex_list", pVal);
}
HRESULT CPromotionData::put_Discount(VARIANT newVal) { return PutAmountColumn("discount", newVal, "Discount"); }
HRESULT CPromotionData::get_Discount(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  return GetColumn("discount", pVal);
}
HRESULT CPromotionData::put_Quantity(VARIANT newVal) { return PutAmountColumn("qty", newVal, "Quantity"); }
HRESULT CPromotionData::get_Quantity(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  return GetColumn("qty", pVal);
}

HRESULT CreatePromotionData(IUnknown* outer, CUnknown** object) {
  return CreateObject<CPromotionData>(outer, object);
}

}  // namespace zov
