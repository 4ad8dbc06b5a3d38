// The contact lists' shared pieces: stored ids and the import's walk.
#include "ledgrin/masterdata/contact_lists.h"

#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "platform/comserver/com_error.h"

namespace zov {

std::string StoredContactId(std::string_view id) {
  std::string upper(id);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return CutToCharacters(upper, kContactIdWidth);
}

KnownIds ReadKnownIds(dao::Database& db, const char* sql) {
  KnownIds ids;
  auto rs = db.OpenRecordset(sql, dao::RecordsetType::ForwardOnly);
  for (; !rs->IsEOF(); rs->MoveNext()) ids.insert(FoldedKey(VariantToString(rs->GetField(0))));
  rs->Close();
  return ids;
}

HRESULT OpenShiftDocument(const char16_t* source, IZovStation* station, LONG version, const XMLOptions& options,
                          ComPtr<IXMLDOMDocument>* document, LONG* seq) {
  ComPtr<IZovSequence> sequence;
  HRESULT hr = OpenSequenceObject(station, version, &sequence);
  if (FAILED(hr)) return hr;
  *seq = ResolveSeqOption(options, sequence.Get());
  if (*seq == 0) return SetComErrorInfoText(source, msg::kUnableToFindSeq, kErrSequenceNotFound);
  return GetSequenceXMLDocument(source, sequence.Get(), document);
}

bool ImportsSite(LONG site, SHORT stationNumber, const XMLOptions& options) {
  if (site <= 0) return false;
  return site == stationNumber || XMLOptionBool(options, kXmlOptionCorpImport, false) ||
         XMLOptionBool(options, kXmlOptionCorporateMerge, false);
}

void ForEachImportedItem(IXMLDOMDocument* document, const XMLOptions& options, SHORT stationNumber,
                         std::string_view collection, std::string_view item,
                         const std::function<bool(IXMLDOMNode*)>& import) {
  if (!XMLOptionBool(options, kXmlOptionSetup, true)) return;
  // Each accepted "SITEDATA" is read for itself, so that two of the same
  // site in one document are both read, each once.
  for (ComPtr<IXMLDOMNode> site = DocumentSiteData(document); site;
       site = NextSiblingNamed(site.Get(), ZovName(Zd::kSITEDATA))) {
    if (!ImportsSite(GetChildLong(site.Get(), ZovName(Zd::kSITE)), stationNumber, options)) continue;
    ComPtr<IXMLDOMNode> items = SelectChild(site.Get(), collection);
    if (!items) continue;
    for (ComPtr<IXMLDOMNode> element = SelectChild(items.Get(), item); element;
         element = NextSiblingNamed(element.Get(), item))
      if (!import(element.Get())) return;
  }
}

}  // namespace zov
