// The XML DOM layer over libxml2: documents and counted handles to their
// nodes, with the tree operations, selection, parsing and serialisation that
// the system's code uses of the MSXML document. The COM classes of
// xmldom_object.h are thin wrappers over this; nothing here knows of COM.
//
//   zov::xml::Node doc = zov::xml::NewDocument();
//   doc.AppendChild(doc.CreateProcessingInstruction("xml", "version=\"1.0\""));
//   zov::xml::Node root = doc.AppendChild(doc.CreateElement("ZOVDATA"));
//   root.AppendChild(doc.CreateElement("SITEDATA"));
//   doc.Xml();  // "<?xml version=\"1.0\"?>\r\n<ZOVDATA><SITEDATA/></ZOVDATA>\r\n"
//
// Lifetime: a Node keeps its whole document alive. A node taken out of its
// tree (removed, replaced, or created and never inserted) lives as long as a
// Node refers to it or to anything inside it, and is freed with the last such
// Node. Failures are thrown as DomError. One thread at a time per document.
//
// Every document the layer holds can be written and loaded back: text that
// holds a character XML cannot carry (U+0000, the other controls but tab,
// line feed and carriage return, U+FFFE, U+FFFF) is refused when it is set,
// with an error naming the character, as are a comment holding "--" or
// ending in "-" and a processing instruction's data holding "?>"; and no
// tree grows deeper than kMaxDepth elements, the depth loading accepts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace zov::xml {

// Node types, numbered as MSXML numbers them.
enum class NodeType : int {
  kNone = 0,
  kElement = 1,
  kAttribute = 2,
  kText = 3,
  kCData = 4,
  kEntityReference = 5,
  kProcessingInstruction = 7,
  kComment = 8,
  kDocument = 9,
  kDocumentType = 10,
  kDocumentFragment = 11,
};

enum class ErrorKind {
  kInvalidArgument,  // a null node, a bad name, an unknown node type
  kHierarchy,        // the node may not go there (its own ancestor, a second root, text under the document)
  kNotAChild,        // the reference node is not a child of this node
  kWrongType,        // the operation does not apply to this type of node
  kSelection,        // the selection expression does not compile
  kIo,               // a file could not be read or written
  kEncoding,         // text that the document's declared encoding cannot carry
};

class DomError : public std::runtime_error {
 public:
  DomError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// Why a document did not load: the parser's first error. `code` is
// libxml2's error number (0: no error), line and column count from 1,
// filePos is the byte offset in the input where the parser stopped.
struct ParseError {
  int code = 0;
  int line = 0;
  int column = 0;
  long filePos = 0;
  std::string reason;   // the parser's message, without a line end
  std::string srcText;  // the input line holding the error
  std::string url;      // the file's path for a load, else empty
};

// Most clients a document keeps (Node::KeepClient) at a time.
inline constexpr size_t kMaxKeptClients = 32768;

// Elements nested deeper than this are refused, by loading and by the tree
// changes alike (libxml2's parser refuses deeper documents).
inline constexpr size_t kMaxDepth = 256;

struct LoadOptions {
  // Keep text nodes that hold only white space (MSXML's default drops them).
  bool preserveWhiteSpace = false;
  // Largest document loaded, in bytes of its text; 0: MaxLoadBytes().
  size_t maxBytes = 0;
};

// The size limit of loading when LoadOptions names none: the setting
// ZOV_XML_MAX_LOAD_MB of the environment (megabytes, read once), else
// kDefaultMaxLoadBytes. A larger document fails to load with a reason that
// says the limit was reached. SetMaxLoadBytes changes it for the process
// (0 restores the setting).
inline constexpr size_t kDefaultMaxLoadBytes = size_t{256} << 20;
size_t MaxLoadBytes();
void SetMaxLoadBytes(size_t bytes);

class Node {
 public:
  Node() = default;
  Node(const Node& other) : node_(other.node_) {
    if (node_) Acquire();
  }
  Node(Node&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
  Node& operator=(const Node& other);
  Node& operator=(Node&& other) noexcept {
    if (this != &other) {
      if (node_) ReleaseHandle();
      node_ = other.node_;
      other.node_ = nullptr;
    }
    return *this;
  }
  ~Node() {
    if (node_) ReleaseHandle();
  }

  explicit operator bool() const { return node_ != nullptr; }
  // The same underlying node.
  bool operator==(const Node& other) const { return node_ == other.node_; }
  bool operator!=(const Node& other) const { return node_ != other.node_; }

  NodeType Type() const;
  // "#text", "#document", "#comment", "#cdata-section", "#document-fragment";
  // the qualified name of an element or attribute; the target of a
  // processing instruction.
  std::string Name() const;
  // The MSXML type name: "element", "attribute", "text", "cdatasection", ...
  std::string TypeString() const;
  // nodeValue: false (null) for elements, documents and fragments.
  bool Value(std::string* out) const;
  void SetValue(std::string_view value);
  // The text of the node: for elements, documents and fragments the
  // concatenated text and CDATA below it in document order (comments and
  // processing instructions left out, white space kept as it stands); for
  // the other types their value.
  std::string Text() const;
  // Replaces the children by one text node (none for empty text); for the
  // other types sets the value.
  void SetText(std::string_view text);
  // Name() and Text() without a copy where the layer holds them in one piece
  // (a name without a prefix; character data, or an element or attribute
  // whose one child is text); otherwise built in *scratch. The view lasts
  // until the node or *scratch changes.
  std::string_view NameView(std::string* scratch) const;
  std::string_view TextView(std::string* scratch) const;
  // Namespace parts of an element or attribute name ("" when none).
  std::string Prefix() const;
  std::string BaseName() const;
  std::string NamespaceUri() const;

  Node Parent() const;  // an attribute's parent is null, as in the DOM
  Node FirstChild() const;
  Node LastChild() const;
  Node PreviousSibling() const;
  Node NextSibling() const;
  bool HasChildNodes() const;
  // The first child element with this qualified name; null when none.
  Node ChildElement(std::string_view name) const;
  size_t ChildCount() const;
  // The index-th child (0-based); null past the end.
  Node ChildAt(size_t index) const;
  std::vector<Node> Children() const;
  // The document this node belongs to (null for a document).
  Node OwnerDocument() const;

  // Tree changes. A node already in a tree (of this or another document) is
  // moved; a fragment's children are moved in its place. Each returns the
  // node inserted (or, for Replace and Remove, the node taken out).
  Node AppendChild(const Node& child);
  Node InsertBefore(const Node& child, const Node& reference);  // null reference: append
  Node ReplaceChild(const Node& newChild, const Node& oldChild);
  Node RemoveChild(const Node& child);
  // A copy in the same document, outside the tree; shallow copies keep an
  // element's attributes. Cloning a document gives a new document.
  Node Clone(bool deep) const;

  // XPath 1.0 through libxml2, with this node as the context: "NAME",
  // "A/B", "//NAME", "@attr", ... Names match exactly (case-sensitive).
  Node SelectSingleNode(std::string_view expression) const;
  std::vector<Node> SelectNodes(std::string_view expression) const;
  // Elements below this node (not the node itself) with the name, in
  // document order; "*" matches every element.
  std::vector<Node> GetElementsByTagName(std::string_view name) const;

  // Serialisation (UTF-8), see dom_serialize.cpp for the form.
  std::string Xml() const;

  // Elements: attributes by qualified name.
  bool GetAttribute(std::string_view name, std::string* value) const;
  void SetAttribute(std::string_view name, std::string_view value);
  void RemoveAttribute(std::string_view name);
  Node GetAttributeNode(std::string_view name) const;
  // Sets an attribute node (moving it from another element or document);
  // returns the attribute of the same name it replaced, or null.
  Node SetAttributeNode(const Node& attribute);
  Node RemoveAttributeNode(const Node& attribute);
  std::vector<Node> Attributes() const;
  size_t AttributeCount() const;
  Node AttributeAt(size_t index) const;

  // MSXML data types: "bin.base64" etc. kept in the dt:dt attribute of the
  // namespace urn:schemas-microsoft-com:datatypes. false when none.
  bool DataType(std::string* type) const;
  // An empty type removes it.
  void SetDataType(std::string_view type);

  // Documents.
  Node DocumentElement() const;
  void SetDocumentElement(const Node& element);
  Node CreateElement(std::string_view name) const;
  Node CreateAttribute(std::string_view name) const;
  Node CreateTextNode(std::string_view text) const;
  Node CreateCDataSection(std::string_view text) const;
  Node CreateComment(std::string_view text) const;
  Node CreateProcessingInstruction(std::string_view target, std::string_view data) const;
  Node CreateDocumentFragment() const;
  // New elements of this node's document appended as its last child in one
  // step, for writers of large trees: the tree that CreateElement, SetText or
  // SetAttribute and AppendChild would make, refused as they would refuse
  // it, in that order; nothing is changed when one refuses. The text
  // element holds one text node, an empty one for empty text (it is written
  // <NAME></NAME>).
  Node AppendElement(std::string_view name);
  void AppendTextElement(std::string_view name, std::string_view text);
  void AppendElementWithAttribute(std::string_view name, std::string_view attribute, std::string_view value);
  // A copy of a node of any document, owned by this one, outside the tree.
  Node ImportNode(const Node& node, bool deep) const;
  // Writes the document to a file, encoded as its declaration says (UTF-8
  // when it names none).
  void Save(const std::string& path) const;

  // Characters of text, CDATA, comment and processing-instruction values
  // counted in UTF-16 units, as the DOM counts them.
  std::u16string Data16() const;
  void SetData16(std::u16string_view data);
  // Splits a text node at the offset; the new node holds the tail and
  // follows this one.
  Node SplitText(size_t offset16);

  // An opaque pointer kept with the node for the owner of this layer (the
  // COM wrapper of the node). Setting one requires a live Node to the node;
  // clear it before the last such Node goes, unless it is kept.
  void* Client() const;
  void SetClient(void* client) const;
  // A kept client stays with its element while no Node holds the element,
  // so that the next Node to it finds the same client. KeepClient gives up
  // this Node (the client's own handle to its element) and keeps the client:
  // false, with nothing changed, unless the node is an element with a client
  // in its document's tree, something else holds the document and the
  // document keeps fewer than kMaxKeptClients. Client() finds a kept client
  // (ClientKept() true); its owner takes a Node to the element again and
  // calls ResumeClient. When the element is freed or moved to another
  // document, or the document is freed, the layer passes the kept client to
  // `release` (which must not touch this layer's nodes) and forgets it.
  bool KeepClient(void (*release)(void* client));
  bool ClientKept() const;
  void ResumeClient() const;

  // A number that changes whenever a child list of this node's document
  // changes, so that a cached position in a list can be trusted or dropped.
  uint64_t DocumentVersion() const;

  // libxml2's node, for this layer's own files.
  _xmlNode* Raw() const { return node_; }
  // A handle to a libxml2 node of a document made by this layer.
  static Node FromRaw(_xmlNode* node);

 private:
  void Acquire();
  void ReleaseHandle();

  _xmlNode* node_ = nullptr;
};

// Whether the text is an XML name without a colon (an NCName): an element
// or attribute name without a prefix, a processing instruction's target.
bool IsNcName(std::string_view name);
// Throws the DomError that setting a text node's value to `text` throws
// (text XML cannot carry); returns when the value would be taken.
void CheckText(std::string_view text);
// Appends a text node's value as Xml() writes it (with & < > and CR escaped).
void AppendEscapedText(std::string_view text, std::string* out);

// A new empty document.
Node NewDocument();
// Parses text (UTF-8; an encoding declared in the text is ignored, as the
// text is already decoded). On failure returns a null Node and fills error.
Node ParseDocument(std::string_view utf8, const LoadOptions& options, ParseError* error);
// Reads and parses a file, honouring its byte-order mark or declared encoding.
Node LoadDocumentFile(const std::string& path, const LoadOptions& options, ParseError* error);

// Base64 without line breaks; decoding skips white space and stops at "=".
std::string Base64Encode(const std::vector<uint8_t>& bytes);
bool Base64Decode(std::string_view text, std::vector<uint8_t>* bytes);

}  // namespace zov::xml
