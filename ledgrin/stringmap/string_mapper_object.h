// ZovStringMapper: the string-map object, a value map (source text to
// destination text) behind the dual interface IZovStringBuilder. Clients
// create and fill it and hand it to Ledgrin's builders; Ledgrin's map reader
// fills one from the station database. A null BSTR is the empty text.
#pragma once

#include "platform/comserver/com_frame.h"
#include "ledgrin/stringmap/string_pair_map.h"
#include "zovstringmap_idl.h"

namespace zov {

extern const ServerModule g_stringMapModule;

class CZovStringMapper final : public GenericDispatchObject<IZovStringBuilder> {
 public:
  explicit CZovStringMapper(IUnknown* outer);

  HRESULT STDMETHODCALLTYPE Add(BSTR Source, BSTR Destination) override;
  // S_FALSE with a null Destination when the source has no pair.
  HRESULT STDMETHODCALLTYPE Lookup(BSTR Source, BSTR* Destination) override;
  // An array of VARIANT texts (lower bound 0), empty when the source has no pair.
  HRESULT STDMETHODCALLTYPE LookupAll(BSTR Source, VARIANT* Destinations) override;
  HRESULT STDMETHODCALLTYPE Clear() override;
  // Two arrays of equal length (lower bound 0): every pair in the order added.
  HRESULT STDMETHODCALLTYPE GetAll(VARIANT* Keys, VARIANT* Values) override;

 private:
  StringPairMap map_;
};

HRESULT CreateZovStringMapper(IUnknown* outer, CUnknown** object);

}  // namespace zov
