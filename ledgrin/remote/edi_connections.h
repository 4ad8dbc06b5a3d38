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

// A message body as its file holds it: Windows-1252 (a character it cannot
// write as "?") with CR LF line ends (a CR LF already there stays one).
std::string BodyFileBytes(std::string_view body);

class EDIEmailConnection final : public EmailConnection {
 public:
  EDIEmailConnection(IZovStation* station, IUnknown* statusObject) : EmailConnection(station, statusObject) {}

  // The download folder from the first row of t_edi and the settings
  // "EDIEmailFromCriteria", "EDIEmailSubCriteria" and "EDIDeleteEmail"
  // (default true). Throws CodedError 8214 "EDI not setup." without a row
  // and "Setup a valid download path." for an empty folder.
  void LoadSettings(dao::Recordset& edi, IZovSettings* settings);

  // Saves a body into the folder as a file named after the subject (made
  // unique; "BADSUBJECT" when that name cannot be opened). A body of only
  // blanks, CRs, LFs and tabs is not saved: true with *path empty. False
  // when no file could be written (shown).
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
  // text keeps the line's default). Throws CodedError 8214: "EDI not
  // setup.", "Setup a valid download path.", "Setup a phone number to
  // dial.", "Setup your EasyLink login information.", in that order.
  void LoadSettings(dao::Recordset& edi);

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
