// What the sale XML sources share: the readers of a record element's values
// and the walk over its children (the XML members run inside GuardMember
// with the sales object's source, which reports DOM failures too).
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/posting/sale_internal.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_document.h"
#include "platform/com/dispatch_driver.h"

namespace zov::sale {

// A field of a record element as text ("" for a missing field).
inline std::string FieldText(const XMLFieldTable& fields, std::string_view name) {
  return VariantToString(fields.Value(name));
}

// A field as a short number (0 for a missing field); a value outside the
// short range is refused, naming the element.
inline SHORT FieldShort(const XMLFieldTable& fields, std::string_view name) {
  const LONG value = VariantToLong(fields.Value(name));
  if (value < -32768 || value > 32767)
    throw SaleInputError("The value of " + std::string(name) + " is out of range.");
  return static_cast<SHORT>(value);
}

inline LONG FieldLong(const XMLFieldTable& fields, std::string_view name) {
  return VariantToLong(fields.Value(name));
}

inline double FieldDouble(const XMLFieldTable& fields, std::string_view name) {
  return VariantToDouble(fields.Value(name));
}

// A flag field by the XML flag rule; the row's default when missing.
inline bool FieldBool(const XMLFieldTable& fields, std::string_view name) {
  return VariantToBool(fields.Value(name), false);
}

// Whether the field was missing or empty (it holds its Null default).
inline bool FieldMissing(const XMLFieldTable& fields, std::string_view name) {
  const VARTYPE type = fields.Value(name).vt;
  return type == VT_NULL || type == VT_EMPTY;
}

// Whether a node is an element (comments, text and processing instructions
// among a record's children are passed over).
inline bool IsElement(IXMLDOMNode* node) {
  LONG type = 0;
  return node && SUCCEEDED(node->get_nodeType(&type)) && type == 1;  // an element node
}

// The node's next sibling, or null.
inline ComPtr<IXMLDOMNode> NextSibling(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> next;
  ThrowIfFailed(node->get_nextSibling(next.Put()));
  return next;
}

inline ComPtr<IXMLDOMNode> FirstChild(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> first;
  ThrowIfFailed(node->get_firstChild(first.Put()));
  return first;
}

}  // namespace zov::sale
