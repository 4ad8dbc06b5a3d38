// "Ledgrin.PromotionData" (class CPromotionData): what each promotion sold
// (extended list amount, discount, quantity) per shift, register and poll,
// a promotion named by its id text only. The twin of "Ledgrin.POSData"
// without the type vocabulary; unlike it, all three filters always apply.
#pragma once

#include "ledgrin/posting/register_totals_list.h"
#include "posting_idl.h"

namespace zov {

class CPromotionData final : public RegisterTotalsList<IZovPromotionData> {
 public:
  explicit CPromotionData(IUnknown* outer);
  ~CPromotionData() override;

  HRESULT STDMETHODCALLTYPE Create(BSTR PromotionID) override;
  HRESULT STDMETHODCALLTYPE FindFirst(BSTR PromotionID, BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR PromotionID, BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE get_PromotionID(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_ExtendedList(VARIANT newVal) override;
  HRESULT STDMETHODCALLTYPE get_ExtendedList(VARIANT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Discount(VARIANT newVal) override;
  HRESULT STDMETHODCALLTYPE get_Discount(VARIANT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Quantity(VARIANT newVal) override;
  HRESULT STDMETHODCALLTYPE get_Quantity(VARIANT* pVal) override;

 protected:
  std::string ListSql(std::vector<Variant>* params) const override;
};

HRESULT CreatePromotionData(IUnknown* outer, CUnknown** object);

}  // namespace zov
