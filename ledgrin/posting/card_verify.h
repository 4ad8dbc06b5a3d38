// "Ledgrin.CreditCardVerificationTemp": checks a card processor's batch
// report against the card deposits of a work database (t_verify_temp at
// Location; its tables in ledgrin/schema/card_verify.sql). The report
// arrives through the hierarchy-builder protocol, one "Verify" element per
// line: each line looks for its deposit by date, batch, amount and site,
// stamps a match verified with its fee and net amount, and is written to
// t_temp_credit_card_verify_report as imported or as an exception. The
// chargebacks of one funds transfer are collected as lines arrive and, at
// the object's final release, spread over the deposits matched for it.
//
// Failures inside a line end that Done with error info (8213, or the
// engine's error). The release-time allocation runs in one level on the
// work database: a failure there takes the whole allocation back and is left
// as the thread's error info (source "Ledgrin.CreditCardVerificationTemp"),
// since a release reports nothing else.
#pragma once

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ledgrin/builders/hierarchy_builder.h"
#include "ledgrin/builders/hierarchy_builder_com.h"
#include "ledgrin/station/station_data.h"
#include "posting_idl.h"
#include "zovstringmap_idl.h"

namespace zov {

class CCreditCardVerificationTemp;

// A deposit matched by a report line of a funds transfer.
struct VerifiedDeposit {
  double amount = 0;  // the line's InvAmount
  std::string batch;  // apostrophes removed, trimmed
  DATE date = 0;      // the line's InvDate (0 when UNKNOWN)
  LONG site = 0;      // the mapped site, 0 when none
};

// A funds transfer: the report's Station and its EFTAmount (both trimmed),
// kept apart so that a station name with blanks still finds its lines.
using TransferKey = std::pair<std::string, std::string>;

class CreditCardVerificationTempImp final : public HierarchyDataBuilder, public MultiMapperMixin {
 public:
  explicit CreditCardVerificationTempImp(CCreditCardVerificationTemp* owner) : owner_(owner) {}
  // Runs the chargeback allocation (never throws; see the head of the file).
  ~CreditCardVerificationTempImp() override;

  // "Verify" (any case) opens a line; any other name is refused; any Create
  // while a line is open throws MessageException with an empty text.
  bool Create(const char* name) override;
  // Ends the open line; a failure of the line is thrown once it is closed.
  void Done() override;
  void SetLineFailure(std::exception_ptr failure) { lineFailure_ = std::move(failure); }

  void AddChargeback(const TransferKey& key, double chargeback) { chargebacks_[key].push_back(chargeback); }
  void AddVerifiedDeposit(const TransferKey& key, const VerifiedDeposit& deposit) { deposits_[key].push_back(deposit); }
  // Pairs each transfer's chargebacks with its deposits in arrival order;
  // chargebacks left over are added to the last paired deposit's fee. Both
  // maps are emptied. Database failures are thrown (nothing of the
  // allocation stays).
  void AllocateChargebacks();

  LONG InvDateNumDaysRange() const { return daysRange_; }
  void SetInvDateNumDaysRange(LONG days) { daysRange_ = days; }
  CCreditCardVerificationTemp* Owner() const { return owner_; }

 private:
  CCreditCardVerificationTemp* owner_;
  LONG daysRange_ = 0;
  std::exception_ptr lineFailure_;
  std::map<TransferKey, std::vector<double>> chargebacks_;
  std::map<TransferKey, std::vector<VerifiedDeposit>> deposits_;
};

class CCreditCardVerificationTemp final : public GenericZovSite<IZovCreditCardVerificationTemp> {
 public:
  explicit CCreditCardVerificationTemp(IUnknown* outer);
  ~CCreditCardVerificationTemp() override;
  HRESULT Init() override;

  HRESULT STDMETHODCALLTYPE Create(BSTR ObjectName, VARIANT_BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE AddValue(BSTR Parameter, BSTR Value) override;
  HRESULT STDMETHODCALLTYPE Done() override;
  HRESULT STDMETHODCALLTYPE get_Location(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_Location(BSTR Data) override;
  HRESULT STDMETHODCALLTYPE SetStringMapper(IUnknown* StringMapper) override;
  HRESULT STDMETHODCALLTYPE get_InvDateNumDaysRange(LONG* Value) override;
  HRESULT STDMETHODCALLTYPE put_InvDateNumDaysRange(LONG newVal) override;

  // What the builder states reach.
  dao::Database* WorkDatabase() const { return work_.get(); }
  dao::Recordset* VerifySet() const { return verify_.get(); }
  dao::Recordset* ReportSet() const { return report_.get(); }
  LONG CurrentShift() const { return currentShift_; }
  IZovStringBuilder* Mapper() const { return mapper_.Get(); }
  // Whether the deposit row the verify set stands on was matched by a line
  // of this run, and noting that it was.
  bool VerifiedThisRun(const dao::Bookmark& row) const;
  void NoteVerified(const dao::Bookmark& row) { verifiedThisRun_.push_back(row); }

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return GenericZovSite::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovHierarchyDataBuilder);
  }
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override {}

 private:
  CHierarchyDataBuilder builder_;
  std::string location_;
  std::unique_ptr<dao::Database> work_;
  std::unique_ptr<dao::Recordset> verify_;  // t_verify_temp
  std::unique_ptr<dao::Recordset> report_;  // t_temp_credit_card_verify_report
  LONG currentShift_ = 0;
  ComPtr<IZovStringBuilder> mapper_;
  std::vector<dao::Bookmark> verifiedThisRun_;
};

HRESULT CreateCreditCardVerificationTemp(IUnknown* outer, CUnknown** object);

}  // namespace zov
