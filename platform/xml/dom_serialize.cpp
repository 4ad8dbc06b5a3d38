// Writing nodes as XML text, in the form MSXML gives its `xml` property: no
// indentation added, every node written as it stands (the declaration is the
// "xml" processing instruction, written as it was made or loaded), and each
// top-level node of a document followed by CR LF. Elements without children
// are written "<NAME/>"; one with an empty text child "<NAME></NAME>".
// Text escapes & < > (and CR, which parsing would fold); attribute values in
// double quotes escape & < " and CR, LF, TAB. Saving encodes the text as the
// declaration's encoding says.
#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "platform/xml/dom.h"
#include "platform/xml/dom_internal.h"

namespace zov::xml {

using namespace internal;

namespace {

// Characters above 127 as character references, for targets other than UTF-8.
void AppendChar(std::string_view s, size_t* i, bool asciiOnly, std::string* out) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  if (!asciiOnly || c < 0x80) {
    *out += static_cast<char>(c);
    ++*i;
    return;
  }
  size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  char32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (size_t k = 1; k < len && *i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[*i + k]) & 0x3F);
  *i += len;
  *out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
}

// Appends `s` with the characters of `special` replaced by references;
// runs of ordinary characters are copied whole.
template <class Replace>
void Escape(std::string_view s, bool asciiOnly, const char* special, Replace&& replace, std::string* out) {
  size_t i = 0;
  while (i < s.size()) {
    size_t run = i;
    while (run < s.size() && !std::strchr(special, s[run]) && !(asciiOnly && static_cast<unsigned char>(s[run]) >= 0x80))
      ++run;
    out->append(s.data() + i, run - i);
    i = run;
    if (i >= s.size()) break;
    if (static_cast<unsigned char>(s[i]) >= 0x80) {
      AppendChar(s, &i, asciiOnly, out);
    } else {
      *out += replace(s[i]);
      ++i;
    }
  }
}

void EscapeText(std::string_view s, bool asciiOnly, std::string* out) {
  Escape(s, asciiOnly, "&<>\r", [](char c) {
    switch (c) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '>': return "&gt;";
      default: return "&#13;";
    }
  }, out);
}

void EscapeAttribute(std::string_view s, bool asciiOnly, std::string* out) {
  Escape(s, asciiOnly, "&<\"\r\n\t", [](char c) {
    switch (c) {
      case '&': return "&amp;";
      case '<': return "&lt;";
      case '"': return "&quot;";
      case '\r': return "&#13;";
      case '\n': return "&#10;";
      default: return "&#9;";
    }
  }, out);
}

std::string_view View(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

std::string AttributeValue(const xmlAttr* a) {
  std::string value;
  for (const xmlNode* t = a->children; t; t = t->next)
    if (t->content) value += reinterpret_cast<const char*>(t->content);
  return value;
}

void AppendName(const xmlNode* n, std::string* out) {
  if (n->ns && n->ns->prefix) {
    out->append(View(n->ns->prefix));
    *out += ':';
  }
  out->append(View(n->name));
}

void WriteAttribute(const xmlAttr* a, bool asciiOnly, std::string* out) {
  *out += QualifiedName(reinterpret_cast<const xmlNode*>(a));
  *out += "=\"";
  EscapeAttribute(AttributeValue(a), asciiOnly, out);
  *out += '"';
}

void WriteOpenTag(const xmlNode* n, bool asciiOnly, std::string* out) {
  *out += '<';
  AppendName(n, out);
  for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
    *out += ns->prefix ? " xmlns:" + Str(ns->prefix) + "=\"" : std::string(" xmlns=\"");
    EscapeAttribute(Str(ns->href), asciiOnly, out);
    *out += '"';
  }
  for (const xmlAttr* a = n->properties; a; a = a->next) {
    *out += ' ';
    WriteAttribute(a, asciiOnly, out);
  }
  *out += n->children ? ">" : "/>";
}

// Any node but a document or attribute: iterative, so that deep trees built
// through the API cannot exhaust the stack.
void WriteTree(const xmlNode* root, bool asciiOnly, std::string* out) {
  const xmlNode* n = root;
  for (;;) {
    bool descend = false;
    switch (n->type) {
      case XML_ELEMENT_NODE:
        WriteOpenTag(n, asciiOnly, out);
        descend = n->children != nullptr;
        break;
      case XML_DOCUMENT_FRAG_NODE: descend = n->children != nullptr; break;
      case XML_TEXT_NODE: EscapeText(View(n->content), asciiOnly, out); break;
      case XML_CDATA_SECTION_NODE: {
        std::string text = Str(n->content);
        // "]]>" cannot stand inside a section: split it across two.
        for (size_t at; (at = text.find("]]>")) != std::string::npos;) {
          *out += "<![CDATA[" + text.substr(0, at + 2) + "]]>";
          text.erase(0, at + 2);
        }
        *out += "<![CDATA[" + text + "]]>";
        break;
      }
      case XML_COMMENT_NODE: *out += "<!--" + Str(n->content) + "-->"; break;
      case XML_PI_NODE:
        *out += "<?" + Str(n->name);
        if (n->content && *n->content) *out += " " + Str(n->content);
        *out += "?>";
        break;
      case XML_ENTITY_REF_NODE: *out += "&" + Str(n->name) + ";"; break;
      default: break;
    }
    if (descend) {
      n = n->children;
      continue;
    }
    while (n != root && !n->next) {
      n = n->parent;
      if (n->type == XML_ELEMENT_NODE) {
        *out += "</";
        AppendName(n, out);
        *out += '>';
      }
    }
    if (n == root) return;
    n = n->next;
  }
}

// The encoding named by the declaration's data, or "".
std::string DeclaredEncoding(const xmlDoc* doc) {
  const xmlNode* first = doc->children;
  if (!first || first->type != XML_PI_NODE || !xmlStrEqual(first->name, reinterpret_cast<const xmlChar*>("xml")))
    return "";
  std::string data = Str(first->content);
  size_t at = data.find("encoding");
  if (at == std::string::npos) return "";
  size_t quote = data.find_first_of("\"'", at);
  if (quote == std::string::npos) return "";
  size_t end = data.find(data[quote], quote + 1);
  if (end == std::string::npos) return "";
  return data.substr(quote + 1, end - quote - 1);
}

bool IsUtf8Name(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name.empty() || name == "UTF-8" || name == "UTF8";
}

std::string Encode(const std::string& text, const std::string& encoding) {
  xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(encoding.c_str());
  if (!handler) throw DomError(ErrorKind::kEncoding, "The encoding '" + encoding + "' is not supported.");
  std::unique_ptr<xmlCharEncodingHandler, int (*)(xmlCharEncodingHandler*)> owned(handler, xmlCharEncCloseFunc);
  std::unique_ptr<xmlBuffer, void (*)(xmlBuffer*)> in(xmlBufferCreate(), xmlBufferFree);
  std::unique_ptr<xmlBuffer, void (*)(xmlBuffer*)> out(xmlBufferCreate(), xmlBufferFree);
  if (!in || !out) throw std::bad_alloc();
  xmlBufferAdd(in.get(), X(text), static_cast<int>(text.size()));
  xmlCharEncOutFunc(handler, out.get(), nullptr);  // a byte-order mark, for the encodings that have one
  // Characters the encoding lacks come out as character references.
  if (xmlCharEncOutFunc(handler, out.get(), in.get()) < 0 || xmlBufferLength(in.get()) != 0)
    throw DomError(ErrorKind::kEncoding, "The document cannot be written in the encoding '" + encoding + "'.");
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(out.get())), xmlBufferLength(out.get()));
}

}  // namespace

namespace internal {

void Serialize(const xmlNode* node, bool asciiOnly, std::string* out) {
  switch (node->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      for (const xmlNode* c = node->children; c; c = c->next) {
        WriteTree(c, asciiOnly, out);
        *out += "\r\n";
      }
      break;
    case XML_ATTRIBUTE_NODE: WriteAttribute(reinterpret_cast<const xmlAttr*>(node), asciiOnly, out); break;
    default: WriteTree(node, asciiOnly, out); break;
  }
}

}  // namespace internal

void AppendEscapedText(std::string_view text, std::string* out) { EscapeText(text, false, out); }

void Node::Save(const std::string& path) const {
  if (!node_ || (node_->type != XML_DOCUMENT_NODE && node_->type != XML_HTML_DOCUMENT_NODE))
    throw DomError(ErrorKind::kWrongType, "Only a document can be saved.");
  const xmlDoc* doc = reinterpret_cast<const xmlDoc*>(node_);
  std::string encoding = DeclaredEncoding(doc);
  bool utf8 = IsUtf8Name(encoding);
  std::string text;
  Serialize(node_, !utf8, &text);
  std::string bytes = utf8 ? text : Encode(text, encoding);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw DomError(ErrorKind::kIo, "The file " + path + " cannot be written.");
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw DomError(ErrorKind::kIo, "The file " + path + " could not be written completely.");
}

}  // namespace zov::xml
