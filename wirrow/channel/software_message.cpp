// SoftwareMessage: parameters as child elements of VORNSOFTWAREMESSAGE.
#include "wirrow/channel/software_message.h"

#include <libxml/tree.h>

#include <vector>

#include "platform/com/com.h"

namespace zov {

namespace {

void CheckName(std::string_view name) {
  if (!IsParameterName(name))
    throw SoftwareMessageError("The name '" + std::string(name) + "' is not a valid element name.");
}

}  // namespace

bool IsParameterName(std::string_view name) {
  if (name.empty() || name.find(':') != name.npos || name.find('\0') != name.npos) return false;
  const std::string text(name);
  return xmlValidateNCName(reinterpret_cast<const xmlChar*>(text.c_str()), 0) == 0;
}

SoftwareMessage::SoftwareMessage() : document_(xml::NewDocument()) {
  document_.AppendChild(document_.CreateElement(kRoot));
  SetText(kType, "UNKNOWN");
}

std::string SoftwareMessage::Xml() const { return document_.Xml(); }

bool SoftwareMessage::LoadXml(std::string_view utf8) {
  xml::ParseError error;
  xml::Node parsed = xml::ParseDocument(utf8, xml::LoadOptions(), &error);
  if (!parsed) return false;
  document_ = parsed;
  return true;
}

xml::Node SoftwareMessage::Root() const {
  xml::Node root = document_.DocumentElement();
  return root && root.Name() == kRoot ? root : xml::Node();
}

xml::Node SoftwareMessage::Find(std::string_view name) const {
  xml::Node root = Root();
  if (!root) return {};
  for (xml::Node child = root.FirstChild(); child; child = child.NextSibling())
    if (child.Type() == xml::NodeType::kElement && child.Name() == name) return child;
  return {};
}

std::string SoftwareMessage::GetText(std::string_view name) const {
  CheckName(name);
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
