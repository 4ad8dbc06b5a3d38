// Loading documents: libxml2's parser with the safe options, then the tree
// made to look as MSXML shows it: internal entity references replaced by
// their content, references to external or unknown entities dropped,
// white-space-only text removed, and the XML declaration kept as the
// document's first node, as written.
//
// Safety: no network (XML_PARSE_NONET), no DTD loading and no entity
// substitution by the parser (neither XML_PARSE_DTDLOAD nor XML_PARSE_NOENT,
// so external entities are never read), and libxml2's default limits on
// depth, sizes and entity amplification (no XML_PARSE_HUGE).
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/xml/dom.h"
#include "platform/xml/dom_internal.h"

namespace zov::xml {

using namespace internal;

namespace {

// More expanded entity content than this fails the load, whatever the parser
// allowed, since the expansion below copies content once per reference: a
// few bytes of references can otherwise ask for gigabytes. Nodes are counted
// at every depth; the bytes are the text the copies carry, attribute values
// included, and their limit is the parser's own for one text.
constexpr size_t kMaxExpandedNodes = 1000000;
constexpr size_t kMaxExpandedBytes = 10000000;

struct Capture {
  ParseError* error = nullptr;
  bool have = false;
  std::string_view input;
};
thread_local Capture* t_capture = nullptr;

std::string LineOf(std::string_view input, int line) {
  if (line <= 0) return "";
  size_t start = 0;
  for (int k = 1; k < line; ++k) {
    size_t nl = input.find('\n', start);
    if (nl == std::string_view::npos) return "";
    start = nl + 1;
  }
  size_t end = input.find('\n', start);
  std::string text(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// The first error of a parse is its reason; the later ones follow from it.
void OnParseError(void*, xmlError* e) {
  Capture* c = t_capture;
  if (!c || c->have || !e || e->level < XML_ERR_ERROR) return;
  c->have = true;
  ParseError& out = *c->error;
  out.code = e->code;
  out.line = e->line;
  out.column = e->int2;
  out.reason = Str(reinterpret_cast<const xmlChar*>(e->message));
  while (!out.reason.empty() && (out.reason.back() == '\n' || out.reason.back() == ' ')) out.reason.pop_back();
  if (auto* ctxt = static_cast<xmlParserCtxt*>(e->ctxt); ctxt && ctxt->input && ctxt->input->base)
    out.filePos = static_cast<long>(ctxt->input->consumed + (ctxt->input->cur - ctxt->input->base));
  out.srcText = LineOf(c->input, e->line);
}

// The data of the declaration as written ("version=\"1.0\" ..."), read from
// the input; libxml2 keeps only its parsed values.
bool DeclarationData(std::string_view bytes, std::string* data) {
  std::string head;
  if (bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) == 0xFF || static_cast<unsigned char>(bytes[0]) == 0xFE) &&
      (static_cast<unsigned char>(bytes[1]) == 0xFE || static_cast<unsigned char>(bytes[1]) == 0xFF)) {
    // UTF-16 with a byte-order mark: the declaration is ASCII, one unit each.
    bool little = static_cast<unsigned char>(bytes[0]) == 0xFF;
    for (size_t i = 2; i + 1 < bytes.size() && head.size() < 512; i += 2) {
      unsigned char lo = little ? bytes[i] : bytes[i + 1], hi = little ? bytes[i + 1] : bytes[i];
      if (hi != 0 || lo >= 0x80) break;
      head += static_cast<char>(lo);
    }
  } else {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    head = std::string(bytes.substr(0, 512));
  }
  if (head.size() < 6 || head.compare(0, 5, "<?xml") != 0) return false;
  char after = head[5];
  if (after != ' ' && after != '\t' && after != '\r' && after != '\n') return false;
  size_t end = head.find("?>");
  if (end == std::string::npos) return false;
  std::string text = head.substr(6, end - 6);
  size_t first = text.find_first_not_of(" \t\r\n");
  size_t last = text.find_last_not_of(" \t\r\n");
  *data = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  return true;
}

// Walks the parsed tree once. Recursion is bounded by the parser's own
// depth limit, which entity content also counts against.
class TreePreparer {
 public:
  TreePreparer(xmlDoc* doc, const LoadOptions& options) : doc_(doc), options_(options) {}

  // False when the entity expansion went over its limit.
  bool Run() { return Prepare(reinterpret_cast<xmlNode*>(doc_)); }
  bool UsesNamespaces() const { return usesNamespaces_; }

 private:
  bool Prepare(xmlNode* parent) {
    // Entity references first, so that their text joins its neighbours
    // before white space is judged.
    bool expanded = false;
    for (xmlNode* c = parent->children; c;) {
      if (c->type != XML_ENTITY_REF_NODE) {
        c = c->next;
        continue;
      }
      expanded = true;
      c = Expand(c);
      if (overLimit_) return false;
    }
    if (expanded) MergeText(parent);
    for (xmlNode* c = parent->children; c;) {
      xmlNode* next = c->next;
      if (c->type == XML_ELEMENT_NODE) {
        if (c->nsDef || c->ns) usesNamespaces_ = true;
        for (xmlAttr* a = c->properties; a; a = a->next) {
          if (a->ns) usesNamespaces_ = true;
          FlattenAttribute(a);
          if (overLimit_) return false;
        }
        if (!Prepare(c)) return false;
      } else if (c->type == XML_TEXT_NODE && !options_.preserveWhiteSpace && IsWhiteSpace(Str(c->content)) &&
                 xmlNodeGetSpacePreserve(parent) != 1) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
      }
      c = next;
    }
    return true;
  }

  // Puts copies of an internal entity's content in place of the reference
  // and returns the first of them (or what followed the reference). External
  // and unknown entities leave nothing.
  xmlNode* Expand(xmlNode* ref) {
    xmlEntity* ent = xmlGetDocEntity(doc_, ref->name);
    xmlNode* first = nullptr;
    if (ent && ent->etype == XML_INTERNAL_GENERAL_ENTITY) {
      if (ent->children)
        ChargeNodes(ent->children);
      else
        ChargeText(ent->content);
      if (overLimit_) return nullptr;
      xmlNode* copies = nullptr;
      if (ent->children)
        copies = xmlDocCopyNodeList(doc_, ent->children);
      else if (ent->content)
        copies = xmlNewDocText(doc_, ent->content);
      for (xmlNode* c = copies; c;) {
        xmlNode* next = c->next;
        c->prev = c->next = c->parent = nullptr;
        // Linked by hand: libxml2's insertion would merge text and free it.
        c->parent = ref->parent;
        c->next = ref;
        c->prev = ref->prev;
        if (ref->prev)
          ref->prev->next = c;
        else
          ref->parent->children = c;
        ref->prev = c;
        if (!first) first = c;
        c = next;
      }
    }
    xmlNode* next = ref->next;
    xmlUnlinkNode(ref);
    xmlFreeNode(ref);
    return first ? first : next;
  }

  // Counts a copy of the node list (attributes and all depths) against the
  // limits; the entity references in it are counted when they are expanded.
  void ChargeNodes(const xmlNode* list) {
    for (const xmlNode* n = list; n && !overLimit_; n = n->next) {
      Charge(1, 0);
      if (n->type == XML_ENTITY_REF_NODE) continue;  // its content is the entity's
      ChargeText(n->content);
      if (n->type != XML_ELEMENT_NODE) continue;
      for (const xmlAttr* a = n->properties; a; a = a->next) ChargeNodes(a->children);
      ChargeNodes(n->children);
    }
  }

  // Counts the text of an attribute value as xmlNodeListGetString spells it
  // out, references replaced by their entity's text at every level.
  void ChargeValue(const xmlNode* list) {
    for (const xmlNode* n = list; n && !overLimit_; n = n->next) {
      if (n->type != XML_ENTITY_REF_NODE) {
        ChargeText(n->content);
      } else if (xmlEntity* ent = xmlGetDocEntity(doc_, n->name)) {
        ChargeValue(ent->children);
      } else {
        ChargeText(n->content);
      }
    }
  }

  void ChargeText(const xmlChar* text) {
    if (text) Charge(0, static_cast<size_t>(xmlStrlen(text)));
  }

  void Charge(size_t nodes, size_t bytes) {
    nodes_ += nodes;
    bytes_ += bytes;
    if (nodes_ > kMaxExpandedNodes || bytes_ > kMaxExpandedBytes) overLimit_ = true;
  }

  // An attribute value holding entity references becomes one text node.
  void FlattenAttribute(xmlAttr* a) {
    bool hasReference = false;
    for (xmlNode* t = a->children; t; t = t->next)
      if (t->type == XML_ENTITY_REF_NODE) hasReference = true;
    if (!hasReference) return;
    ChargeValue(a->children);
    if (overLimit_) return;
    std::unique_ptr<xmlChar, void (*)(void*)> value(xmlNodeListGetString(doc_, a->children, 1),
                                                   [](void* p) { xmlFree(p); });
    xmlFreeNodeList(a->children);
    a->children = a->last = nullptr;
    xmlNode* t = xmlNewDocText(doc_, value ? value.get() : reinterpret_cast<const xmlChar*>(""));
    if (!t) throw std::bad_alloc();
    t->parent = reinterpret_cast<xmlNode*>(a);
    a->children = a->last = t;
  }

  // Entity content leaves neighbouring text nodes; join them as one.
  static void MergeText(xmlNode* parent) {
    for (xmlNode* c = parent->children; c && c->next;) {
      if (c->type == XML_TEXT_NODE && c->next->type == XML_TEXT_NODE) {
        xmlNode* second = c->next;
        xmlNodeAddContent(c, second->content);
        xmlUnlinkNode(second);
        xmlFreeNode(second);
      } else {
        c = c->next;
      }
    }
  }

  xmlDoc* doc_;
  LoadOptions options_;
  bool usesNamespaces_ = false;
  bool overLimit_ = false;
  size_t nodes_ = 0;
  size_t bytes_ = 0;
};

std::atomic<size_t> g_maxLoadBytes{0};  // 0: the setting

size_t LimitOf(const LoadOptions& options) { return options.maxBytes ? options.maxBytes : MaxLoadBytes(); }

// Fails the load of a document of `size` bytes above the limit, saying so.
bool OverLimit(size_t size, size_t limit, ParseError* error) {
  if (size <= limit) return false;
  error->code = XML_ERR_INTERNAL_ERROR;
  error->reason = "The document (" + std::to_string(size) + " bytes) is larger than the load limit of " +
                  std::to_string(limit) + " bytes (the setting ZOV_XML_MAX_LOAD_MB).";
  return true;
}

// True when libxml2, left to guess from the first bytes, reads the text as
// UTF-8 (it guesses UTF-16, UCS-4 or EBCDIC only from zero bytes, a UTF-16
// byte-order mark or "<?" in EBCDIC, none of which starts well-formed UTF-8
// text of a document). Text it reads so needs no converter: naming UTF-8
// explicitly would pass the whole input through one.
bool ReadAsUtf8(std::string_view bytes) {
  if (bytes.size() < 4) return true;  // too short to guess from
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (b[0] == 0 || b[1] == 0 || b[2] == 0 || b[3] == 0 || b[0] == 0xFE || b[0] == 0xFF) return false;
  return !(b[0] == 0x4C && b[1] == 0x6F && b[2] == 0xA7 && b[3] == 0x94);
}

// Inputs larger than this are not left in a reused context after parsing.
constexpr size_t kKeptInputBytes = 64 * 1024;

// The threshold of the context's name dictionary past which it is dropped:
// reused contexts keep every name they met.
constexpr size_t kMaxContextNames = 20000;

// A parser context of this thread for one set of options, reused: making one
// costs more than parsing a small document.
xmlParserCtxt* ThreadContext(bool ignoreDeclaredEncoding) {
  struct Contexts {
    xmlParserCtxt* context[2] = {nullptr, nullptr};
    ~Contexts() {
      for (xmlParserCtxt* c : context)
        if (c) xmlFreeParserCtxt(c);
    }
  };
  thread_local Contexts contexts;
  xmlParserCtxt*& ctxt = contexts.context[ignoreDeclaredEncoding ? 1 : 0];
  if (ctxt && ctxt->dict && static_cast<size_t>(xmlDictSize(ctxt->dict)) > kMaxContextNames) {
    xmlFreeParserCtxt(ctxt);
    ctxt = nullptr;
  }
  if (!ctxt) {
    ctxt = xmlNewParserCtxt();
    if (!ctxt) throw std::bad_alloc();
    ctxt->sax->serror = OnParseError;
  }
  return ctxt;
}

// Parses UTF-8 text that libxml2 reads as UTF-8 by itself, as
// xmlCtxtReadMemory does, except that the parser is told the input holds all
// there is: it copies the text into its buffer at once, and without this it
// would ask the buffer for more every few tokens, which costs more than
// parsing a small document. Only for text that needs no converter: one
// would be fed through those requests. The document, or null.
xmlDoc* ReadUtf8(xmlParserCtxt* ctxt, std::string_view bytes, int flags) {
  xmlCtxtReset(ctxt);
  xmlParserInputBuffer* buffer =
      xmlParserInputBufferCreateMem(bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
  if (!buffer) throw std::bad_alloc();
  buffer->readcallback = nullptr;  // nothing more to read
  xmlParserInput* stream = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
  if (!stream) {
    xmlFreeParserInputBuffer(buffer);
    throw std::bad_alloc();
  }
  inputPush(ctxt, stream);
  xmlCtxtUseOptions(ctxt, flags);
  xmlParseDocument(ctxt);
  xmlDoc* doc = ctxt->myDoc;
  ctxt->myDoc = nullptr;
  if (doc && !ctxt->wellFormed) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  return doc;
}

Node ParseBytes(std::string_view bytes, const char* url, bool ignoreDeclaredEncoding, const LoadOptions& options,
                ParseError* error) {
  InitLibrary();
  ParseError local;
  if (!error) error = &local;
  *error = ParseError();
  if (url) error->url = url;
  if (OverLimit(bytes.size(), LimitOf(options), error)) return Node();
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    error->code = XML_ERR_INTERNAL_ERROR;
    error->reason = "The document is too large.";
    return Node();
  }
  xmlParserCtxt* ctxt = ThreadContext(ignoreDeclaredEncoding);
  Capture capture{error, false, bytes};
  Capture* saved = t_capture;
  t_capture = &capture;
  int flags = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  if (ignoreDeclaredEncoding) flags |= XML_PARSE_IGNORE_ENC;
  xmlDoc* doc = nullptr;
  bool wellFormed = false;
  if (ignoreDeclaredEncoding && ReadAsUtf8(bytes)) {
    doc = ReadUtf8(ctxt, bytes, flags);
    wellFormed = doc != nullptr;
  } else {
    // Text that is already UTF-8 is named so where libxml2 would guess
    // otherwise; a file's bytes are read as they declare.
    doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), url,
                            ignoreDeclaredEncoding ? "UTF-8" : nullptr, flags);
    wellFormed = ctxt->wellFormed;
  }
  t_capture = saved;
  // A large input's copy is let go of now rather than at the next parse.
  if (bytes.size() > kKeptInputBytes) xmlCtxtReset(ctxt);
  if (!doc || !wellFormed) {
    if (doc) xmlFreeDoc(doc);
    if (!capture.have) {
      error->code = XML_ERR_INTERNAL_ERROR;
      error->reason = "The document could not be parsed.";
    }
    return Node();
  }
  bool hadDeclaration = doc->standalone != -1;
  TreePreparer preparer(doc, options);
  if (!preparer.Run()) {
    xmlFreeDoc(doc);
    error->code = XML_ERR_ENTITY_LOOP;
    error->reason = "Entity references expand to more content than is allowed.";
    return Node();
  }
  AdoptDoc(doc);
  HolderOf(doc)->usesNamespaces = preparer.UsesNamespaces();
  Node result = Node::FromRaw(reinterpret_cast<xmlNode*>(doc));
  std::string data;
  if (hadDeclaration && DeclarationData(bytes, &data)) {
    xmlNode* pi = xmlNewDocPI(doc, reinterpret_cast<const xmlChar*>("xml"), data.empty() ? nullptr : X(data));
    if (!pi) throw std::bad_alloc();
    if (doc->children)
      xmlAddPrevSibling(doc->children, pi);
    else
      xmlAddChild(reinterpret_cast<xmlNode*>(doc), pi);
  }
  return result;
}

}  // namespace

size_t MaxLoadBytes() {
  if (size_t set = g_maxLoadBytes.load(std::memory_order_relaxed)) return set;
  static const size_t setting = [] {
    const char* text = std::getenv("ZOV_XML_MAX_LOAD_MB");
    char* end = nullptr;
    unsigned long long mb = text && *text ? std::strtoull(text, &end, 10) : 0;
    if (mb == 0 || (end && *end) || mb > (SIZE_MAX >> 20)) return kDefaultMaxLoadBytes;
    return static_cast<size_t>(mb) << 20;
  }();
  return setting;
}

void SetMaxLoadBytes(size_t bytes) { g_maxLoadBytes.store(bytes, std::memory_order_relaxed); }

Node ParseDocument(std::string_view utf8, const LoadOptions& options, ParseError* error) {
  return ParseBytes(utf8, nullptr, true, options, error);
}

Node LoadDocumentFile(const std::string& path, const LoadOptions& options, ParseError* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) {
      *error = ParseError();
      error->code = -1;
      error->url = path;
      error->reason = "The system cannot locate the object specified.";
    }
    return Node();
  }
  // A file over the limit is not read at all.
  struct stat st {};
  ParseError local;
  if (!error) error = &local;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    *error = ParseError();
    error->url = path;
    if (OverLimit(static_cast<size_t>(st.st_size), LimitOf(options), error)) return Node();
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return ParseBytes(bytes.str(), path.c_str(), false, options, error);
}

}  // namespace zov::xml
