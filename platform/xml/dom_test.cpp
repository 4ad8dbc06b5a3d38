// The DOM layer on its own: building and writing, loading (white space, the
// parser's reasons, entities that must not be read), moving, copying and
// keeping nodes, selection, files and encodings.
#include "platform/xml/dom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/com/test_support.h"

namespace zov::xml {
namespace {

Node Parse(std::string_view text, LoadOptions options = {}) {
  ParseError error;
  Node doc = ParseDocument(text, options, &error);
  EXPECT_TRUE(doc) << error.reason << " at " << error.line << ":" << error.column;
  return doc;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(Dom, BuildsAndWritesTheDocumentAsMsxmlDoes) {
  Node doc = NewDocument();
  doc.AppendChild(doc.CreateProcessingInstruction("xml", "version=\"1.0\""));
  Node root = doc.AppendChild(doc.CreateElement("ZOVDATA"));
  Node site = root.AppendChild(doc.CreateElement("SITEDATA"));
  site.AppendChild(doc.CreateElement("SITE")).AppendChild(doc.CreateTextNode("7"));
  site.AppendChild(doc.CreateElement("NAME")).AppendChild(doc.CreateTextNode("A & B <co>"));
  site.AppendChild(doc.CreateElement("PHONE")).AppendChild(doc.CreateTextNode(""));
  site.AppendChild(doc.CreateElement("REGNUM"));
  site.SetAttribute("note", "say \"hi\"\n");
  site.AppendChild(doc.CreateComment(" c "));
  site.AppendChild(doc.CreateCDataSection("x]]>y"));
  EXPECT_EQ(doc.Xml(),
            "<?xml version=\"1.0\"?>\r\n"
            "<ZOVDATA><SITEDATA note=\"say &quot;hi&quot;&#10;\"><SITE>7</SITE><NAME>A &amp; B &lt;co&gt;</NAME>"
            "<PHONE></PHONE><REGNUM/><!-- c --><![CDATA[x]]]]><![CDATA[>y]]></SITEDATA></ZOVDATA>\r\n");
  EXPECT_EQ(site.Text(), "7A & B <co>x]]>y");
  EXPECT_EQ(root.FirstChild().FirstChild().Xml(), "<SITE>7</SITE>");
  // What is written reads back the same, but for the empty text node, which
  // the parser does not make.
  std::string again = Parse(doc.Xml()).Xml();
  EXPECT_EQ(again.replace(again.find("<PHONE/>"), 8, "<PHONE></PHONE>"), doc.Xml());
}

TEST(Dom, NodeTypesNamesAndValues) {
  Node doc = Parse("<?xml version=\"1.0\"?><a x=\"1\"><!--c--><?p d?>t<![CDATA[c]]><b/></a>");
  Node a = doc.DocumentElement();
  struct Case {
    Node node;
    NodeType type;
    const char* name;
    const char* typeString;
    bool hasValue;
    const char* value;
  };
  const Case cases[] = {
      {doc, NodeType::kDocument, "#document", "document", false, ""},
      {doc.FirstChild(), NodeType::kProcessingInstruction, "xml", "processinginstruction", true, "version=\"1.0\""},
      {a, NodeType::kElement, "a", "element", false, ""},
      {a.GetAttributeNode("x"), NodeType::kAttribute, "x", "attribute", true, "1"},
      {a.ChildAt(0), NodeType::kComment, "#comment", "comment", true, "c"},
      {a.ChildAt(1), NodeType::kProcessingInstruction, "p", "processinginstruction", true, "d"},
      {a.ChildAt(2), NodeType::kText, "#text", "text", true, "t"},
      {a.ChildAt(3), NodeType::kCData, "#cdata-section", "cdatasection", true, "c"},
      {doc.CreateDocumentFragment(), NodeType::kDocumentFragment, "#document-fragment", "documentfragment", false, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.node) << c.name;
    EXPECT_EQ(c.node.Type(), c.type) << c.name;
    EXPECT_EQ(static_cast<int>(c.node.Type()), static_cast<int>(c.type));
    EXPECT_EQ(c.node.Name(), c.name);
    EXPECT_EQ(c.node.TypeString(), c.typeString);
    std::string value;
    EXPECT_EQ(c.node.Value(&value), c.hasValue) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  EXPECT_EQ(a.ChildCount(), 5u);
  EXPECT_FALSE(a.ChildAt(5));
  EXPECT_THROW(a.SetValue("x"), DomError);
}

TEST(Dom, WhiteSpaceOnlyTextIsDroppedOnLoad) {
  const char* text = "<a>\r\n  <b> x </b>\n\t<c>  </c>\n  <d>mixed <e/> \n</d><f><![CDATA[  ]]></f>"
                     "<g xml:space=\"preserve\"> <h/> </g></a>";
  Node doc = Parse(text);
  Node a = doc.DocumentElement();
  EXPECT_EQ(a.ChildCount(), 5u);
  EXPECT_EQ(a.FirstChild().Name(), "b");
  EXPECT_EQ(a.FirstChild().Text(), " x ");  // text with more than white space stays whole
  EXPECT_FALSE(a.ChildAt(1).HasChildNodes());
  Node d = a.ChildAt(2);
  ASSERT_EQ(d.ChildCount(), 2u);  // "mixed " and <e/>; the trailing white space went
  EXPECT_EQ(d.FirstChild().Text(), "mixed ");
  EXPECT_EQ(a.ChildAt(3).FirstChild().Type(), NodeType::kCData);  // CDATA is kept
  EXPECT_EQ(a.ChildAt(4).ChildCount(), 3u);                        // xml:space="preserve"
  LoadOptions keep;
  keep.preserveWhiteSpace = true;
  EXPECT_EQ(Parse(text, keep).DocumentElement().ChildCount(), 8u);
}

TEST(Dom, ParseFailureGivesTheParsersReason) {
  struct Case {
    const char* text;
    int line;
    const char* reasonPart;
  };
  const Case cases[] = {
      {"", 1, "empty"},
      {"<a>\n<b></a>", 2, "mismatch"},
      {"<a>\n\n<b x=1/></a>", 3, "AttValue"},
      {"<a/><b/>", 1, "Extra content"},
      {"<a>&undefined;</a>", 1, "undefined"},
      {"not xml", 1, "Start tag expected"},
  };
  for (const Case& c : cases) {
    ParseError error;
    EXPECT_FALSE(ParseDocument(c.text, {}, &error)) << c.text;
    EXPECT_NE(error.code, 0) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text << ": " << error.reason;
    EXPECT_NE(error.reason.find(c.reasonPart), std::string::npos) << c.text << ": " << error.reason;
    EXPECT_NE(error.reason.back(), '\n');
  }
  ParseError error;
  EXPECT_FALSE(ParseDocument("<a>\n  <b></c>\n</a>", {}, &error));
  EXPECT_EQ(error.srcText, "  <b></c>");
  EXPECT_GT(error.column, 0);
  EXPECT_GT(error.filePos, 0);
}

TEST(Dom, ExternalEntitiesAndDtdsAreNeverRead) {
  testing::TempDir dir;
  const std::string secret = dir.File("secret.txt");
  WriteFile(secret, "TOPSECRET");
  WriteFile(dir.File("ext.dtd"), "<!ENTITY fromdtd \"TOPSECRET\">");
  const std::string docs[] = {
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret + "\">]><a>x&e;y</a>",
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + secret + "\">]><a b=\"1\">x&e;y</a>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><a>xy</a>",
      "<!DOCTYPE a SYSTEM \"file://" + dir.File("ext.dtd") + "\"><a>x&fromdtd;y</a>",
      "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/x.dtd\"><a>xy</a>",
  };
  for (const std::string& text : docs) {
    ParseError error;
    Node doc = ParseDocument(text, {}, &error);
    ASSERT_TRUE(doc) << text << ": " << error.reason;
    EXPECT_EQ(doc.DocumentElement().Text(), "xy") << text;
    EXPECT_EQ(doc.Xml().find("TOPSECRET"), std::string::npos) << doc.Xml();
    // The same from a file.
    WriteFile(dir.File("doc.xml"), text);
    Node loaded = LoadDocumentFile(dir.File("doc.xml"), {}, &error);
    ASSERT_TRUE(loaded) << error.reason;
    EXPECT_EQ(loaded.DocumentElement().Text(), "xy");
  }
}

TEST(Dom, InternalEntitiesAreExpandedWithinLimits) {
  Node doc = Parse("<!DOCTYPE a [<!ENTITY n \"Ann\"><!ENTITY m \"<b>&n;</b>!\">]><a t=\"&n;s\">Hi &n;. &m;</a>");
  Node a = doc.DocumentElement();
  EXPECT_EQ(a.Xml(), "<a t=\"Anns\">Hi Ann. <b>Ann</b>!</a>");
  EXPECT_EQ(a.ChildCount(), 3u);
  std::string laughs = "<!DOCTYPE l [<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><l>&l9;</l>";
  ParseError error;
  EXPECT_FALSE(ParseDocument(laughs, {}, &error));
  EXPECT_FALSE(error.reason.empty());
  // One level of references, each copying much: a wide subtree, a long text,
  // the same text in an attribute value. A few kilobytes asking for millions
  // of nodes or tens of megabytes must fail, not be built.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "&e;";
  std::string wide = "<!DOCTYPE a [<!ENTITY e \"<b>";
  for (int i = 0; i < 2000; ++i) wide += "<c/>";
  const std::string text(100000, 'x');
  const std::string copies[] = {
      wide + "</b>\">]><a>" + many + "</a>",
      "<!DOCTYPE a [<!ENTITY e \"" + text + "\">]><a>" + many + "</a>",
      "<!DOCTYPE a [<!ENTITY e \"" + text + "\">]><a v=\"" + many + "\"/>",
  };
  for (const std::string& input : copies) {
    EXPECT_FALSE(ParseDocument(input, {}, &error)) << input.substr(0, 40);
    EXPECT_FALSE(error.reason.empty());
  }
  // Within the limits the same forms load.
  Node some = Parse("<!DOCTYPE a [<!ENTITY e \"" + text + "\">]><a v=\"&e;&e;\">&e;&e;</a>");
  EXPECT_EQ(some.DocumentElement().Text().size(), 2 * text.size());
}

TEST(Dom, DeclarationIsKeptAsWritten) {
  const char* forms[] = {
      "<?xml version=\"1.0\"?>",
      "<?xml version='1.0' encoding='UTF-8' standalone='no'?>",
      "<?xml version=\"1.0\" standalone=\"no\"?>",
  };
  for (const char* form : forms) {
    Node doc = Parse(std::string(form) + "\n<a/>");
    EXPECT_EQ(doc.Xml(), std::string(form) + "\r\n<a/>\r\n");
    EXPECT_EQ(doc.FirstChild().Name(), "xml");
  }
  EXPECT_EQ(Parse("<a/>").Xml(), "<a/>\r\n");
  Node doc = Parse("<a/>");
  EXPECT_THROW(doc.AppendChild(doc.CreateProcessingInstruction("xml", "version=\"1.0\"")), DomError);
  doc.InsertBefore(doc.CreateProcessingInstruction("xml", "version=\"1.0\""), doc.FirstChild());
  EXPECT_EQ(doc.Xml(), "<?xml version=\"1.0\"?>\r\n<a/>\r\n");
}

TEST(Dom, TreeRulesAreEnforced) {
  Node doc = Parse("<a><b/></a>");
  Node a = doc.DocumentElement();
  Node b = a.FirstChild();
  EXPECT_THROW(b.AppendChild(a), DomError);                          // below itself
  EXPECT_THROW(doc.AppendChild(doc.CreateElement("second")), DomError);  // a second root
  EXPECT_THROW(doc.AppendChild(doc.CreateTextNode("t")), DomError);
  EXPECT_THROW(a.InsertBefore(doc.CreateElement("c"), doc.CreateElement("d")), DomError);  // not a child
  EXPECT_THROW(a.RemoveChild(doc.CreateElement("c")), DomError);
  EXPECT_THROW(doc.CreateElement("1bad"), DomError);
  EXPECT_THROW(doc.CreateElement(""), DomError);
  EXPECT_THROW(a.FirstChild().FirstChild().AppendChild(b), DomError);  // null node
  EXPECT_THROW(a.AppendChild(doc.CreateAttribute("x")), DomError);
  // Replacing the document element is allowed.
  doc.ReplaceChild(doc.CreateElement("z"), a);
  EXPECT_EQ(doc.DocumentElement().Name(), "z");
}

TEST(Dom, RemovedNodesStayValidAndCanGoBack) {
  Node b;
  {
    Node doc = Parse("<a><b><c>1</c></b><d/></a>");
    Node a = doc.DocumentElement();
    b = a.RemoveChild(a.FirstChild());
    EXPECT_EQ(a.Xml(), "<a><d/></a>");
    EXPECT_FALSE(b.Parent());
  }
  // The document lives on through the removed node.
  EXPECT_EQ(b.Xml(), "<b><c>1</c></b>");
  EXPECT_EQ(b.OwnerDocument().DocumentElement().Xml(), "<a><d/></a>");
  // A node held inside a removed subtree keeps that subtree.
  Node c = b.FirstChild();
  b = Node();
  EXPECT_EQ(c.Text(), "1");
  EXPECT_EQ(c.Parent().Name(), "b");
  Node root = c.OwnerDocument().DocumentElement();
  root.AppendChild(c.Parent());
  EXPECT_EQ(root.Xml(), "<a><d/><b><c>1</c></b></a>");
  // Replaced and removed text keeps its own value.
  Node text = c.FirstChild();
  c.SetText("2");
  EXPECT_EQ(text.Text(), "1");
  EXPECT_EQ(root.Xml(), "<a><d/><b><c>2</c></b></a>");
  Node old = root.ReplaceChild(root.OwnerDocument().CreateElement("e"), root.FirstChild());
  EXPECT_EQ(old.Name(), "d");
  EXPECT_EQ(root.Xml(), "<a><e/><b><c>2</c></b></a>");
}

TEST(Dom, CloneAndImport) {
  Node doc = Parse("<a k=\"v\"><b>x</b><c/></a>");
  Node a = doc.DocumentElement();
  Node deep = a.Clone(true);
  Node shallow = a.Clone(false);
  EXPECT_EQ(deep.Xml(), "<a k=\"v\"><b>x</b><c/></a>");
  EXPECT_EQ(shallow.Xml(), "<a k=\"v\"/>");
  EXPECT_FALSE(deep.Parent());
  EXPECT_TRUE(deep.OwnerDocument() == doc);
  deep.FirstChild().SetText("changed");
  EXPECT_EQ(a.FirstChild().Text(), "x");

  Node other = NewDocument();
  Node imported = other.ImportNode(a, true);
  EXPECT_TRUE(imported.OwnerDocument() == other);
  other.AppendChild(imported);
  EXPECT_EQ(other.Xml(), "<a k=\"v\"><b>x</b><c/></a>\r\n");
  EXPECT_EQ(doc.Xml(), "<a k=\"v\"><b>x</b><c/></a>\r\n");

  Node copy = doc.Clone(true);
  copy.DocumentElement().SetAttribute("k", "w");
  EXPECT_EQ(a.Xml(), "<a k=\"v\"><b>x</b><c/></a>");
  EXPECT_EQ(copy.Xml(), "<a k=\"w\"><b>x</b><c/></a>\r\n");
}

TEST(Dom, NodesMoveBetweenDocuments) {
  Node target = Parse("<ZOVDATA><SITEDATA><SITE>1</SITE></SITEDATA></ZOVDATA>");
  Node moved;
  {
    Node source = Parse("<ZOVDATA><SITEDATA><SITE>2</SITE><X xmlns:p=\"urn:p\"><p:y p:z=\"1\"/></X></SITEDATA></ZOVDATA>");
    moved = source.DocumentElement().FirstChild();
    target.DocumentElement().AppendChild(moved);
    EXPECT_EQ(source.Xml(), "<ZOVDATA/>\r\n");
  }
  EXPECT_TRUE(moved.OwnerDocument() == target);
  EXPECT_EQ(target.Xml(),
            "<ZOVDATA><SITEDATA><SITE>1</SITE></SITEDATA><SITEDATA><SITE>2</SITE>"
            "<X xmlns:p=\"urn:p\"><p:y p:z=\"1\"/></X></SITEDATA></ZOVDATA>\r\n");
  EXPECT_EQ(moved.SelectSingleNode("X/*").NamespaceUri(), "urn:p");
  // A whole document element moved into an empty document.
  Node empty = NewDocument();
  empty.AppendChild(target.DocumentElement());
  EXPECT_EQ(target.Xml(), "");
  EXPECT_EQ(empty.DocumentElement().ChildCount(), 2u);
}

TEST(Dom, SelectionIsExactCase) {
  Node doc = Parse("<ROOT><SITEDATA><SEQ>1</SEQ></SITEDATA><SiteData><SEQ>2</SEQ></SiteData><SITEDATA><SEQ>3</SEQ></SITEDATA></ROOT>");
  Node root = doc.DocumentElement();
  EXPECT_EQ(root.SelectSingleNode("SiteData").Text(), "2");
  EXPECT_EQ(root.SelectSingleNode("SITEDATA").Text(), "1");
  EXPECT_FALSE(root.SelectSingleNode("sitedata"));
  EXPECT_EQ(doc.SelectSingleNode("ROOT/SiteData/SEQ").Text(), "2");
  EXPECT_EQ(root.SelectNodes("SITEDATA").size(), 2u);
  EXPECT_EQ(doc.SelectNodes("//SEQ").size(), 3u);
  EXPECT_EQ(root.GetElementsByTagName("SEQ").size(), 3u);
  EXPECT_EQ(root.GetElementsByTagName("*").size(), 6u);
  EXPECT_THROW(root.SelectSingleNode("bad name"), DomError);
  EXPECT_THROW(root.SelectSingleNode("count(*)"), DomError);
  EXPECT_THROW(root.SelectSingleNode(""), DomError);
}

TEST(Dom, AttributesByQualifiedName) {
  Node doc = Parse("<a x=\"1\" y=\"2\"/>");
  Node a = doc.DocumentElement();
  std::string value;
  EXPECT_TRUE(a.GetAttribute("y", &value));
  EXPECT_EQ(value, "2");
  EXPECT_FALSE(a.GetAttribute("Y", &value));
  a.SetAttribute("x", "3");
  a.SetAttribute("z", "<&>");
  a.RemoveAttribute("y");
  EXPECT_EQ(a.Xml(), "<a x=\"3\" z=\"&lt;&amp;>\"/>");
  Node attr = doc.CreateAttribute("x");
  attr.SetValue("4");
  Node replaced = a.SetAttributeNode(attr);
  EXPECT_EQ(replaced.Text(), "3");
  EXPECT_EQ(a.AttributeCount(), 2u);
  EXPECT_EQ(a.AttributeAt(1).Name(), "x");
  EXPECT_EQ(a.RemoveAttributeNode(attr).Text(), "4");
  EXPECT_EQ(a.Xml(), "<a z=\"&lt;&amp;>\"/>");
  EXPECT_EQ(attr.Xml(), "x=\"4\"");
}

TEST(Dom, DataTypeLivesInTheDatatypesNamespace) {
  Node doc = Parse("<M/>");
  Node m = doc.DocumentElement();
  std::string type;
  EXPECT_FALSE(m.DataType(&type));
  m.SetDataType("bin.base64");
  EXPECT_TRUE(m.DataType(&type));
  EXPECT_EQ(type, "bin.base64");
  EXPECT_EQ(m.Xml(), "<M xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" dt:dt=\"bin.base64\"/>");
  Node back = Parse(doc.Xml()).DocumentElement();
  EXPECT_TRUE(back.DataType(&type));
  EXPECT_EQ(type, "bin.base64");
  std::vector<uint8_t> bytes = {'a', 0, 'b', 0, 0xFF};
  std::vector<uint8_t> decoded;
  EXPECT_EQ(Base64Encode(bytes), "YQBiAP8=");
  EXPECT_TRUE(Base64Decode("YQBi\r\nAP8=", &decoded));
  EXPECT_EQ(decoded, bytes);
  EXPECT_FALSE(Base64Decode("*", &decoded));
}

TEST(Dom, CharacterDataCountsUtf16Units) {
  Node doc = Parse("<a>h\xC3\xA9llo \xF0\x9F\x98\x80!</a>");
  Node text = doc.DocumentElement().FirstChild();
  EXPECT_EQ(text.Data16().size(), 9u);
  Node tail = text.SplitText(6);
  EXPECT_EQ(text.Text(), "h\xC3\xA9llo ");
  EXPECT_EQ(tail.Text(), "\xF0\x9F\x98\x80!");
  EXPECT_EQ(doc.DocumentElement().ChildCount(), 2u);
  EXPECT_THROW(text.SplitText(99), DomError);
}

TEST(Dom, SaveAndLoadHonourTheDeclaredEncoding) {
  testing::TempDir dir;
  struct Case {
    const char* declaration;
    std::string expectedBytes;  // what the file must hold for the text
  };
  const Case cases[] = {
      {"", "caf\xC3\xA9"},
      {"version=\"1.0\" encoding=\"UTF-8\"", "caf\xC3\xA9"},
      {"version=\"1.0\" encoding=\"windows-1252\"", "caf&#233;"},
      {"version=\"1.0\" encoding=\"ISO-8859-1\"", "caf&#233;"},
  };
  for (const Case& c : cases) {
    Node doc = NewDocument();
    if (*c.declaration) doc.AppendChild(doc.CreateProcessingInstruction("xml", c.declaration));
    doc.AppendChild(doc.CreateElement("a")).AppendChild(doc.CreateTextNode("caf\xC3\xA9"));
    const std::string path = dir.File("out.xml");
    doc.Save(path);
    std::string bytes = ReadFile(path);
    EXPECT_NE(bytes.find(c.expectedBytes), std::string::npos) << c.declaration << ": " << bytes;
    ParseError error;
    Node back = LoadDocumentFile(path, {}, &error);
    ASSERT_TRUE(back) << error.reason;
    EXPECT_EQ(back.DocumentElement().Text(), "caf\xC3\xA9") << c.declaration;
  }
  // A file in a single-byte encoding is decoded as it declares.
  WriteFile(dir.File("latin.xml"), "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>caf\xE9 \x80</a>");
  ParseError error;
  Node latin = LoadDocumentFile(dir.File("latin.xml"), {}, &error);
  ASSERT_TRUE(latin) << error.reason;
  EXPECT_EQ(latin.DocumentElement().Text(), "caf\xC3\xA9 \xE2\x82\xAC");
  // Parsing text ignores a declared encoding: the text is already decoded.
  EXPECT_EQ(Parse("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>caf\xC3\xA9</a>").DocumentElement().Text(),
            "caf\xC3\xA9");
  EXPECT_FALSE(LoadDocumentFile(dir.File("missing.xml"), {}, &error));
  EXPECT_EQ(error.url, dir.File("missing.xml"));
  EXPECT_THROW(NewDocument().DocumentElement().Save(dir.File("x")), DomError);
  EXPECT_THROW(Parse("<a/>").Save(dir.File("no/such/dir/x.xml")), DomError);
}

TEST(Dom, ClientPointersFollowTheNode) {
  Node doc = Parse("<a><b/></a>");
  int marker = 0;
  Node b = doc.DocumentElement().FirstChild();
  b.SetClient(&marker);
  EXPECT_EQ(doc.SelectSingleNode("a/b").Client(), &marker);
  EXPECT_EQ(doc.DocumentElement().Client(), nullptr);
  b.SetClient(nullptr);
  doc.SetClient(&marker);
  EXPECT_EQ(b.OwnerDocument().Client(), &marker);
  doc.SetClient(nullptr);
}


// Whatever is set can be written and loaded back: characters XML cannot
// carry are refused with an error naming them.
TEST(Dom, TextXmlCannotCarryIsRefusedWhenSet) {
  Node doc = NewDocument();
  Node root = doc.AppendChild(doc.CreateElement("R"));
  const struct {
    std::string text;
    const char* named;  // in the error; null: accepted
  } cases[] = {
      {std::string("ab\0cd", 5), "U+0000"},
      {"a\x01" "b", "U+0001"},
      {"\x1F", "U+001F"},
      {"x\xEF\xBF\xBE", "U+FFFE"},
      {"\xEF\xBF\xBF", "U+FFFF"},
      {"\xC0\x80", "UTF-8"},           // an overlong NUL
      {"\xED\xA0\x80", "UTF-8"},       // an encoded surrogate
      {"tab\tline\ncr\r", nullptr},
      {"\xEF\xBB\xBF" "start", nullptr},  // U+FEFF is a character like any other
      {"\xEF\xBF\xBD \xF0\x9F\x98\x80", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named ? c.named : c.text);
    std::vector<std::function<void()>> setters = {
        [&] { root.SetText(c.text); },
        [&] { doc.CreateTextNode(c.text); },
        [&] { doc.CreateCDataSection(c.text); },
        [&] { doc.CreateComment(c.text); },
        [&] { doc.CreateProcessingInstruction("pi", c.text); },
        [&] { root.SetAttribute("a", c.text); },
        [&] { root.SetAttribute("a", c.text); },  // an attribute that exists now
        [&] { root.SetDataType(c.text); },
        [&] { doc.CreateTextNode("x").SetValue(c.text); },
    };
    for (auto& set : setters) {
      try {
        set();
        EXPECT_EQ(c.named, nullptr) << "accepted";
      } catch (const DomError& e) {
        ASSERT_NE(c.named, nullptr) << e.what();
        EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument);
        EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      }
    }
  }
  // What was accepted loads back as it was.
  root.SetText("\xEF\xBB\xBF" "a\tb");
  root.SetAttribute("a", "\xEF\xBF\xBD");
  Node back = Parse(doc.Xml());
  EXPECT_EQ(back.DocumentElement().Text(), "\xEF\xBB\xBF" "a\tb");
  std::string value;
  EXPECT_TRUE(back.DocumentElement().GetAttribute("a", &value));
  EXPECT_EQ(value, "\xEF\xBF\xBD");
}

TEST(Dom, CommentsAndInstructionsThatWouldEndEarlyAreRefused) {
  Node doc = NewDocument();
  for (const char* text : {"a--b", "ends-", "--"})
    EXPECT_THROW(doc.CreateComment(text), DomError) << text;
  EXPECT_THROW(doc.CreateProcessingInstruction("pi", "a ?> b"), DomError);
  Node comment = doc.CreateComment("fine - really");
  EXPECT_THROW(comment.SetText("not -- fine"), DomError);
  EXPECT_EQ(comment.Text(), "fine - really");
  doc.AppendChild(comment);
  doc.AppendChild(doc.CreateElement("R"));
  Parse(doc.Xml());
}

TEST(Dom, TreesNeverGrowDeeperThanLoadingAccepts) {
  Node doc = NewDocument();
  Node root = doc.AppendChild(doc.CreateElement("E"));
  Node deepest = root;
  for (size_t depth = 1; depth < kMaxDepth; ++depth) deepest = deepest.AppendChild(doc.CreateElement("E"));
  EXPECT_THROW(deepest.AppendChild(doc.CreateElement("E")), DomError);
  deepest.AppendChild(doc.CreateTextNode("bottom"));  // text adds no depth
  // The deepest tree allowed is written, loaded, cloned and selected whole.
  Node back = Parse(doc.Xml());
  EXPECT_EQ(back.DocumentElement().Text(), "bottom");
  EXPECT_EQ(root.Clone(true).SelectNodes("descendant-or-self::E").size(), kMaxDepth);
  EXPECT_EQ(doc.SelectNodes("//E").size(), kMaxDepth);
  // Detached chains count too, and a subtree is measured where it goes.
  Node chain = doc.CreateElement("C");
  Node end = chain;
  for (int i = 0; i < 100; ++i) end = end.AppendChild(doc.CreateElement("C"));
  Node middle = root;
  for (size_t depth = 1; depth < kMaxDepth - 50; ++depth) middle = middle.FirstChild();
  EXPECT_THROW(middle.AppendChild(chain), DomError);
  EXPECT_FALSE(chain.Parent());
  Node shallow = root.FirstChild();
  shallow.AppendChild(chain);
  EXPECT_EQ(chain.Parent(), shallow);
}

// The one-step appends make the tree of CreateElement, SetText or
// SetAttribute and AppendChild, refuse what those refuse, with the same
// error, first failure first, and leave the tree as it was.
TEST(Dom, OneStepAppendsMakeAndRefuseWhatTheSeparateCallsDo) {
  using Build = std::function<void(Node& doc, Node& parent, bool oneStep)>;
  const auto element = [](std::string name) {
    return Build([=](Node& doc, Node& parent, bool oneStep) {
      if (oneStep)
        parent.AppendElement(name);
      else
        parent.AppendChild(doc.CreateElement(name));
    });
  };
  const auto text = [](std::string name, std::string value) {
    return Build([=](Node& doc, Node& parent, bool oneStep) {
      if (oneStep) return parent.AppendTextElement(name, value);
      Node e = doc.CreateElement(name);
      if (value.empty())
        e.AppendChild(doc.CreateTextNode(""));
      else
        e.SetText(value);
      parent.AppendChild(e);
    });
  };
  const auto flagged = [](std::string name, std::string attribute, std::string value) {
    return Build([=](Node& doc, Node& parent, bool oneStep) {
      if (oneStep) return parent.AppendElementWithAttribute(name, attribute, value);
      Node e = doc.CreateElement(name);
      e.SetAttribute(attribute, value);
      parent.AppendChild(e);
    });
  };
  struct Case {
    const char* what;
    Build build;
    const char* parent;  // "root", "text" (the root's text child), "doc", "deep"
    bool refused;
  };
  const Case cases[] = {
      {"element", element("E"), "root", false},
      {"text", text("T", "a & <b>\r\n"), "root", false},
      {"empty text", text("T", ""), "root", false},
      {"attribute", flagged("F", "type", "x\"y"), "root", false},
      {"namespace declaration", flagged("p:F", "xmlns:p", "urn:x"), "root", false},
      {"bad name", element("1bad"), "root", true},
      {"bad name before bad text", text("1bad", "a\x01"), "root", true},
      {"bad text", text("T", "a\x01"), "root", true},
      {"bad attribute name", flagged("F", "1x", "v"), "root", true},
      {"bad attribute value", flagged("F", "x", "\xFF"), "root", true},
      {"under text", element("E"), "text", true},
      {"a second root", text("T", "t"), "doc", true},
      {"too deep", flagged("F", "x", "v"), "deep", true},
  };
  for (const Case& c : cases) {
    std::string xml[2], error[2];
    for (bool oneStep : {false, true}) {
      Node doc = Parse("<r>text</r>");
      Node parent = doc.DocumentElement();
      if (std::string(c.parent) == "text") parent = parent.FirstChild();
      if (std::string(c.parent) == "doc") parent = doc;
      if (std::string(c.parent) == "deep")
        for (size_t depth = 1; depth < kMaxDepth; ++depth) parent = parent.AppendChild(doc.CreateElement("D"));
      try {
        c.build(doc, parent, oneStep);
      } catch (const DomError& e) {
        error[oneStep] = std::to_string(static_cast<int>(e.kind())) + " " + e.what();
      }
      xml[oneStep] = doc.Xml();
    }
    EXPECT_EQ(xml[1], xml[0]) << c.what;
    EXPECT_EQ(error[1], error[0]) << c.what;
    EXPECT_EQ(!error[0].empty(), c.refused) << c.what << ": " << error[0];
  }
}

TEST(Dom, LoadingStopsAtTheSizeLimitAndSaysSo) {
  EXPECT_EQ(MaxLoadBytes(), kDefaultMaxLoadBytes);
  std::string big = "<R>" + std::string(5000, 'x') + "</R>";
  ParseError error;
  LoadOptions small;
  small.maxBytes = 1000;
  EXPECT_FALSE(ParseDocument(big, small, &error));
  EXPECT_NE(error.reason.find("load limit of 1000 bytes"), std::string::npos) << error.reason;
  EXPECT_NE(error.reason.find("ZOV_XML_MAX_LOAD_MB"), std::string::npos) << error.reason;
  // The process setting, for loads that name no limit; files are not read.
  testing::TempDir dir;
  WriteFile(dir.File("big.xml"), big);
  SetMaxLoadBytes(2000);
  EXPECT_FALSE(ParseDocument(big, {}, &error));
  EXPECT_FALSE(LoadDocumentFile(dir.File("big.xml"), {}, &error));
  EXPECT_NE(error.reason.find("load limit"), std::string::npos) << error.reason;
  EXPECT_EQ(error.url, dir.File("big.xml"));
  SetMaxLoadBytes(0);
  EXPECT_TRUE(LoadDocumentFile(dir.File("big.xml"), {}, &error));
}

}  // namespace
}  // namespace zov::xml
