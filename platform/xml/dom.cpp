// Node handles and the tree operations of the DOM layer: counting, freeing
// of detached subtrees, insertion rules, attributes and documents' factory
// members. Parsing, serialisation and selection live in their own files.
#include "platform/xml/dom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/xml/dom_internal.h"

namespace zov::xml {

using namespace internal;

namespace internal {

namespace {

// NodeData blocks of released handles, kept per thread for the next nodes
// handled: handles to nodes come and go by the thousand while a tree is
// walked or built.
constexpr size_t kSpareNodeData = 256;

struct SpareNodeData {
  NodeData* first = nullptr;  // linked through nextKept
  size_t count = 0;
  bool gone = false;  // the thread is ending: blocks are freed at once
  ~SpareNodeData() {
    gone = true;
    while (NodeData* data = first) {
      first = data->nextKept;
      delete data;
    }
    count = 0;
  }
};
thread_local SpareNodeData t_spare;

NodeData* NewNodeData() {
  NodeData* data = t_spare.first;
  if (!data) return new NodeData();
  t_spare.first = data->nextKept;
  --t_spare.count;
  *data = NodeData();
  return data;
}

void FreeNodeData(NodeData* data) {
  if (t_spare.gone || t_spare.count >= kSpareNodeData) {
    delete data;
    return;
  }
  data->nextKept = t_spare.first;
  t_spare.first = data;
  ++t_spare.count;
}

void LinkKept(DocHolder* h, NodeData* data) {
  data->keptIn = h;
  data->prevKept = nullptr;
  data->nextKept = h->kept;
  if (h->kept) h->kept->prevKept = data;
  h->kept = data;
  ++h->keptCount;
}

void UnlinkKept(NodeData* data) {
  DocHolder* h = data->keptIn;
  if (data->prevKept)
    data->prevKept->nextKept = data->nextKept;
  else
    h->kept = data->nextKept;
  if (data->nextKept) data->nextKept->prevKept = data->prevKept;
  data->prevKept = data->nextKept = nullptr;
  data->keptIn = nullptr;
  --h->keptCount;
}

// Hands a kept client back to its owner and frees the node's data.
void ReleaseKept(DocHolder* h, xmlNode* n) {
  auto* data = static_cast<NodeData*>(n->_private);
  assert(data && data->keptIn == h && data->handles == 0);
  UnlinkKept(data);
  void* client = data->client;
  n->_private = nullptr;
  FreeNodeData(data);
  h->releaseKept(client);
}

}  // namespace

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

DocHolder* HolderOf(xmlDoc* doc) {
  assert(doc && doc->_private);
  return static_cast<DocHolder*>(doc->_private);
}

void AdoptDoc(xmlDoc* doc) {
  auto holder = std::make_unique<DocHolder>();
  holder->doc = doc;
  // A document type node has no place in this layer's trees (its entities
  // are expanded on load); without it every child of a document is an
  // element, a comment or a processing instruction.
  if (xmlDtd* dtd = doc->intSubset) {
    xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
    doc->intSubset = nullptr;
    xmlFreeDtd(dtd);
  }
  doc->_private = holder.release();
}

xmlDoc* NewHolderDoc() {
  InitLibrary();
  xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!doc) throw std::bad_alloc();
  AdoptDoc(doc);
  return doc;
}

std::string QualifiedName(const xmlNode* node) {
  if (node->ns && node->ns->prefix) return Str(node->ns->prefix) + ":" + Str(node->name);
  return Str(node->name);
}

bool IsWhiteSpace(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

namespace {

// Pre-order walk of a subtree: the node, an element's attributes with their
// text, then its children. Iterative, since trees built by clients may be
// deeper than the stack allows. visit returns false to stop the walk.
template <class Visit>
bool WalkSubtree(xmlNode* root, Visit&& visit) {
  auto visitAttributes = [&](xmlNode* n) {
    if (n->type != XML_ELEMENT_NODE) return true;
    for (xmlAttr* a = n->properties; a; a = a->next) {
      if (!visit(reinterpret_cast<xmlNode*>(a))) return false;
      for (xmlNode* t = a->children; t; t = t->next)
        if (!visit(t)) return false;
    }
    return true;
  };
  if (root->type == XML_ATTRIBUTE_NODE) {
    if (!visit(root)) return false;
    for (xmlNode* t = root->children; t; t = t->next)
      if (!visit(t)) return false;
    return true;
  }
  xmlNode* n = root;
  for (;;) {
    if (!visit(n) || !visitAttributes(n)) return false;
    if (n->children && n->type != XML_ENTITY_REF_NODE) {
      n = n->children;
      continue;
    }
    while (n != root && !n->next) n = n->parent;
    if (n == root) return true;
    n = n->next;
  }
}

}  // namespace

void ClearPrivate(xmlNode* tree) {
  if (tree->type == XML_DOCUMENT_NODE) {
    for (xmlNode* c = tree->children; c; c = c->next) ClearPrivate(c);
    return;
  }
  WalkSubtree(tree, [](xmlNode* n) {
    n->_private = nullptr;
    return true;
  });
}

void ReleaseKeptIn(xmlNode* tree) {
  DocHolder* h = HolderOf(tree->doc);
  if (h->keptCount == 0) return;
  WalkSubtree(tree, [h](xmlNode* n) {
    if (n->_private && static_cast<NodeData*>(n->_private)->keptIn) ReleaseKept(h, n);
    return true;
  });
}

void CollectIfUnused(xmlNode* node) {
  xmlNode* root = node;
  while (root->parent) root = root->parent;
  if (root->type == XML_DOCUMENT_NODE) return;  // still in its document's tree
  // Only Nodes and kept clients set `_private`; the root is checked first,
  // which is what ends the walk at once while a client holds the subtree it
  // is building.
  bool referenced = !WalkSubtree(root, [](xmlNode* n) {
    return n->_private == nullptr || static_cast<NodeData*>(n->_private)->handles == 0;
  });
  if (referenced) return;
  ReleaseKeptIn(root);
  if (root->type == XML_ATTRIBUTE_NODE)
    xmlFreeProp(reinterpret_cast<xmlAttr*>(root));
  else
    xmlFreeNode(root);
}

void ReleaseDocIfUnused(DocHolder* holder) {
  if (holder->handles != 0) return;
  std::unique_ptr<DocHolder> owned(holder);
  while (NodeData* data = holder->kept) {
    UnlinkKept(data);
    void* client = data->client;
    FreeNodeData(data);  // the nodes' `_private` goes with the document
    holder->releaseKept(client);
  }
  holder->doc->_private = nullptr;
  xmlFreeDoc(holder->doc);
}

}  // namespace internal

namespace {

bool IsDocument(const xmlNode* n) { return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE; }
xmlDoc* DocOf(xmlNode* n) { return IsDocument(n) ? reinterpret_cast<xmlDoc*>(n) : n->doc; }
xmlNode* AsNode(xmlDoc* d) { return reinterpret_cast<xmlNode*>(d); }
xmlNode* AsNode(xmlAttr* a) { return reinterpret_cast<xmlNode*>(a); }
xmlAttr* AsAttr(xmlNode* n) { return reinterpret_cast<xmlAttr*>(n); }

[[noreturn]] void Fail(ErrorKind kind, const std::string& message) { throw DomError(kind, message); }

xmlNode* Need(const Node& node, const char* what) {
  if (!node) Fail(ErrorKind::kInvalidArgument, std::string("The ") + what + " is null.");
  return node.Raw();
}

const char* TypeWord(xmlElementType t) {
  switch (t) {
    case XML_ELEMENT_NODE: return "element";
    case XML_ATTRIBUTE_NODE: return "attribute";
    case XML_TEXT_NODE: return "text";
    case XML_CDATA_SECTION_NODE: return "cdatasection";
    case XML_ENTITY_REF_NODE: return "entityreference";
    case XML_PI_NODE: return "processinginstruction";
    case XML_COMMENT_NODE: return "comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return "document";
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return "documenttype";
    case XML_DOCUMENT_FRAG_NODE: return "documentfragment";
    default: return "node";
  }
}

// Names of ASCII letters, digits, "_", "-" and "." (not first) are NCNames;
// others are for libxml2 to judge. Per byte: 1 when it may begin such a
// name, 2 when it may follow (a table: every element's name passes here).
constexpr std::array<uint8_t, 256> kPlainNameBytes = [] {
  std::array<uint8_t, 256> bytes{};
  for (int c = 'A'; c <= 'Z'; ++c) bytes[c] = bytes[c + ('a' - 'A')] = 3;
  bytes['_'] = 3;
  for (int c = '0'; c <= '9'; ++c) bytes[c] = 2;
  bytes['-'] = bytes['.'] = 2;
  return bytes;
}();

bool IsPlainAsciiName(std::string_view name) {
  if (name.empty() || !(kPlainNameBytes[static_cast<unsigned char>(name[0])] & 1)) return false;
  for (size_t i = 1; i < name.size(); ++i)
    if (!(kPlainNameBytes[static_cast<unsigned char>(name[i])] & 2)) return false;
  return true;
}

void CheckName(std::string_view name, const char* what) {
  if (IsPlainAsciiName(name)) return;
  std::string text(name);
  if (text.empty() || text.size() != name.size() || xmlValidateQName(X(text), 0) != 0)
    Fail(ErrorKind::kInvalidArgument, std::string("'") + text + "' is not a valid " + what + " name.");
}

bool CanHoldChildren(const xmlNode* n) {
  return n->type == XML_ELEMENT_NODE || IsDocument(n) || n->type == XML_DOCUMENT_FRAG_NODE;
}

// Refuses text holding a character that XML 1.0 cannot carry (its Char
// production), or bytes that are not UTF-8: a document holding it could be
// written but never read back.
void CheckCharacters(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b >= 0x20 && b < 0x80) {
      ++i;
      continue;
    }
    char32_t c = b;
    size_t length = 1;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
    } else if (b >= 0x80) {
      Fail(ErrorKind::kInvalidArgument, "The text is not valid UTF-8.");
    }
    if (i + length > n) Fail(ErrorKind::kInvalidArgument, "The text is not valid UTF-8.");
    for (size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) Fail(ErrorKind::kInvalidArgument, "The text is not valid UTF-8.");
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      Fail(ErrorKind::kInvalidArgument, "The text is not valid UTF-8.");
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                         (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
    if (!allowed) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      Fail(ErrorKind::kInvalidArgument,
           std::string("The text holds the character ") + code + ", which an XML document cannot hold.");
    }
    i += length;
  }
}

// Text of a node of that type, as XML can write it: the characters, and the
// sequences that would end a comment or a processing instruction early.
void CheckNodeText(xmlElementType type, std::string_view text) {
  CheckCharacters(text);
  if (type == XML_COMMENT_NODE &&
      (text.find("--") != std::string_view::npos || (!text.empty() && text.back() == '-')))
    Fail(ErrorKind::kInvalidArgument, "A comment cannot hold \"--\" or end in \"-\".");
  if (type == XML_PI_NODE && text.find("?>") != std::string_view::npos)
    Fail(ErrorKind::kInvalidArgument, "A processing instruction cannot hold \"?>\".");
}

// Elements from n up through its ancestors, n included: the depth of n in
// its tree, attached to a document or not.
size_t DepthOf(const xmlNode* n) {
  size_t depth = 0;
  for (; n; n = n->parent)
    if (n->type == XML_ELEMENT_NODE) ++depth;
  return depth;
}

// The deepest nesting of elements in n's subtree, n included; walked
// without recursion, and only until it passes `enough`.
size_t HeightOf(const xmlNode* root, size_t enough) {
  if (root->type == XML_ATTRIBUTE_NODE || root->type == XML_ENTITY_REF_NODE) return 0;
  size_t height = 0, depth = 0;
  const xmlNode* n = root;
  for (;;) {
    if (n->type == XML_ELEMENT_NODE) height = std::max(height, ++depth);
    if (height > enough) return height;
    if (n->children && n->type != XML_ENTITY_REF_NODE && (n->type == XML_ELEMENT_NODE || n == root)) {
      n = n->children;
      continue;
    }
    // Leaving n (and the ancestors it ends): their elements no longer count.
    for (;;) {
      if (n->type == XML_ELEMENT_NODE) --depth;
      if (n == root) return height;
      if (n->next) {
        n = n->next;
        break;
      }
      n = n->parent;
    }
  }
}

[[noreturn]] void FailTooDeep() {
  Fail(ErrorKind::kHierarchy, "Elements cannot be nested more than " + std::to_string(kMaxDepth) +
                                  " deep: no document could be loaded with them.");
}

[[noreturn]] void FailNoChildren(const xmlNode* parent) {
  Fail(ErrorKind::kWrongType, std::string("A node of type ") + TypeWord(parent->type) + " cannot have children.");
}

[[noreturn]] void FailSecondRoot() {
  Fail(ErrorKind::kHierarchy, "Only one top level element is allowed in an XML document.");
}

void CheckDepth(const xmlNode* parent, const xmlNode* child) {
  const size_t above = DepthOf(parent);
  if (above + HeightOf(child, kMaxDepth - std::min(above, kMaxDepth)) > kMaxDepth) FailTooDeep();
}

bool IsDeclaration(const xmlNode* n) {
  return n->type == XML_PI_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>("xml"));
}

// Concatenated text and CDATA below a node (attributes not entered).
void AppendText(const xmlNode* root, std::string* out) {
  const xmlNode* n = root->children;
  while (n) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content) out->append(reinterpret_cast<const char*>(n->content));
    } else if (n->children && n->type == XML_ELEMENT_NODE) {
      n = n->children;
      continue;
    }
    while (n != root && !n->next) n = n->parent;
    if (n == root) return;
    n = n->next;
  }
}

// Takes a node out of its parent. An element's references to namespaces
// declared above it are kept valid (libxml2 moves them to the document).
void Unlink(xmlNode* n) {
  if (!n->parent) return;
  ++HolderOf(n->doc)->version;
  if (n->type == XML_ELEMENT_NODE && HolderOf(n->doc)->usesNamespaces &&
      xmlDOMWrapRemoveNode(nullptr, n->doc, n, 0) == 0)
    return;
  xmlUnlinkNode(n);
}

uint64_t CountHandles(xmlNode* root) {
  uint64_t count = 0;
  WalkSubtree(root, [&](xmlNode* n) {
    if (n->_private) count += static_cast<NodeData*>(n->_private)->handles;
    return true;
  });
  return count;
}

// Moves an unlinked node (and what is below it) into another document,
// carrying the count of the Nodes that refer into it.
void BringInto(xmlNode* n, xmlDoc* target) {
  if (n->doc == target) return;
  DocHolder* from = HolderOf(n->doc);
  DocHolder* to = HolderOf(target);
  ReleaseKeptIn(n);  // kept clients stay with the document they were kept in
  uint64_t count = CountHandles(n);
  if (xmlDOMWrapAdoptNode(nullptr, n->doc, n, target, nullptr, 0) != 0)
    Fail(ErrorKind::kInvalidArgument, "The node cannot be moved to another document.");
  from->handles -= count;
  to->handles += count;
  to->usesNamespaces = to->usesNamespaces || from->usesNamespaces;
  ReleaseDocIfUnused(from);
}

// Links an unlinked node before `reference` (null: at the end). libxml2's
// own insertion functions merge adjacent text nodes and free the one added,
// which would leave a client's handle dangling; this never does.
void Link(xmlNode* parent, xmlNode* child, xmlNode* reference) {
  ++HolderOf(DocOf(parent))->version;
  child->parent = parent;
  if (!reference) {
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last)
      parent->last->next = child;
    else
      parent->children = child;
    parent->last = child;
  } else {
    child->next = reference;
    child->prev = reference->prev;
    if (reference->prev)
      reference->prev->next = child;
    else
      parent->children = child;
    reference->prev = child;
  }
}

void CheckChild(xmlNode* parent, xmlNode* child, xmlNode* reference, xmlNode* replaced) {
  if (!CanHoldChildren(parent)) FailNoChildren(parent);
  switch (child->type) {
    case XML_ELEMENT_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE: break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
      if (IsDocument(parent)) Fail(ErrorKind::kHierarchy, "Text cannot be inserted at the top level of a document.");
      break;
    default:
      Fail(ErrorKind::kHierarchy, std::string("A node of type ") + TypeWord(child->type) + " cannot be inserted here.");
  }
  for (xmlNode* p = parent; p; p = p->parent)
    if (p == child) Fail(ErrorKind::kHierarchy, "A node cannot be inserted below itself.");
  CheckDepth(parent, child);
  if (IsDeclaration(child)) {
    bool first = IsDocument(parent) && (reference ? reference == parent->children : !parent->children ||
                                                                                         parent->children == replaced);
    if (!first) Fail(ErrorKind::kHierarchy, "The XML declaration can only be the first node of a document.");
  }
  if (IsDocument(parent) && child->type == XML_ELEMENT_NODE) {
    for (xmlNode* c = parent->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && c != child && c != replaced) FailSecondRoot();
  }
}

// CheckChild for an element made for appending, with no children of its own
// (it can be no ancestor, declaration or deeper tree).
void CheckNewElement(xmlNode* parent) {
  if (!CanHoldChildren(parent)) FailNoChildren(parent);
  if (DepthOf(parent) + 1 > kMaxDepth) FailTooDeep();
  if (IsDocument(parent))
    for (xmlNode* c = parent->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) FailSecondRoot();
}

// Links a node of the parent's document before `reference` (null: at the
// end). References to namespaces declared above the node's old place are
// pointed at declarations in scope here (or declared on the node).
void LinkInDocument(xmlNode* parent, xmlNode* child, xmlNode* reference) {
  Link(parent, child, reference);
  if (child->type == XML_ELEMENT_NODE && HolderOf(DocOf(parent))->usesNamespaces)
    xmlDOMWrapReconcileNamespaces(nullptr, child, 0);
}

void InsertOne(xmlNode* parent, xmlNode* child, xmlNode* reference, xmlNode* replaced) {
  if (child == reference) return;
  CheckChild(parent, child, reference, replaced);
  Unlink(child);
  BringInto(child, DocOf(parent));
  LinkInDocument(parent, child, reference);
}

// Inserts a node, or the children of a fragment, before `reference`.
void Insert(xmlNode* parent, xmlNode* child, xmlNode* reference, xmlNode* replaced) {
  if (child->type != XML_DOCUMENT_FRAG_NODE) {
    InsertOne(parent, child, reference, replaced);
    return;
  }
  if (child == parent) Fail(ErrorKind::kHierarchy, "A node cannot be inserted below itself.");
  std::vector<Node> moving;
  for (xmlNode* c = child->children; c; c = c->next) moving.push_back(Node::FromRaw(c));
  for (const Node& c : moving) InsertOne(parent, c.Raw(), reference, replaced);
}

void ReplaceChildren(xmlNode* parent, std::string_view text) {
  CheckCharacters(text);
  while (xmlNode* c = parent->children) {
    Unlink(c);
    CollectIfUnused(c);
  }
  if (text.empty()) return;
  xmlNode* t = xmlNewDocTextLen(parent->doc, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
  if (!t) throw std::bad_alloc();
  Link(parent, t, nullptr);
}

xmlAttr* FindAttribute(const xmlNode* element, std::string_view name) {
  if (element->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttr* a = element->properties; a; a = a->next)
    if (QualifiedName(AsNode(a)) == name) return a;
  return nullptr;
}

xmlNode* RequireElement(const Node& node) {
  xmlNode* n = Need(node, "node");
  if (n->type != XML_ELEMENT_NODE) Fail(ErrorKind::kWrongType, "The node is not an element.");
  return n;
}

xmlDoc* RequireDocument(const Node& node) {
  xmlNode* n = Need(node, "node");
  if (!IsDocument(n)) Fail(ErrorKind::kWrongType, "The node is not a document.");
  return reinterpret_cast<xmlDoc*>(n);
}

constexpr char kDataTypeNamespace[] = "urn:schemas-microsoft-com:datatypes";

xmlAttr* FindDataTypeAttribute(const xmlNode* element) {
  for (xmlAttr* a = element->properties; a; a = a->next)
    if (a->ns && xmlStrEqual(a->name, reinterpret_cast<const xmlChar*>("dt")) &&
        xmlStrEqual(a->ns->href, reinterpret_cast<const xmlChar*>(kDataTypeNamespace)))
      return a;
  return nullptr;
}

// UTF-8 <-> UTF-16 for the character-data members.
std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (len == 1) {
      cp = c < 0x80 ? c : 0xFFFD;
    } else if (i + len <= s.size()) {
      cp = c & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string_view View(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

bool IsCharacterData(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE || n->type == XML_COMMENT_NODE ||
         n->type == XML_PI_NODE;
}

}  // namespace

// ---- Handles ---------------------------------------------------------------------

Node& Node::operator=(const Node& other) {
  if (this != &other) {
    Node copy(other);
    std::swap(node_, copy.node_);
  }
  return *this;
}

Node Node::FromRaw(xmlNode* node) {
  Node r;
  r.node_ = node;
  r.Acquire();
  return r;
}

void Node::Acquire() {
  if (!node_) return;
  if (IsDocument(node_)) {
    DocHolder* h = HolderOf(reinterpret_cast<xmlDoc*>(node_));
    ++h->docHandles;
    ++h->handles;
    return;
  }
  DocHolder* h = HolderOf(node_->doc);
  auto* data = static_cast<NodeData*>(node_->_private);
  if (!data) {
    data = NewNodeData();
    node_->_private = data;
  }
  ++data->handles;
  ++h->handles;
}

void Node::ReleaseHandle() {
  xmlNode* node = std::exchange(node_, nullptr);
  if (!node) return;
  if (IsDocument(node)) {
    DocHolder* h = HolderOf(reinterpret_cast<xmlDoc*>(node));
    --h->docHandles;
    --h->handles;
    assert(h->docHandles > 0 || !h->client);
    ReleaseDocIfUnused(h);
    return;
  }
  DocHolder* h = HolderOf(node->doc);
  auto* data = static_cast<NodeData*>(node->_private);
  assert(data && data->handles > 0);
  if (--data->handles == 0) {
    if (!data->keptIn) {
      assert(!data->client);
      node->_private = nullptr;
      FreeNodeData(data);
    }
    CollectIfUnused(node);
  }
  --h->handles;
  ReleaseDocIfUnused(h);
}

void* Node::Client() const {
  if (!node_) return nullptr;
  if (IsDocument(node_)) return HolderOf(reinterpret_cast<xmlDoc*>(node_))->client;
  return static_cast<NodeData*>(node_->_private)->client;
}

bool Node::ClientKept() const {
  return node_ && !IsDocument(node_) && static_cast<NodeData*>(node_->_private)->keptIn;
}

bool Node::KeepClient(void (*release)(void* client)) {
  xmlNode* n = node_;
  if (!n || n->type != XML_ELEMENT_NODE || !release) return false;
  auto* data = static_cast<NodeData*>(n->_private);
  DocHolder* h = HolderOf(n->doc);
  // Giving up this Node must leave the document alive and the element in it,
  // so that nothing is freed here.
  if (!data->client || data->keptIn || h->handles < 2 || h->keptCount >= kMaxKeptClients) return false;
  xmlNode* root = n;
  while (root->parent) root = root->parent;
  if (!IsDocument(root)) return false;
  LinkKept(h, data);
  h->releaseKept = release;
  node_ = nullptr;
  --data->handles;
  --h->handles;
  return true;
}

void Node::ResumeClient() const {
  if (!ClientKept()) return;
  auto* data = static_cast<NodeData*>(node_->_private);
  assert(data->keptIn == HolderOf(node_->doc));  // kept clients never change documents
  UnlinkKept(data);
}

void Node::SetClient(void* client) const {
  assert(node_);
  if (IsDocument(node_))
    HolderOf(reinterpret_cast<xmlDoc*>(node_))->client = client;
  else
    static_cast<NodeData*>(node_->_private)->client = client;
}

uint64_t Node::DocumentVersion() const { return node_ ? HolderOf(DocOf(node_))->version : 0; }

// ---- Properties ------------------------------------------------------------------

NodeType Node::Type() const {
  if (!node_) return NodeType::kNone;
  switch (node_->type) {
    case XML_ELEMENT_NODE: return NodeType::kElement;
    case XML_ATTRIBUTE_NODE: return NodeType::kAttribute;
    case XML_TEXT_NODE: return NodeType::kText;
    case XML_CDATA_SECTION_NODE: return NodeType::kCData;
    case XML_ENTITY_REF_NODE: return NodeType::kEntityReference;
    case XML_PI_NODE: return NodeType::kProcessingInstruction;
    case XML_COMMENT_NODE: return NodeType::kComment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return NodeType::kDocument;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return NodeType::kDocumentType;
    case XML_DOCUMENT_FRAG_NODE: return NodeType::kDocumentFragment;
    default: return NodeType::kNone;
  }
}

std::string Node::TypeString() const { return node_ ? TypeWord(node_->type) : ""; }

std::string Node::Name() const {
  xmlNode* n = Need(*this, "node");
  switch (n->type) {
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return "#document";
    case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return QualifiedName(n);
    default: return Str(n->name);
  }
}

bool Node::Value(std::string* out) const {
  xmlNode* n = Need(*this, "node");
  out->clear();
  if (n->type == XML_ELEMENT_NODE || IsDocument(n) || n->type == XML_DOCUMENT_FRAG_NODE) return false;
  *out = Text();
  return true;
}

void Node::SetValue(std::string_view value) {
  xmlNode* n = Need(*this, "node");
  if (n->type == XML_ELEMENT_NODE || IsDocument(n) || n->type == XML_DOCUMENT_FRAG_NODE)
    Fail(ErrorKind::kWrongType, std::string("The value of a node of type ") + TypeWord(n->type) + " cannot be set.");
  SetText(value);
}

std::string Node::Text() const {
  xmlNode* n = Need(*this, "node");
  std::string out;
  if (n->type == XML_ATTRIBUTE_NODE) {
    for (xmlNode* t = n->children; t; t = t->next)
      if (t->content) out += reinterpret_cast<const char*>(t->content);
  } else if (IsCharacterData(n)) {
    out = Str(n->content);
  } else {
    AppendText(n, &out);
  }
  return out;
}

std::string_view Node::NameView(std::string* scratch) const {
  xmlNode* n = Need(*this, "node");
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && !(n->ns && n->ns->prefix) && n->name)
    return reinterpret_cast<const char*>(n->name);
  *scratch = Name();
  return *scratch;
}

std::string_view Node::TextView(std::string* scratch) const {
  xmlNode* n = Need(*this, "node");
  const xmlNode* piece = nullptr;
  if (IsCharacterData(n))
    piece = n;
  else if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->children && !n->children->next &&
           (n->children->type == XML_TEXT_NODE || n->children->type == XML_CDATA_SECTION_NODE))
    piece = n->children;
  if (piece) return piece->content ? reinterpret_cast<const char*>(piece->content) : "";
  *scratch = Text();
  return *scratch;
}

void Node::SetText(std::string_view text) {
  xmlNode* n = Need(*this, "node");
  if (IsDocument(n)) Fail(ErrorKind::kWrongType, "The text of a document cannot be set.");
  if (IsCharacterData(n)) {
    CheckNodeText(n->type, text);
    std::string copy(text);
    xmlNodeSetContent(n, X(copy));
    return;
  }
  if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_FRAG_NODE) {
    ReplaceChildren(n, text);
    return;
  }
  Fail(ErrorKind::kWrongType, std::string("The text of a node of type ") + TypeWord(n->type) + " cannot be set.");
}

std::string Node::Prefix() const {
  xmlNode* n = Need(*this, "node");
  if (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE) return "";
  if (n->ns) return Str(n->ns->prefix);
  std::string name = Str(n->name);
  size_t colon = name.find(':');
  return colon == std::string::npos ? "" : name.substr(0, colon);
}

std::string Node::BaseName() const {
  xmlNode* n = Need(*this, "node");
  if (n->type == XML_PI_NODE) return Str(n->name);
  if (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE) return "";
  std::string name = Str(n->name);
  size_t colon = n->ns ? std::string::npos : name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string Node::NamespaceUri() const {
  xmlNode* n = Need(*this, "node");
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns) return Str(n->ns->href);
  return "";
}

// ---- Navigation ------------------------------------------------------------------

Node Node::Parent() const {
  xmlNode* n = Need(*this, "node");
  if (n->type == XML_ATTRIBUTE_NODE || IsDocument(n)) return Node();
  return FromRaw(n->parent);
}

Node Node::FirstChild() const {
  xmlNode* n = Need(*this, "node");
  return n->type == XML_ENTITY_REF_NODE ? Node() : FromRaw(n->children);
}

Node Node::LastChild() const {
  xmlNode* n = Need(*this, "node");
  return n->type == XML_ENTITY_REF_NODE ? Node() : FromRaw(n->last);
}

Node Node::PreviousSibling() const {
  xmlNode* n = Need(*this, "node");
  return n->type == XML_ATTRIBUTE_NODE || IsDocument(n) ? Node() : FromRaw(n->prev);
}

Node Node::NextSibling() const {
  xmlNode* n = Need(*this, "node");
  return n->type == XML_ATTRIBUTE_NODE || IsDocument(n) ? Node() : FromRaw(n->next);
}

bool Node::HasChildNodes() const { return static_cast<bool>(FirstChild()); }

Node Node::ChildElement(std::string_view name) const {
  xmlNode* n = Need(*this, "node");
  if (n->type == XML_ENTITY_REF_NODE) return Node();
  for (xmlNode* c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (c->ns && c->ns->prefix ? QualifiedName(c) == name : View(c->name) == name) return FromRaw(c);
  }
  return Node();
}

size_t Node::ChildCount() const {
  xmlNode* n = Need(*this, "node");
  if (n->type == XML_ENTITY_REF_NODE) return 0;
  size_t count = 0;
  for (xmlNode* c = n->children; c; c = c->next) ++count;
  return count;
}

Node Node::ChildAt(size_t index) const {
  xmlNode* n = Need(*this, "node");
  if (n->type == XML_ENTITY_REF_NODE) return Node();
  xmlNode* c = n->children;
  for (; c && index > 0; --index) c = c->next;
  return FromRaw(c);
}

std::vector<Node> Node::Children() const {
  std::vector<Node> out;
  for (Node c = FirstChild(); c; c = c.NextSibling()) out.push_back(c);
  return out;
}

Node Node::OwnerDocument() const {
  xmlNode* n = Need(*this, "node");
  return IsDocument(n) ? Node() : FromRaw(AsNode(n->doc));
}

// ---- Tree changes ----------------------------------------------------------------

Node Node::AppendChild(const Node& child) { return InsertBefore(child, Node()); }

Node Node::InsertBefore(const Node& child, const Node& reference) {
  xmlNode* parent = Need(*this, "node");
  xmlNode* c = Need(child, "new child");
  xmlNode* r = reference.Raw();
  if (!CanHoldChildren(parent)) FailNoChildren(parent);
  if (r && r->parent != parent) Fail(ErrorKind::kNotAChild, "The reference node is not a child of this node.");
  Node keep(child);
  Insert(parent, c, r, nullptr);
  return keep;
}

Node Node::ReplaceChild(const Node& newChild, const Node& oldChild) {
  xmlNode* parent = Need(*this, "node");
  xmlNode* c = Need(newChild, "new child");
  xmlNode* old = Need(oldChild, "old child");
  if (old->parent != parent || old->type == XML_ATTRIBUTE_NODE)
    Fail(ErrorKind::kNotAChild, "The node to replace is not a child of this node.");
  Node removed(oldChild);
  if (c == old) return removed;
  Insert(parent, c, old, old);
  Unlink(old);
  return removed;
}

Node Node::RemoveChild(const Node& child) {
  xmlNode* parent = Need(*this, "node");
  xmlNode* c = Need(child, "child");
  if (c->parent != parent || c->type == XML_ATTRIBUTE_NODE)
    Fail(ErrorKind::kNotAChild, "The node to remove is not a child of this node.");
  Node removed(child);
  Unlink(c);
  return removed;
}

Node Node::Clone(bool deep) const {
  xmlNode* n = Need(*this, "node");
  if (IsDocument(n)) {
    xmlDoc* copy = xmlCopyDoc(reinterpret_cast<xmlDoc*>(n), deep ? 1 : 0);
    if (!copy) throw std::bad_alloc();
    ClearPrivate(AsNode(copy));
    AdoptDoc(copy);
    HolderOf(copy)->usesNamespaces = HolderOf(reinterpret_cast<xmlDoc*>(n))->usesNamespaces;
    return FromRaw(AsNode(copy));
  }
  xmlNode* copy = xmlDocCopyNode(n, n->doc, deep ? 1 : 2);
  if (!copy) throw std::bad_alloc();
  ClearPrivate(copy);
  return FromRaw(copy);
}

// ---- Elements and attributes ------------------------------------------------------

bool Node::GetAttribute(std::string_view name, std::string* value) const {
  xmlNode* n = RequireElement(*this);
  value->clear();
  if (xmlAttr* a = FindAttribute(n, name)) {
    *value = FromRaw(AsNode(a)).Text();
    return true;
  }
  // Namespace declarations read as the attributes they were written as.
  for (xmlNs* ns = n->nsDef; ns; ns = ns->next) {
    std::string written = ns->prefix ? "xmlns:" + Str(ns->prefix) : "xmlns";
    if (written == name) {
      *value = Str(ns->href);
      return true;
    }
  }
  return false;
}

namespace {

// An element named `name` (already checked), outside the tree.
xmlNode* NewElementNode(xmlDoc* doc, std::string_view name) {
  xmlChar* owned = xmlStrndup(reinterpret_cast<const xmlChar*>(name.data()), static_cast<int>(name.size()));
  if (!owned) throw std::bad_alloc();
  xmlNode* e = xmlNewDocNodeEatName(doc, nullptr, owned, nullptr);  // takes `owned`, even on failure
  if (!e) throw std::bad_alloc();
  return e;
}

void SetAttributeOf(xmlNode* n, std::string_view name, std::string_view value) {
  if (xmlAttr* a = FindAttribute(n, name)) {
    ReplaceChildren(AsNode(a), value);
    return;
  }
  CheckName(name, "attribute");
  CheckCharacters(value);
  std::string text(value), qname(name);
  size_t colon = qname.find(':');
  std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
  std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
  if (qname == "xmlns" || prefix == "xmlns") {
    if (!xmlNewNs(n, X(text), prefix.empty() ? nullptr : X(local)))
      Fail(ErrorKind::kInvalidArgument, "The namespace declaration " + qname + " cannot be added.");
    HolderOf(n->doc)->usesNamespaces = true;
    return;
  }
  xmlNs* ns = prefix.empty() ? nullptr : xmlSearchNs(n->doc, n, X(prefix));
  xmlAttr* a = ns ? xmlNewNsProp(n, ns, X(local), X(text)) : xmlNewProp(n, X(qname), X(text));
  if (!a) throw std::bad_alloc();
}

}  // namespace

void Node::SetAttribute(std::string_view name, std::string_view value) { SetAttributeOf(RequireElement(*this), name, value); }

void Node::RemoveAttribute(std::string_view name) {
  xmlNode* n = RequireElement(*this);
  if (xmlAttr* a = FindAttribute(n, name)) {
    xmlUnlinkNode(AsNode(a));
    CollectIfUnused(AsNode(a));
  }
}

Node Node::GetAttributeNode(std::string_view name) const {
  return FromRaw(AsNode(FindAttribute(RequireElement(*this), name)));
}

Node Node::SetAttributeNode(const Node& attribute) {
  xmlNode* n = RequireElement(*this);
  xmlNode* a = Need(attribute, "attribute");
  if (a->type != XML_ATTRIBUTE_NODE) Fail(ErrorKind::kWrongType, "The node is not an attribute.");
  if (a->parent == n) return Node();
  if (a->parent) Fail(ErrorKind::kHierarchy, "The attribute belongs to another element.");
  Node keep(attribute);
  Node replaced = FromRaw(AsNode(FindAttribute(n, QualifiedName(a))));
  if (replaced) xmlUnlinkNode(replaced.Raw());
  BringInto(a, n->doc);
  xmlAttr* attr = AsAttr(a);
  attr->parent = n;
  attr->next = nullptr;
  attr->prev = nullptr;
  if (!n->properties) {
    n->properties = attr;
  } else {
    xmlAttr* last = n->properties;
    while (last->next) last = last->next;
    last->next = attr;
    attr->prev = last;
  }
  return replaced;
}

Node Node::RemoveAttributeNode(const Node& attribute) {
  xmlNode* n = RequireElement(*this);
  xmlNode* a = Need(attribute, "attribute");
  if (a->type != XML_ATTRIBUTE_NODE || a->parent != n)
    Fail(ErrorKind::kNotAChild, "The attribute does not belong to this element.");
  Node removed(attribute);
  xmlUnlinkNode(a);
  return removed;
}

std::vector<Node> Node::Attributes() const {
  std::vector<Node> out;
  xmlNode* n = Need(*this, "node");
  if (n->type != XML_ELEMENT_NODE) return out;
  for (xmlAttr* a = n->properties; a; a = a->next) out.push_back(FromRaw(AsNode(a)));
  return out;
}

size_t Node::AttributeCount() const {
  xmlNode* n = Need(*this, "node");
  size_t count = 0;
  if (n->type == XML_ELEMENT_NODE)
    for (xmlAttr* a = n->properties; a; a = a->next) ++count;
  return count;
}

Node Node::AttributeAt(size_t index) const {
  xmlNode* n = Need(*this, "node");
  if (n->type != XML_ELEMENT_NODE) return Node();
  xmlAttr* a = n->properties;
  for (; a && index > 0; --index) a = a->next;
  return FromRaw(AsNode(a));
}

bool Node::DataType(std::string* type) const {
  xmlNode* n = Need(*this, "node");
  type->clear();
  if (n->type != XML_ELEMENT_NODE) return false;
  xmlAttr* a = FindDataTypeAttribute(n);
  if (!a) return false;
  *type = FromRaw(AsNode(a)).Text();
  return true;
}

void Node::SetDataType(std::string_view type) {
  xmlNode* n = RequireElement(*this);
  xmlAttr* existing = FindDataTypeAttribute(n);
  if (type.empty()) {
    if (existing) {
      xmlUnlinkNode(AsNode(existing));
      CollectIfUnused(AsNode(existing));
    }
    return;
  }
  CheckCharacters(type);
  if (existing) {
    ReplaceChildren(AsNode(existing), type);
    return;
  }
  xmlNs* ns = xmlSearchNsByHref(n->doc, n, reinterpret_cast<const xmlChar*>(kDataTypeNamespace));
  if (!ns) ns = xmlNewNs(n, reinterpret_cast<const xmlChar*>(kDataTypeNamespace), reinterpret_cast<const xmlChar*>("dt"));
  if (!ns) Fail(ErrorKind::kInvalidArgument, "The data type namespace cannot be declared on this element.");
  HolderOf(n->doc)->usesNamespaces = true;
  std::string text(type);
  if (!xmlNewNsProp(n, ns, reinterpret_cast<const xmlChar*>("dt"), X(text))) throw std::bad_alloc();
}

// ---- Character data ----------------------------------------------------------------

std::u16string Node::Data16() const { return ToUtf16(Text()); }

void Node::SetData16(std::u16string_view data) { SetText(ToUtf8(data)); }

Node Node::SplitText(size_t offset16) {
  xmlNode* n = Need(*this, "node");
  if (n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE)
    Fail(ErrorKind::kWrongType, "Only text can be split.");
  std::u16string data = Data16();
  if (offset16 > data.size()) Fail(ErrorKind::kInvalidArgument, "The offset is past the end of the text.");
  std::string tail = ToUtf8(std::u16string_view(data).substr(offset16));
  SetData16(std::u16string_view(data).substr(0, offset16));
  xmlNode* t = n->type == XML_TEXT_NODE
                   ? xmlNewDocTextLen(n->doc, X(tail), static_cast<int>(tail.size()))
                   : xmlNewCDataBlock(n->doc, X(tail), static_cast<int>(tail.size()));
  if (!t) throw std::bad_alloc();
  if (n->parent) Link(n->parent, t, n->next);
  return FromRaw(t);
}

// ---- Documents --------------------------------------------------------------------

void CheckText(std::string_view text) { CheckNodeText(XML_TEXT_NODE, text); }

bool IsNcName(std::string_view name) {
  if (IsPlainAsciiName(name)) return true;
  if (name.empty() || name.find(':') != name.npos || name.find('\0') != name.npos) return false;
  const std::string text(name);
  return xmlValidateNCName(X(text), 0) == 0;
}

Node NewDocument() { return Node::FromRaw(AsNode(NewHolderDoc())); }

Node Node::DocumentElement() const { return FromRaw(xmlDocGetRootElement(RequireDocument(*this))); }

void Node::SetDocumentElement(const Node& element) {
  RequireDocument(*this);
  if (Need(element, "element")->type != XML_ELEMENT_NODE) Fail(ErrorKind::kWrongType, "The node is not an element.");
  if (Node root = DocumentElement())
    ReplaceChild(element, root);
  else
    AppendChild(element);
}

Node Node::CreateElement(std::string_view name) const {
  xmlDoc* doc = RequireDocument(*this);
  CheckName(name, "element");
  return FromRaw(NewElementNode(doc, name));
}

// The new element is made, filled and linked here, without the handles and
// the checks of a node that may come from anywhere.
Node Node::AppendElement(std::string_view name) {
  xmlNode* parent = Need(*this, "node");
  CheckName(name, "element");
  CheckNewElement(parent);
  xmlNode* e = NewElementNode(DocOf(parent), name);
  LinkInDocument(parent, e, nullptr);
  return FromRaw(e);
}

void Node::AppendTextElement(std::string_view name, std::string_view text) {
  xmlNode* parent = Need(*this, "node");
  CheckName(name, "element");
  CheckCharacters(text);
  CheckNewElement(parent);
  xmlDoc* doc = DocOf(parent);
  xmlNode* e = NewElementNode(doc, name);
  xmlNode* t = xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(text.empty() ? "" : text.data()),
                                static_cast<int>(text.size()));
  if (!t) {
    xmlFreeNode(e);
    throw std::bad_alloc();
  }
  Link(e, t, nullptr);
  LinkInDocument(parent, e, nullptr);
}

void Node::AppendElementWithAttribute(std::string_view name, std::string_view attribute, std::string_view value) {
  xmlNode* parent = Need(*this, "node");
  CheckName(name, "element");
  xmlNode* e = NewElementNode(DocOf(parent), name);
  try {
    SetAttributeOf(e, attribute, value);
    CheckNewElement(parent);
  } catch (...) {
    xmlFreeNode(e);
    throw;
  }
  LinkInDocument(parent, e, nullptr);
}

Node Node::CreateAttribute(std::string_view name) const {
  xmlDoc* doc = RequireDocument(*this);
  CheckName(name, "attribute");
  std::string text(name);
  xmlAttr* a = xmlNewDocProp(doc, X(text), nullptr);
  if (!a) throw std::bad_alloc();
  return FromRaw(AsNode(a));
}

Node Node::CreateTextNode(std::string_view text) const {
  xmlDoc* doc = RequireDocument(*this);
  CheckNodeText(XML_TEXT_NODE, text);
  xmlNode* t = xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
  if (!t) throw std::bad_alloc();
  return FromRaw(t);
}

Node Node::CreateCDataSection(std::string_view text) const {
  xmlDoc* doc = RequireDocument(*this);
  CheckNodeText(XML_CDATA_SECTION_NODE, text);
  xmlNode* t = xmlNewCDataBlock(doc, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
  if (!t) throw std::bad_alloc();
  return FromRaw(t);
}

Node Node::CreateComment(std::string_view text) const {
  xmlDoc* doc = RequireDocument(*this);
  CheckNodeText(XML_COMMENT_NODE, text);
  std::string copy(text);
  xmlNode* c = xmlNewDocComment(doc, X(copy));
  if (!c) throw std::bad_alloc();
  return FromRaw(c);
}

Node Node::CreateProcessingInstruction(std::string_view target, std::string_view data) const {
  xmlDoc* doc = RequireDocument(*this);
  std::string name(target), copy(data);
  CheckNodeText(XML_PI_NODE, data);
  if (!IsNcName(name))
    Fail(ErrorKind::kInvalidArgument, "'" + name + "' is not a valid processing instruction target.");
  xmlNode* pi = xmlNewDocPI(doc, X(name), copy.empty() ? nullptr : X(copy));
  if (!pi) throw std::bad_alloc();
  return FromRaw(pi);
}

Node Node::CreateDocumentFragment() const {
  xmlNode* f = xmlNewDocFragment(RequireDocument(*this));
  if (!f) throw std::bad_alloc();
  return FromRaw(f);
}

Node Node::ImportNode(const Node& node, bool deep) const {
  xmlDoc* doc = RequireDocument(*this);
  xmlNode* source = Need(node, "node");
  if (IsDocument(source)) Fail(ErrorKind::kWrongType, "A document cannot be imported.");
  xmlNode* copy = xmlDocCopyNode(source, doc, deep ? 1 : 2);
  if (!copy) throw std::bad_alloc();
  ClearPrivate(copy);
  if (HolderOf(source->doc)->usesNamespaces) HolderOf(doc)->usesNamespaces = true;
  return FromRaw(copy);
}

std::vector<Node> Node::GetElementsByTagName(std::string_view name) const {
  xmlNode* root = Need(*this, "node");
  std::vector<Node> out;
  xmlNode* n = root->children;
  while (n && root->type != XML_ENTITY_REF_NODE) {
    if (n->type == XML_ELEMENT_NODE) {
      if (name == "*" || QualifiedName(n) == name) out.push_back(FromRaw(n));
      if (n->children) {
        n = n->children;
        continue;
      }
    }
    while (n != root && !n->next) n = n->parent;
    if (n == root) break;
    n = n->next;
  }
  return out;
}

std::string Node::Xml() const {
  std::string out;
  Serialize(Need(*this, "node"), false, &out);
  return out;
}

Node Node::SelectSingleNode(std::string_view expression) const {
  std::vector<xmlNode*> found = Select(Need(*this, "node"), expression, true);
  return found.empty() ? Node() : FromRaw(found.front());
}

std::vector<Node> Node::SelectNodes(std::string_view expression) const {
  std::vector<Node> out;
  for (xmlNode* n : Select(Need(*this, "node"), expression, false)) out.push_back(FromRaw(n));
  return out;
}

}  // namespace zov::xml
