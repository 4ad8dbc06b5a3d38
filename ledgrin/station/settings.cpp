// "Ledgrin.Settings".
#include "ledgrin/station/settings.h"

#include <cstdlib>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Settings";

std::string KeyCriteria(BSTR key) { return "key_setting = " + JetQuoteText(Utf8FromBstr(key)); }

}  // namespace

CSettings::CSettings(IUnknown* outer) : GenericZovList(outer, kSource, IID_IZovSettings) {}

CSettings::~CSettings() { CZovStationData::CloseStation(); }

HRESULT CSettings::OnOpen(IZovStation*) {
  settings_ = StationDatabase()->OpenRecordset("SELECT * FROM t_settings", dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CSettings::Close() {
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&settings_);
    return S_OK;
  });
  // The handles are forgotten even when closing the record set failed.
  CZovStationData::Close();
  return hr;
}

HRESULT CSettings::FindFirst(BSTR SettingID, VARIANT_BOOL* Success) {
  return ListFindFirst(Success, settings_.get(), KeyCriteria(SettingID), kSource);
}

HRESULT CSettings::FindNext(BSTR SettingID, VARIANT_BOOL* Success) {
  return ListFindNext(Success, settings_.get(), KeyCriteria(SettingID), kSource);
}

HRESULT CSettings::put_Setting(BSTR SettingID, BSTR newVal) {
  if (!settings_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    WriteSettingRow(*settings_, Utf8FromBstr(SettingID), Utf8FromBstr(newVal));
    return S_OK;
  });
}

HRESULT CSettings::get_Setting(BSTR SettingID, BSTR* Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!settings_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    std::string text;
    if (settings_->FindFirst(KeyCriteria(SettingID))) text = VariantToString(settings_->GetField("data"));
    return GetStringProperty(text, Data);
  });
}

HRESULT CSettings::get_TableVersion(SHORT* Version) {
  if (!Version) return E_POINTER;
  *Version = 0;
  if (!settings_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    if (settings_->FindFirst("key_setting = 'TableVersion'"))
      *Version = static_cast<SHORT>(std::atoi(VariantToString(settings_->GetField("data")).c_str()));
    return S_OK;
  });
}

HRESULT CSettings::put_SettingValue(BSTR SettingID, VARIANT newVal) {
  if (!settings_) return ReportStationNotSetup();
  // The value becomes text before the row is touched: a value without a
  // text form is refused and the setting keeps what it held.
  Variant data;
  if (newVal.vt == VT_NULL) {
    data = Variant::Null();
  } else {
    const HRESULT hr = VariantChangeType(data.Put(), &newVal, 0, VT_BSTR);
    if (FAILED(hr)) {
      SetComErrorInfoText(kSource, VariantConversionError(hr).what(), kErrGeneral);
      return hr;
    }
  }
  return GuardMember(kSource, [&] {
    WriteSettingValue(*settings_, Utf8FromBstr(SettingID), data);
    return S_OK;
  });
}

HRESULT CSettings::get_SettingValue(BSTR SettingID, VARIANT* Data) {
  if (!Data) return E_POINTER;
  VariantClear(Data);
  Data->vt = VT_NULL;
  if (!settings_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    if (!settings_->FindFirst(KeyCriteria(SettingID))) return S_OK;
    Variant data = settings_->GetField("data");
    if (data.Type() == VT_NULL || data.Type() == VT_EMPTY) return S_OK;
    if (data.Type() != VT_BSTR) {
      const HRESULT hr = data.ChangeType(VT_BSTR);
      if (FAILED(hr)) throw VariantConversionError(hr);
    }
    VariantClear(Data);
    *Data = data.Detach();
    return S_OK;
  });
}

HRESULT CreateSettings(IUnknown* outer, CUnknown** object) { return zov::CreateObject<CSettings>(outer, object); }

HRESULT CreateSettingsObject(IZovStation* station, LONG version, ComPtr<IZovSettings>* settings) {
  if (!settings) return E_POINTER;
  settings->Reset();
  if (!station) return E_POINTER;
  ComPtr<IZovSettings> created;
  HRESULT hr = CreateLedgrinObject(CLSID_ZovSettings, IID_IZovSettings, created.PutVoid());
  if (FAILED(hr)) return hr;
  created->put_Version(version);
  hr = created->Open(station);
  if (FAILED(hr)) return hr;
  *settings = std::move(created);
  return S_OK;
}

std::string GetSettingText(IZovSettings* settings, const std::string& key) {
  if (!settings) return {};
  Bstr id(key), data;
  if (FAILED(settings->get_Setting(id.Get(), data.Put()))) return {};
  return data.Utf8();
}

HRESULT GetSettingValue(IZovSettings* settings, const std::string& key, VARIANT* value) {
  if (!settings || !value) return E_POINTER;
  Bstr id(key);
  return settings->get_SettingValue(id.Get(), value);
}

HRESULT PutSettingValue(IZovSettings* settings, const std::string& key, const VARIANT& value) {
  if (!settings) return E_POINTER;
  Bstr id(key);
  return settings->put_SettingValue(id.Get(), value);
}

}  // namespace zov
