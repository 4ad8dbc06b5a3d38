// The EDI download's mailbox and EasyLink connections.
#include "ledgrin/remote/edi_connections.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/path_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/remote/parvel.h"
#include "ledgrin/remote/status_texts.h"
#include "ledgrin/station/drive_override.h"
#include "ledgrin/station/settings.h"
#include "platform/comserver/com_error.h"
#include "platform/fs/new_file.h"
#include "platform/fs/temp_file.h"
#include "platform/text/windows1252.h"

namespace zov {

namespace {

bool IsBodyNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("@`!#$%&'()-^_{}~", c) != nullptr && c != '\0';
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Empty criterion, or the text holds it, both upper-cased.
bool MatchesCriterion(const std::string& text, const std::string& criterion) {
  return criterion.empty() || AsciiUpper(text).find(AsciiUpper(criterion)) != std::string::npos;
}

std::string TextColumn(dao::Recordset& rs, const char* column) { return VariantToString(rs.GetField(column)); }

// A number column into *value; a Null (or empty) keeps what *value holds.
template <class T>
void NumberColumn(dao::Recordset& rs, const char* column, T* value) {
  const Variant v = rs.GetField(column);
  if (v.Type() == VT_NULL || v.Type() == VT_EMPTY) return;
  *value = static_cast<T>(VariantToLong(v));
}

// The first row of t_edi, read afresh (another client may have set it up
// since the object was opened); 8214 "EDI not setup." without one.
void MoveToSetupRow(dao::Recordset& edi) {
  edi.Requery();
  if (edi.IsEOF()) throw CodedError(kErrEdiNotSetup, msg::kEdiNotSetup);
}

}  // namespace

std::string DownloadFolder(IZovStation* station, const std::string& stored) {
  ComPtr<IDispatch> held;
  ComPtr<IZovDriveOverrider> overrider;
  if (station && SUCCEEDED(station->get_DriveOverrides(held.Put())) && held)
    held.As(IID_IZovDriveOverrider, &overrider);
  const std::string folder = LocalFolder(ApplyDriveOverride(overrider.Get(), stored));
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw CodedError(kErrEdiNotSetup, msg::kSetupDownloadPath);
  return folder;
}

std::string BodyFileName(std::string_view subject) {
  const size_t first = subject.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  subject = subject.substr(first, subject.find_last_not_of(' ') - first + 1);
  std::string name;
  for (size_t i = 0; i < subject.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(subject[i]);
    if (c < 0x80) {
      name += IsBodyNameCharacter(static_cast<char>(c)) ? static_cast<char>(c) : '_';
      continue;
    }
    // One "_" for a whole UTF-8 character.
    name += '_';
    while (i + 1 < subject.size() && (static_cast<unsigned char>(subject[i + 1]) & 0xC0) == 0x80) ++i;
  }
  return name;
}

std::string BodyFileBytes(std::string_view body) {
  std::string lines;
  lines.reserve(body.size() + body.size() / 32);
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) lines += '\r';
    lines += body[i];
  }
  std::string bytes;
  Utf8ToWindows1252Lossy(lines, bytes);
  return bytes;
}

// ---- EDIEmailConnection ----

void EDIEmailConnection::LoadSettings(dao::Recordset& edi, IZovSettings* settings) {
  MoveToSetupRow(edi);
  downloadFolder_ = TextColumn(edi, "download_path");
  fromCriterion_ = GetSettingText(settings, "EDIEmailFromCriteria");
  subjectCriterion_ = GetSettingText(settings, "EDIEmailSubCriteria");
  deleteEmail_ = ParseSettingBool(GetSettingText(settings, "EDIDeleteEmail"), true);
  if (downloadFolder_.empty()) throw CodedError(kErrEdiNotSetup, msg::kSetupDownloadPath);
  downloadFolder_ = DownloadFolder(Station(), downloadFolder_);
}

int EDIEmailConnection::DownloadMessages() {
  return WalkMailbox(status_text::kCheckingForEdiInvoices, deleteEmail_, [this] { return ProcessMessage(); });
}

EmailConnection::Processed EDIEmailConnection::ProcessMessage() {
  MailFields message;
  bool present = false;
  if (FAILED(ReadMessage(&message, &present)) || !present) {
    ShowLastComError();
    return {};
  }
  const std::vector<std::string> pieces = SplitText(message.attachment, ';');
  // The reader's copies go whatever becomes of the message: stored ones were
  // copied, and a message not stored stays in the mailbox.
  struct RemoveCopies {
    const std::vector<std::string>& pieces;
    ~RemoveCopies() { RemoveSavedAttachments(pieces); }
  } removeCopies{pieces};
  if (!MatchesCriterion(message.from, fromCriterion_) || !MatchesCriterion(message.subject, subjectCriterion_))
    return {};
  ShowStatusFormat(status_text::kFrom, AsciiUpper(message.from).c_str());
  ShowStatusFormat(status_text::kSubject, AsciiUpper(message.subject).c_str());
  MessageStore store(downloadFolder_);
  if (!StoreAttachments(&store, pieces, message.subject)) return {};
  std::string bodyPath;
  if (!message.body.empty() && !SaveMessageBody(downloadFolder_, message.subject, message.body, &bodyPath)) {
    KeepMessage(&store, message.subject);
    return {};
  }
  attachments_.insert(attachments_.end(), store.Stored().begin(), store.Stored().end());
  if (!bodyPath.empty()) bodies_.push_back(bodyPath);
  return {S_OK, true};
}

bool EDIEmailConnection::SaveMessageBody(const std::string& folder, const std::string& subject,
                                         const std::string& body, std::string* path) {
  path->clear();
  if (body.find_first_not_of(" \r\n\t") == std::string::npos) return true;
  const std::string name = BodyFileName(subject);
  const std::string badSubject = folder + "BADSUBJECT";
  const std::string named = name.empty() ? badSubject : folder + name;
  auto freeName = [](const std::string& wanted) { return UniqueFileName(wanted).value_or(wanted); };
  // Written whole under a hidden name first, then given the subject's name
  // made unique, or "BADSUBJECT" made unique when that name cannot be had.
  const std::string bytes = BodyFileBytes(body);
  fs::PendingFile out(named);
  std::string target;
  bool saved = false;
  if (out.fd() < 0) {
    target = freeName(badSubject);
  } else if (!fs::WriteAllBytes(out.fd(), bytes.data(), bytes.size())) {
    target = freeName(named);
  } else {
    saved = PublishUnderFreeName(out, named, &target) == 0 ||
            (named != badSubject && PublishUnderFreeName(out, badSubject, &target) == 0);
  }
  if (!saved) {
    ShowStatusFormat(status_text::kUnableToSaveMessageBody, target.c_str());
    return false;
  }
  ShowStatusFormat(status_text::kSavedMessage, target.c_str());
  *path = target;
  return true;
}

// ---- EDIEasyLinkConnection ----

void EDIEasyLinkConnection::LoadSettings(dao::Recordset& edi, IZovStation* station) {
  MoveToSetupRow(edi);
  downloadFolder_ = TextColumn(edi, "download_path");
  terminalType_ = TextColumn(edi, "terminal_type");
  loginId_ = TextColumn(edi, "login_id");
  password_ = TextColumn(edi, "password");
  userName_ = TextColumn(edi, "user_name");
  NumberColumn(edi, "scan_hold", &scanHold_);
  if (const std::string phone = TextColumn(edi, "phone_number"); !phone.empty()) phoneNumber_ = phone;
  NumberColumn(edi, "port", &port_);
  NumberColumn(edi, "baud", &baud_);
  if (const std::string parity = TextColumn(edi, "parity"); !parity.empty()) parity_ = parity;
  NumberColumn(edi, "data_bits", &dataBits_);
  NumberColumn(edi, "stop_bits", &stopBits_);
  if (const std::string init = TextColumn(edi, "init"); !init.empty()) init_ = init;
  if (downloadFolder_.empty()) throw CodedError(kErrEdiNotSetup, msg::kSetupDownloadPath);
  if (phoneNumber_.empty()) throw CodedError(kErrEdiNotSetup, msg::kSetupPhoneNumber);
  if (terminalType_.empty() || loginId_.empty() || password_.empty() || userName_.empty())
    throw CodedError(kErrEdiNotSetup, msg::kSetupEasyLinkLogin);
  downloadFolder_ = DownloadFolder(station, downloadFolder_);
}

int EDIEasyLinkConnection::DownloadMessages() {
  const auto download = ediLibrary_.Function<ParvelDownloadEDIFromEasyLink>("DownloadEDIFromEasyLink");
  if (!download) return -2;
  return download(PortBlock(), baud_, terminalType_.c_str(), loginId_.c_str(), userName_.c_str(), password_.c_str(),
                  scanHold_, downloadFolder_.c_str(), StatusContext());
}

}  // namespace zov
