// "Ledgrin.Settings": the list object over the station database's
// t_settings key/value rows. It finds a key, reads and writes its text or a
// VARIANT, and reports the table version; the server's own code reaches it
// through the helpers at the end of this file. Keys are always compared as
// literal values.
#pragma once

#include <memory>
#include <string>

#include "ledgrin/station/station_data.h"

namespace zov {

class CSettings final : public GenericZovList<IZovSettings> {
 public:
  explicit CSettings(IUnknown* outer);
  ~CSettings() override;

  HRESULT STDMETHODCALLTYPE FindFirst(BSTR SettingID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR SettingID, VARIANT_BOOL* Success) override;
  HRESULT STDMETHODCALLTYPE put_Setting(BSTR SettingID, BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Setting(BSTR SettingID, BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE get_TableVersion(SHORT* Version) override;
  HRESULT STDMETHODCALLTYPE put_SettingValue(BSTR SettingID, VARIANT newVal) override;
  HRESULT STDMETHODCALLTYPE get_SettingValue(BSTR SettingID, VARIANT* Data) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override;
  dao::Recordset* MainRecordset() override { return settings_.get(); }

 private:
  std::unique_ptr<dao::Recordset> settings_;  // dynaset over t_settings
};

HRESULT CreateSettings(IUnknown* outer, CUnknown** object);

// Creates "Ledgrin.Settings" in process, sets Version and opens it on the
// station; E_POINTER for a null station; on failure *settings is null.
HRESULT CreateSettingsObject(IZovStation* station, LONG version, ComPtr<IZovSettings>* settings);
// The key's text; "" on any failure.
std::string GetSettingText(IZovSettings* settings, const std::string& key);
// SettingValue get / put; E_POINTER for a null object or out VARIANT.
HRESULT GetSettingValue(IZovSettings* settings, const std::string& key, VARIANT* value);
HRESULT PutSettingValue(IZovSettings* settings, const std::string& key, const VARIANT& value);

}  // namespace zov
