// TransferRules over the DOM document class.
#include "quorvane/engine/transfer_rules.h"

#include "platform/com/com.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/poller_kinds.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/engine/text_utilities.h"

namespace zov::quorvane {

namespace {

// {F6D90F11-9C73-11D3-B32E-00C04F990BB4}
constexpr CLSID kDomDocumentClass = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};

// The children of a FILE that a rule reads.
enum RuleField { kName, kPath, kTransfer, kExisting, kSourceRequired, kFieldCount };
constexpr std::u16string_view kFieldNames[kFieldCount] = {u"NAME", u"PATH", u"TRANSFER", u"EXISTING",
                                                          u"SOURCEREQUIRED"};

enum TransferType { kOrdinary = 0, kNever = 1, kImportType = 2, kPurgeType = 3, kNeverOverwriteType = 4 };

ComPtr<IXMLDOMNode> FirstChild(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> child;
  if (node) node->get_firstChild(child.Put());
  return child;
}

ComPtr<IXMLDOMNode> NextSibling(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> next;
  node->get_nextSibling(next.Put());
  return next;
}

// The node's name. Only elements have names without a leading "#" ("#text",
// "#comment"), so comparing a name with an element's name needs no type.
Bstr NodeName(IXMLDOMNode* node) {
  Bstr name;
  node->get_nodeName(name.Put());
  return name;
}

bool NameEqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - u'a' + u'A');
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - u'a' + u'A');
    if (x != y) return false;
  }
  return true;
}

// The first child element named exactly `name`.
ComPtr<IXMLDOMNode> SelectChild(IXMLDOMNode* node, std::u16string_view name) {
  for (ComPtr<IXMLDOMNode> child = FirstChild(node); child; child = NextSibling(child.Get()))
    if (NodeName(child.Get()).View() == name) return child;
  return {};
}

// The next sibling element named `name`, ignoring case.
ComPtr<IXMLDOMNode> NextSiblingNamed(IXMLDOMNode* node, std::u16string_view name) {
  for (ComPtr<IXMLDOMNode> next = NextSibling(node); next; next = NextSibling(next.Get()))
    if (NameEqualsIgnoringCase(NodeName(next.Get()).View(), name)) return next;
  return {};
}

std::string NodeText(IXMLDOMNode* node) {
  if (!node) return {};
  Bstr text;
  node->get_text(text.Put());
  return text.Utf8();
}

std::string ChildText(IXMLDOMNode* node, std::u16string_view name) { return NodeText(SelectChild(node, name).Get()); }

TransferType ClassifyTransfer(const std::string& text) {
  if (EqualsIgnoringCase(text, "NEVER")) return kNever;
  if (EqualsIgnoringCase(text, "IMPORT")) return kImportType;
  if (EqualsIgnoringCase(text, "PURGE")) return kPurgeType;
  if (EqualsIgnoringCase(text, "NEVEROVERWRITE")) return kNeverOverwriteType;
  return kOrdinary;
}

bool TypeFitsList(TransferType type, bool sourceRequired, TransferRules::ListKind list) {
  switch (list) {
    case TransferRules::kExcluded:
      return type == kNever || type == kImportType;
    case TransferRules::kImport:
      return type == kImportType && !sourceRequired;
    case TransferRules::kImportSourceRequired:
      return type == kImportType && sourceRequired;
    case TransferRules::kPurge:
      return type == kPurgeType;
    case TransferRules::kNeverOverwrite:
      return type == kNeverOverwriteType;
  }
  return false;
}

// A letter first: true for "T" or "t"; otherwise a non-zero integer.
bool ReadRuleBool(const std::string& text) {
  if (text.empty()) return false;
  const char c = text[0];
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return c == 'T' || c == 't';
  return AsciiToInt(text) != 0;
}

void ReplaceAll(std::string* text, std::string_view from, std::string_view to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

}  // namespace

TransferRules::TransferRules() {
  ComPtr<IUnknown> unknown;
  if (SUCCEEDED(CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.PutVoid())) && unknown &&
      SUCCEEDED(OleRun(unknown.Get())))
    unknown.As(IID_IXMLDOMDocument, &document_);
  if (!document_) WriteMessage(ErrorSink(), "Unable to create XML object.  Make sure IE 5.0 or greater is installed.");
}

void TransferRules::SetProgramFolder(const std::string& folder) { programFolder_ = EnsureTrailingChar(folder, '/'); }

bool TransferRules::Load() {
  if (!document_ || programFolder_.empty() || site_ <= 0 || kind_ == 0) return false;
  document_->put_async(VARIANT_FALSE);
  const std::string path = programFolder_ + "Quorvane.xml";
  Variant source = Variant::FromString(path);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (FAILED(document_->load(*source.Get(), &loaded)) || loaded != VARIANT_TRUE) {
    ComPtr<IXMLDOMParseError> error;
    LONG line = 0;
    Bstr reason;
    if (SUCCEEDED(document_->get_parseError(error.Put())) && error) {
      error->get_line(&line);
      error->get_reason(reason.Put());
    }
    const std::string where = FormatText("Line %d %s", static_cast<int>(line), reason.Utf8().c_str());
    WriteMessageId(ErrorSink(), kIdsUnableToLoadRulesFrom, path.c_str(), where.c_str());
    return false;
  }
  if (ComPtr<IXMLDOMNode> poller = FindPollerElement())
    SetDestinationSubPath(ChildText(poller.Get(), u"ADDDESTBASEPATH"));
  return true;
}

ComPtr<IXMLDOMNode> TransferRules::FindPollerElement() const {
  if (!document_) return {};
  ComPtr<IXMLDOMElement> root;
  if (FAILED(document_->get_documentElement(root.Put())) || !root) return {};
  for (ComPtr<IXMLDOMNode> poller = SelectChild(root.Get(), u"POLLER"); poller;
       poller = NextSiblingNamed(poller.Get(), u"POLLER")) {
    if (FindPollerKindIdByName(ChildText(poller.Get(), u"NAME")) == kind_) return poller;
  }
  return {};
}

void TransferRules::GetRules(ListKind kind, char separator, FileInfoList* list) const {
  list->clear();
  const ComPtr<IXMLDOMNode> poller = FindPollerElement();
  if (!poller) return;
  const std::string siteSuffix = FormatText(".%03d", site_);
  int mode = 1;  // carried from one IMPORT rule to the next
  for (ComPtr<IXMLDOMNode> file = FirstChild(poller.Get()); file; file = NextSibling(file.Get())) {
    if (NodeName(file.Get()).View() != u"FILE") continue;
    // One walk over the FILE's children finds the first of each field.
    ComPtr<IXMLDOMNode> fields[kFieldCount];
    for (ComPtr<IXMLDOMNode> child = FirstChild(file.Get()); child; child = NextSibling(child.Get())) {
      const Bstr name = NodeName(child.Get());
      for (int f = 0; f < kFieldCount; ++f)
        if (!fields[f] && name.View() == kFieldNames[f]) fields[f] = child;
    }
    FileInfo rule;
    rule.name = NodeText(fields[kName].Get());
    if (rule.name.empty()) continue;
    ReplaceAll(&rule.name, ".###", siteSuffix);
    rule.directory = NodeText(fields[kPath].Get());
    for (char& c : rule.directory)
      if (c == '\\') c = separator;
    const TransferType type = ClassifyTransfer(NodeText(fields[kTransfer].Get()));
    if (type == kImportType) {
      const std::string existing = NodeText(fields[kExisting].Get());
      if (EqualsIgnoringCase(existing, "OVERWRITE")) {
        mode = 0;
      } else if (EqualsIgnoringCase(existing, "APPEND")) {
        mode = 1;
      } else if (EqualsIgnoringCase(existing, "NEVEROVERWRITE")) {
        mode = 2;
      } else {
        // An unknown word is as unusable as a missing one: the rule keeps
        // the carried mode, and the file's author hears of it.
        WriteMessage(ErrorSink(), "File with TRANSFER type IMPORT but has no EXISTING tag found in Quorvane.xml.");
      }
    }
    const bool sourceRequired = ReadRuleBool(NodeText(fields[kSourceRequired].Get()));
    rule.mode = mode;
    if (TypeFitsList(type, sourceRequired, kind)) list->push_back(std::move(rule));
  }
}

void TransferRules::SetDestinationSubPath(std::string_view text) {
  subPath_ = EnsureTrailingChar(text, '\\');
  ReplaceAll(&subPath_, "###", FormatText("%03d", site_));
}

std::string TransferRules::GetDestinationSubPath(char separator) const {
  std::string path = subPath_;
  for (char& c : path)
    if (c == '\\') c = separator;
  return path;
}

std::string ComposeDestinationPath(const TransferRules& rules, const std::string& basePath) {
  std::string base = basePath;
  const size_t scheme = base.find("://");
  if (scheme != std::string::npos && base.find('/', scheme + 3) == std::string::npos) base += "/~/";
  std::string sub = rules.GetDestinationSubPath('/');
  if (!sub.empty() && sub.back() != '/') sub += '/';
  if (!base.empty() && base.back() != '/') base += '/';
  return base + sub;
}

}  // namespace zov::quorvane
