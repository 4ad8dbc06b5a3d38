// The mailbox connections of the site-data transfer's Receive. At head
// office, TransferReceiveRemoteEmailConnection collects the exports its
// remote sites mailed ("VORN_Remote_Export-" and the sending site's number,
// a site whose head office is this station); at a remote site,
// TransferReceiveHQEmailConnection collects what head office mailed to it
// ("VORN_HQ_Export-" and this station's number). Subjects are compared
// without regard to case. A message's attachments go into the receiving
// station's transfer folder (its RemoteTransferLocation) under their names
// made unique; the message is deleted from the mailbox only when all of
// them were stored. The files the reader saved are deleted in every case.
#pragma once

#include <string_view>

#include "ledgrin/remote/download_connections.h"
#include "platform/com/ptr.h"

namespace zov {

inline constexpr char kRemoteExportSubject[] = "VORN_Remote_Export-";
inline constexpr char kHqExportSubject[] = "VORN_HQ_Export-";

// The site number of an export subject: the integer after the prefix (its
// leading digits, as atoi reads them) when the subject begins with the
// prefix without regard to case; 0 when it does not, or when the number is
// not a site number (below 1, or beyond a 16-bit number: no truncation).
//   ("vorn_hq_export-12", "VORN_HQ_Export-") 12    ("VORN_HQ_Export-abc", ...) 0
SHORT ExportSubjectSite(std::string_view subject, std::string_view prefix);

class TransferReceiveEmailConnection : public EmailConnection {
 public:
  TransferReceiveEmailConnection(IZovStation* station, SHORT stationNumber, IUnknown* statusObject)
      : EmailConnection(station, statusObject), station_(station), stationNumber_(stationNumber) {}

 protected:
  virtual const char* CheckingText() const = 0;
  virtual const char* SubjectPrefix() const = 0;
  // Whether a message whose subject names this site is one this station
  // collects: *accepted. Opens *sites for the station once the number
  // allows it; that failure is returned.
  virtual HRESULT Accepts(SHORT subjectSite, ComPtr<IZovSites>* sites, bool* accepted) = 0;

  int DownloadMessages() override;
  Processed ProcessMessage();
  // The attachments into this station's transfer folder.
  Processed StoreInTransferFolder(IZovSites* sites, const std::vector<std::string>& pieces,
                                  const std::string& subject);

  IZovStation* station_;  // held by the base
  SHORT stationNumber_;
};

// At head office.
class TransferReceiveRemoteEmailConnection final : public TransferReceiveEmailConnection {
 public:
  using TransferReceiveEmailConnection::TransferReceiveEmailConnection;

 protected:
  const char* CheckingText() const override;
  const char* SubjectPrefix() const override;
  HRESULT Accepts(SHORT subjectSite, ComPtr<IZovSites>* sites, bool* accepted) override;
};

// At a remote site.
class TransferReceiveHQEmailConnection final : public TransferReceiveEmailConnection {
 public:
  using TransferReceiveEmailConnection::TransferReceiveEmailConnection;

 protected:
  const char* CheckingText() const override;
  const char* SubjectPrefix() const override;
  HRESULT Accepts(SHORT subjectSite, ComPtr<IZovSites>* sites, bool* accepted) override;
};

}  // namespace zov
