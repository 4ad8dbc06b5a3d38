// The station's mail reader, mail sender and site-data transfer object, made
// ready from the e-mail keys of t_settings.
#include "ledgrin/station/station_mail.h"

#include <cstdlib>
#include <strings.h>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/station/settings.h"
#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "station_mail_idl.h"

namespace zov {

namespace {

// "Wirrow.ReadEMailPOP3" and "Wirrow.SendEMailSMTP".
const CLSID kClsidReadEMailPOP3 = {0x56610B59, 0x6F53, 0x48CB, {0xBE, 0xC5, 0xDF, 0x60, 0xAC, 0xC1, 0x49, 0x13}};
const CLSID kClsidSendEMailSMTP = {0x19FA051B, 0xE88A, 0x4A0E, {0xA1, 0x98, 0x42, 0xFC, 0x93, 0x1E, 0xFC, 0x46}};

constexpr char16_t kReaderSource[] = u"Wirrow.ReadEMail";
constexpr char16_t kSenderSource[] = u"Wirrow.SendEMail";

bool Is(const std::string& name, const char* special) { return strcasecmp(name.c_str(), special) == 0; }

// A reader logged on to the station's POP3 account (the log-in-before-
// sending account first when asked for and set).
HRESULT CreateMailReader(IZovSettings* settings, bool popBeforeSmtp, ComPtr<IZovReadEMailPOP3>* reader) {
  std::string server, user, password;
  if (popBeforeSmtp) {
    server = GetSettingText(settings, "EMailPOP3B4Server");
    if (!server.empty()) {
      user = GetSettingText(settings, "EMailPOP3B4UserName");
      password = GetSettingText(settings, "EMailPOP3B4Password");
    }
  }
  if (server.empty()) {
    server = GetSettingText(settings, "EMailPOP3Server");
    user = GetSettingText(settings, "EMailPOP3UserName");
    password = GetSettingText(settings, "EMailPOP3Password");
  }
  if (server.empty() || user.empty())
    return SetComErrorInfoText(kReaderSource, msg::kSetupEMailSettings, kErrNotConfigured);
  ComPtr<IZovReadEMailPOP3> created;
  HRESULT hr = CoCreateInstance(kClsidReadEMailPOP3, nullptr, CLSCTX_INPROC_SERVER, IID_IZovReadEMailPOP3,
                                created.PutVoid());
  if (FAILED(hr)) return hr;
  Bstr s(server), u(user), p(password);
  hr = created->Init(s.Get(), u.Get(), p.Get());
  if (FAILED(hr)) return hr;
  *reader = std::move(created);
  return S_OK;
}

HRESULT CreateMailSender(IZovSettings* settings, ComPtr<IZovSendEMailSMTP>* sender) {
  const std::string server = GetSettingText(settings, "EMailSMTPServer");
  const std::string port = GetSettingText(settings, "EMailSMTPServerPort");
  const std::string from = GetSettingText(settings, "EMailSMTPFromAddress");
  const std::string fromScreen = GetSettingText(settings, "EMailSMTPFromScreen");
  const bool tls = ParseSettingBool(GetSettingText(settings, "EMailSMTPServerTLS"), false);
  const bool auth = ParseSettingBool(GetSettingText(settings, "EMailSMTPReqAuth"), false);
  const std::string user = auth ? GetSettingText(settings, "EMailSMTPUserName") : std::string();
  const std::string password = auth ? GetSettingText(settings, "EMailSMTPPassword") : std::string();
  const bool popFirst = ParseSettingBool(GetSettingText(settings, "EMailPOP3BeforeSMTP"), false);
  if (server.empty() || from.empty())
    return SetComErrorInfoText(kSenderSource, msg::kSetupEMailSettings, kErrNotConfigured);
  ComPtr<IZovSendEMailSMTP> created;
  HRESULT hr = CoCreateInstance(kClsidSendEMailSMTP, nullptr, CLSCTX_INPROC_SERVER, IID_IZovSendEMailSMTP,
                                created.PutVoid());
  if (FAILED(hr)) return hr;
  if (popFirst) {
    ComPtr<IZovReadEMailPOP3> reader;
    hr = CreateMailReader(settings, true, &reader);
    if (FAILED(hr)) return hr;
    reader->Close();
  }
  // A port of 0, or text that is not a number, keeps the sender's own.
  const SHORT portNumber = static_cast<SHORT>(atoi(port.c_str()));
  if (portNumber != 0) created->put_Port(portNumber);
  created->put_SecureLogin(tls ? VARIANT_TRUE : VARIANT_FALSE);
  Bstr s(server), u(user), p(password);
  hr = created->Init(s.Get(), u.Get(), p.Get());
  if (FAILED(hr)) return hr;
  Bstr f(from), screen(fromScreen);
  created->put_From(f.Get());
  created->put_FromScreenName(screen.Get());
  *sender = std::move(created);
  return S_OK;
}

}  // namespace

bool IsStationMailObjectName(const std::string& name) {
  return Is(name, "Wirrow.ReadEMail") || Is(name, "Wirrow.SendEMail") || Is(name, "Ledgrin.SiteDataTransfer");
}

HRESULT CreateStationMailObject(IZovStation* station, LONG version, const std::string& name,
                                const std::function<HRESULT(const std::string&, IUnknown**)>& createByProgId,
                                IUnknown** object) {
  ComPtr<IZovSettings> settings;
  HRESULT hr = CreateSettingsObject(station, version, &settings);
  if (FAILED(hr)) return hr;
  if (Is(name, "Wirrow.ReadEMail")) {
    ComPtr<IZovReadEMailPOP3> reader;
    hr = CreateMailReader(settings.Get(), false, &reader);
    if (SUCCEEDED(hr)) hr = reader->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(object));
  } else if (Is(name, "Wirrow.SendEMail")) {
    ComPtr<IZovSendEMailSMTP> sender;
    hr = CreateMailSender(settings.Get(), &sender);
    if (SUCCEEDED(hr)) hr = sender->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(object));
  } else {
    hr = createByProgId("Ledgrin.SiteDataTransferEMail", object);
  }
  settings->CloseStation();
  return hr;
}

}  // namespace zov
