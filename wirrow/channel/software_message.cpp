// SoftwareMessage: parameters as child elements of VORNSOFTWAREMESSAGE.
#include "wirrow/channel/software_message.h"

#include <utility>
#include <vector>

#include "platform/com/com.h"

namespace zov {

namespace {

void CheckName(std::string_view name) {
  if (!IsParameterName(name))
    throw SoftwareMessageError("The name '" + std::string(name) + "' is not a valid element name.");
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length of the ASCII name at the start of text (a letter or '_', then
// letters, digits, '_', '-' and '.'); 0 when there is none. Names starting
// with "xml" are left to the parser.
size_t PlainNameLength(std::string_view text) {
  size_t n = 0;
  for (; n < text.size(); ++n) {
    const char c = text[n];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && (n == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.'))) break;
  }
  if (n >= 3 && (text[0] | 0x20) == 'x' && (text[1] | 0x20) == 'm' && (text[2] | 0x20) == 'l') return 0;
  return n;
}

// The character of one of the five predefined references, 0 for any other.
char PlainReference(std::string_view reference) {
  static constexpr std::pair<std::string_view, char> kReferences[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [text, c] : kReferences)
    if (reference == text) return c;
  return 0;
}

// More parameters than this are left to the parser.
constexpr size_t kMaxPlainTexts = 64;

}  // namespace

bool IsParameterName(std::string_view name) { return xml::IsNcName(name); }

SoftwareMessage::SoftwareMessage() { texts_.push_back({kType, kDefaultType}); }

const xml::Node& SoftwareMessage::Document() const {
  if (document_) return document_;
  xml::Node document = xml::NewDocument();
  xml::Node root = document.AppendChild(document.CreateElement(kRoot));
  for (const Text& text : texts_)
    root.AppendChild(document.CreateElement(text.name)).AppendChild(document.CreateTextNode(text.value));
  document_ = std::move(document);
  texts_.clear();
  return document_;
}

std::string SoftwareMessage::Xml() const {
  if (document_) return document_.Xml();
  // As the document of texts_ is written.
  size_t size = 2 * sizeof kRoot + 6;
  for (const Text& text : texts_) size += 2 * text.name.size() + text.value.size() + 5;
  std::string out;
  out.reserve(size + size / 8);  // room for a few escapes
  out += '<';
  out += kRoot;
  out += '>';
  for (const Text& text : texts_) {
    out += '<';
    out += text.name;
    out += '>';
    xml::AppendEscapedText(text.value, &out);
    out += "</";
    out += text.name;
    out += '>';
  }
  out += "</";
  out += kRoot;
  out += ">\r\n";
  return out;
}

// The plain form: the root holding at least one parameter, each an element
// of its own name holding only text, the text more than white space and
// made of ASCII characters from ' ' to '~', tabs and line feeds, with the
// five predefined references as the only ones; white space may stand
// between the elements and after the root. The parser reads such text as
// the document Document() makes of the same texts, which is also written
// as the text was. Anything else (a declaration, attributes, comments, an
// empty element, a name used twice, a carriage return in a value, which the
// parser folds, other characters or references, text over the load limit)
// is left to the parser.
bool SoftwareMessage::LoadPlain(std::string_view utf8) {
  if (utf8.size() > xml::MaxLoadBytes()) return false;
  std::string_view rest = utf8;
  auto take = [&](std::string_view word) {
    if (!rest.starts_with(word)) return false;
    rest.remove_prefix(word.size());
    return true;
  };
  auto skipSpace = [&] {
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
  };
  if (!take("<") || !take(kRoot) || !take(">")) return false;
  std::vector<Text> texts;
  for (;;) {
    skipSpace();
    if (!take("<")) return false;
    if (take("/")) break;
    const size_t nameLength = PlainNameLength(rest);
    if (nameLength == 0 || nameLength >= rest.size() || rest[nameLength] != '>') return false;
    const std::string_view name = rest.substr(0, nameLength);
    rest.remove_prefix(nameLength + 1);
    const size_t end = rest.find('<');
    if (end == std::string_view::npos) return false;
    const std::string_view raw = rest.substr(0, end);
    if (raw.find("]]>") != std::string_view::npos) return false;  // not allowed in text
    std::string value;
    value.reserve(raw.size());
    bool blank = true;
    for (size_t i = 0; i < raw.size();) {
      const char c = raw[i];
      if (c == '&') {
        const size_t semicolon = raw.find(';', i);
        const char referenced =
            semicolon == std::string_view::npos ? 0 : PlainReference(raw.substr(i, semicolon + 1 - i));
        if (!referenced) return false;
        value += referenced;
        blank = false;
        i = semicolon + 1;
        continue;
      }
      if ((c < ' ' || c > '~') && c != '\t' && c != '\n') return false;
      if (!IsSpace(c)) blank = false;
      value += c;
      ++i;
    }
    if (blank) return false;  // the parser drops the text: an empty element
    rest.remove_prefix(end);
    if (!take("</") || !take(name) || !take(">")) return false;
    if (texts.size() == kMaxPlainTexts) return false;
    for (const Text& text : texts)
      if (text.name == name) return false;
    texts.push_back({std::string(name), std::move(value)});
  }
  if (texts.empty() || !take(kRoot) || !take(">")) return false;
  skipSpace();
  if (!rest.empty()) return false;
  texts_ = std::move(texts);
  document_ = xml::Node();
  return true;
}

bool SoftwareMessage::LoadXml(std::string_view utf8) {
  if (LoadPlain(utf8)) return true;
  xml::ParseError error;
  xml::Node parsed = xml::ParseDocument(utf8, xml::LoadOptions(), &error);
  if (!parsed) return false;
  document_ = std::move(parsed);
  texts_.clear();
  return true;
}

xml::Node SoftwareMessage::Root() const {
  xml::Node root = Document().DocumentElement();
  std::string scratch;
  return root && root.NameView(&scratch) == kRoot ? root : xml::Node();
}

xml::Node SoftwareMessage::Find(std::string_view name) const {
  xml::Node root = Root();
  return root ? root.ChildElement(name) : xml::Node();
}

std::string SoftwareMessage::GetText(std::string_view name) const {
  CheckName(name);
  if (!document_) {
    for (const Text& text : texts_)
      if (text.name == name) return text.value;
    return {};
  }
  xml::Node element = Find(name);
  if (!element) return {};
  xml::Node first = element.FirstChild();
  std::string value;
  if (!first || !first.Value(&value)) return {};
  return value;
}

std::string SoftwareMessage::GetBinary(std::string_view name) const {
  CheckName(name);
  xml::Node element = Find(name);
  if (!element) return {};
  std::string type;
  if (element.DataType(&type) && type == "bin.base64") {
    std::vector<uint8_t> bytes;
    if (!xml::Base64Decode(element.Text(), &bytes))
      throw SoftwareMessageError("The text of the node is not valid bin.base64.");
    return std::string(bytes.begin(), bytes.end());
  }
  // Without a data type the typed value is the element's text.
  std::string out;
  for (char16_t c : Utf8ToUtf16(element.Text())) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

void SoftwareMessage::Replace(std::string_view name, const xml::Node& element) {
  xml::Node root = Root();
  if (xml::Node old = Find(name)) root.RemoveChild(old);
  root.AppendChild(element);
}

void SoftwareMessage::SetText(std::string_view name, std::string_view value) {
  if (!document_) {
    CheckName(name);
    xml::CheckText(value);  // refused as the document would refuse it
    std::erase_if(texts_, [&](const Text& text) { return text.name == name; });
    texts_.push_back({std::string(name), std::string(value)});
    return;
  }
  if (!Root()) return;
  CheckName(name);
  xml::Node element = document_.CreateElement(name);
  element.AppendChild(document_.CreateTextNode(value));
  Replace(name, element);
}

void SoftwareMessage::SetBinary(std::string_view name, std::string_view bytes) {
  if (!Root()) return;
  CheckName(name);
  xml::Node element = document_.CreateElement(name);
  element.SetDataType("bin.base64");
  element.SetText(xml::Base64Encode(std::vector<uint8_t>(bytes.begin(), bytes.end())));
  Replace(name, element);
}

}  // namespace zov
