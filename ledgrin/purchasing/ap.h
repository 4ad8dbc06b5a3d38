// "Ledgrin.AP" (CAP): the list of the A/P transactions in the corporate
// database (tx_ap, every row), their carrier in the ZOVDATA document
// ("APTRANS" with "AP" items, and in a corporate merge the charge payments
// as "APPAYMENT" items), and a shift's written as the ADD A/P export file
// (add_export.h).
//
// An import replaces what an earlier import wrote for a site's shift
// (refusing, with 8219, a shift of which a charge was paid meanwhile) and
// merges other sites' transactions with their payments under new ids. It is
// one unit over both databases: a failure leaves nothing of it. A shift's
// rows are stored under the site and the local shift they were deleted by,
// so that importing the same shift again replaces them.
#pragma once

#include <memory>
#include <string>

#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/xml_options.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "purchasing_idl.h"

namespace zov {

class CAP final : public ZovXMLObject<GenericZovList<IZovAP>> {
 public:
  explicit CAP(IUnknown* outer);
  ~CAP() override;

  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  HRESULT STDMETHODCALLTYPE ExportADD(BSTR Filename, LONG Seq) override;

  // ---- The import's work (database and document failures are thrown) ------
  // Deletes the site's rows of the shift, or refuses (false, nothing
  // deleted) when a charge payment points at one of them.
  bool RemoveImportedShift(LONG site, LONG seq);
  // Writes the "AP" items of an "APTRANS" element; a merge keeps each item's
  // "SITE" and "SEQ" and writes the "APPAYMENT" items of the transactions
  // it wrote, under their new ids.
  void ImportCollection(IXMLDOMNode* apTrans, LONG site, DATE start, LONG seq, bool merge);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return list_.get(); }

 private:
  void AppendTransactions(IXMLDOMDocument* document, IXMLDOMNode* apTrans, LONG seq, bool merge);
  void AppendChargePayments(IXMLDOMDocument* document, IXMLDOMNode* apTrans);
  // The import of a whole document; returns the refusals' text.
  std::string Import(IXMLDOMDocument* document);

  std::unique_ptr<dao::Recordset> list_;  // tx_ap
};

HRESULT CreateAP(IUnknown* outer, CUnknown** object);

}  // namespace zov
