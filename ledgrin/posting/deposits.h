// "Ledgrin.Deposits" (class CDeposits): the deposits of a shift, money added
// to a current-asset account (any but cash). AddDeposit writes the addition
// and moves the shift's account totals (the account's "CA" row up, the
// shift's "EO" row paid down by the same amount); the shift's deposits go
// out and come back as the "DEPOSITS" collection of ZOVDATA, a corporate
// station taking the deposits its sites flag for transfer.
//
// Writing members are all or nothing: AddDeposit writes the addition and
// both totals rows in one nested level of its own, and each XML import is
// one level: a failure leaves the station as it was.
#pragma once

#include <memory>
#include <string>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "posting_idl.h"

namespace zov {

// A deposit the object refuses (an account longer than its column, a date
// that is none): E_INVALIDARG with the text as error info, nothing written.
class DepositInputError : public InputError {
 public:
  using InputError::InputError;
};

// One addition as CDeposits::WriteAddition writes it.
struct DepositRow {
  LONG seq = 0;
  std::string account;
  DATE date = 0;
  SHORT shift = 0;
  std::string batch;  // cut to 12 characters; empty: Null
  double amount = 0;
  double fee = 0;
  SHORT site = 0;
  bool verified = false;
  LONG transferredSeq = 0;  // 0: not written
};

class CDeposits final : public ZovXMLObject<GenericZovSite<ILedgrinDeposits>> {
 public:
  explicit CDeposits(IUnknown* outer);
  ~CDeposits() override;

  HRESULT STDMETHODCALLTYPE OpenStation(BSTR ZovSetup, SHORT Station) override;
  HRESULT STDMETHODCALLTYPE AddDeposit(BSTR Account, DATE DepositDate, SHORT Shift, BSTR Batch,
                                       DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE get_CurrentShift(SHORT* pShift) override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  HRESULT STDMETHODCALLTYPE get_SeqNumber(LONG* Data) override;
  HRESULT STDMETHODCALLTYPE put_SeqNumber(LONG Data) override;

  // Adds one addition row (site_no from TableVersion 8, transferred_seq_no
  // from 10 when not 0, verified_seq_no only for a verified row) and, with
  // postTotals, PostAccountTotals. An empty account writes nothing; one of
  // more than 16 characters throws DepositInputError. Database failures
  // are thrown; the caller holds the transaction level.
  void WriteAddition(const DepositRow& row, bool postTotals);
  // Raises the account's totals row of the shift by amount (or adds it as
  // type "CA") and pays the shift's "EO" row down by it (or adds it as
  // account "9999"); the stored sums are rounded to cents.
  void PostAccountTotals(LONG seq, const std::string& account, double amount);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;

 private:
  void OpenSets();
  void CloseSets();
  // Drops pending edits and reads both sets again after a failed write.
  void AfterFailedWrite();
  // The shift's deposits as "DEPOSITS" under the document's SHIFTDATA.
  void AppendDeposits(IXMLDOMDocument* document, LONG seq);
  // The deposits of the document, as putref_XML reads them (see there).
  void ImportDeposits(IXMLDOMDocument* document);

  ComPtr<IZovSequence> sequence_;
  std::unique_ptr<dao::Recordset> additions_;
  std::unique_ptr<dao::Recordset> totals_;
  LONG seqNumber_ = 0;
  SHORT currentShift_ = 0;
};

HRESULT CreateDeposits(IUnknown* outer, CUnknown** object);

}  // namespace zov
