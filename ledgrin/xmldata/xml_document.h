// The ZOVDATA document helpers: finding the site, shift and collection
// elements of a document, creating and appending elements with the value
// text forms, reading element values back, turning documents into text and
// text into documents, and the late-bound calls made on the objects that
// produce documents. Documents are the DOM document class reached through
// COM (CLSID_DOMDocument), handled through its IXMLDOM* interfaces.
//
//   ComPtr<IXMLDOMDocument> doc = NewXMLDocument();
//   AddXMLDeclaration(doc.Get(), true);
//   ComPtr<IXMLDOMNode> root = AppendTextElement(doc.Get(), doc.Get(), ZovName(Zd::kZOVDATA), "");
//   ...
//   LONG seq = GetChildLong(shift.Get(), ZovName(Zd::kSEQ));
//
// Failures: a DOM call that fails throws ComError (its HRESULT and the DOM's
// error text); a required node that is null throws ComError(E_POINTER); a
// value whose text does not convert throws VariantConversionError; a
// database failure is the database layer's DaoException. The methods that
// call these turn them into error info.
//
// Text forms are the platform's fixed ones, independent of the locale, so a
// document reads back the same on any machine: long "%ld", double "%lf" or
// rounded to N decimals, flags "TRUE"/"FALSE", dates "M/D/YYYY h:mm:ss AM",
// currency with up to 4 decimals.
//
// Selecting a child by name matches the name exactly; walking siblings and
// telling whether a node has a name ignore case.
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/zovdata_names.h"
#include "platform/com/dispatch_driver.h"
#include "platform/com/ptr.h"
#include "xmldom_idl.h"

namespace zov::dao {
class Recordset;
}

namespace zov {

// ---- Documents --------------------------------------------------------------

// A new, empty DOM document (CoCreateInstance of CLSID_DOMDocument, run);
// throws ComError when the class cannot be created.
ComPtr<IXMLDOMDocument> NewXMLDocument();

// The document's "xml" text; an object that is no document gives an empty
// BSTR and the failure of the interface query.
HRESULT DocumentXMLText(IUnknown* object, BSTR* out);

// Parses text into a new document and returns its IUnknown. Text that does
// not parse is an error (0x80040000, source `source`) whose description is
// the parser's reason with its line and column; a document that cannot be
// created gives E_POINTER with error info.
HRESULT LoadXMLDocument(const char16_t* source, BSTR text, IUnknown** out);

// ---- Finding (null in, null out; nothing is created) ---------------------------

// Whether a node name as the DOM gives it equals name, exactly or ignoring
// the case of ASCII letters.
bool ElementNameEquals(BSTR nodeName, std::string_view name, bool ignoreCase);
// True when the node is an element whose name equals name, ignoring case.
bool NodeNameIs(IXMLDOMNode* node, std::string_view name);
// The first child element named exactly name.
ComPtr<IXMLDOMNode> SelectChild(IXMLDOMNode* node, std::string_view name);
// The next following sibling for which NodeNameIs(sibling, name) holds.
ComPtr<IXMLDOMNode> NextSiblingNamed(IXMLDOMNode* node, std::string_view name);

// The node itself when it is "ZOVDATA", else its next sibling "ZOVDATA",
// else its first child "ZOVDATA". FindSiteDataFrom does the same for "SITEDATA".
ComPtr<IXMLDOMNode> FindZovData(IXMLDOMNode* node);
ComPtr<IXMLDOMNode> FindSiteDataFrom(IXMLDOMNode* node);
// From FindSiteDataFrom(node) on, the first "SITEDATA" whose "SITE" read as
// a long equals site in its low 16 bits.
ComPtr<IXMLDOMNode> FindSiteData(IXMLDOMNode* node, SHORT site);
// The first "SHIFTDATA" child of FindSiteDataFrom(node) when there is a
// "SITEDATA"; otherwise the node itself when it is "SHIFTDATA", else its
// next sibling "SHIFTDATA", else its first child "SHIFTDATA".
ComPtr<IXMLDOMNode> FindShiftData(IXMLDOMNode* node);
// FindShiftData with FindSiteData(node, site) in place of FindSiteDataFrom.
ComPtr<IXMLDOMNode> FindSiteShiftData(IXMLDOMNode* node, SHORT site);
// From FindSiteShiftData(node, site) on, the first "SHIFTDATA" whose "SEQ"
// read as a long equals seq.
ComPtr<IXMLDOMNode> FindShiftDataBySeq(IXMLDOMNode* node, SHORT site, LONG seq);

// The finders applied to a document's element; a null document throws
// ComError(E_POINTER).
ComPtr<IXMLDOMNode> DocumentZovData(IXMLDOMDocument* document);
ComPtr<IXMLDOMNode> DocumentSiteData(IXMLDOMDocument* document);
ComPtr<IXMLDOMNode> DocumentSiteDataBySite(IXMLDOMDocument* document, SHORT site);
ComPtr<IXMLDOMNode> DocumentShiftDataBySite(IXMLDOMDocument* document, SHORT site);

// ---- Creating and appending --------------------------------------------------

// Appends the "xml" processing instruction: data version="1.0" when bare,
// else version="1.0" standalone="no".
void AddXMLDeclaration(IXMLDOMDocument* document, bool bare);

// A new element named name appended as the last child of the document's
// "SITEDATA" (of its first "SHIFTDATA" for AppendShiftCollection); null and
// nothing appended when there is none.
ComPtr<IXMLDOMNode> AppendSiteCollection(IXMLDOMDocument* document, std::string_view name);
ComPtr<IXMLDOMNode> AppendShiftCollection(IXMLDOMDocument* document, std::string_view name);

// A new empty element appended as the last child of parent (a document or
// an element); returns it.
ComPtr<IXMLDOMNode> AppendElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name);

// The text of values as written into documents.
std::string LongText(LONG value);
// decimals -1: six decimals ("%lf"); else RoundTo(value, decimals) written
// with exactly that many decimals.
std::string DoubleText(double value, int decimals = -1);
// "TRUE" or "FALSE".
const char* BoolText(bool flag);

// Whether a VARIANT's text is narrow database text or a client's wide text.
// The database layer hands text back as proper wide BSTRs, so both read
// the same here; the hint names where a value came from.
inline constexpr VARTYPE kDatabaseTextHint = VT_EMPTY;
inline constexpr VARTYPE kClientTextHint = VT_BSTR;

// A new element (outside the tree) holding one text node with text.
ComPtr<IXMLDOMNode> CreateTextElement(IXMLDOMDocument* document, std::string_view name, std::string_view text);
ComPtr<IXMLDOMNode> CreateLongElement(IXMLDOMDocument* document, std::string_view name, LONG value);
ComPtr<IXMLDOMNode> CreateDoubleElement(IXMLDOMDocument* document, std::string_view name, double value,
                                        int decimals = -1);
// Null for VT_NULL; an empty element for VT_EMPTY; else an element holding
// the value's text (VariantToString).
ComPtr<IXMLDOMNode> CreateVariantElement(IXMLDOMDocument* document, std::string_view name, const VARIANT& value,
                                         VARTYPE hint = kDatabaseTextHint);
// A new attribute (used by writers outside the ZOVDATA vocabulary), and the
// same set on an element, replacing one of the same name.
ComPtr<IXMLDOMAttribute> CreateTextAttribute(IXMLDOMDocument* document, std::string_view name,
                                             std::string_view text);
void SetAttribute(IXMLDOMDocument* document, IXMLDOMNode* element, std::string_view name, std::string_view text);

// Create as above and append to parent; each returns the appended element.
ComPtr<IXMLDOMNode> AppendTextElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                      std::string_view text);
ComPtr<IXMLDOMNode> AppendLongElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                      LONG value);
ComPtr<IXMLDOMNode> AppendDoubleElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                        double value, int decimals = -1);
// Whether AppendVariantElement with skipEmpty writes nothing for the value:
// VT_EMPTY, VT_NULL, an integer type (I1, I2, I4, UI1, UI2, UI4, INT, UINT)
// equal to 0, R4 or R8 equal to 0.0, or an empty BSTR. Dates, currency,
// booleans and decimals are always written.
bool IsSkippedWhenEmpty(const VARIANT& value);
// Appends CreateVariantElement's element; null and nothing appended for
// VT_NULL, and with skipEmpty for the values IsSkippedWhenEmpty names.
ComPtr<IXMLDOMNode> AppendVariantElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                         const VARIANT& value, VARTYPE hint, bool skipEmpty);
// The column of the record set's current row through AppendVariantElement.
ComPtr<IXMLDOMNode> AppendFieldElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                       dao::Recordset& rs, std::string_view column, bool skipEmpty);
// BoolText of the column's value read as a long, tested against 0.
const char* RecordsetBoolText(dao::Recordset& rs, std::string_view column);
// Removes every child that SelectChild(node, name) finds, until none is left.
void RemoveChildren(IXMLDOMNode* node, std::string_view name);

// ---- Reading -----------------------------------------------------------------

// A child's text that does not convert to the number or date asked for: the
// conversion failure, with the element and its text in the message.
class XMLValueError : public VariantConversionError {
 public:
  XMLValueError(HRESULT hr, std::string message) : VariantConversionError(hr), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The node's text (its text children joined, entity references expanded)
// as VT_BSTR; VT_EMPTY when it is empty or the node is null.
Variant GetNodeText(IXMLDOMNode* node);
// GetNodeText of SelectChild(node, name); VT_EMPTY when the child is missing.
Variant GetChildValue(IXMLDOMNode* node, std::string_view name);
// The child's text, "" when missing.
std::string GetChildText(IXMLDOMNode* node, std::string_view name);
// The child's value as long, double or date (0, 0.0, the zero date when
// missing or empty); text that does not convert throws XMLValueError, and
// so does text that reads as no finite number ("NaN", "Infinity", "1e309").
LONG GetChildLong(IXMLDOMNode* node, std::string_view name);
double GetChildDouble(IXMLDOMNode* node, std::string_view name);
OleDateTime GetChildDateValue(IXMLDOMNode* node, std::string_view name);
// The default when the child is missing or empty, else its value as a date.
OleDateTime GetChildDate(IXMLDOMNode* node, std::string_view name, const OleDateTime& defaultValue);
// The default when the child is missing or empty; else true when its text
// begins with 'T' or 't', false for any other letter, and for other text
// when its leading integer is not 0.
bool GetChildBool(IXMLDOMNode* node, std::string_view name, bool defaultValue);

// ---- Late-bound members of the objects that produce documents ------------------

// Each looks its member up by name (one name, the system default locale);
// when the name is unknown nothing is invoked and the look-up's failure is
// returned. A failing invocation throws ComError with the callee's
// description.
HRESULT PutXMLOptionProperty(IDispatch* object, std::string_view name,     // "XMLOption"(name) put
                             const VARIANT& value);
// "XML" get as IUnknown into *out (null when the object gives none).
HRESULT GetXMLProperty(IDispatch* object, ComPtr<IUnknown>* out);

}  // namespace zov
