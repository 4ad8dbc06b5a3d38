// What the two contact lists (customers and vendors, both rows of t_contacts
// told apart by type) share: the form in which an id is stored and found,
// the display name the sale posting prints for a contact, and the walk of
// the ZOVDATA items an import takes from every "SITEDATA" it accepts.
//
//   std::string name = ContactDisplayName(customers.Get(), "C100");  // "Ann Lee", "" when unknown
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ledgrin/xmldata/xml_document.h"
#include "platform/dao/dao.h"
#include "ledgrin/xmldata/xml_options.h"
#include "platform/com/ptr.h"
#include "station_idl.h"

namespace zov {

// Width of contact_id (and of the terms row's id).
inline constexpr size_t kContactIdWidth = 10;

// An id as contacts are stored: ASCII letters upper-cased, cut to the
// column's width (so that writing the same long id twice finds the row the
// first write made).
std::string StoredContactId(std::string_view id);

// The name of the contact with that id through a customers or vendors list
// object's FindID: contact_name + " " + company_name, trimmed of blanks on
// both sides; "" when the contact is not found or both names are empty. The
// list is left on the contact found.
template <class List>
std::string ContactDisplayName(List* list, std::string_view id) {
  if (!list) return {};
  Bstr key(id);
  VARIANT_BOOL found = VARIANT_FALSE;
  if (FAILED(list->FindID(key.Get(), &found)) || found != VARIANT_TRUE) return {};
  auto text = [&](const char* column) {
    Bstr name(column);
    Variant value;
    if (FAILED(list->GetFieldValue(name.Get(), value.Put())) || value.Type() != VT_BSTR) return std::string();
    return Utf8FromBstr(value.Get()->bstrVal);
  };
  std::string name = text("contact_name") + " " + text("company_name");
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  name.erase(name.begin(), std::find_if_not(name.begin(), name.end(), blank));
  name.erase(std::find_if_not(name.rbegin(), name.rend(), blank).base(), name.end());
  return name;
}

// The ids a table holds, folded as the database compares them (FoldedKey),
// read once for an import so that an id not there costs no find. sql
// selects the one id column.
using KnownIds = std::unordered_set<std::string>;
KnownIds ReadKnownIds(dao::Database& db, const char* sql);

// The document a contact list's XML get starts from: the skeleton of the
// shift the options name (ResolveSeqOption) and that shift's number. No
// shift: 8210 "Unable to find seq #." with source; a sequence object that
// fails: its failure.
HRESULT OpenShiftDocument(const char16_t* source, IZovStation* station, LONG version, const XMLOptions& options,
                          ComPtr<IXMLDOMDocument>* document, LONG* seq);

// Whether an import reads a "SITEDATA" of this site number: a number above
// 0 that is the reading station's own, or any such number with the option
// "CorpImport" or "CorporateMerge" on.
bool ImportsSite(LONG site, SHORT stationNumber, const XMLOptions& options);

// Calls import(item) for every item element of the setup collection in each
// "SITEDATA" of the document that ImportsSite accepts, in document order:
// the first item by its exact name, the next ones by a sibling walk that
// ignores case; a collection without items gives none. Nothing is read with
// the option "Setup" off. import returns false to end the walk. A "SITE"
// that is not a number throws XMLValueError; what import throws ends the
// walk.
void ForEachImportedItem(IXMLDOMDocument* document, const XMLOptions& options, SHORT stationNumber,
                         std::string_view collection, std::string_view item,
                         const std::function<bool(IXMLDOMNode*)>& import);

}  // namespace zov
