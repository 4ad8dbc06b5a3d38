// "Ledgrin.POSData" (class CPOSData): a station's register totals, one row
// per named total (a type of the vocabulary in pos_data_types.h and a
// sub-key id) and per shift, register and poll. The list shows the rows of
// Seq; a register or poll of 0 or more narrows it, a negative one shows
// them all. The existence tests look for a shift's or a poll's rows and for
// a reported period (types 180 and 181, whose amounts are date-times).
#pragma once

#include "ledgrin/posting/register_totals_list.h"
#include "posting_idl.h"

namespace zov {

class CPOSData final : public RegisterTotalsList<IZovPOSData> {
 public:
  explicit CPOSData(IUnknown* outer);
  ~CPOSData() override;

  HRESULT STDMETHODCALLTYPE get_DescriptionType(BSTR TypeDescription, INT* Type) override;
  HRESULT STDMETHODCALLTYPE get_TypeDescription(INT Type, BSTR* TypeDescription) override;
  HRESULT STDMETHODCALLTYPE Create(BSTR Type, BSTR ID) override;
  HRESULT STDMETHODCALLTYPE FindFirst(BSTR Type, BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR Type, BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE get_Type(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_ID(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Amount(VARIANT newVal) override;
  HRESULT STDMETHODCALLTYPE get_Amount(VARIANT* pVal) override;
  HRESULT STDMETHODCALLTYPE FindID(BSTR Type, BSTR ID, BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE DumpIt(VARIANT* NumberArray, VARIANT* DescriptionArray) override;
  HRESULT STDMETHODCALLTYPE get_TypeReadableDescription(INT Type, BSTR* TypeReadableDescription) override;
  HRESULT STDMETHODCALLTYPE FindCurrentPollerSeq(LONG Value, BOOL* Result) override;
  // Whether the register reported a period that began at ValueB and ended
  // at ValueE, each within a second. The values are dates or anything that
  // converts to one (DISP_E_TYPEMISMATCH otherwise).
  HRESULT STDMETHODCALLTYPE FindByBeginEndDateTime(VARIANT ValueB, VARIANT ValueE, BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE FindCurrent(BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE FindPollerSeq(LONG Value, BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE FindCurrentAndPollerSeq(LONG Value, BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE get_PollerSeq(VARIANT* pVal) override;
  // Whether the register reported a period of poll Value that ended at
  // ValueE, within two seconds.
  HRESULT STDMETHODCALLTYPE FindByEndDateTimePollerSeq(VARIANT ValueE, LONG Value, BOOL* Result) override;

 protected:
  std::string ListSql(std::vector<Variant>* params) const override;

 private:
  // The type number of a client's name; 0 with "Unknown POSData type %s."
  // (8231) reported when the name is none.
  int KnownType(BSTR name, HRESULT* hr);
  // Whether the query with its bound values has a row; false when it
  // cannot be run.
  bool AnyRow(const std::string& sql, std::span<const Variant> params);
  HRESULT Exists(BOOL* result, bool needsValue, LONG value, const std::string& sql, std::vector<Variant> params);
};

HRESULT CreatePOSData(IUnknown* outer, CUnknown** object);

}  // namespace zov
