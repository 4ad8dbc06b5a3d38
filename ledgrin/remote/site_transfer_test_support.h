// Test support of the site-data transfer, the EDI download and the
// connections under them: a status object that records its lines (and
// cancels when told), the mail servers on loopback with a mailbox for head
// office and one for the remote sites, and the setup of a head office with
// its sites, each station's e-mail settings and transfer folder.
//
//   corporation 1 (head office site 1): sites 1 and 12
//   corporation 2 (head office site 20): site 7
//   transfer folders: site 1 C:\VORN\xfer1\, site 12 C:\VORN\xfer12 (no
//   final separator), site 7 C:\VORN\xfer7; C:\VORN\ is the test's folder
//   mailboxes: hq@localhost (POP3 user zovhq) is head office's, every other
//   address goes to the account of mail_test_support.h (the remote sites')
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledgrin/remote/remote_test_support.h"
#include "station_mail_idl.h"
#include "wirrow/mail/mail_test_support.h"
#include "wirrow/mail/mime_codecs.h"

namespace zov::testing {

// A status object as a client gives one: late-bound Status and
// CallCanceled. Records every line; answers cancel once a line beginning
// with `cancelAfter` was shown (or at once with cancelNow).
class RecordingStatus final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count != 1) return DISP_E_UNKNOWNNAME;
    const std::string name = Utf16ToUtf8(names[0]);
    if (name == "Status") *ids = 1;
    else if (name == "CallCanceled") *ids = 2;
    else return DISP_E_UNKNOWNNAME;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (id == 1 && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR) {
      lines.push_back(Utf8FromBstr(params->rgvarg[0].bstrVal));
      if (!cancelAfter.empty() && lines.back().rfind(cancelAfter, 0) == 0) cancelNow = true;
      return S_OK;
    }
    if (id == 2 && result) {
      VariantInit(result);
      result->vt = VT_BOOL;
      result->boolVal = cancelNow ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  // The lines joined by "\n".
  std::string Text() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  std::vector<std::string> lines;
  std::string cancelAfter;
  bool cancelNow = false;
  ULONG refs = 1;  // the test's own
};

// The second mailbox, head office's.
inline const mailtest::ExtraAccount& HeadOfficeAccount() {
  static const mailtest::ExtraAccount account{"zovhq", "Hq-" + mailtest::MailAccount::Get().password};
  return account;
}

// dovecot on port 110 (the reader's) with both mailboxes, and aiosmtpd
// sending hq@localhost's messages to head office's. Started at the first
// call and kept for the program; Stop frees port 110 for a scripted server,
// and the next call starts them again.
class TransferMailServers {
 public:
  static TransferMailServers& Get() {
    static TransferMailServers servers;
    return servers;
  }
  bool Start() {
    if (!dovecot_) {
      dovecot_.emplace(110, std::vector<mailtest::ExtraAccount>{HeadOfficeAccount()});
      smtp_.emplace(dovecot_->Maildir(), "server", true, 0,
                    std::vector<mailtest::MailRoute>{{"hq@localhost", dovecot_->Maildir(HeadOfficeAccount().user)}});
    }
    return dovecot_->Ok() && smtp_->Ok();
  }
  void Stop() {
    smtp_.reset();
    dovecot_.reset();
  }
  mailtest::DovecotServer& dovecot() { return *dovecot_; }
  mailtest::SmtpServer& smtp() { return *smtp_; }

 private:
  std::optional<mailtest::DovecotServer> dovecot_;
  std::optional<mailtest::SmtpServer> smtp_;
};

// The head office and its sites, registered servers, a remote environment
// (the utility library) and the mail servers.
class TransferTest : public RemoteTest {
 protected:
  static constexpr SHORT kHeadOffice = 1;
  static constexpr SHORT kRemoteSite = 12;
  static constexpr SHORT kOtherHeadOfficesSite = 7;

  void SetUp() override {
    RemoteTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    MakeDatabase(Path("setup.db"), "setup.sql",
                 {"INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')",
                  "INSERT INTO t_corp (corp_no, name, corp_data_location, corp_site_no) VALUES (1, 'Head', NULL, 1)",
                  "INSERT INTO t_corp (corp_no, name, corp_data_location, corp_site_no) VALUES (2, 'Other', NULL, 20)",
                  Site(1, "xfer1\\", 1, "hq@localhost"), Site(12, "xfer12", 1, "site12@localhost"),
                  Site(7, "xfer7", 2, "site7@localhost"), Site(20, "xfer20", 2, "hq20@localhost")});
    for (SHORT site : {kHeadOffice, kRemoteSite}) {
      MakeDatabase(Path("s" + std::to_string(site) + "/station.db"), "station.sql",
                   {"INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')"});
    }
    for (const char* folder : {"xfer1", "xfer12", "xfer7", "edi", "tmp"})
      std::filesystem::create_directories(Path(folder));
  }
  void TearDown() override {
    tmp_.reset();
    trust_.reset();
    RemoteTest::TearDown();
  }

  // Starts the mail servers (clearing both mailboxes) and writes both
  // stations' e-mail settings; false when they do not start (a fixture
  // first asks ZOV_NEED_MAIL_SERVERS whether they can). The reader then
  // saves attachments under the test's folder "tmp" (the servers' own
  // folders stay outside the test's).
  bool StartMail() {
    if (!mailtest::MailServersInstalled()) return false;
    TransferMailServers& servers = TransferMailServers::Get();
    if (!servers.Start()) return false;
    servers.dovecot().Clear();
    trust_.emplace("SSL_CERT_FILE", mailtest::TestCerts::Get().File("ca.pem"));
    tmp_.emplace("TMPDIR", Path("tmp"));
    const std::string port = std::to_string(servers.smtp().Port());
    const mailtest::MailAccount& sites = mailtest::MailAccount::Get();
    for (SHORT site : {kHeadOffice, kRemoteSite}) {
      const bool hq = site == kHeadOffice;
      Settings(site, {{"EMailPOP3Server", "127.0.0.1"},
                      {"EMailPOP3UserName", hq ? HeadOfficeAccount().user : sites.user},
                      {"EMailPOP3Password", hq ? HeadOfficeAccount().password : sites.password},
                      {"EMailSMTPServer", "localhost"},
                      {"EMailSMTPServerPort", port},
                      {"EMailSMTPFromAddress", hq ? "hq@localhost" : "site12@localhost"},
                      {"EMailSMTPServerTLS", "True"},
                      {"EMailSMTPReqAuth", "True"},
                      {"EMailSMTPUserName", sites.user},
                      {"EMailSMTPPassword", sites.password},
                      {"CorpExportEMailTo", hq ? "" : "hq@localhost"}});
    }
    return true;
  }
  mailtest::DovecotServer& Dovecot() { return TransferMailServers::Get().dovecot(); }

  // Writes a station's settings (an empty value deletes the row).
  void Settings(SHORT site, std::initializer_list<std::pair<const char*, std::string>> rows) {
    auto db = dao::OpenDatabase(Path("s" + std::to_string(site) + "/station.db"));
    for (const auto& [key, value] : rows) {
      db->Execute(std::string("DELETE FROM t_settings WHERE key_setting = '") + key + "'");
      if (!value.empty())
        db->Execute(std::string("INSERT INTO t_settings (key_setting, data) VALUES ('") + key + "', '" + value + "')");
    }
    db->Close();
  }

  // A message as a site's export arrives: each attachment (name, content)
  // base64 in a part of its own.
  static std::string ExportMessage(const std::string& subject,
                                   const std::vector<std::pair<std::string, std::string>>& files,
                                   const std::string& body = "Site data attached.") {
    std::string text = "From: sender@localhost\nTo: hq@localhost\nDate: Mon, 1 Jun 2026 10:00:00 +0000\nSubject: " +
                       subject + "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\n"
                       "Content-Type: text/plain\n\n" + body + "\n";
    for (const auto& [name, content] : files)
      text += "--b1\nContent-Type: application/octet-stream; name=\"" + name +
              "\"\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"" + name + "\"\n\n" +
              CBase64::EncodeText(content.data(), content.size()) + "\n";
    return text + "--b1--\n";
  }

  // The files in a folder of the test's, sorted.
  std::vector<std::string> FilesIn(const std::string& folder) const { return mailtest::FolderEntries(Path(folder)); }

 private:
  std::string Site(int site, const std::string& transfer, int corp, const std::string& email) const {
    return "INSERT INTO t_sites (site_no, location_num, data_location, replica_corp_data_location, corp_no, email) "
           "VALUES (" + std::to_string(site) + ", 'L-" + std::to_string(site) + "', 'C:\\VORN\\s" +
           std::to_string(site) + "\\station.db', 'C:\\VORN\\" + transfer + "', " + std::to_string(corp) + ", '" +
           email + "')";
  }

  std::optional<mailtest::ScopedEnv> tmp_;
  std::optional<mailtest::ScopedEnv> trust_;
};

}  // namespace zov::testing
