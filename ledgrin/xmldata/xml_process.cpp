// The item walk of a ZOVDATA document and the shift mapping by start time.
#include "ledgrin/xmldata/xml_process.h"

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "platform/dao/dao.h"

namespace zov {

ZovXMLProcess::ZovXMLProcess(IUnknown* document, const XMLOptions& options, SHORT siteNumber, IZovStation* station)
    : options_(options), siteNumber_(siteNumber), station_(station) {
  if (document) document->QueryInterface(IID_IXMLDOMDocument, document_.PutVoid());
}

ComPtr<IXMLDOMNode> ZovXMLProcess::FirstSetupItem(std::string_view collection, std::string_view item) {
  collection_ = collection;
  item_ = item;
  emptyCollection_ = false;
  current_.Reset();
  if (!document_ || !XMLOptionBool(options_, kXmlOptionSetup, true)) return {};
  site_ = DocumentSiteDataBySite(document_.Get(), siteNumber_);
  if (!site_) return {};
  ComPtr<IXMLDOMNode> found = SelectChild(site_.Get(), collection_);
  if (!found) return {};
  current_ = SelectChild(found.Get(), item_);
  if (!current_) {
    current_ = std::move(found);
    emptyCollection_ = true;
  }
  return current_;
}

ComPtr<IXMLDOMNode> ZovXMLProcess::NextSetupItem() {
  if (emptyCollection_) {
    emptyCollection_ = false;
    current_.Reset();
  } else if (current_) {
    current_ = NextSiblingNamed(current_.Get(), item_);
  }
  return current_;
}

ComPtr<IXMLDOMNode> ZovXMLProcess::FirstShiftItem(std::string_view collection, std::string_view item) {
  shiftSequence_ = 0;
  fileSequence_ = 0;
  lastCollectionSequence_ = 0;
  emptyCollection_ = false;
  shift_.Reset();
  current_.Reset();
  collection_ = collection;
  item_ = item;
  if (!document_) return {};
  site_ = DocumentSiteDataBySite(document_.Get(), siteNumber_);
  if (site_ && XMLOptionBool(options_, kXmlOptionTotals, true)) {
    shift_ = DocumentShiftDataBySite(document_.Get(), siteNumber_);
    current_ = FindShiftItem();
  }
  return current_;
}

ComPtr<IXMLDOMNode> ZovXMLProcess::FindShiftItem() {
  emptyCollection_ = false;
  const char* shiftData = ZovName(Zd::kSHIFTDATA);
  while (shift_) {
    fileSequence_ = GetChildLong(shift_.Get(), ZovName(Zd::kSEQ));
    const LONG wanted = SeqOption(options_);
    if (fileSequence_ != 0 && wanted != 0 && wanted != fileSequence_) fileSequence_ = 0;
    if (fileSequence_ != 0) {
      if (ComPtr<IXMLDOMNode> found = SelectChild(shift_.Get(), collection_)) {
        lastCollectionSequence_ = fileSequence_;
        ComPtr<IXMLDOMNode> result = SelectChild(found.Get(), item_);
        bool empty = false;
        if (!result) {
          result = std::move(found);
          empty = true;
        }
        // A shift that did not happen at this station is not imported.
        shiftSequence_ = SeqForShiftStart(shift_.Get(), station_);
        if (shiftSequence_ != 0) {
          emptyCollection_ = empty;
          return result;
        }
      } else {
        fileSequence_ = 0;
      }
    }
    shift_ = NextSiblingNamed(shift_.Get(), shiftData);
  }
  return {};
}

ComPtr<IXMLDOMNode> ZovXMLProcess::NextShiftItem() {
  ComPtr<IXMLDOMNode> next;
  if (current_) {
    if (emptyCollection_)
      emptyCollection_ = false;
    else
      next = NextSiblingNamed(current_.Get(), item_);
    if (!next && shift_) {
      shift_ = NextSiblingNamed(shift_.Get(), ZovName(Zd::kSHIFTDATA));
      if (shift_) next = FindShiftItem();
    }
  } else {
    emptyCollection_ = false;
  }
  current_ = std::move(next);
  return current_;
}

LONG SeqForDateTime(DATE start, IZovStation* station) {
  ComPtr<IZovSequence> sequence;
  if (!station || FAILED(OpenSequenceObject(station, 0x0601, &sequence)) || !sequence) return 0;
  VARIANT_BOOL found = VARIANT_FALSE;
  LONG seq = 0;
  if (SUCCEEDED(sequence->FindDateTime(start, &found)) && found) {
    Variant value;
    Bstr column("seq_no");
    if (SUCCEEDED(sequence->GetFieldValue(column.Get(), value.Put()))) {
      try {
        seq = VariantToLong(value);
      } catch (const VariantConversionError&) {
        seq = 0;
      }
    }
  }
  sequence->CloseStation();
  return seq;
}

LONG SeqForShiftStart(IXMLDOMNode* shift, IZovStation* station) {
  const OleDateTime start = GetChildDate(shift, ZovName(Zd::kSTARTDATETIME), OleDateTime{});
  if (!start.valid() || start.date == 0) return 0;
  return SeqForDateTime(start.date, station);
}

bool PostAccountTotalFromXML(dao::Recordset& totals, LONG seq, IXMLDOMNode* element, dao::Recordset& accounts,
                             std::string_view defaultType) {
  const std::string account = GetChildText(element, ZovName(Zd::kACCOUNT));
  const double add = GetChildDouble(element, ZovName(Zd::kADD));
  const double paid = GetChildDouble(element, ZovName(Zd::kPAID));
  if (account.empty()) return false;
  std::string type(defaultType);
  const Variant key = Variant::FromString(account);
  if (accounts.FindFirst("account_no = ?", std::span<const Variant>(&key, 1)))
    type = VariantToString(accounts.GetField("[type]"));
  return SetSequenceAccountRow(totals, account, type, seq, add, paid);
}

}  // namespace zov
