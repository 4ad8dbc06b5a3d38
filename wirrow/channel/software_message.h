// The software message: a small XML document carrying one command or reply
// over the virtual channel (the engine of "Wirrow.SoftwareMessage").
//
//   <VORNSOFTWAREMESSAGE><COMMAND>notepad</COMMAND>
//     <MESSAGETYPE>RUNCOMMAND</MESSAGETYPE></VORNSOFTWAREMESSAGE>
//
// The root's children are the parameters, named by the parameter (exact,
// case-sensitive names); the message type is the parameter MESSAGETYPE.
// Setting a parameter removes its element and appends a new one, so children
// stand in the order of their last setting. A binary parameter carries the
// data type "bin.base64" and the base64 form of its bytes. Parameter names
// must be XML names without a colon; any other name is refused with
// SoftwareMessageError before the document is searched.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/dom.h"

namespace zov {

class SoftwareMessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SoftwareMessage {
 public:
  static constexpr char kRoot[] = "VORNSOFTWAREMESSAGE";
  static constexpr char kType[] = "MESSAGETYPE";
  static constexpr char kDefaultType[] = "UNKNOWN";

  // A new message of type "UNKNOWN".
  SoftwareMessage();

  // The document's XML text.
  std::string Xml() const;
  // Replaces the document by the text (UTF-8); false, document unchanged,
  // when it does not parse.
  bool LoadXml(std::string_view utf8);

  // A text parameter: the element's first child's value, "" when the
  // element, its child or the value is missing or the root is not ours.
  std::string GetText(std::string_view name) const;
  // A binary parameter's bytes: all the decoded bytes of a "bin.base64"
  // element (odd counts and zero bytes kept), or, for an element without a
  // data type, its text as UTF-16LE bytes.
  std::string GetBinary(std::string_view name) const;
  // Sets a text parameter (UTF-8); nothing happens when the root is not ours.
  void SetText(std::string_view name, std::string_view value);
  // Sets a binary parameter to exactly these bytes.
  void SetBinary(std::string_view name, std::string_view bytes);

 private:
  struct Text {
    std::string name;
    std::string value;
  };

  // Reads text in the plain form Xml() writes for texts (see the .cpp) into
  // texts_; false, nothing changed, for any other text.
  bool LoadPlain(std::string_view utf8);
  // The document, made from texts_ when first needed.
  const xml::Node& Document() const;
  xml::Node Root() const;
  xml::Node Find(std::string_view name) const;
  void Replace(std::string_view name, const xml::Node& element);

  // A new message that has only been given text parameters is those texts,
  // in the order of the elements they stand for; its document is made only
  // when something else is asked of it. So is a message read from text in
  // the plain form those texts are written in; one read from any other text
  // or given a binary parameter is its document.
  mutable std::vector<Text> texts_;
  mutable xml::Node document_;  // null while the message is texts_
};

// Whether a parameter name is an XML name without a colon.
bool IsParameterName(std::string_view name);

}  // namespace zov
