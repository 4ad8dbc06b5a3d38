// The IZovXML part of the objects that serialise as the ZOVDATA document,
// and what their XML members share: the XMLText members over the object's
// own XML members, the option members and their store, the choice of the
// shift to write, and the common writing of an object's document (the
// sequence's skeleton of site and shift, then the object's collections).
//
// A serialising class derives from ZovXMLObject<its base> and defines only
// XML get and putref: XMLText get and put, XMLOption get and put and
// ClearXMLOptions come from ZovXMLMembers, once for every class, and serve
// both its dual interface and IZovXML, which QueryInterface answers and
// ISupportErrorInfo names. The class reads its options through Options().
//
//   class CXMLMerge final : public ZovXMLObject<GenericDispatchObject<IZovXMLMerge>> {
//     HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
//     HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
//   };
//
// A class whose interface carries the seven members without answering
// IZovXML (the fuel-delivery object) derives from ZovXMLMembers<its base>.
#pragma once

#include <functional>

#include "ledgrin/xmldata/xml_document.h"
#include "ledgrin/xmldata/xml_options.h"
#include "platform/comserver/com_frame.h"
#include "station_idl.h"
#include "xmldata_idl.h"

namespace zov {

// ---- The members on the class -------------------------------------------------

// XMLText get's answer from the result of the object's XML get: a failure
// is returned unchanged; no document gives an empty text and S_OK.
HRESULT XMLTextFromDocument(HRESULT getResult, IDispatch* document, BSTR* data);
// XMLOption get / put on an object's options (the name is taken as UTF-8;
// E_POINTER for a null out).
HRESULT GetXMLOptionMember(XMLOptions& options, BSTR option, VARIANT* value);
HRESULT PutXMLOptionMember(XMLOptions& options, BSTR option, const VARIANT& value);

// The five XML members that are the same in every serialising class, over
// the object's option store; Base is the class's frame with its dual
// interface (GenericDispatchObject and the classes built on it), whose ProgId
// is the source of a parse failure in XMLText put.
template <class Base>
class ZovXMLMembers : public Base {
 public:
  using Base::Base;

  // The object's own XML get, then the document's text (XMLTextFromDocument).
  HRESULT STDMETHODCALLTYPE get_XMLText(BSTR* Data) override {
    if (!Data) return E_POINTER;
    *Data = nullptr;
    ComPtr<IDispatch> document;
    const HRESULT hr = this->get_XML(document.Put());
    return XMLTextFromDocument(hr, document.Get(), Data);
  }
  // The text loaded into a new document (an error with the parser's reason
  // when it does not parse), then the object's own XML putref.
  HRESULT STDMETHODCALLTYPE put_XMLText(BSTR Data) override {
    ComPtr<IUnknown> document;
    const HRESULT hr = LoadXMLDocument(this->ProgId(), Data, document.Put());
    if (FAILED(hr)) return hr;
    return this->putref_XML(document.Get());
  }
  HRESULT STDMETHODCALLTYPE get_XMLOption(BSTR Option, VARIANT* Value) override {
    return GetXMLOptionMember(options_, Option, Value);
  }
  HRESULT STDMETHODCALLTYPE put_XMLOption(BSTR Option, VARIANT Value) override {
    return PutXMLOptionMember(options_, Option, Value);
  }
  HRESULT STDMETHODCALLTYPE ClearXMLOptions() override { return options_.Clear(); }

  // The class's own: what it writes and what it reads.
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override = 0;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override = 0;

 protected:
  // The options the client put, read by the class's XML get and putref.
  XMLOptions& Options() { return options_; }
  const XMLOptions& Options() const { return options_; }

 private:
  XMLOptions options_;
};

// The IZovXML part on a class's frame: its IUnknown delegates to the outer
// unknown, and QueryInterface and ISupportErrorInfo answer it.
template <class Base>
class WithZovXMLInterface : public Base, public IZovXML {
 public:
  using Base::Base;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return this->GetOuterUnknown()->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->GetOuterUnknown()->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return this->GetOuterUnknown()->Release(); }

  HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && IsEqualIID(riid, IID_IZovXML)) return this->FinishQI(static_cast<IZovXML*>(this), ppv);
    return Base::NondelegatingQueryInterface(riid, ppv);
  }

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return Base::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovXML);
  }
};

// A serialising class's frame: the IZovXML part, with the shared members
// declared below it so that they serve IZovXML and the dual interface alike.
template <class Base>
class ZovXMLObject : public ZovXMLMembers<WithZovXMLInterface<Base>> {
 public:
  using ZovXMLMembers<WithZovXMLInterface<Base>>::ZovXMLMembers;
};

// ---- Choosing and writing the shift -------------------------------------------

// The sequence number of the shift to write: the option "Seq" when that
// sequence exists, else the current sequence when it exists, else 0. The
// sequence object is left standing on the returned shift.
LONG ResolveSeqOption(const XMLOptions& options, IZovSequence* sequence);

// The sequence object's document (its skeleton of the shift it stands on).
// A failing XML get reports "Could not get XML data: %x" (code 0); no
// document, or one that is no IXMLDOMDocument, gives E_POINTER.
HRESULT GetSequenceXMLDocument(const char16_t* source, IZovSequence* sequence, ComPtr<IXMLDOMDocument>* out);

// A new "Ledgrin.Sequence" of this server, with the Version put and opened
// on the station; its failures are returned with the sequence's error info.
HRESULT OpenSequenceObject(IZovStation* station, LONG version, ComPtr<IZovSequence>* out);

// What an object appends to the skeleton: its setup collection (under
// "SITEDATA") and its per-shift collection of the shift written (under
// "SHIFTDATA"). An empty function stands for no such data.
struct ObjectXMLWriter {
  std::function<void(IXMLDOMDocument* document)> appendSetup;
  std::function<void(IXMLDOMDocument* document, LONG seq)> appendShift;
};

// The XML get of a serialising object: without a station "Station not
// setup." (E_POINTER); a sequence object opened on the station and
// positioned by ResolveSeqOption (no shift: 8210 "Unable to find seq #.");
// its document; then the setup collection when the option "Setup" is on and
// the shift collection when "Totals" is on (both default on). Failures
// inside become error info with source: a database exception with the
// engine's code, a COM error its description with code 0, another
// exception its text with code 0.
HRESULT WriteObjectXML(const char16_t* source, IZovStation* station, LONG version, const XMLOptions& options,
                       const ObjectXMLWriter& writer, IDispatch** out);

}  // namespace zov
