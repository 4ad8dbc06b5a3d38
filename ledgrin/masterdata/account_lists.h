// "Ledgrin.CurrentAssets", "Ledgrin.Expenses" and "Ledgrin.Liabilities":
// the station's balance-sheet and expense accounts of t_accounts as list
// objects, one design with a parameter set per kind (AccountListKind). Their
// XML members write the accounts with their opening amounts and a shift's
// account totals, and read them back.
#pragma once

#include <memory>

#include "ledgrin/masterdata/account_list_xml.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "masterdata_idl.h"

namespace zov {

// The list object of one kind; I is its dual interface (IZovList and the
// seven XML members).
template <class I>
class CAccountList : public ZovXMLObject<GenericZovList<I>> {
 public:
  CAccountList(IUnknown* outer, const AccountListKind& kind, const IID& iid)
      : ZovXMLObject<GenericZovList<I>>(outer, kind.progId, iid), kind_(kind) {}
  ~CAccountList() override { CZovStationData::CloseStation(); }

  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override { return GetAccountsXML(Data); }
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override { return PutAccountsXML(Data); }

 protected:
  HRESULT OnOpen(IZovStation*) override;
  void OnReset() override { this->ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return accounts_.get(); }

 private:
  HRESULT GetAccountsXML(IDispatch** Data);
  HRESULT PutAccountsXML(IUnknown* Data);

  const AccountListKind& kind_;
  std::unique_ptr<dao::Recordset> accounts_;  // the kind's accounts, by sort and account_no
};

class CCurrentAssets final : public CAccountList<IZovCurrentAssets> {
 public:
  explicit CCurrentAssets(IUnknown* outer) : CAccountList(outer, kCurrentAssetsKind, IID_IZovCurrentAssets) {}
};

class CExpenses final : public CAccountList<IZovExpenses> {
 public:
  explicit CExpenses(IUnknown* outer) : CAccountList(outer, kExpensesKind, IID_IZovExpenses) {}
};

class CLiabilities final : public CAccountList<IZovLiabilities> {
 public:
  explicit CLiabilities(IUnknown* outer) : CAccountList(outer, kLiabilitiesKind, IID_IZovLiabilities) {}
};

HRESULT CreateCurrentAssets(IUnknown* outer, CUnknown** object);
HRESULT CreateExpenses(IUnknown* outer, CUnknown** object);
HRESULT CreateLiabilities(IUnknown* outer, CUnknown** object);

}  // namespace zov
