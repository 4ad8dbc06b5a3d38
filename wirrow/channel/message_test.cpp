// "Wirrow.SoftwareMessage": the document, parameter order, text and binary
// values (all decoded bytes come back, odd counts and zeros included), names
// that are not XML names, text that is not XML.
#include "wirrow/channel/software_message.h"

#include "platform/com/dispatch_driver.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

TEST(SoftwareMessageDocument, NamesAndOrder) {
  for (const char* name : {"COMMAND", "a", "_x", "A.B-C", "\xC3\xA9t\xC3\xA9"}) EXPECT_TRUE(IsParameterName(name)) << name;
  for (const char* name : {"", "*", "a b", "1x", "a:b", "a/b", "-a", "a[1]", "..", "@a"})
    EXPECT_FALSE(IsParameterName(name)) << name;

  SoftwareMessage m;
  EXPECT_EQ(m.Xml(), "<VORNSOFTWAREMESSAGE><MESSAGETYPE>UNKNOWN</MESSAGETYPE></VORNSOFTWAREMESSAGE>\r\n");
  m.SetText("COMMAND", "notepad");
  m.SetText("MESSAGETYPE", "RUNCOMMAND");
  m.SetText("COMMAND", "vi");
  EXPECT_EQ(m.Xml(),
            "<VORNSOFTWAREMESSAGE><MESSAGETYPE>RUNCOMMAND</MESSAGETYPE><COMMAND>vi</COMMAND></VORNSOFTWAREMESSAGE>\r\n");
  EXPECT_THROW(m.GetText("a b"), SoftwareMessageError);
  EXPECT_THROW(m.SetText("*", "x"), SoftwareMessageError);
}

// A message given only texts is written and read as its document is.
TEST(SoftwareMessageDocument, TextsReadAsTheirDocument) {
  const std::pair<const char*, std::string> texts[] = {
      {"COMMAND", "a & b < c > d"}, {"EMPTY", ""}, {"LINES", "one\r\ntwo\n"},
      {"WORD", "caf\xC3\xA9 \xE2\x82\xAC"}, {"COMMAND", "again"}};
  SoftwareMessage m, document;
  document.GetBinary("MESSAGETYPE");  // from here on `document` is its document
  for (const auto& [name, value] : texts) {
    m.SetText(name, value);
    document.SetText(name, value);
  }
  for (SoftwareMessage* each : {&m, &document})
    EXPECT_THROW(each->SetText("BAD", std::string("\x01", 1)), xml::DomError);  // and nothing changes
  for (const char* name : {"MESSAGETYPE", "COMMAND", "EMPTY", "LINES", "WORD", "BAD", "MISSING"})
    EXPECT_EQ(m.GetText(name), document.GetText(name)) << name;
  EXPECT_EQ(m.Xml(), document.Xml());
  EXPECT_EQ(m.Xml(),
            "<VORNSOFTWAREMESSAGE><MESSAGETYPE>UNKNOWN</MESSAGETYPE><EMPTY></EMPTY><LINES>one&#13;\ntwo\n</LINES>"
            "<WORD>caf\xC3\xA9 \xE2\x82\xAC</WORD><COMMAND>again</COMMAND></VORNSOFTWAREMESSAGE>\r\n");
  SoftwareMessage back;
  ASSERT_TRUE(back.LoadXml(m.Xml()));
  EXPECT_EQ(back.GetText("LINES"), "one\r\ntwo\n");
  EXPECT_EQ(back.GetBinary("WORD"), m.GetBinary("WORD"));
}

// A parameter's text as the parsed document holds it.
std::string ParsedText(const xml::Node& document, const char* name) {
  const xml::Node root = document.DocumentElement();
  std::string scratch, value;
  if (!root || root.NameView(&scratch) != SoftwareMessage::kRoot) return "";
  const xml::Node element = root.ChildElement(name);
  const xml::Node first = element ? element.FirstChild() : xml::Node();
  return first && first.Value(&value) ? value : "";
}

// Every text reads as the parser reads it: the same parameters, the same
// text written back, the same texts after a change; text the parser refuses
// is refused and leaves the message as it was.
TEST(SoftwareMessageDocument, TextReadAsTheParserReadsIt) {
  const std::string kRoot = "VORNSOFTWAREMESSAGE";
  auto message = [&](const std::string& inner) { return "<" + kRoot + ">" + inner + "</" + kRoot + ">"; };
  const std::string accepted[] = {
      message("<MESSAGETYPE>PING</MESSAGETYPE>") + "\r\n",
      "<" + kRoot + ">\r\n  <MESSAGETYPE>PONG</MESSAGETYPE>\n\t<A>x</A> </" + kRoot + ">\n\n",
      message("<A>&amp;&lt;&gt;&quot;&apos; ]]&gt; ] > \"'</A><MESSAGETYPE> two\twords\n </MESSAGETYPE>"),
      message("<A.b-C_1>x</A.b-C_1><_>y</_>"),
      message("<A></A><B>x</B>"),          // an empty element
      message("<A> \n</A><B>x</B>"),       // white space only
      message("<A>1</A><B>x</B><A>2</A>"),  // a name twice
      message("<A>x\r\ny\rz</A>"),        // line ends folded
      message("<A>&#65;&#x42;</A>"),
      message("<A>caf\xC3\xA9</A>"),
      "<?xml version=\"1.0\"?>" + message("<A>x</A>"),
      message("<A b=\"1\">x</A><MESSAGETYPE >PING</MESSAGETYPE >"),
      message("<A><B>x</B></A><C>y<!-- z --></C><D><![CDATA[<w>]]></D>"),
      message("<A>x</A>") + "<!-- after -->",
      "<" + kRoot + "/>",
      message(""),
      " " + message("<A>x</A>"),
      message("<xmlA>x</xmlA><XMLB>y</XMLB>"),
      "<OTHER><MESSAGETYPE>X</MESSAGETYPE></OTHER>",
  };
  for (const std::string& text : accepted) {
    SCOPED_TRACE(text);
    const xml::Node parsed = xml::ParseDocument(text, xml::LoadOptions(), nullptr);
    ASSERT_TRUE(parsed);
    SoftwareMessage m;
    ASSERT_TRUE(m.LoadXml(text));
    EXPECT_EQ(m.Xml(), parsed.Xml());
    for (const char* name : {"MESSAGETYPE", "A", "B", "C", "D", "_", "A.b-C_1", "xmlA", "XMLB", "MISSING"})
      EXPECT_EQ(m.GetText(name), ParsedText(parsed, name)) << name;
    SoftwareMessage copy;
    ASSERT_TRUE(copy.LoadXml(text));
    copy.GetBinary("A");  // from here on `copy` is its document
    for (SoftwareMessage* each : {&m, &copy}) {
      each->SetText("A", "new");
      each->SetText("E", "more");
    }
    EXPECT_EQ(m.Xml(), copy.Xml());
    EXPECT_EQ(m.GetBinary("MESSAGETYPE"), copy.GetBinary("MESSAGETYPE"));
  }

  const std::string refused[] = {
      message("<A>x</B>"),
      message("<A>x]]>y</A>"),
      message("<A>x &bogus; y</A>"),
      message("<A>a & b</A>"),
      message("<A>a &amp b</A>"),
      message("<A>x</A>") + "trailing",
      message("<A>x</A>") + message("<B>y</B>"),
      "<" + kRoot + "><A>x</A>",
      "<" + kRoot + "><A>x",
      message("<A>x\x01</A>"),
      message("<1A>x</1A>"),
      "",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(xml::ParseDocument(text, xml::LoadOptions(), nullptr));
    SoftwareMessage m;
    m.SetText("MESSAGETYPE", "KEPT");
    EXPECT_FALSE(m.LoadXml(text));
    EXPECT_EQ(m.GetText("MESSAGETYPE"), "KEPT");
  }
}

class MessageObject : public testing::RegisteredWirrow {
 protected:
  void SetUp() override {
    RegisteredWirrow::SetUp();
    m_ = Create<IZovSoftwareMessage>(u"Wirrow.SoftwareMessage", IID_IZovSoftwareMessage);
    ASSERT_TRUE(m_);
  }
  std::string Get(const char* name, bool binary = false) {
    Bstr value;
    HRESULT hr = binary ? m_->get_BinaryParameter(Bstr(name).Get(), value.Put())
                        : m_->get_Parameter(Bstr(name).Get(), value.Put());
    EXPECT_EQ(hr, S_OK) << name;
    return std::string(reinterpret_cast<const char*>(value.Get()), value ? SysStringByteLen(value.Get()) : 0);
  }
  ComPtr<IZovSoftwareMessage> m_;
};

TEST_F(MessageObject, TypeTextAndMessage) {
  Bstr text;
  ASSERT_EQ(m_->get_Type(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "UNKNOWN");
  ASSERT_EQ(m_->put_Parameter(Bstr("COMMAND").Get(), Bstr("ls -l").Get()), S_OK);
  ASSERT_EQ(m_->put_Type(Bstr("RUNCOMMAND").Get()), S_OK);
  ASSERT_EQ(m_->get_Message(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(),
            "<VORNSOFTWAREMESSAGE><COMMAND>ls -l</COMMAND><MESSAGETYPE>RUNCOMMAND</MESSAGETYPE></VORNSOFTWAREMESSAGE>\r\n");
  ASSERT_EQ(m_->put_Parameter(Bstr("COMMAND").Get(), Bstr("pwd").Get()), S_OK);
  EXPECT_EQ(Get("COMMAND"), std::string("p\0w\0d\0", 6));
  EXPECT_EQ(Get("MISSING"), "");
  // An empty value and a null BSTR are the empty text.
  ASSERT_EQ(m_->put_Parameter(Bstr("EMPTY").Get(), nullptr), S_OK);
  EXPECT_EQ(Get("EMPTY"), "");

  // Another document replaces the message; with another root the parameters
  // read "" and puts change nothing.
  ASSERT_EQ(m_->put_Message(Bstr("<OTHER><MESSAGETYPE>X</MESSAGETYPE></OTHER>").Get()), S_OK);
  ASSERT_EQ(m_->get_Type(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "");
  ASSERT_EQ(m_->put_Type(Bstr("PING").Get()), S_OK);
  ASSERT_EQ(m_->get_Message(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "<OTHER><MESSAGETYPE>X</MESSAGETYPE></OTHER>\r\n");

  // Text that is not XML: E_POINTER and no error info.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(m_->put_Message(Bstr("<VORNSOFTWAREMESSAGE>").Get()), E_POINTER);
  EXPECT_EQ(m_->put_Message(Bstr("not xml at all").Get()), E_POINTER);
  EXPECT_EQ(m_->put_Message(nullptr), E_POINTER);
  EXPECT_EQ(ErrorText(), "");
  ASSERT_EQ(m_->put_Message(Bstr("<VORNSOFTWAREMESSAGE>\n  <MESSAGETYPE>PONG</MESSAGETYPE>\n</VORNSOFTWAREMESSAGE>").Get()),
            S_OK);
  ASSERT_EQ(m_->get_Type(text.Put()), S_OK);
  EXPECT_EQ(text.Utf8(), "PONG");
  EXPECT_EQ(m_->get_Type(nullptr), E_POINTER);
}

TEST_F(MessageObject, BinaryValuesKeepEveryByte) {
  ASSERT_EQ(m_->put_BinaryParameter(Bstr("DATA").Get(), Bstr("abc").Get()), S_OK);
  EXPECT_EQ(Get("DATA", true), std::string("a\0b\0c\0", 6));
  EXPECT_EQ(Get("DATA"), std::string("Y\0Q\0B\0i\0A\0G\0M\0A\0", 16)) << "base64 of the six bytes";
  Bstr xml;
  m_->get_Message(xml.Put());
  EXPECT_NE(xml.Utf8().find("dt:dt=\"bin.base64\""), std::string::npos) << xml.Utf8();

  // A NUL character does not end the value.
  const std::u16string withNul(u"ab\0cd", 5);
  ASSERT_EQ(m_->put_BinaryParameter(Bstr("DATA").Get(), Bstr(withNul).Get()), S_OK);
  EXPECT_EQ(Get("DATA", true), std::string("a\0b\0\0\0c\0d\0", 10));

  // A file's bytes, odd count and zero bytes included, as FILETRANSFER sends them.
  const std::string file("\x00\xFF\x10\x00\x7F", 5);
  Bstr bytes = Bstr::Attach(SysAllocStringByteLen(file.data(), static_cast<UINT>(file.size())));
  ASSERT_EQ(m_->put_BinaryParameter(Bstr("SOURCEDATA").Get(), bytes.Get()), S_OK);
  Bstr back;
  ASSERT_EQ(m_->get_BinaryParameter(Bstr("SOURCEDATA").Get(), back.Put()), S_OK);
  ASSERT_EQ(SysStringByteLen(back.Get()), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.Get()), 5), file);

  // An empty value; a text parameter read as binary gives its characters.
  ASSERT_EQ(m_->put_BinaryParameter(Bstr("NONE").Get(), nullptr), S_OK);
  EXPECT_EQ(Get("NONE", true), "");
  ASSERT_EQ(m_->put_Parameter(Bstr("T").Get(), Bstr("hi").Get()), S_OK);
  EXPECT_EQ(Get("T", true), std::string("h\0i\0", 4));
  EXPECT_EQ(Get("MISSING", true), "");

  // Base64 that does not decode is the document's error.
  ASSERT_EQ(m_->put_Message(Bstr("<VORNSOFTWAREMESSAGE xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
                                 "<D dt:dt=\"bin.base64\">@@@@</D></VORNSOFTWAREMESSAGE>")
                                .Get()),
            S_OK);
  Bstr bad;
  EXPECT_EQ(m_->get_BinaryParameter(Bstr("D").Get(), bad.Put()), static_cast<HRESULT>(0x80040000));
}

TEST_F(MessageObject, NamesThatAreNotXmlNames) {
  for (const char* name : {"*", "a b", "1x", "", "a:b", "VORNSOFTWAREMESSAGE/MESSAGETYPE", "..", "//*"}) {
    Bstr value;
    EXPECT_EQ(m_->get_Parameter(Bstr(name).Get(), value.Put()), static_cast<HRESULT>(0x80040000)) << name;
    std::string source;
    EXPECT_NE(ErrorText(&source), "") << name;
    EXPECT_EQ(source, "Wirrow.SoftwareMessage");
    EXPECT_EQ(m_->put_Parameter(Bstr(name).Get(), Bstr("x").Get()), static_cast<HRESULT>(0x80040000)) << name;
    EXPECT_EQ(m_->put_BinaryParameter(Bstr(name).Get(), Bstr("x").Get()), static_cast<HRESULT>(0x80040000)) << name;
  }
  EXPECT_EQ(m_->get_Parameter(nullptr, nullptr), E_POINTER);
  Bstr type;
  m_->get_Type(type.Put());
  EXPECT_EQ(type.Utf8(), "UNKNOWN") << "a refused name changed the message";
}

TEST_F(MessageObject, LateBoundDispids) {
  DispatchDriver d;
  d.CreateDispatch("Wirrow.SoftwareMessage");
  const std::pair<const char*, DISPID> ids[] = {
      {"Type", 0x60020000}, {"Message", 0x60020002}, {"Parameter", 0x60020004}, {"BinaryParameter", 0x60020006}};
  for (const auto& [name, id] : ids) EXPECT_EQ(d.GetIDOfName(name), id) << name;
  d.Put("Type", Variant::FromString("PING"));
  EXPECT_EQ(Utf8FromBstr(d.Get("Type").Get()->bstrVal), "PING");
  EXPECT_EQ(Utf8FromBstr(d.Get("Parameter", {Variant::FromString("MESSAGETYPE")}).Get()->bstrVal), "PING");
}

}  // namespace
}  // namespace zov
