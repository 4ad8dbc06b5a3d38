// Loading the Simple MAPI provider and the session's operations.
#include "wirrow/mail/mapi_session.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace zov {

namespace {

// Pieces of a list text between separators; empty pieces dropped.
std::vector<std::string> SplitList(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    if (!text.empty()) pieces.push_back(text);
    return pieces;
  }
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator[0], start);
    std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (at == std::string::npos) return pieces;
    start = at + 1;
  }
}

// An address without its address type ("SMTP:a@b" gives "a@b").
std::string StripAddressType(const char* text) {
  if (!text) return {};
  const char* colon = strchr(text, ':');
  return colon ? colon + 1 : text;
}

std::string Text(const char* text) { return text ? text : ""; }

void Append(std::string& list, const std::string& separator, const std::string& item) {
  if (!list.empty()) list += separator;
  list += item;
}

}  // namespace

std::string SimpleMapiSession::LibraryPath() {
  if (const char* path = getenv("ZOV_MAPI_LIBRARY"); path && *path) return path;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&SimpleMapiSession::LibraryPath), &info) && info.dli_fname) {
    std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "libzovmapi.so";
  }
  return "libzovmapi.so";
}

MapiULong SimpleMapiSession::OpenMapiSession(const std::string& profile, const std::string& password,
                                             bool userInterface, bool forcedDownload) {
  CloseMapiSession();
  library_ = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) return MAPI_E_FAILURE;
  logon_ = reinterpret_cast<MapiLogonFunction>(dlsym(library_, "MAPILogon"));
  logoff_ = reinterpret_cast<MapiLogoffFunction>(dlsym(library_, "MAPILogoff"));
  sendMail_ = reinterpret_cast<MapiSendMailFunction>(dlsym(library_, "MAPISendMail"));
  findNext_ = reinterpret_cast<MapiFindNextFunction>(dlsym(library_, "MAPIFindNext"));
  readMail_ = reinterpret_cast<MapiReadMailFunction>(dlsym(library_, "MAPIReadMail"));
  freeBuffer_ = reinterpret_cast<MapiFreeBufferFunction>(dlsym(library_, "MAPIFreeBuffer"));
  deleteMail_ = reinterpret_cast<MapiDeleteMailFunction>(dlsym(library_, "MAPIDeleteMail"));
  // Without a logon there is no session: that is a failure, not a success.
  if (!logon_) return MAPI_E_FAILURE;
  MapiULong flags = MAPI_NEW_SESSION;
  if (userInterface) flags |= MAPI_LOGON_UI;
  if (forcedDownload) flags |= MAPI_FORCE_DOWNLOAD;
  MapiHandle session = 0;
  const MapiULong code = logon_(0, profile.c_str(), password.c_str(), flags, 0, &session);
  if (code == SUCCESS_SUCCESS) session_ = session;
  return code;
}

void SimpleMapiSession::CloseMapiSession() {
  if (lastRead_ && freeBuffer_) freeBuffer_(lastRead_);
  lastRead_ = nullptr;
  messageId_.reset();
  if (session_ && logoff_) logoff_(session_, 0, 0, 0);
  session_ = 0;
  logon_ = nullptr;
  logoff_ = nullptr;
  sendMail_ = nullptr;
  findNext_ = nullptr;
  readMail_ = nullptr;
  freeBuffer_ = nullptr;
  deleteMail_ = nullptr;
  if (library_) dlclose(library_);
  library_ = nullptr;
}

MapiULong SimpleMapiSession::FindFirstMessage() {
  if (!messageId_) {
    messageId_.reset(new char[MAPI_LONG_MSGID_SIZE]);
    messageId_[0] = '\0';
  }
  if (!session_ || !findNext_) return MAPI_E_FAILURE;
  return findNext_(session_, 0, nullptr, nullptr, MAPI_GUARANTEE_FIFO | MAPI_LONG_MSGID, 0, messageId_.get());
}

MapiULong SimpleMapiSession::FindNextMessage() {
  if (!messageId_ || !session_ || !findNext_) return MAPI_E_FAILURE;
  char seed[MAPI_LONG_MSGID_SIZE];
  memcpy(seed, messageId_.get(), MAPI_LONG_MSGID_SIZE);
  return findNext_(session_, 0, nullptr, seed, MAPI_GUARANTEE_FIFO | MAPI_LONG_MSGID, 0, messageId_.get());
}

MapiULong SimpleMapiSession::DeleteCurrentMessage() {
  if (!messageId_ || !deleteMail_) return MAPI_E_FAILURE;
  return deleteMail_(session_, 0, messageId_.get(), 0, 0);
}

MapiULong SimpleMapiSession::ReadCurrentMessage(MapiMailFields& fields) {
  if (!messageId_ || !session_ || !readMail_) return MAPI_E_FAILURE;
  if (lastRead_ && freeBuffer_) freeBuffer_(lastRead_);
  lastRead_ = nullptr;
  MapiMessage* message = nullptr;
  const MapiULong code =
      readMail_(session_, 0, messageId_.get(), SaveAttachments ? 0 : MAPI_SUPPRESS_ATTACH, 0, &message);
  if (code != SUCCESS_SUCCESS) return code;
  lastRead_ = message;
  fields = MapiMailFields();
  if (!message) return SUCCESS_SUCCESS;
  if (message->lpOriginator) fields.From = StripAddressType(message->lpOriginator->lpszAddress);
  for (MapiULong i = 0; i < message->nRecipCount && message->lpRecips; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    std::string* list = r.ulRecipClass == MAPI_TO    ? &fields.To
                        : r.ulRecipClass == MAPI_CC  ? &fields.CC
                        : r.ulRecipClass == MAPI_BCC ? &fields.BCC
                                                     : nullptr;
    if (list) Append(*list, Seperator, StripAddressType(r.lpszAddress));
  }
  fields.Subject = Text(message->lpszSubject);
  fields.Date = Text(message->lpszDateReceived);
  fields.Body = Text(message->lpszNoteText);
  for (MapiULong i = 0; i < message->nFileCount && message->lpFiles; ++i) {
    const MapiFileDesc& f = message->lpFiles[i];
    Append(fields.Attachment, Seperator,
           f.lpszPathName && *f.lpszPathName ? Text(f.lpszPathName) : Text(f.lpszFileName));
  }
  return SUCCESS_SUCCESS;
}

MapiULong SimpleMapiSession::SendMapiMail(const MapiMailFields& fields) {
  if (!sendMail_) return MAPI_E_FAILURE;
  struct Entry {
    MapiULong kind;
    std::string name, address;
  };
  std::vector<Entry> entries;
  for (const std::string& to : SplitList(fields.To, Seperator)) entries.push_back({MAPI_TO, to, "SMTP:" + to});
  if (!fields.CC.empty())
    for (const std::string& cc : SplitList(fields.CC, Seperator)) entries.push_back({MAPI_CC, cc, "SMTP:" + cc});
  if (!fields.BCC.empty())
    for (const std::string& bcc : SplitList(fields.BCC, Seperator)) entries.push_back({MAPI_BCC, bcc, "SMTP:" + bcc});
  std::vector<MapiRecipDesc> recipients(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    recipients[i] = MapiRecipDesc{};
    recipients[i].ulRecipClass = entries[i].kind;
    recipients[i].lpszName = entries[i].name.data();
    recipients[i].lpszAddress = entries[i].address.data();
  }
  std::vector<std::string> paths, names;
  if (!fields.Attachment.empty()) paths = SplitList(fields.Attachment, Seperator);
  for (const std::string& path : paths) {
    const size_t sep = path.find_last_of("/\\");
    names.push_back(sep == std::string::npos ? path : path.substr(sep + 1));
  }
  std::vector<MapiFileDesc> files(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    files[i] = MapiFileDesc{};
    files[i].nPosition = 0xFFFFFFFFu;
    files[i].lpszPathName = paths[i].data();
    files[i].lpszFileName = names[i].data();
  }
  std::string subject = fields.Subject, body = fields.Body;
  MapiRecipDesc originator{};
  originator.ulRecipClass = MAPI_ORIG;
  MapiMessage message{};
  message.lpszSubject = subject.data();
  message.lpszNoteText = body.data();
  message.flFlags = MAPI_UNREAD;
  message.lpOriginator = &originator;
  message.nRecipCount = static_cast<MapiULong>(recipients.size());
  message.lpRecips = recipients.empty() ? nullptr : recipients.data();
  message.nFileCount = static_cast<MapiULong>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();
  // Flags 0: never a dialog.
  return sendMail_(session_, 0, &message, 0, 0);
}

std::string SimpleMapiSession::MapiErrorText(MapiULong code) {
  switch (code) {
    case 1: return "User canceled MAPI logon.";
    case 2: return "MAPI failure.";
    case 3: return "Logon failure.  Make sure there is a default logon.";
    case 4: return "Disk full.";
    case 5: return "Insifficient memory.";
    case 8: return "Too many MAPI sessions open.";
    case 9: return "Too many files.";
    case 10: return "Too many recipients.";
    case 11: return "Attachment not found.";
    case 12: return "Attachment open failure.";
    case 13: return "Attachment write failure.";
    case 14: return "Unknown recipient.";
    case 15: return "Bad recipient type.";
    case 16: return "No messages.";
    case 17: return "Invalid message.";
    case 18: return "Text too large.";
    case 19: return "Invalid MAPI session handle.";
    case 21: return "Ambiguous MAPI recipient.";
    case 25: return "Invalid recipients.";
    default: return "Unknown MAPI Error " + std::to_string(static_cast<long>(code));
  }
}

}  // namespace zov
