// The item walk of the reading members: in a ZOVDATA document written by
// any station, the records meant for this station — the items of a setup
// collection under the "SITEDATA" of its own site, and the items of a
// per-shift collection under each "SHIFTDATA" of that site, each shift
// mapped to the local sequence that started at the same date and time.
// Beside it: the local sequence of a start time, and the posting of one
// account-totals item that the account lists share.
//
//   ZovXMLProcess walk(document, options, StationNumber(), Station());
//   for (auto item = walk.FirstShiftItem("DEPARTMENTS", "DEPARTMENT"); item; item = walk.NextShiftItem()) {
//     if (walk.EmptyCollection()) continue;  // the collection alone: set-up only
//     Post(item, walk.ShiftSequence());
//   }
//
// The first item of a collection is selected by its exact name, the
// following ones by a case-insensitive sibling walk. Missing sites,
// collections, a "SEQ" of 0 or a shift start unknown here are no errors:
// the walk returns fewer items. DOM failures throw ComError, a "SEQ" or
// "STARTDATETIME" that does not convert XMLValueError.
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/xmldata/xml_document.h"
#include "ledgrin/xmldata/xml_options.h"
#include "station_idl.h"
#include "xmldata_idl.h"

namespace zov::dao {
class Recordset;
}

namespace zov {

class ZovXMLProcess {
 public:
  // Holds a reference to the document; options and station are borrowed
  // and must outlive the walk. A node that is no document finds nothing.
  ZovXMLProcess(IUnknown* document, const XMLOptions& options, SHORT siteNumber, IZovStation* station);
  virtual ~ZovXMLProcess() = default;
  ZovXMLProcess(const ZovXMLProcess&) = delete;
  ZovXMLProcess& operator=(const ZovXMLProcess&) = delete;

  // The first item of the site's setup collection (null when the option
  // "Setup" is off, or there is no such site or collection). A collection
  // without an item of that name is returned itself, once, with
  // EmptyCollection() set.
  virtual ComPtr<IXMLDOMNode> FirstSetupItem(std::string_view collection, std::string_view item);
  virtual ComPtr<IXMLDOMNode> NextSetupItem();
  // The first item of the collection in the first shift of the site that
  // has a "SEQ" other than 0, matches the option "Seq" when that is set,
  // has the collection and started at a time this station knows (null when
  // the option "Totals" is off). A collection without an item of that name
  // is returned itself, once, with EmptyCollection() set.
  virtual ComPtr<IXMLDOMNode> FirstShiftItem(std::string_view collection, std::string_view item);
  // The next item in the same shift, or the first of the next matching shift.
  virtual ComPtr<IXMLDOMNode> NextShiftItem();

  // The item returned last is the collection element itself.
  bool EmptyCollection() const { return emptyCollection_; }
  // The local sequence of the current shift (0 when none).
  LONG ShiftSequence() const { return shiftSequence_; }
  // The "SEQ" of the current shift (0 when it was skipped).
  LONG FileSequence() const { return fileSequence_; }
  // The "SEQ" of the last shift examined that had the collection, also when
  // its start is unknown here (0 when none): readers tell the client to
  // import that shift's sequence first.
  LONG LastCollectionFileSequence() const { return lastCollectionSequence_; }

 protected:
  // From the current shift on, the first item of a matching shift.
  ComPtr<IXMLDOMNode> FindShiftItem();

 private:
  ComPtr<IXMLDOMDocument> document_;
  const XMLOptions& options_;
  SHORT siteNumber_;
  IZovStation* station_;
  ComPtr<IXMLDOMNode> site_;
  ComPtr<IXMLDOMNode> current_;
  std::string collection_;
  std::string item_;
  bool emptyCollection_ = false;
  ComPtr<IXMLDOMNode> shift_;
  LONG shiftSequence_ = 0;
  LONG fileSequence_ = 0;
  LONG lastCollectionSequence_ = 0;
};

// The local sequence that starts at the date and time (to the second), found
// through a "Ledgrin.Sequence" opened on the station; 0 when there is none
// or the sequence object cannot be made or opened. Reports no error.
LONG SeqForDateTime(DATE start, IZovStation* station);
// SeqForDateTime of the element's "STARTDATETIME"; 0 when that is missing,
// the zero date or not valid.
LONG SeqForShiftStart(IXMLDOMNode* shift, IZovStation* station);

// Writes one account-totals item: "ACCOUNT", "ADD" and "PAID" of the
// element; the type of the account's row in accounts (its account_no
// compared as a bound value), else defaultType; then the totals row of
// that sequence and account is edited or added (SetSequenceAccountRow). An
// empty account writes nothing and gives false.
bool PostAccountTotalFromXML(dao::Recordset& totals, LONG seq, IXMLDOMNode* element, dao::Recordset& accounts,
                             std::string_view defaultType);

}  // namespace zov
