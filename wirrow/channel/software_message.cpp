// SoftwareMessage: parameters as child elements of VORNSOFTWAREMESSAGE.
#include "wirrow/channel/software_message.h"

#include <vector>

#include "platform/com/com.h"

namespace zov {

namespace {

void CheckName(std::string_view name) {
  if (!IsParameterName(name))
    throw SoftwareMessageError("The name '" + std::string(name) + "' is not a valid element name.");
}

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

bool SoftwareMessage::LoadXml(std::string_view utf8) {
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
