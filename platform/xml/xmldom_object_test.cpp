// The DOM document as a registered COM class: registered from libzovxml.so
// into a registry of the test's own, created by its ProgIDs, and driven
// early-bound through the interfaces and late-bound through IDispatch.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/com/dispatch_driver.h"
#include "platform/com/test_support.h"
#include "xmldom_idl.h"

namespace zov {
namespace {

class XmlDomObject : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(ZOV_XML_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(library_, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }

  HRESULT CanUnloadNow() {
    return reinterpret_cast<HRESULT (*)()>(dlsym(library_, "DllCanUnloadNow"))();
  }

  ComPtr<IXMLDOMDocument> NewDocument(const char16_t* progid = u"Microsoft.XMLDOM") {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    ComPtr<IXMLDOMDocument> doc;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, doc.PutVoid()), S_OK);
    return doc;
  }

  static std::string Xml(IXMLDOMNode* node) {
    Bstr text;
    EXPECT_EQ(node->get_xml(text.Put()), S_OK);
    return text.Utf8();
  }

  static bool SameObject(IUnknown* a, IUnknown* b) {
    ComPtr<IUnknown> ua, ub;
    a->QueryInterface(IID_IUnknown, ua.PutVoid());
    b->QueryInterface(IID_IUnknown, ub.PutVoid());
    return ua.Get() == ub.Get();
  }

  testing::ScopedRegistry registry_;
  testing::TempDir dir_;
  void* library_ = nullptr;
};

TEST_F(XmlDomObject, CreatedByEveryProgIdAsOneClassAndRun) {
  for (const char16_t* progid :
       {u"Microsoft.XMLDOM", u"MSXML2.DOMDocument", u"Microsoft.XMLDOM.1.0", u"MSXML2.DOMDocument.3.0"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_DOMDocument));
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.PutVoid()), S_OK);
    EXPECT_EQ(OleRun(unknown.Get()), S_OK);
    ComPtr<IXMLDOMDocument> doc;
    EXPECT_EQ(unknown.As(IID_IXMLDOMDocument, &doc), S_OK);
    ComPtr<IXMLDOMNode> node;
    EXPECT_EQ(unknown.As(IID_IXMLDOMNode, &node), S_OK);
  }
  EXPECT_EQ(OleRun(nullptr), E_POINTER);
}

TEST_F(XmlDomObject, EarlyBoundBuildReadAndChange) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  Bstr xmlTarget(u"xml"), version(u"version=\"1.0\"");
  ComPtr<IXMLDOMProcessingInstruction> pi;
  ASSERT_EQ(doc->createProcessingInstruction(xmlTarget.Get(), version.Get(), pi.Put()), S_OK);
  ASSERT_EQ(doc->appendChild(pi.Get(), nullptr), S_OK);
  ComPtr<IXMLDOMElement> root, site, name;
  ASSERT_EQ(doc->createElement(Bstr(u"ZOVDATA").Get(), root.Put()), S_OK);
  ASSERT_EQ(doc->appendChild(root.Get(), nullptr), S_OK);
  ASSERT_EQ(doc->createElement(Bstr(u"SITE").Get(), site.Put()), S_OK);
  ComPtr<IXMLDOMText> seven;
  ASSERT_EQ(doc->createTextNode(Bstr(u"7").Get(), seven.Put()), S_OK);
  ASSERT_EQ(site->appendChild(seven.Get(), nullptr), S_OK);
  ComPtr<IXMLDOMNode> appended;
  ASSERT_EQ(root->appendChild(site.Get(), appended.Put()), S_OK);
  EXPECT_TRUE(SameObject(appended.Get(), site.Get()));
  Variant attrValue = Variant::FromLong(3);
  ASSERT_EQ(root->setAttribute(Bstr(u"n").Get(), *attrValue.Get()), S_OK);
  EXPECT_EQ(Xml(doc.Get()), "<?xml version=\"1.0\"?>\r\n<ZOVDATA n=\"3\"><SITE>7</SITE></ZOVDATA>\r\n");

  LONG type = 0;
  EXPECT_EQ(site->get_nodeType(&type), S_OK);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(doc->get_nodeType(&type), S_OK);
  EXPECT_EQ(type, 9);
  Variant value;
  EXPECT_EQ(root->getAttribute(Bstr(u"n").Get(), value.Put()), S_OK);
  EXPECT_EQ(Bstr::Attach(value.Detach().bstrVal).Utf8(), "3");
  EXPECT_EQ(root->getAttribute(Bstr(u"missing").Get(), value.Put()), S_FALSE);
  EXPECT_EQ(value.Type(), VT_NULL);

  // Exact-case selection; nothing found is S_FALSE with null.
  ComPtr<IXMLDOMNode> found;
  EXPECT_EQ(doc->selectSingleNode(Bstr(u"ZOVDATA/SITE").Get(), found.Put()), S_OK);
  EXPECT_TRUE(SameObject(found.Get(), site.Get()));
  EXPECT_EQ(root->selectSingleNode(Bstr(u"site").Get(), found.Put()), S_FALSE);
  EXPECT_FALSE(found);

  // Clone, replace and remove.
  ComPtr<IXMLDOMNode> copy, old, removed;
  ASSERT_EQ(site->cloneNode(VARIANT_TRUE, copy.Put()), S_OK);
  ComPtr<IXMLDOMElement> copyElement;
  ASSERT_EQ(copy.As(IID_IXMLDOMElement, &copyElement), S_OK);
  ASSERT_EQ(copyElement->put_text(Bstr(u"8").Get()), S_OK);
  ASSERT_EQ(root->appendChild(copy.Get(), nullptr), S_OK);
  EXPECT_EQ(Xml(root.Get()), "<ZOVDATA n=\"3\"><SITE>7</SITE><SITE>8</SITE></ZOVDATA>");
  ComPtr<IXMLDOMElement> phone;
  ASSERT_EQ(doc->createElement(Bstr(u"PHONE").Get(), phone.Put()), S_OK);
  ASSERT_EQ(root->replaceChild(phone.Get(), site.Get(), old.Put()), S_OK);
  EXPECT_TRUE(SameObject(old.Get(), site.Get()));
  ASSERT_EQ(root->removeChild(copy.Get(), removed.Put()), S_OK);
  EXPECT_EQ(Xml(root.Get()), "<ZOVDATA n=\"3\"><PHONE/></ZOVDATA>");
  EXPECT_EQ(Xml(site.Get()), "<SITE>7</SITE>");  // taken out, still whole

  // A failing call says why through error info.
  ComPtr<IXMLDOMElement> bad;
  EXPECT_EQ(doc->createElement(Bstr(u"1 bad").Get(), bad.Put()), E_INVALIDARG);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.Put()), S_OK);
  Bstr description;
  info->GetDescription(description.Put());
  EXPECT_NE(description.Utf8().find("not a valid element name"), std::string::npos);
  EXPECT_EQ(doc->appendChild(site.Get(), nullptr), E_FAIL);  // a second document element
}

TEST_F(XmlDomObject, OneObjectPerNode) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(doc->loadXML(Bstr(u"<a><b/><c/></a>").Get(), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ComPtr<IXMLDOMElement> first, second;
  ASSERT_EQ(doc->get_documentElement(first.Put()), S_OK);
  ASSERT_EQ(doc->get_documentElement(second.Put()), S_OK);
  EXPECT_EQ(first.Get(), second.Get());
  ComPtr<IXMLDOMNode> b, parent, c, back;
  ASSERT_EQ(first->get_firstChild(b.Put()), S_OK);
  ASSERT_EQ(b->get_parentNode(parent.Put()), S_OK);
  EXPECT_TRUE(SameObject(parent.Get(), first.Get()));
  ASSERT_EQ(b->get_nextSibling(c.Put()), S_OK);
  ASSERT_EQ(c->get_previousSibling(back.Put()), S_OK);
  EXPECT_EQ(back.Get(), b.Get());
  ComPtr<IXMLDOMDocument> owner;
  ASSERT_EQ(c->get_ownerDocument(owner.Put()), S_OK);
  EXPECT_TRUE(SameObject(owner.Get(), doc.Get()));
  ComPtr<IXMLDOMNodeList> list;
  ASSERT_EQ(first->get_childNodes(list.Put()), S_OK);
  LONG length = 0;
  ASSERT_EQ(list->get_length(&length), S_OK);
  EXPECT_EQ(length, 2);
  ComPtr<IXMLDOMNode> item;
  ASSERT_EQ(list->get_item(1, item.Put()), S_OK);
  EXPECT_EQ(item.Get(), c.Get());
  EXPECT_EQ(list->get_item(2, item.Put()), S_FALSE);
  // The list is live.
  ASSERT_EQ(first->removeChild(b.Get(), nullptr), S_OK);
  ASSERT_EQ(list->get_length(&length), S_OK);
  EXPECT_EQ(length, 1);
  ASSERT_EQ(list->get_item(0, item.Put()), S_OK);
  EXPECT_EQ(item.Get(), c.Get());
}

TEST_F(XmlDomObject, LoadXmlReportsTheParsersReason) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(doc->loadXML(Bstr(u"<a>\n<b></a>").Get(), &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ComPtr<IXMLDOMParseError> error;
  ASSERT_EQ(doc->get_parseError(error.Put()), S_OK);
  LONG code = 0, line = 0, column = 0;
  Bstr reason, source;
  error->get_errorCode(&code);
  error->get_line(&line);
  error->get_linepos(&column);
  error->get_reason(reason.Put());
  error->get_srcText(source.Put());
  EXPECT_NE(code, 0);
  EXPECT_EQ(line, 2);
  EXPECT_GT(column, 0);
  EXPECT_NE(reason.Utf8().find("mismatch"), std::string::npos) << reason.Utf8();
  EXPECT_EQ(source.Utf8(), "<b></a>");
  // What is left is an empty document.
  ComPtr<IXMLDOMElement> root;
  EXPECT_EQ(doc->get_documentElement(root.Put()), S_FALSE);
  EXPECT_EQ(Xml(doc.Get()), "");
  // A good load clears the error.
  EXPECT_EQ(doc->loadXML(Bstr(u"<?xml version=\"1.0\"?>\n<a>\n  <b>x</b>\n</a>").Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(doc->get_parseError(error.Put()), S_OK);
  error->get_errorCode(&code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Xml(doc.Get()), "<?xml version=\"1.0\"?>\r\n<a><b>x</b></a>\r\n");
}

TEST_F(XmlDomObject, LateBoundThroughIDispatch) {
  for (const char* progid : {"Microsoft.XMLDOM", "MSXML2.DOMDocument"}) {
    DispatchDriver doc;
    doc.CreateDispatch(progid);
    Variant ok = doc.Call("loadXML", {Variant::FromString("<ZOVDATA><SITEDATA><SITE>7</SITE></SITEDATA></ZOVDATA>")});
    ASSERT_EQ(ok.Type(), VT_BOOL);
    EXPECT_EQ(ok.Get()->boolVal, VARIANT_TRUE);
    DispatchDriver root(doc.Get("documentElement").Get()->pdispVal);
    EXPECT_EQ(Bstr::Attach(root.Get("nodeName").Detach().bstrVal).Utf8(), "ZOVDATA");
    EXPECT_EQ(root.Get("nodeType").Get()->lVal, 1);
    DispatchDriver children(root.Get("childNodes").Get()->pdispVal);
    EXPECT_EQ(children.Get("length").Get()->lVal, 1);
    DispatchDriver siteData(children.Get("item", {Variant::FromLong(0)}).Get()->pdispVal);
    DispatchDriver site(siteData.Call("selectSingleNode", {Variant::FromString("SITE")}).Get()->pdispVal);
    EXPECT_EQ(Bstr::Attach(site.Get("text").Detach().bstrVal).Utf8(), "7");
    DispatchDriver text(site.Get("firstChild").Get()->pdispVal);
    EXPECT_EQ(Bstr::Attach(text.Get("nodeValue").Detach().bstrVal).Utf8(), "7");
    EXPECT_EQ(text.Get("nextSibling").Get()->pdispVal, nullptr);

    Variant name = doc.Call("createElement", {Variant::FromString("NAME")});
    DispatchDriver nameElement(name.Get()->pdispVal);
    nameElement.Call("appendChild", {doc.Call("createTextNode", {Variant::FromString("Main St")})});
    nameElement.Call("setAttribute", {Variant::FromString("k"), Variant::FromLong(5)});
    EXPECT_EQ(Bstr::Attach(nameElement.Call("getAttribute", {Variant::FromString("k")}).Detach().bstrVal).Utf8(), "5");
    siteData.Call("appendChild", {name});
    Variant clone = siteData.Call("cloneNode", {Variant::FromBool(true)});
    root.Call("appendChild", {clone});
    DispatchDriver cloned(clone.Get()->pdispVal);
    cloned.Call("replaceChild", {doc.Call("createElement", {Variant::FromString("PHONE")}),
                                 cloned.Get("firstChild")});
    cloned.Call("removeChild", {cloned.Get("lastChild")});
    EXPECT_EQ(Bstr::Attach(doc.Get("xml").Detach().bstrVal).Utf8(),
              "<ZOVDATA><SITEDATA><SITE>7</SITE><NAME k=\"5\">Main St</NAME></SITEDATA>"
              "<SITEDATA><PHONE/></SITEDATA></ZOVDATA>\r\n");
    doc.Call("insertBefore", {doc.Call("createProcessingInstruction",
                                       {Variant::FromString("xml"), Variant::FromString("version=\"1.0\"")}),
                              doc.Get("firstChild")});
    EXPECT_EQ(Bstr::Attach(doc.Get("xml").Detach().bstrVal).Utf8().substr(0, 23), "<?xml version=\"1.0\"?>\r\n");

    // A DOM failure reaches the late-bound caller as an exception with its reason.
    try {
      doc.Call("createElement", {Variant::FromString("bad name")});
      ADD_FAILURE() << "no error";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_INVALIDARG);
      EXPECT_NE(e.description().find("not a valid element name"), std::string::npos) << e.description();
    }
    Variant failed = doc.Call("loadXML", {Variant::FromString("<a>")});
    EXPECT_EQ(failed.Get()->boolVal, VARIANT_FALSE);
    DispatchDriver error(doc.Get("parseError").Get()->pdispVal);
    EXPECT_FALSE(Bstr::Attach(error.Get("reason").Detach().bstrVal).Utf8().empty());
    EXPECT_EQ(error.Get("line").Get()->lVal, 1);
  }
}

TEST_F(XmlDomObject, SaveAndLoadFiles) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(doc->loadXML(Bstr(u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>caf\u00e9</a>").Get(), &ok), S_OK);
  Variant path = Variant::FromString(dir_.File("saved.xml"));
  ASSERT_EQ(doc->save(*path.Get()), S_OK);
  ComPtr<IXMLDOMDocument> back = NewDocument(u"MSXML2.DOMDocument");
  ASSERT_EQ(back->put_async(VARIANT_FALSE), S_OK);
  ASSERT_EQ(back->load(*path.Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(Xml(back.Get()), Xml(doc.Get()));
  Bstr url;
  EXPECT_EQ(back->get_url(url.Put()), S_OK);
  EXPECT_EQ(url.Utf8(), dir_.File("saved.xml"));

  Variant missing = Variant::FromString(dir_.File("missing.xml"));
  EXPECT_EQ(back->load(*missing.Get(), &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ComPtr<IXMLDOMParseError> error;
  ASSERT_EQ(back->get_parseError(error.Put()), S_OK);
  LONG code = 0;
  error->get_errorCode(&code);
  EXPECT_NE(code, 0);
  Variant nowhere = Variant::FromString(dir_.File("no/dir/x.xml"));
  EXPECT_EQ(doc->save(*nowhere.Get()), E_FAIL);
}

TEST_F(XmlDomObject, NodesOutliveTheirDocumentObject) {
  ComPtr<IXMLDOMNode> removed, kept;
  {
    ComPtr<IXMLDOMDocument> doc = NewDocument();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(doc->loadXML(Bstr(u"<a><b><c>1</c></b><d>2</d></a>").Get(), &ok), S_OK);
    ComPtr<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(root.Put()), S_OK);
    ComPtr<IXMLDOMNode> b;
    ASSERT_EQ(root->get_firstChild(b.Put()), S_OK);
    ASSERT_EQ(root->removeChild(b.Get(), removed.Put()), S_OK);
    ASSERT_EQ(root->get_lastChild(kept.Put()), S_OK);
    // Loading again replaces the document; the old one's nodes stay usable.
    ASSERT_EQ(doc->loadXML(Bstr(u"<z/>").Get(), &ok), S_OK);
  }
  EXPECT_EQ(Xml(removed.Get()), "<b><c>1</c></b>");
  ComPtr<IXMLDOMDocument> owner;
  ASSERT_EQ(kept->get_ownerDocument(owner.Put()), S_OK);
  EXPECT_EQ(Xml(owner.Get()), "<a><d>2</d></a>\r\n");
  owner.Reset();
  removed.Reset();
  kept.Reset();
  EXPECT_EQ(CanUnloadNow(), S_OK);  // every wrapper went with its last reference
}

// Element wrappers that their clients released stay with their elements
// while the document lives, and go when the element leaves it in any way;
// walking the tree again after each change finds what is there now.
TEST_F(XmlDomObject, ReleasedElementWrappersGoWithTheirElements) {
  // Element names below node in document order, each wrapper released as
  // soon as the walk moves on.
  std::function<std::string(IXMLDOMNode*)> walk = [&](IXMLDOMNode* node) {
    std::string names;
    ComPtr<IXMLDOMNode> child;
    node->get_firstChild(child.Put());
    while (child) {
      LONG type = 0;
      child->get_nodeType(&type);
      if (type == 1) {
        Bstr name;
        child->get_nodeName(name.Put());
        names += name.Utf8() + "(" + walk(child.Get()) + ")";
      }
      ComPtr<IXMLDOMNode> next;
      child->get_nextSibling(next.Put());
      child = next;
    }
    return names;
  };
  auto nodeAt = [](IXMLDOMDocument* doc, const char16_t* path) {
    ComPtr<IXMLDOMNode> found;
    EXPECT_EQ(doc->selectSingleNode(Bstr(path).Get(), found.Put()), S_OK);
    return found;
  };
  struct Change {
    const char* what;
    std::function<void(IXMLDOMDocument* doc, IXMLDOMDocument* other)> apply;
    const char* after;  // the document's walk after the change
  };
  const Change changes[] = {
      {"text replaces the children", [&](IXMLDOMDocument* doc, IXMLDOMDocument*) {
         EXPECT_EQ(nodeAt(doc, u"a/b")->put_text(Bstr(u"x").Get()), S_OK);
       }, "a(b()e())"},
      {"a subtree removed and released", [&](IXMLDOMDocument* doc, IXMLDOMDocument*) {
         EXPECT_EQ(nodeAt(doc, u"a")->removeChild(nodeAt(doc, u"a/b").Get(), nullptr), S_OK);
       }, "a(e())"},
      {"a subtree moved to another document", [&](IXMLDOMDocument* doc, IXMLDOMDocument* other) {
         EXPECT_EQ(other->appendChild(nodeAt(doc, u"a/b").Get(), nullptr), S_OK);
         EXPECT_EQ(walk(other), "b(c()d())");
       }, "a(e())"},
      {"the document loaded again", [&](IXMLDOMDocument* doc, IXMLDOMDocument*) {
         VARIANT_BOOL ok = VARIANT_FALSE;
         EXPECT_EQ(doc->loadXML(Bstr(u"<z><b/></z>").Get(), &ok), S_OK);
       }, "z(b())"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    {
      ComPtr<IXMLDOMDocument> doc = NewDocument(), other = NewDocument();
      VARIANT_BOOL ok = VARIANT_FALSE;
      ASSERT_EQ(doc->loadXML(Bstr(u"<a><b><c/><d/></b><e/></a>").Get(), &ok), S_OK);
      EXPECT_EQ(walk(doc.Get()), "a(b(c()d())e())");
      EXPECT_EQ(walk(doc.Get()), "a(b(c()d())e())");  // the same wrappers once more
      ComPtr<IXMLDOMNode> b = nodeAt(doc.Get(), u"a/b"), again = nodeAt(doc.Get(), u"a/b");
      EXPECT_EQ(b.Get(), again.Get());
      b.Reset();
      again.Reset();
      change.apply(doc.Get(), other.Get());
      EXPECT_EQ(walk(doc.Get()), change.after);
    }
    EXPECT_EQ(CanUnloadNow(), S_OK);  // no wrapper outlives its document
  }
}

TEST_F(XmlDomObject, NodesMoveBetweenDocumentsAndImport) {
  ComPtr<IXMLDOMDocument> merge = NewDocument(), incoming = NewDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(merge->loadXML(Bstr(u"<ZOVDATA><SITEDATA><SITE>1</SITE></SITEDATA></ZOVDATA>").Get(), &ok), S_OK);
  ASSERT_EQ(incoming->loadXML(Bstr(u"<ZOVDATA><SITEDATA><SITE>2</SITE></SITEDATA></ZOVDATA>").Get(), &ok), S_OK);
  ComPtr<IXMLDOMElement> mergeRoot, incomingRoot;
  merge->get_documentElement(mergeRoot.Put());
  incoming->get_documentElement(incomingRoot.Put());
  ComPtr<IXMLDOMNode> site, imported;
  incomingRoot->get_firstChild(site.Put());
  ASSERT_EQ(merge->importNode(site.Get(), VARIANT_TRUE, imported.Put()), S_OK);
  ASSERT_EQ(mergeRoot->appendChild(imported.Get(), nullptr), S_OK);
  ASSERT_EQ(mergeRoot->appendChild(site.Get(), nullptr), S_OK);  // moved, as MSXML allows
  ComPtr<IXMLDOMDocument> owner;
  site->get_ownerDocument(owner.Put());
  EXPECT_TRUE(SameObject(owner.Get(), merge.Get()));
  EXPECT_EQ(Xml(incoming.Get()), "<ZOVDATA/>\r\n");
  EXPECT_EQ(Xml(merge.Get()),
            "<ZOVDATA><SITEDATA><SITE>1</SITE></SITEDATA><SITEDATA><SITE>2</SITE></SITEDATA>"
            "<SITEDATA><SITE>2</SITE></SITEDATA></ZOVDATA>\r\n");
}

TEST_F(XmlDomObject, BinaryTypedValues) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMElement> element;
  ASSERT_EQ(doc->createElement(Bstr(u"DATA").Get(), element.Put()), S_OK);
  ASSERT_EQ(element->put_dataType(Bstr(u"bin.base64").Get()), S_OK);
  EXPECT_EQ(element->put_dataType(Bstr(u"no.such.type").Get()), E_FAIL);
  const uint8_t bytes[] = {'a', 0, 'b', 0, 'c', 0};
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, sizeof bytes);
  void* data = nullptr;
  SafeArrayAccessData(array, &data);
  std::copy(std::begin(bytes), std::end(bytes), static_cast<uint8_t*>(data));
  SafeArrayUnaccessData(array);
  Variant value;
  value.Put()->vt = VT_ARRAY | VT_UI1;
  value.Get()->parray = array;
  ASSERT_EQ(element->put_nodeTypedValue(*value.Get()), S_OK);
  Bstr text;
  element->get_text(text.Put());
  EXPECT_EQ(text.Utf8(), "YQBiAGMA");
  Variant type;
  element->get_dataType(type.Put());
  EXPECT_EQ(Bstr::Attach(type.Detach().bstrVal).Utf8(), "bin.base64");
  Variant typed;
  ASSERT_EQ(element->get_nodeTypedValue(typed.Put()), S_OK);
  ASSERT_EQ(typed.Type(), VT_ARRAY | VT_UI1);
  LONG upper = -1;
  SafeArrayGetUBound(typed.Get()->parray, 1, &upper);
  EXPECT_EQ(upper, 5);
  EXPECT_EQ(Xml(element.Get()),
            "<DATA xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" dt:dt=\"bin.base64\">YQBiAGMA</DATA>");
}

TEST_F(XmlDomObject, AttributesTextAndInstructionsThroughTheirInterfaces) {
  DispatchDriver doc;
  doc.CreateDispatch("MSXML2.DOMDocument");
  doc.Put("preserveWhiteSpace", Variant::FromBool(true));
  doc.Call("loadXML", {Variant::FromString("<?xml version=\"1.0\"?><a x=\"1\" y=\"2\"> <t>hello world</t></a>")});
  DispatchDriver root(doc.Get("documentElement").Get()->pdispVal);
  EXPECT_EQ(DispatchDriver(root.Get("childNodes").Get()->pdispVal).Get("length").Get()->lVal, 2);  // the blank kept

  DispatchDriver attributes(root.Get("attributes").Get()->pdispVal);
  EXPECT_EQ(attributes.Get("length").Get()->lVal, 2);
  DispatchDriver y(attributes.Call("getNamedItem", {Variant::FromString("y")}).Get()->pdispVal);
  EXPECT_EQ(Bstr::Attach(y.Get("value").Detach().bstrVal).Utf8(), "2");
  EXPECT_EQ(y.Get("nodeType").Get()->lVal, 2);
  DispatchDriver z(doc.Call("createAttribute", {Variant::FromString("z")}).Get()->pdispVal);
  z.Put("value", Variant::FromString("3"));
  attributes.Call("setNamedItem", {Variant::FromDispatch(z.Get())});
  attributes.Call("removeNamedItem", {Variant::FromString("x")});
  EXPECT_EQ(Bstr::Attach(DispatchDriver(attributes.Get("item", {Variant::FromLong(1)}).Get()->pdispVal)
                             .Get("name").Detach().bstrVal).Utf8(), "z");

  DispatchDriver t(root.Call("selectSingleNode", {Variant::FromString("t")}).Get()->pdispVal);
  DispatchDriver text(t.Get("firstChild").Get()->pdispVal);
  EXPECT_EQ(text.Get("length").Get()->lVal, 11);
  EXPECT_EQ(Bstr::Attach(text.Call("substringData", {Variant::FromLong(6), Variant::FromLong(5)}).Detach().bstrVal).Utf8(),
            "world");
  text.Call("replaceData", {Variant::FromLong(0), Variant::FromLong(5), Variant::FromString("goodbye")});
  text.Call("appendData", {Variant::FromString("!")});
  DispatchDriver tail(text.Call("splitText", {Variant::FromLong(8)}).Get()->pdispVal);
  EXPECT_EQ(Bstr::Attach(tail.Get("data").Detach().bstrVal).Utf8(), "world!");
  EXPECT_EQ(Bstr::Attach(t.Get("xml").Detach().bstrVal).Utf8(), "<t>goodbye world!</t>");

  DispatchDriver declaration(doc.Get("firstChild").Get()->pdispVal);
  EXPECT_EQ(Bstr::Attach(declaration.Get("target").Detach().bstrVal).Utf8(), "xml");
  EXPECT_EQ(Bstr::Attach(declaration.Get("data").Detach().bstrVal).Utf8(), "version=\"1.0\"");
  DispatchDriver made(doc.Call("createNode", {Variant::FromLong(1), Variant::FromString("n"), Variant::FromString("")})
                          .Get()->pdispVal);
  EXPECT_EQ(Bstr::Attach(made.Get("nodeTypeString").Detach().bstrVal).Utf8(), "element");
  EXPECT_EQ(doc.Call("getElementsByTagName", {Variant::FromString("t")}).Get()->pdispVal != nullptr, true);
}


TEST_F(XmlDomObject, TextFromBstrsKeepsItsCharactersOrIsRefused) {
  ComPtr<IXMLDOMDocument> doc = NewDocument();
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->createElement(Bstr(u"R").Get(), root.Put()), S_OK);
  ASSERT_EQ(doc->appendChild(root.Get(), nullptr), S_OK);
  // A lone surrogate becomes U+FFFD and leaves the next character alone; a
  // leading U+FEFF stays.
  const std::u16string cases[][2] = {
      {u"A\xD800" u"B", u"A\xFFFD" u"B"},
      {u"\xFEFF" u"x\xDC00", u"\xFEFF" u"x\xFFFD"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(root->put_text(Bstr(c[0]).Get()), S_OK);
    Bstr text;
    ASSERT_EQ(root->get_text(text.Put()), S_OK);
    EXPECT_TRUE(std::u16string(BstrView(text.Get())) == c[1]);
  }
  // "ab", NUL, "cd" is not cut at the NUL: it is refused, naming it.
  const char16_t nul[] = {u'a', u'b', 0, u'c', u'd'};
  Bstr withNul(std::u16string_view(nul, 5));
  EXPECT_EQ(root->put_text(withNul.Get()), E_INVALIDARG);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.Put()), S_OK);
  Bstr description;
  info->GetDescription(description.Put());
  EXPECT_NE(description.Utf8().find("U+0000"), std::string::npos) << description.Utf8();
  ComPtr<IXMLDOMText> text;
  EXPECT_EQ(doc->createTextNode(Bstr(u"\x01").Get(), text.Put()), E_INVALIDARG);
  Bstr xml;
  ASSERT_EQ(doc->get_xml(xml.Put()), S_OK);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ComPtr<IXMLDOMDocument> again = NewDocument();
  EXPECT_EQ(again->loadXML(xml.Get(), &loaded), S_OK);  // what was written loads back
  EXPECT_EQ(loaded, VARIANT_TRUE);
}

}  // namespace
}  // namespace zov
