// Test support of the ZOVDATA document tests: the DOM document class
// registered from libzovxml.so in a registry of the test's own, documents
// made from text, and their text for comparisons.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/comserver/com_error.h"
#include "ledgrin/xmldata/xml_document.h"
#include "platform/com/test_support.h"

namespace zov::testing {

// Registers a server library's classes in the current registry.
inline void RegisterServer(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer"));
  ASSERT_NE(reg, nullptr) << library;
  ASSERT_EQ(reg(), S_OK) << library;
}

// A document parsed from text (the test fails when it does not parse).
inline ComPtr<IXMLDOMDocument> Document(const std::string& text) {
  ComPtr<IUnknown> unknown;
  Bstr xml(text);
  HRESULT hr = LoadXMLDocument(u"test", xml.Get(), unknown.Put());
  EXPECT_EQ(hr, S_OK) << GetLastComErrorText();
  ComPtr<IXMLDOMDocument> document;
  if (unknown) unknown.As(IID_IXMLDOMDocument, &document);
  return document;
}

// The serialised text of a node, without the line ends the DOM adds.
inline std::string XmlOf(IXMLDOMNode* node) {
  if (!node) return "<null>";
  Bstr text;
  EXPECT_EQ(node->get_xml(text.Put()), S_OK);
  std::string out;
  for (char c : text.Utf8())
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// The DOM class registered for each test.
class XmlDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterServer(ZOV_XML_LIBRARY); }

  ScopedRegistry registry_;
};

}  // namespace zov::testing
