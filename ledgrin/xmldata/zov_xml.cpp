// What the XML members of the serialising objects share.
#include "ledgrin/xmldata/zov_xml.h"

#include <cstdio>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/module.h"
#include "platform/comserver/com_error.h"

namespace zov {

HRESULT XMLTextFromDocument(HRESULT getResult, IDispatch* document, BSTR* data) {
  if (FAILED(getResult)) return getResult;
  // No document (a shift that is not there): an empty text, and the null
  // pointer is never asked for its text.
  if (!document) {
    *data = SysAllocStringLen(u"", 0);
    return *data ? S_OK : E_OUTOFMEMORY;
  }
  Bstr text;
  DocumentXMLText(document, text.Put());
  *data = text ? text.Detach() : SysAllocStringLen(u"", 0);
  return S_OK;
}

HRESULT GetXMLOptionMember(XMLOptions& options, BSTR option, VARIANT* value) {
  if (!value) return E_POINTER;
  return options.GetOption(Utf8FromBstr(option), value);
}

HRESULT PutXMLOptionMember(XMLOptions& options, BSTR option, const VARIANT& value) {
  return options.SetOption(Utf8FromBstr(option), value);
}

LONG ResolveSeqOption(const XMLOptions& options, IZovSequence* sequence) {
  if (!sequence) return 0;
  VARIANT_BOOL found = VARIANT_FALSE;
  LONG seq = SeqOption(options);
  if (seq != 0 && SUCCEEDED(sequence->FindFirst(seq, &found)) && found) return seq;
  seq = 0;
  if (FAILED(sequence->get_CurrentSeq(&seq))) return 0;
  found = VARIANT_FALSE;
  if (SUCCEEDED(sequence->FindFirst(seq, &found)) && found) return seq;
  return 0;
}

HRESULT GetSequenceXMLDocument(const char16_t* source, IZovSequence* sequence, ComPtr<IXMLDOMDocument>* out) {
  if (!out) return E_POINTER;
  out->Reset();
  if (!sequence) return E_POINTER;
  ComPtr<IDispatch> document;
  const HRESULT hr = sequence->get_XML(document.Put());
  if (FAILED(hr)) return SetComErrorInfoFormat(source, kErrGeneral, msg::kCouldNotGetXmlData, static_cast<unsigned>(hr));
  if (!document) return E_POINTER;
  if (FAILED(document.As(IID_IXMLDOMDocument, out)) || !*out) return E_POINTER;
  return S_OK;
}

HRESULT OpenSequenceObject(IZovStation* station, LONG version, ComPtr<IZovSequence>* out) {
  if (!out) return E_POINTER;
  out->Reset();
  ComPtr<IZovSequence> sequence;
  HRESULT hr = CreateLedgrinObject(CLSID_ZovSequence, IID_IZovSequence, sequence.PutVoid());
  if (FAILED(hr)) return hr;
  if (!sequence) return E_POINTER;
  sequence->put_Version(version);
  hr = sequence->Open(station);
  if (FAILED(hr)) return hr;
  *out = std::move(sequence);
  return S_OK;
}

HRESULT WriteObjectXML(const char16_t* source, IZovStation* station, LONG version, const XMLOptions& options,
                       const ObjectXMLWriter& writer, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!station) return ReportStationNotSetup(source);
  return GuardMember(source, [&]() -> HRESULT {
    ComPtr<IZovSequence> sequence;
    HRESULT hr = OpenSequenceObject(station, version, &sequence);
    if (FAILED(hr)) return hr;
    const LONG seq = ResolveSeqOption(options, sequence.Get());
    if (seq == 0) return SetComErrorInfoText(source, msg::kUnableToFindSeq, kErrSequenceNotFound);
    ComPtr<IXMLDOMDocument> document;
    hr = GetSequenceXMLDocument(source, sequence.Get(), &document);
    if (FAILED(hr)) return hr;
    if (writer.appendSetup && XMLOptionBool(options, kXmlOptionSetup, true)) writer.appendSetup(document.Get());
    if (writer.appendShift && XMLOptionBool(options, kXmlOptionTotals, true)) writer.appendShift(document.Get(), seq);
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
  });
}

}  // namespace zov
