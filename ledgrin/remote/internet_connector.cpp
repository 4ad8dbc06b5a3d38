// "Ledgrin.InternetConnector" over Wirrow's dial-up object.
#include "ledgrin/remote/internet_connector.h"

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/path_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/settings.h"
#include "ledgrin/station/station_data.h"
#include "remote_idl.h"
#include "remote_peers_idl.h"

namespace zov {

namespace {

constexpr char16_t kSource[] = u"Ledgrin.InternetConnector";

// "Wirrow.Ras"
constexpr CLSID kClsidRas = {0x395D4681, 0x327A, 0x11D4, {0x92, 0xC2, 0x00, 0xE0, 0x29, 0x50, 0xEE, 0xDE}};

// The dial-up object's end code of a dial the user cancelled.
constexpr LONG kDialCanceled = 2;

constexpr char kRasNotInstalled[] = "RAS not installed.";
constexpr char kRasConnectionCanceled[] = "RAS connection canceled.";

class CInternetConnector final : public GenericZovSite<IZovInternetConnector> {
 public:
  explicit CInternetConnector(IUnknown* outer) : GenericZovSite(outer, kSource, IID_IZovInternetConnector) {}
  ~CInternetConnector() override {
    Disconnect();
    ras_.Reset();
    CZovStationData::CloseStation();
  }

  HRESULT STDMETHODCALLTYPE Connect(BOOL* Result) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE get_LastErrorMessage(BSTR* pVal) override {
    return GetStringProperty(lastErrorMessage_, pVal);
  }
  HRESULT STDMETHODCALLTYPE putref_RAS(IDispatch* newVal) override {
    ras_.Reset();
    if (!newVal) return S_OK;
    return newVal->QueryInterface(IID_IZovRas, ras_.PutVoid());
  }
  HRESULT STDMETHODCALLTYPE get_RAS(IDispatch** pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (!ras_) return S_OK;
    return ras_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
  }

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override {
    ClearStationNumber();
    lastErrorMessage_.clear();
    alreadyConnected_ = false;
  }

 private:
  // True when an active connection's entry name is the connection name.
  bool FindActiveConnection();

  ComPtr<IZovRas> ras_;
  std::string lastErrorMessage_;
  std::string connectionName_;
  bool alreadyConnected_ = false;
};

HRESULT CInternetConnector::OnOpen(IZovStation* station) {
  ComPtr<IZovSettings> settings;
  HRESULT hr = CreateSettingsObject(station, Version(), &settings);
  if (FAILED(hr)) return hr;
  connectionName_ = GetSettingText(settings.Get(), "RASConnectionName");
  settings->CloseStation();
  if (connectionName_.empty()) return S_OK;
  // The station names an entry: without the dial-up object it could never
  // be dialled, so the open fails rather than report the station connected.
  ComPtr<IZovRas> created;
  hr = CoCreateInstance(kClsidRas, nullptr, CLSCTX_INPROC_SERVER, IID_IZovRas, created.PutVoid());
  if (FAILED(hr)) return hr;
  ras_ = std::move(created);
  return S_OK;
}

bool CInternetConnector::FindActiveConnection() {
  Bstr name;
  LONG result = 0;
  for (HRESULT hr = ras_->GetFirstConnection(name.Put(), &result); SUCCEEDED(hr) && !name.Utf8().empty();
       hr = ras_->GetNextConnection(name.Put(), &result)) {
    if (EqualNoCase(name.Utf8(), connectionName_)) return true;
  }
  return false;
}

HRESULT CInternetConnector::Connect(BOOL* Result) {
  if (!Result) return E_POINTER;
  *Result = 0;
  lastErrorMessage_.clear();
  if (!ras_) {
    alreadyConnected_ = true;
    *Result = -1;
    return S_OK;
  }
  VARIANT_BOOL installed = VARIANT_FALSE;
  ras_->get_Installed(&installed);
  if (!installed) {
    lastErrorMessage_ = kRasNotInstalled;
    return S_OK;
  }
  if (FindActiveConnection()) {
    alreadyConnected_ = true;
    *Result = -1;
    return S_OK;
  }
  Bstr entry(connectionName_), none("");
  LONG code = 0;
  const HRESULT hr = ras_->Dial(entry.Get(), none.Get(), none.Get(), none.Get(), none.Get(), none.Get(), &code);
  if (code == 0) {
    if (SUCCEEDED(hr)) {
      *Result = -1;
      alreadyConnected_ = false;  // this line is ours to hang up
    }
    return hr;
  }
  if (code == kDialCanceled) {
    lastErrorMessage_ = kRasConnectionCanceled;
  } else {
    Bstr text;
    ras_->GetResultString(code, text.Put());
    lastErrorMessage_ = text.Utf8();
  }
  return hr;
}

HRESULT CInternetConnector::Disconnect() {
  lastErrorMessage_.clear();
  if (alreadyConnected_ || !ras_) return S_OK;
  VARIANT_BOOL installed = VARIANT_FALSE;
  ras_->get_Installed(&installed);
  if (installed) {
    LONG result = 0;
    ras_->HangUp(&result);
  }
  return S_OK;
}

}  // namespace

HRESULT CreateInternetConnector(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CInternetConnector>(outer, object);
}

}  // namespace zov
