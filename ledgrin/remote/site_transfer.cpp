// "Ledgrin.SiteDataTransferEMail".
#include "ledgrin/remote/site_transfer.h"

#include <memory>
#include <string>
#include <utility>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/stored_property.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/remote/printf_text.h"
#include "ledgrin/remote/transfer_connections.h"
#include "ledgrin/station/settings.h"
#include "ledgrin/station/sites.h"
#include "ledgrin/station/station_data.h"
#include "remote_idl.h"

namespace zov {

namespace {

constexpr char16_t kSource[] = u"Ledgrin.SiteDataTransferEMail";

HRESULT DispatchOut(IUnknown* held, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!held) return S_OK;
  return held->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

class CSiteDataTransferEMail final : public GenericZovSite<IZovSiteDataTransferEMail> {
 public:
  explicit CSiteDataTransferEMail(IUnknown* outer)
      : GenericZovSite(outer, kSource, IID_IZovSiteDataTransferEMail) {}
  ~CSiteDataTransferEMail() override {
    statusObject_.Reset();
    connector_.Reset();
    CZovStationData::CloseStation();
  }

  HRESULT STDMETHODCALLTYPE putref_InternetConnector(IDispatch* newVal) override {
    connector_.Reset();
    if (!newVal) return S_OK;
    return newVal->QueryInterface(IID_IZovInternetConnector, connector_.PutVoid());
  }
  HRESULT STDMETHODCALLTYPE get_InternetConnector(IDispatch** pVal) override {
    return DispatchOut(connector_.Get(), pVal);
  }
  HRESULT STDMETHODCALLTYPE putref_StatusObject(IDispatch* newVal) override {
    statusObject_ = ComPtr<IDispatch>(newVal);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_StatusObject(IDispatch** pVal) override {
    return DispatchOut(statusObject_.Get(), pVal);
  }
  HRESULT STDMETHODCALLTYPE put_Files(BSTR newVal) override { return files_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_Files(BSTR* pVal) override { return files_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_AtRemoteSite(BOOL newVal) override { return atRemoteSite_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_AtRemoteSite(BOOL* pVal) override { return atRemoteSite_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE put_DestSite(SHORT newVal) override { return destSite_.Put(newVal); }
  HRESULT STDMETHODCALLTYPE get_DestSite(SHORT* pVal) override { return destSite_.Get(pVal); }
  HRESULT STDMETHODCALLTYPE Send() override;
  HRESULT STDMETHODCALLTYPE Receive() override;

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return IsEqualIID(riid, IID_IZovSiteDataTransferEMail) || IsEqualIID(riid, IID_IZovSiteDataTransfer);
  }
  HRESULT OnOpen(IZovStation*) override { return S_OK; }
  void OnReset() override { ClearStationNumber(); }
  HRESULT Close() override {
    sites_.Reset();
    return StationObjectClose();
  }

 private:
  // The internet connector connected (made through the station when none
  // is held). A failure forgets the connector.
  HRESULT ConnectInternet();
  // The recipient and subject of a send from this side.
  HRESULT Recipient(std::string* to, std::string* subject);

  ComPtr<IDispatch> statusObject_;
  ComPtr<IZovInternetConnector> connector_;
  ComPtr<IZovSites> sites_;  // made when first needed
  StoredText files_;
  StoredFlag atRemoteSite_;
  StoredProperty<SHORT> destSite_;
};

HRESULT CSiteDataTransferEMail::ConnectInternet() {
  if (!connector_) {
    ComPtr<IUnknown> created;
    Bstr name("Ledgrin.InternetConnector");
    if (FAILED(Station()->CreateObject(name.Get(), created.Put())) || !created ||
        FAILED(created.As(IID_IZovInternetConnector, &connector_)) || !connector_) {
      connector_.Reset();
      throw CodedError(kErrSetup, msg::kNoInternetConnection);
    }
  }
  BOOL connected = 0;
  const HRESULT hr = connector_->Connect(&connected);
  if (SUCCEEDED(hr) && connected) return S_OK;
  std::string refusal;
  if (SUCCEEDED(hr)) {
    Bstr reason;
    connector_->get_LastErrorMessage(reason.Put());
    refusal = Printf(msg::kUnableToEstablishInternet, reason.Utf8().c_str());
  }
  {
    KeptErrorInfo kept;  // the connector's own, when its Connect failed
    connector_->Disconnect();
    connector_.Reset();
  }
  if (FAILED(hr)) return hr;
  throw CodedError(kErrSetup, refusal);
}

HRESULT CSiteDataTransferEMail::Recipient(std::string* to, std::string* subject) {
  if (atRemoteSite_) {
    ComPtr<IZovSettings> settings;
    const HRESULT hr = CreateSettingsObject(Station(), Version(), &settings);
    if (FAILED(hr)) return hr;
    *to = GetSettingText(settings.Get(), "CorpExportEMailTo");
    settings->CloseStation();
    if (to->empty()) throw CodedError(kErrSetup, msg::kSpecifyHeadquartersEMail);
    *subject = kRemoteExportSubject + std::to_string(StationNumber());
    return S_OK;
  }
  if (!sites_) {
    // Nothing can be sent without the sites: their failure is the result.
    const HRESULT hr = OpenSitesForStation(Station(), &sites_);
    if (FAILED(hr)) return hr;
  }
  Bstr address;
  if (SUCCEEDED(sites_->put_Site(destSite_)) && SUCCEEDED(sites_->get_EMailAddress(address.Put())))
    *to = address.Utf8();
  if (to->empty()) throw CodedError(kErrNoEMailAddress, Printf(msg::kNoEMailAddressForSite, static_cast<int>(destSite_)));
  *subject = kHqExportSubject + std::to_string(destSite_);
  return S_OK;
}

HRESULT CSiteDataTransferEMail::Send() {
  if (!Station()) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    // A list of empty pieces names no file either.
    if (SplitText(files_.Text(), ';').empty()) throw CodedError(kErrReceive, msg::kSpecifyFilesToSend);
    if (!atRemoteSite_ && destSite_ < 1) throw CodedError(kErrStationInterface, msg::kSpecifyRemoteSite);
    HRESULT hr = ConnectInternet();
    if (FAILED(hr)) return hr;
    ComPtr<IUnknown> created;
    Bstr senderName("Wirrow.SendEMail");
    hr = Station()->CreateObject(senderName.Get(), created.Put());
    if (FAILED(hr)) return hr;
    ComPtr<IZovSendEMail> sender;
    hr = created.As(IID_IZovSendEMail, &sender);
    if (FAILED(hr)) return hr;
    std::string to, subject;
    hr = Recipient(&to, &subject);
    if (FAILED(hr)) return hr;
    Bstr subjectText(subject), files(files_.Text()), toText(to);
    sender->put_Subject(subjectText.Get());
    sender->put_Attachment(files.Get());
    sender->put_To(toText.Get());
    LONG result = 0;
    hr = sender->Send(&result);
    if (FAILED(hr)) return hr;
    if (result != 0) throw CodedError(kErrSendEMail, Printf(msg::kSendingEMailFailed, long{result}));
    return S_OK;
  });
}

HRESULT CSiteDataTransferEMail::Receive() {
  files_.SetText({});
  if (!Station()) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    HRESULT hr = ConnectInternet();
    if (FAILED(hr)) return hr;
    std::unique_ptr<TransferReceiveEmailConnection> connection;
    if (atRemoteSite_)
      connection = std::make_unique<TransferReceiveHQEmailConnection>(Station(), StationNumber(), statusObject_.Get());
    else
      connection =
          std::make_unique<TransferReceiveRemoteEmailConnection>(Station(), StationNumber(), statusObject_.Get());
    hr = connection->Connect();
    if (FAILED(hr)) return hr;
    const int run = connection->Run();
    // What was stored is listed, also after a cancel.
    std::string stored;
    for (const std::string& file : connection->Attachments()) stored += file + ";";
    files_.SetText(std::move(stored));
    connection->Disconnect();
    if (run == -1) throw CodedError(kErrCanceled, msg::kProcessCanceled);
    if (run != 0) throw CodedError(kErrReceive, msg::kReceiveDidNotComplete);
    return S_OK;
  });
}

}  // namespace

HRESULT CreateSiteDataTransferEMail(IUnknown* outer, CUnknown** object) {
  return zov::CreateObject<CSiteDataTransferEMail>(outer, object);
}

}  // namespace zov
