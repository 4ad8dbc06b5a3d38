// The site-data transfer's mailbox connections.
#include "ledgrin/remote/transfer_connections.h"

#include <cctype>
#include <strings.h>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/remote/status_texts.h"
#include "ledgrin/station/sites.h"

namespace zov {

SHORT ExportSubjectSite(std::string_view subject, std::string_view prefix) {
  if (subject.size() < prefix.size() || strncasecmp(subject.data(), prefix.data(), prefix.size()) != 0) return 0;
  std::string_view rest = subject.substr(prefix.size());
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  long number = 0;
  for (char c : rest) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    number = number * 10 + (c - '0');
    if (number > 32767) return 0;
  }
  if (negative || number < 1) return 0;
  return static_cast<SHORT>(number);
}

int TransferReceiveEmailConnection::DownloadMessages() {
  return WalkMailbox(CheckingText(), true, [this] { return ProcessMessage(); });
}

EmailConnection::Processed TransferReceiveEmailConnection::ProcessMessage() {
  MailFields message;
  bool present = false;
  HRESULT hr = ReadMessage(&message, &present);
  if (FAILED(hr)) return {hr, false};
  if (!present) return {};
  const std::vector<std::string> pieces = SplitText(message.attachment, ';');
  // The reader's copies go whether the message was for this station or not.
  struct RemoveCopies {
    const std::vector<std::string>& pieces;
    ~RemoveCopies() { RemoveSavedAttachments(pieces); }
  } removeCopies{pieces};
  const SHORT site = ExportSubjectSite(message.subject, SubjectPrefix());
  if (site < 1) return {};
  ComPtr<IZovSites> sites;
  bool accepted = false;
  hr = Accepts(site, &sites, &accepted);
  if (FAILED(hr)) return {hr, false};
  if (!accepted) return {};
  ShowStatusFormat(status_text::kFound, message.subject.c_str());
  return StoreInTransferFolder(sites.Get(), pieces, message.subject);
}

EmailConnection::Processed TransferReceiveEmailConnection::StoreInTransferFolder(
    IZovSites* sites, const std::vector<std::string>& pieces, const std::string& subject) {
  if (pieces.empty()) return {S_OK, true};
  Bstr location;
  HRESULT hr = sites->put_Site(stationNumber_);
  if (SUCCEEDED(hr)) hr = sites->get_RemoteTransferLocation(location.Put());
  if (FAILED(hr)) {
    ShowLastComError();
    KeepMessage(nullptr, subject);
    return {};
  }
  MessageStore store(LocalFolder(location.Utf8()));
  if (!StoreAttachments(&store, pieces, subject)) return {};
  attachments_.insert(attachments_.end(), store.Stored().begin(), store.Stored().end());
  return {S_OK, true};
}

// ---- At head office ----

const char* TransferReceiveRemoteEmailConnection::CheckingText() const {
  return status_text::kCheckingForRemoteExports;
}

const char* TransferReceiveRemoteEmailConnection::SubjectPrefix() const { return kRemoteExportSubject; }

HRESULT TransferReceiveRemoteEmailConnection::Accepts(SHORT subjectSite, ComPtr<IZovSites>* sites, bool* accepted) {
  *accepted = false;
  const HRESULT hr = OpenSitesForStation(station_, sites);
  if (FAILED(hr)) return hr;
  // A site that is not set up is no site of this head office.
  SHORT corporateSite = 0;
  if (FAILED((*sites)->put_Site(subjectSite)) || FAILED((*sites)->get_CorporateSite(&corporateSite))) return S_OK;
  *accepted = corporateSite == stationNumber_;
  return S_OK;
}

// ---- At a remote site ----

const char* TransferReceiveHQEmailConnection::CheckingText() const { return status_text::kCheckingForHqExports; }

const char* TransferReceiveHQEmailConnection::SubjectPrefix() const { return kHqExportSubject; }

HRESULT TransferReceiveHQEmailConnection::Accepts(SHORT subjectSite, ComPtr<IZovSites>* sites, bool* accepted) {
  *accepted = false;
  if (subjectSite != stationNumber_) return S_OK;
  const HRESULT hr = OpenSitesForStation(station_, sites);
  if (FAILED(hr)) return hr;
  *accepted = true;
  return S_OK;
}

}  // namespace zov
