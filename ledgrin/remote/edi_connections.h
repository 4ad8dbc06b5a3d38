// The two ways "Ledgrin.EDI" fetches a station's EDI invoices into the
// download folder of t_edi: EDIEmailConnection reads the station's mailbox
// and saves the attachments and bodies of the messages that match the
// settings' criteria; EDIEasyLinkConnection dials the EasyLink network and
// lets the outside EDI library fetch the files.
#pragma once

#include <string>

#include "ledgrin/remote/download_connections.h"
#include "platform/dao/dao.h"

namespace zov {

// The file name of a message body: the subject without leading and trailing
// blanks, every character other than an ASCII letter or digit and
// @ ` ! # $ % & ' ( ) - ^ _ { } ~ replaced by "_" ("Invoice 12/05: ACME*"
// gives "Invoice_12_05__ACME_"); "" for an empty subject.
std::string BodyFileName(std::string_view subject);

// The download folder of a stored `download_path` as this machine takes it:
// mapped by the station's drive overrider (as the station's other stored
// paths are), then by LocalFolder ("C:\VORN\EDI" with C:\VORN\ mapped to
// /srv/vorn/ gives "/srv/vorn/EDI/"). Throws CodedError 8214 "Setup a valid
// download path." when that names no existing folder.
std::string DownloadFolder(IZovStation* station, const std::string& stored);

// A message body as its file holds it: Windows-1252 (a character it cannot
// write as "?") with CR LF line ends (a CR LF already there stays one).
std::string BodyFileBytes(std::string_view body);

class EDIEmailConnection final : public EmailConnection {
 public:
  EDIEmailConnection(IZovStation* station, IUnknown* statusObject) : EmailConnection(station, statusObject) {}

  // The download folder from the first row of t_edi (DownloadFolder) and
  // the settings "EDIEmailFromCriteria", "EDIEmailSubCriteria" and
  // "EDIDeleteEmail" (default true). Throws CodedError 8214 "EDI not
  // setup." without a row and "Setup a valid download path." for an empty
  // folder or one that is not there.
  void LoadSettings(dao::Recordset& edi, IZovSettings* settings);

  // Saves a body into the folder as a new file named after the subject
  // (made unique; "BADSUBJECT" made unique when that name cannot be had),
  // written whole under a hidden name before it is given its name, never
  // over an entry or through a link. A body of only blanks, CRs, LFs and
  // tabs is not saved: true with *path empty. False when no file could be
  // written (shown).
  bool SaveMessageBody(const std::string& folder, const std::string& subject, const std::string& body,
                       std::string* path);

 protected:
  int DownloadMessages() override;

 private:
  Processed ProcessMessage();

  std::string downloadFolder_;
  std::string fromCriterion_;
  std::string subjectCriterion_;
  bool deleteEmail_ = true;
};

class EDIEasyLinkConnection final : public ModemConnection {
 public:
  // The EDI library is borrowed from the EDI object.
  EDIEasyLinkConnection(IUnknown* statusObject, const LoadedLibrary& ediLibrary)
      : ModemConnection(statusObject), ediLibrary_(ediLibrary) {}

  // The login and the line from the first row of t_edi (a Null number or
  // text keeps the line's default), the folder mapped through the station's
  // drive overrider (DownloadFolder). Throws CodedError 8214: "EDI not
  // setup.", "Setup a valid download path." (empty), "Setup a phone number
  // to dial.", "Setup your EasyLink login information.", in that order, then
  // "Setup a valid download path." for a folder that is not there.
  void LoadSettings(dao::Recordset& edi, IZovStation* station);

 protected:
  // The EDI library's DownloadEDIFromEasyLink, looked up now; -2 without it.
  int DownloadMessages() override;

 private:
  std::string downloadFolder_;
  std::string terminalType_;
  std::string loginId_;
  std::string password_;  // for the EDI library only
  std::string userName_;
  int16_t scanHold_ = 0;
  const LoadedLibrary& ediLibrary_;
};

}  // namespace zov
