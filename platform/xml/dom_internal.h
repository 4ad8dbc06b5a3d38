// Inside the DOM layer: what a document and a node carry in libxml2's
// `_private` slots, and the helpers that the layer's files share.
//
// Every document made here has a DocHolder in its xmlDoc's `_private`; every
// node that a Node refers to has a NodeData in its `_private`. A holder
// counts all Nodes to anything of its document and frees the document when
// the count reaches 0. Documents are parsed and made without a dictionary
// (XML_PARSE_NODICT), so nodes can move between documents freely.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xml/dom.h"

namespace zov::xml::internal {

struct DocHolder;

struct NodeData {
  uint32_t handles = 0;
  void* client = nullptr;
  // Set while the client is kept (it stays while no Node holds the node):
  // the holder of the document whose list it is in.
  DocHolder* keptIn = nullptr;
  // The document's list of kept clients.
  NodeData* prevKept = nullptr;
  NodeData* nextKept = nullptr;
};

struct DocHolder {
  xmlDoc* doc = nullptr;
  uint64_t handles = 0;     // Nodes to the document or to any node of it
  uint32_t docHandles = 0;  // Nodes to the document node itself
  void* client = nullptr;   // the client pointer of the document node
  bool usesNamespaces = false;
  uint64_t version = 0;  // counts changes to child lists, for cached positions
  // Kept clients (Node::KeepClient), and what hands them back to their owner.
  NodeData* kept = nullptr;
  size_t keptCount = 0;
  void (*releaseKept)(void* client) = nullptr;
};

// Initialises libxml2 once per process.
void InitLibrary();

// A new document with its holder.
xmlDoc* NewHolderDoc();
// Attaches a holder to a document that libxml2 made (parsed or copied).
void AdoptDoc(xmlDoc* doc);
DocHolder* HolderOf(xmlDoc* doc);

// Clears the `_private` slots of a copied subtree (attributes included).
void ClearPrivate(xmlNode* tree);
// Frees a subtree outside any tree when no Node refers into it; its kept
// clients are handed back first.
void CollectIfUnused(xmlNode* node);
// Hands back the kept clients in a subtree (which is leaving its document).
void ReleaseKeptIn(xmlNode* tree);
// Frees the document when nothing refers to it any more.
void ReleaseDocIfUnused(DocHolder* holder);

// Text of libxml2 strings.
inline std::string Str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
std::string QualifiedName(const xmlNode* node);

bool IsWhiteSpace(std::string_view text);

// Serialisation of a node (dom_serialize.cpp); asciiOnly writes characters
// above 127 in text and attribute values as character references.
void Serialize(const xmlNode* node, bool asciiOnly, std::string* out);

// Selection (dom_select.cpp).
std::vector<xmlNode*> Select(xmlNode* context, std::string_view expression, bool firstOnly);

}  // namespace zov::xml::internal
