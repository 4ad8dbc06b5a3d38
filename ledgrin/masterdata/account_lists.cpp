// The three account lists.
#include "ledgrin/masterdata/account_lists.h"

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/xmldata/xml_process.h"

namespace zov {

template <class I>
HRESULT CAccountList<I>::OnOpen(IZovStation*) {
  accounts_ = this->StationDatabase()->OpenRecordset(kind_.listSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

template <class I>
HRESULT CAccountList<I>::Close() {
  const HRESULT hr = GuardMember(kind_.progId, [&] {
    CloseRecordset(&accounts_);
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

template <class I>
HRESULT CAccountList<I>::GetAccountsXML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!accounts_ || !this->Station()) return this->ReportStationNotSetup();
  dao::Database& db = *this->StationDatabase();
  ObjectXMLWriter writer;
  writer.appendSetup = [&](IXMLDOMDocument* document) { AppendAccountSetup(kind_, document, db, *accounts_); };
  writer.appendShift = [&](IXMLDOMDocument* document, LONG seq) { AppendAccountTotals(kind_, document, db, seq); };
  return WriteObjectXML(kind_.progId, this->Station(), this->Version(), this->Options(), writer, Data);
}

template <class I>
HRESULT CAccountList<I>::PutAccountsXML(IUnknown* Data) {
  if (!accounts_) return this->ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  return GuardMember(kind_.progId, [&]() -> HRESULT {
    ZovXMLProcess walk(document.Get(), this->Options(), this->StationNumber(), this->Station());
    if (!ImportAccounts(kind_, walk, *this->StationDatabase(), *accounts_, this->StationNumber()))
      return SetComErrorInfoText(kind_.progId, msg::kSequenceForDateMissing, kErrSequenceForDate);
    return S_OK;
  });
}

template class CAccountList<IZovCurrentAssets>;
template class CAccountList<IZovExpenses>;
template class CAccountList<IZovLiabilities>;

HRESULT CreateCurrentAssets(IUnknown* outer, CUnknown** object) { return CreateObject<CCurrentAssets>(outer, object); }
HRESULT CreateExpenses(IUnknown* outer, CUnknown** object) { return CreateObject<CExpenses>(outer, object); }
HRESULT CreateLiabilities(IUnknown* outer, CUnknown** object) { return CreateObject<CLiabilities>(outer, object); }

}  // namespace zov
