// What the benchmarks of ZOVDATA documents measure their writers and
// readers against: libxml2 building a copy of a document element by element,
// serialising it, parsing the text again and reading every text of it.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>

namespace zov::bench {

// Appends under `to` a copy of the elements under `from` (names and texts).
inline void CopyElements(xmlNodePtr from, xmlNodePtr to) {
  for (xmlNodePtr child = from->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    xmlNodePtr text = child->children;
    const bool leaf = text && text->type == XML_TEXT_NODE && !text->next;
    xmlNodePtr made = xmlNewChild(to, nullptr, child->name, leaf ? text->content : nullptr);
    if (!leaf) CopyElements(child, made);
  }
}

// Reads every text under a node, as a reader of the document does; the
// characters read.
inline size_t ReadTexts(xmlNodePtr node) {
  size_t n = 0;
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE) {
      xmlChar* content = xmlNodeGetContent(child);
      n += static_cast<size_t>(xmlStrlen(content));
      xmlFree(content);
    } else if (child->type == XML_ELEMENT_NODE) {
      n += ReadTexts(child);
    }
  }
  return n;
}

// The source's copy built, written as text, parsed and read; the characters
// read.
inline size_t LibxmlRoundTrip(xmlDocPtr source) {
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr root = xmlNewNode(nullptr, xmlDocGetRootElement(source)->name);
  xmlDocSetRootElement(doc, root);
  CopyElements(xmlDocGetRootElement(source), root);
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc, &bytes, &size);
  xmlFreeDoc(doc);
  xmlDocPtr parsed =
      xmlReadMemory(reinterpret_cast<const char*>(bytes), size, nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  xmlFree(bytes);
  const size_t read = ReadTexts(xmlDocGetRootElement(parsed));
  xmlFreeDoc(parsed);
  return read;
}

}  // namespace zov::bench
