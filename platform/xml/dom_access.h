// The DOM layer's Node behind a node object of the DOM document server, for
// code in the same process that builds large trees: it works on the layer
// directly (no node object per node, no UTF-16 round of each name and text)
// and hands the COM document out as before. In-process only; not in the
// type library. The caller links zovxml_dom, built from the same sources as
// the server.
//
//   zov::xml::Node doc = zov::xmlcom::NodeOf(document.Get());  // null: another implementation
//   doc.DocumentElement().AppendChild(doc.CreateElement("ITEM"));
#pragma once

#include "platform/com/ptr.h"
#include "platform/xml/dom.h"

namespace zov::xmlcom {

// {6B0E2F35-1D7C-4A8E-9E52-7C1F0B3D2A90}
struct INodeAccess : IUnknown {
  virtual const xml::Node* STDMETHODCALLTYPE DomNode() = 0;
};
inline constexpr IID IID_INodeAccess = {0x6B0E2F35, 0x1D7C, 0x4A8E, {0x9E, 0x52, 0x7C, 0x1F, 0x0B, 0x3D, 0x2A, 0x90}};

// The node behind an interface of this server; a null Node for null or for
// an object of another implementation.
inline xml::Node NodeOf(IUnknown* unknown) {
  if (!unknown) return xml::Node();
  ComPtr<INodeAccess> access;
  if (FAILED(unknown->QueryInterface(IID_INodeAccess, access.PutVoid())) || !access) return xml::Node();
  return *access->DomNode();
}

// The HRESULT a member of the server returns for the layer's error (its
// description is the error's text, its source "MSXML2.DOMDocument").
inline HRESULT DomErrorResult(const xml::DomError& e) {
  switch (e.kind()) {
    case xml::ErrorKind::kInvalidArgument:
    case xml::ErrorKind::kNotAChild: return E_INVALIDARG;
    default: return E_FAIL;
  }
}
inline constexpr char kDomErrorSource[] = "MSXML2.DOMDocument";

}  // namespace zov::xmlcom
