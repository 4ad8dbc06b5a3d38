// "Ledgrin.XMLMerge" and the merge of ZOVDATA documents.
#include "ledgrin/xmldata/xml_merge.h"

#include <vector>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/late_bound.h"
#include "ledgrin/base/module.h"
#include "platform/comserver/com_error.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.XMLMerge";

// The engine generation AddObject asks of the objects it creates.
constexpr LONG kAddedObjectVersion = 0x0601;

void Check(HRESULT hr) {
  if (FAILED(hr)) ThrowIfFailed(hr);
}

ComPtr<IXMLDOMNode> DeepCopy(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> copy;
  Check(node->cloneNode(VARIANT_TRUE, copy.Put()));
  return copy;
}

void AppendCopy(IXMLDOMNode* parent, IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> copy = DeepCopy(node);
  Check(parent->appendChild(copy.Get(), nullptr));
}

// The element at `first` and its following siblings of the same name, taken
// before anything is moved or replaced.
std::vector<ComPtr<IXMLDOMNode>> NamedRun(ComPtr<IXMLDOMNode> first, std::string_view name) {
  std::vector<ComPtr<IXMLDOMNode>> run;
  for (ComPtr<IXMLDOMNode> node = std::move(first); node; node = NextSiblingNamed(node.Get(), name))
    run.push_back(node);
  return run;
}

}  // namespace

void MergeChildren(IXMLDOMNode* source, IXMLDOMNode* target, bool keepExisting, std::string_view excluded) {
  if (!source || !target) throw ComError(E_POINTER, "", "The XML element to merge is missing.");
  // The children are listed first, so that a replacement cannot cut the walk
  // short even when source and target share nodes.
  std::vector<ComPtr<IXMLDOMNode>> children;
  ComPtr<IXMLDOMNode> child;
  Check(source->get_firstChild(child.Put()));
  while (child) {
    LONG type = 0;
    Check(child->get_nodeType(&type));
    if (type == 1) children.push_back(child);  // comments, text and the like are passed over
    ComPtr<IXMLDOMNode> next;
    Check(child->get_nextSibling(next.Put()));
    child = std::move(next);
  }
  for (const ComPtr<IXMLDOMNode>& element : children) {
    Bstr name;
    Check(element->get_nodeName(name.Put()));
    if (!excluded.empty() && ElementNameEquals(name.Get(), excluded, true)) continue;
    ComPtr<IXMLDOMNode> existing = SelectChild(target, name.Utf8());
    if (keepExisting && existing) continue;
    ComPtr<IXMLDOMNode> copy = DeepCopy(element.Get());
    if (existing) {
      ComPtr<IXMLDOMNode> replaced;
      Check(target->replaceChild(copy.Get(), existing.Get(), replaced.Put()));
    } else {
      Check(target->appendChild(copy.Get(), nullptr));
    }
  }
}

void MergeXMLDocument(IXMLDOMDocument* target, IXMLDOMDocument* incoming) {
  ComPtr<IXMLDOMNode> incomingRoot = DocumentZovData(incoming);
  if (!incomingRoot) return;
  ComPtr<IXMLDOMNode> root = DocumentZovData(target);
  if (!root) {
    AppendCopy(target, incomingRoot.Get());
    return;
  }
  const char* siteData = ZovName(Zd::kSITEDATA);
  const char* shiftData = ZovName(Zd::kSHIFTDATA);
  for (const ComPtr<IXMLDOMNode>& site : NamedRun(FindSiteDataFrom(incomingRoot.Get()), siteData)) {
    const SHORT number = static_cast<SHORT>(GetChildLong(site.Get(), ZovName(Zd::kSITE)));
    ComPtr<IXMLDOMNode> targetSite = FindSiteData(root.Get(), number);
    if (!targetSite) {
      AppendCopy(root.Get(), site.Get());
      continue;
    }
    for (const ComPtr<IXMLDOMNode>& shift : NamedRun(FindShiftData(site.Get()), shiftData)) {
      const LONG seq = GetChildLong(shift.Get(), ZovName(Zd::kSEQ));
      ComPtr<IXMLDOMNode> targetShift = FindShiftDataBySeq(targetSite.Get(), number, seq);
      if (targetShift)
        MergeChildren(shift.Get(), targetShift.Get(), false, {});
      else
        AppendCopy(targetSite.Get(), shift.Get());
    }
    MergeChildren(site.Get(), targetSite.Get(), false, shiftData);
  }
}

// ---- CXMLMerge ------------------------------------------------------------------

CXMLMerge::CXMLMerge(IUnknown* outer) : ZovXMLObject(outer, g_ledgrinModule, kSource, IID_IZovXMLMerge) {}

HRESULT CXMLMerge::Init() {
  const HRESULT hr = ZovXMLObject::Init();
  if (FAILED(hr)) return hr;
  // Without a document the object still exists; its XML members then give
  // E_POINTER, and Clear reports why the document cannot be made.
  Clear();
  SetErrorInfo(0, nullptr);
  return S_OK;
}

HRESULT CXMLMerge::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!document_) return E_POINTER;
  return document_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Data));
}

HRESULT CXMLMerge::putref_XML(IUnknown* Data) {
  if (!document_) return E_POINTER;
  ComPtr<IXMLDOMDocument> incoming;
  if (!Data || FAILED(Data->QueryInterface(IID_IXMLDOMDocument, incoming.PutVoid())) || !incoming) return S_OK;
  return GuardMember(kSource, [&] {
    MergeXMLDocument(document_.Get(), incoming.Get());
    return S_OK;
  });
}

HRESULT CXMLMerge::Clear() {
  document_.Reset();
  return GuardMember(kSource, [&] {
    ComPtr<IXMLDOMDocument> document = NewXMLDocument();
    AddXMLDeclaration(document.Get(), true);
    document_ = std::move(document);
    return S_OK;
  });
}

HRESULT CXMLMerge::AddObject(IUnknown* StationUnknown, BSTR ProgID) {
  const std::string progId = Utf8FromBstr(ProgID);
  DispatchDriver object;
  try {
    object.CreateDispatch(progId);
  } catch (const ComError&) {
    return SetComErrorInfoFormat(kSource, kErrCreateObject, msg::kUnableToCreateObject, progId.c_str());
  }
  return GuardMember(kSource, [&]() -> HRESULT {
    PutVersionAndOpen(object.Get(), kAddedObjectVersion, StationUnknown, /*openNeedsVersion=*/false);
    if (Options().BeginIteration()) {
      while (!Options().IterationDone()) {
        std::string name;
        Variant value;
        Options().NextOption(&name, value.Put());
        PutXMLOptionProperty(object.Get(), name, *value.Get());
      }
    }
    ComPtr<IUnknown> document;
    GetXMLProperty(object.Get(), &document);
    if (!document) return S_OK;
    return putref_XML(document.Get());
  });
}

HRESULT CreateXMLMerge(IUnknown* outer, CUnknown** object) { return zov::CreateObject<CXMLMerge>(outer, object); }

}  // namespace zov
