// "Ledgrin.EDI": a thin shell over the two EDI connections.
#include "ledgrin/remote/edi.h"

#include <cstdlib>
#include <memory>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/remote/edi_connections.h"
#include "ledgrin/station/settings.h"
#include "ledgrin/station/station_data.h"
#include "remote_idl.h"

namespace zov {

namespace {

constexpr char16_t kSource[] = u"Ledgrin.EDI";

std::string JoinedFiles(const std::vector<std::string>& files) {
  std::string text;
  for (const std::string& file : files) text += file + ";";
  return text;
}

class CEDI final : public GenericZovSite<IZovEDI> {
 public:
  explicit CEDI(IUnknown* outer) : GenericZovSite(outer, kSource, IID_IZovEDI), ediLibrary_(EdiLibraryPath()) {}
  ~CEDI() override { CZovStationData::CloseStation(); }

  HRESULT STDMETHODCALLTYPE Download(LONG* Result) override;
  HRESULT STDMETHODCALLTYPE Convert(BSTR, LONG* Result) override {
    if (!Result) return E_POINTER;
    *Result = -1;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_StatusObject(IUnknown* newVal) override {
    statusObject_ = ComPtr<IUnknown>(newVal);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DownloadedFiles(BSTR* pVal) override { return GetStringProperty(downloaded_, pVal); }

 protected:
  HRESULT OnOpen(IZovStation* station) override {
    edi_ = StationDatabase()->OpenRecordset("SELECT * FROM t_edi", dao::RecordsetType::Dynaset);
    return CreateSettingsObject(station, Version(), &settings_);
  }
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override {
    if (settings_) settings_->CloseStation();
    settings_.Reset();
    const HRESULT hr = GuardMember(kSource, [&] { CloseRecordset(&edi_); });
    CZovStationData::Close();
    return hr;
  }

 private:
  // Connect, Run, Disconnect: the Result of a download, or the failure of
  // its Connect. A cancelled run (-1) is Result 1. Any other exception of
  // Connect or Run is 8213 "Unknown exception while connecting.".
  HRESULT RunConnection(ProcessConnection& connection, LONG* result);

  std::unique_ptr<dao::Recordset> edi_;  // t_edi, its first row used
  ComPtr<IZovSettings> settings_;
  LoadedLibrary ediLibrary_;  // may be absent
  ComPtr<IUnknown> statusObject_;
  std::string downloaded_;  // this object's, not shared with other EDI objects
};

HRESULT CEDI::Download(LONG* Result) {
  if (!Result) return E_POINTER;
  *Result = -1;
  downloaded_.clear();
  if (!edi_ || !settings_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    if (std::atoi(GetSettingText(settings_.Get(), "EDIConnectType").c_str()) == 1) {
      EDIEmailConnection connection(Station(), statusObject_.Get());
      connection.LoadSettings(*edi_, settings_.Get());
      const HRESULT hr = RunConnection(connection, Result);
      downloaded_ = JoinedFiles(connection.Attachments()) + JoinedFiles(connection.Bodies());
      return hr;
    }
    if (!ediLibrary_.Loaded()) throw CodedError(kErrEdiLibrary, msg::kUnableToLoadEdiLibrary);
    EDIEasyLinkConnection connection(statusObject_.Get(), ediLibrary_);
    connection.LoadSettings(*edi_, Station());
    return RunConnection(connection, Result);
  });
}

HRESULT CEDI::RunConnection(ProcessConnection& connection, LONG* result) {
  HRESULT hr = S_OK;
  try {
    hr = connection.Connect();
    if (SUCCEEDED(hr)) {
      const int run = connection.Run();
      *result = run == -1 ? 1 : run;
    }
  } catch (const ConnectionRefused&) {
    // The port's or the modem's own answer is the failure.
    connection.Disconnect();
    throw;
  } catch (...) {
    connection.Disconnect();
    throw CodedError(kErrBuilder, msg::kUnknownExceptionConnecting);
  }
  connection.Disconnect();
  return hr;
}

}  // namespace

HRESULT CreateEDI(IUnknown* outer, CUnknown** object) { return zov::CreateObject<CEDI>(outer, object); }

}  // namespace zov
