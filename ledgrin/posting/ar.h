// "Ledgrin.AR": the list of the station's A/R charges (tx_ar rows of type
// "C" in the corporate database) and the carrier of A/R transactions in the
// ZOVDATA document. Its XML get writes a shift's charges and the
// collection invoices closed in it as payment items, or, for the corporate
// merge, every charge of the station with every collection; its XML put
// replaces what was imported before for a site and shift (refusing a shift
// whose charges were paid meanwhile, 8219) and merges other sites' charges
// and collections under new ids. An import is one unit over both
// databases: a failure leaves nothing of it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/xml_options.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "posting_idl.h"

namespace zov {

// One charge as CAR::WriteCharge writes it.
struct ARChargeRow {
  std::string type;
  LONG statNo = 0;
  std::string custId;
  DATE dttm = 0;
  double amount = 0;
  std::string refNo;
  double discount = 0;
  std::string poNumber, vehicleId;
  LONG odometer = 0;
  std::string code;
  SHORT qty = 0;
  std::string description;
  LONG eosSeq = 0;
  Variant statementId;  // Null when the document had none
  std::string cardNumber;
  bool paid = false;
};

// One collection row as CAR::WriteCollection writes it.
struct ARCollectionRow {
  std::string custId, refNo;
  Variant statementId;
  LONG siteNo = 0;
  DATE dttm = 0;
  LONG seqNo = 0;
  LONG collectionId = 0;
  LONG checkNo = 0;  // 0: not written
};

class CAR final : public ZovXMLObject<GenericZovList<IZovAR>> {
 public:
  explicit CAR(IUnknown* outer);
  ~CAR() override;

  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;

  // ---- The import's work (database and document failures are thrown) ------
  // Removes what an earlier import wrote for the site's shift, or refuses
  // (false, nothing removed) when a collection of another site or shift,
  // this station's own included, has paid one of its charges.
  bool RemoveImportedShift(LONG site, LONG shift);
  // Writes the "AR" items of an "ARTRANS" element (and, when merging, its
  // "ARCOLLECTION" items with their applications, charges mapped to their
  // new ids).
  void ImportTransactions(IXMLDOMNode* arTrans, LONG site, DATE defaultDate, LONG shift, bool elementSeq, bool merge);
  // A payment taken at another site: a credit charge of 0 for the customer
  // with the payment applied to it through a new collection row.
  void ImportPayment(LONG site, const std::string& custId, DATE date, double total, const std::string& refNo,
                     LONG shift, const Variant& statementId, LONG collectionId, LONG checkNo);
  // The row writers; each returns the new row's id (WriteApplication none).
  LONG WriteCharge(const ARChargeRow& row);
  LONG WriteCollection(const ARCollectionRow& row);
  void WriteApplication(LONG collectionRow, LONG chargeId, double amount);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return list_.get(); }

 private:
  void AppendCharges(IXMLDOMDocument* document, IXMLDOMNode* arTrans, LONG seq, bool merge);
  void AppendCollections(IXMLDOMDocument* document, IXMLDOMNode* arTrans);
  void AppendPayments(IXMLDOMDocument* document, IXMLDOMNode* arTrans, LONG seq);
  // The import of a whole document; returns the refusals' text.
  std::string Import(IXMLDOMDocument* document);

  std::unique_ptr<dao::Recordset> list_;  // tx_ar rows of type "C"
};

HRESULT CreateAR(IUnknown* outer, CUnknown** object);

}  // namespace zov
