// "Ledgrin.MapReader": fills a string-map object (ZovStringMapper, reached
// through COM) with one map of the station database's td_maps table, so that
// a client can hand the station's own value map to a builder. The reader
// creates its string-map object when it is opened on a station and hands the
// same object out from every Build.
#pragma once

#include <string>

#include "ledgrin/station/station_data.h"
#include "builders_idl.h"
#include "platform/com/ptr.h"

struct IZovStringBuilder;

namespace zov {

class CMapReader final : public GenericZovSite<IZovMapReader> {
 public:
  explicit CMapReader(IUnknown* outer);
  ~CMapReader() override;

  // Adds the rows of the map MapID to the reader's string-map object and
  // hands it out; S_OK with a null map when the reader is not open. A failing
  // Add or a database error ends the build with its error and a null map.
  HRESULT STDMETHODCALLTYPE Build(IDispatch** StringMap) override;
  HRESULT STDMETHODCALLTYPE get_MapID(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE put_MapID(BSTR newVal) override;

 protected:
  // Creates the string-map object; "Could not create StringMapper object: %x"
  // (code 0) when it cannot be created.
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  // Releases the string-map object, then closes as the base does.
  HRESULT Close() override;

 private:
  std::string mapId_;
  ComPtr<IZovStringBuilder> stringMap_;
};

HRESULT CreateMapReader(IUnknown* outer, CUnknown** object);

}  // namespace zov
