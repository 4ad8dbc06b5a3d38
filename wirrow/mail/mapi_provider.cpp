// libzovmapi.so: Wirrow's own Simple MAPI provider. It sends over SMTP and
// reads a POP3 mailbox with the mail engines, configured by a profile
// (mapi_profile.h); the logon password serves both servers. It never shows
// a dialog. Message ids are the POP3 server's unique ids (UIDL); a message
// marked by MAPIDeleteMail is removed when the session logs off. Read
// attachments are saved as the POP3 mail object saves them, or only named
// under MAPI_SUPPRESS_ATTACH.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "wirrow/mail/mail_message.h"
#include "wirrow/mail/mapi_profile.h"
#include "wirrow/mail/pop3_client.h"
#include "wirrow/mail/simple_mapi.h"
#include "wirrow/mail/smtp_client.h"

#define ZOV_MAPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace zov {
namespace {

struct ProviderSession {
  MapiProfile profile;
  std::string password;
  std::unique_ptr<CPOP3> mailbox;
  bool idsLoaded = false;
  std::vector<std::pair<int, std::string>> ids;  // number and unique id, in the server's order
  std::set<std::string> deleted;
  std::vector<std::string> folders;  // attachment folders, removed at logoff when empty
};

// A read message and every text it points to, freed by MAPIFreeBuffer.
struct ReadBuffer {
  MapiMessage message{};
  MapiRecipDesc originator{};
  std::vector<MapiRecipDesc> recipients;
  std::vector<MapiFileDesc> files;
  std::deque<std::string> texts;
  char* Keep(std::string text) {
    texts.push_back(std::move(text));
    return texts.back().data();
  }
};

std::mutex g_mutex;
std::map<MapiHandle, std::unique_ptr<ProviderSession>> g_sessions;
MapiHandle g_nextHandle = 1;
std::map<const void*, std::unique_ptr<ReadBuffer>> g_buffers;  // by the message's address

ProviderSession* FindSession(MapiHandle handle) {
  auto it = g_sessions.find(handle);
  return it == g_sessions.end() ? nullptr : it->second.get();
}

bool OpenMailbox(ProviderSession& s) {
  if (s.mailbox && s.mailbox->Connected()) return true;
  if (s.profile.pop3Server.empty()) return false;
  s.mailbox = std::make_unique<CPOP3>(s.profile.pop3Server, s.profile.pop3Port, s.profile.pop3UserName, s.password);
  return s.mailbox->OpenMailbox();
}

bool LoadIds(ProviderSession& s) {
  if (s.idsLoaded) return true;
  if (!OpenMailbox(s) || !s.mailbox->UniqueIds(s.ids)) return false;
  s.idsLoaded = true;
  return true;
}

// The message number of an id not deleted; 0 when there is none.
int NumberOf(const ProviderSession& s, const char* id) {
  if (!id || s.deleted.count(id)) return 0;
  for (const auto& [number, uid] : s.ids)
    if (uid == id) return number;
  return 0;
}

// "Tue, 15 Dec 2026 01:07:00 -0500 (...)" as "2026/12/15 01:07"; a text of
// any other form as it is.
std::string DateReceived(const std::string& date) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* p = date.c_str();
  if (const char* comma = strchr(p, ','); comma && comma - p <= 4) p = comma + 1;
  int day = 0, year = 0, hour = 0, minute = 0;
  char month[4] = {};
  if (sscanf(p, " %d %3s %d %d:%d", &day, month, &year, &hour, &minute) != 5) return date;
  for (int m = 0; m < 12; ++m) {
    if (strcasecmp(month, kMonths[m]) == 0) {
      char text[32];
      snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d", year, m + 1, day, hour, minute);
      return text;
    }
  }
  return date;
}

// The address of a recipient given to MAPISendMail: its address without an
// "SMTP:" type, else its name. Empty for an unusable one.
std::string SendAddress(const MapiRecipDesc& r) {
  std::string address = r.lpszAddress && *r.lpszAddress ? r.lpszAddress : (r.lpszName ? r.lpszName : "");
  if (strncasecmp(address.c_str(), "SMTP:", 5) == 0) address.erase(0, 5);
  if (HasLineBreakOrNul(address) || address.find_first_of("<>") != std::string::npos) return {};
  return address;
}

MapiULong SendMail(ProviderSession& s, const MapiMessage& m) {
  if (s.profile.smtpServer.empty() || s.profile.from.empty()) return MAPI_E_FAILURE;
  std::unique_ptr<CMailMessage> message;
  if (m.nFileCount > 0)
    message = std::make_unique<CMIMEMessage>();
  else
    message = std::make_unique<CMailMessage>();
  for (MapiULong i = 0; i < m.nRecipCount; ++i) {
    if (!m.lpRecips) return MAPI_E_INVALID_RECIPS;
    const MapiRecipDesc& r = m.lpRecips[i];
    if (r.ulRecipClass < MAPI_TO || r.ulRecipClass > MAPI_BCC) return MAPI_E_BAD_RECIPTYPE;
    const std::string address = SendAddress(r);
    if (address.empty()) return MAPI_E_INVALID_RECIPS;
    message->AppendRecipient(address, "", static_cast<int>(r.ulRecipClass - MAPI_TO));
  }
  if (message->RecipientCount(kRecipientTo) == 0) return MAPI_E_INVALID_RECIPS;
  for (MapiULong i = 0; i < m.nFileCount; ++i) {
    if (!m.lpFiles || !m.lpFiles[i].lpszPathName) return MAPI_E_ATTACHMENT_NOT_FOUND;
    struct stat st {};
    if (stat(m.lpFiles[i].lpszPathName, &st) != 0 || !S_ISREG(st.st_mode)) return MAPI_E_ATTACHMENT_NOT_FOUND;
    static_cast<CMIMEMessage&>(*message).InsertPart(m.lpFiles[i].lpszPathName, 1, "", kEncodingBase64, true);
  }
  message->Sender = s.profile.from;
  message->Subject = m.lpszSubject ? m.lpszSubject : "";
  message->Body = m.lpszNoteText ? m.lpszNoteText : "";
  if (!message->UnsafeHeaderField().empty()) return MAPI_E_FAILURE;

  CSMTPTLS smtp(s.profile.smtpServer, s.profile.smtpUserName, s.profile.smtpUserName.empty() ? "" : s.password,
                s.profile.smtpPort);
  smtp.SecureLogin = s.profile.smtpSecureLogin;
  smtp.VerifyServerCertificate = true;
  if (!smtp.OpenConnection()) return MAPI_E_FAILURE;
  if (!smtp.SubmitMessage(*message)) {
    const bool attachment = !message->ComposeError().empty();
    smtp.QuitConnection();
    return attachment ? MAPI_E_ATTACHMENT_OPEN_FAILURE : MAPI_E_FAILURE;
  }
  smtp.QuitConnection();
  return SUCCESS_SUCCESS;
}

MapiULong ReadMail(ProviderSession& s, const char* id, MapiULong flags, MapiMessage** out) {
  if (!LoadIds(s)) return MAPI_E_FAILURE;
  const int number = NumberOf(s, id);
  if (number == 0) return MAPI_E_INVALID_MESSAGE;
  CMIMEMessage m;
  m.SetSaveAttachments((flags & MAPI_SUPPRESS_ATTACH) == 0);
  if (!s.mailbox->RetrieveMessage(number, m)) return MAPI_E_FAILURE;
  if (!m.SaveError().empty() || !m.KeepSavedFiles()) {
    m.RemoveSavedFiles();
    return MAPI_E_ATTACHMENT_WRITE_FAILURE;
  }
  if (!m.AttachmentFolder().empty()) s.folders.push_back(m.AttachmentFolder());

  auto buffer = std::make_unique<ReadBuffer>();
  ReadBuffer& b = *buffer;
  b.message.lpszSubject = b.Keep(m.Subject);
  b.message.lpszNoteText = b.Keep(m.Body);
  b.message.lpszDateReceived = b.Keep(DateReceived(m.DateText));
  b.originator.ulRecipClass = MAPI_ORIG;
  const auto from = CMailMessage::ReceivedRecipients(m.Sender);
  b.originator.lpszName = b.Keep(from.empty() ? m.Sender : from[0].displayName);
  b.originator.lpszAddress = b.Keep("SMTP:" + (from.empty() ? m.Sender : from[0].address));
  b.message.lpOriginator = &b.originator;
  for (int kind : {kRecipientTo, kRecipientCc}) {
    for (const auto& r : *m.List(kind)) {
      MapiRecipDesc d{};
      d.ulRecipClass = static_cast<MapiULong>(kind + MAPI_TO);
      d.lpszName = b.Keep(r.displayName.empty() ? r.address : r.displayName);
      d.lpszAddress = b.Keep("SMTP:" + r.address);
      b.recipients.push_back(d);
    }
  }
  const bool saved = (flags & MAPI_SUPPRESS_ATTACH) == 0;
  for (const auto& part : m.Parts()) {
    if (!part.isFile) continue;
    MapiFileDesc f{};
    f.nPosition = 0xFFFFFFFFu;
    const size_t slash = part.content.rfind('/');
    f.lpszFileName = b.Keep(slash == std::string::npos ? part.content : part.content.substr(slash + 1));
    f.lpszPathName = saved ? b.Keep(part.content) : nullptr;
    b.files.push_back(f);
  }
  b.message.nRecipCount = static_cast<MapiULong>(b.recipients.size());
  b.message.lpRecips = b.recipients.empty() ? nullptr : b.recipients.data();
  b.message.nFileCount = static_cast<MapiULong>(b.files.size());
  b.message.lpFiles = b.files.empty() ? nullptr : b.files.data();
  *out = &buffer->message;
  g_buffers[&buffer->message] = std::move(buffer);
  return SUCCESS_SUCCESS;
}

}  // namespace
}  // namespace zov

using namespace zov;

ZOV_MAPI_EXPORT MapiULong MAPILogon(MapiUiParam, const char* profile, const char* password, MapiULong flags,
                                    MapiULong, MapiHandle* session) {
  if (!session) return MAPI_E_FAILURE;
  *session = 0;
  auto s = std::make_unique<ProviderSession>();
  if (!LoadMapiProfile(profile ? profile : "", s->profile)) return MAPI_E_LOGIN_FAILURE;
  s->password = password ? password : "";
  std::lock_guard<std::mutex> lock(g_mutex);
  // A reader logs on to its mailbox at once, so that a bad password shows now.
  if ((flags & MAPI_FORCE_DOWNLOAD) && !s->profile.pop3Server.empty() && !OpenMailbox(*s)) return MAPI_E_LOGIN_FAILURE;
  const MapiHandle handle = g_nextHandle++;
  g_sessions[handle] = std::move(s);
  *session = handle;
  return SUCCESS_SUCCESS;
}

ZOV_MAPI_EXPORT MapiULong MAPILogoff(MapiHandle session, MapiUiParam, MapiULong, MapiULong) {
  std::unique_ptr<ProviderSession> s;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_sessions.find(session);
    if (it == g_sessions.end()) return MAPI_E_INVALID_SESSION;
    s = std::move(it->second);
    g_sessions.erase(it);
  }
  // QUIT makes the deletions take effect.
  if (s->mailbox) s->mailbox->CloseMailbox();
  for (const std::string& folder : s->folders) rmdir(folder.c_str());
  return SUCCESS_SUCCESS;
}

ZOV_MAPI_EXPORT MapiULong MAPISendMail(MapiHandle session, MapiUiParam, const MapiMessage* message, MapiULong,
                                       MapiULong) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ProviderSession* s = FindSession(session);
  if (!s) return session == 0 ? MAPI_E_LOGIN_FAILURE : MAPI_E_INVALID_SESSION;
  if (!message) return MAPI_E_FAILURE;
  return SendMail(*s, *message);
}

ZOV_MAPI_EXPORT MapiULong MAPIFindNext(MapiHandle session, MapiUiParam, const char*, const char* seed,
                                       MapiULong flags, MapiULong, char* messageId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ProviderSession* s = FindSession(session);
  if (!s) return MAPI_E_INVALID_SESSION;
  if (!messageId) return MAPI_E_FAILURE;
  if (!LoadIds(*s)) return MAPI_E_FAILURE;
  size_t i = 0;
  if (seed && *seed) {
    while (i < s->ids.size() && s->ids[i].second != seed) ++i;
    if (i == s->ids.size()) return MAPI_E_INVALID_MESSAGE;
    ++i;
  }
  for (; i < s->ids.size(); ++i) {
    const std::string& id = s->ids[i].second;
    if (s->deleted.count(id)) continue;
    const size_t room = (flags & MAPI_LONG_MSGID) ? MAPI_LONG_MSGID_SIZE : MAPI_SHORT_MSGID_SIZE;
    if (id.size() >= room) return MAPI_E_FAILURE;
    memcpy(messageId, id.c_str(), id.size() + 1);
    return SUCCESS_SUCCESS;
  }
  return MAPI_E_NO_MESSAGES;
}

ZOV_MAPI_EXPORT MapiULong MAPIReadMail(MapiHandle session, MapiUiParam, const char* messageId, MapiULong flags,
                                       MapiULong, MapiMessage** message) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ProviderSession* s = FindSession(session);
  if (!s) return MAPI_E_INVALID_SESSION;
  if (!message) return MAPI_E_FAILURE;
  *message = nullptr;
  return ReadMail(*s, messageId, flags, message);
}

ZOV_MAPI_EXPORT MapiULong MAPIFreeBuffer(void* buffer) {
  if (!buffer) return SUCCESS_SUCCESS;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_buffers.find(buffer);
  if (it == g_buffers.end()) return MAPI_E_FAILURE;
  g_buffers.erase(it);
  return SUCCESS_SUCCESS;
}

ZOV_MAPI_EXPORT MapiULong MAPIDeleteMail(MapiHandle session, MapiUiParam, const char* messageId, MapiULong,
                                         MapiULong) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ProviderSession* s = FindSession(session);
  if (!s) return MAPI_E_INVALID_SESSION;
  if (!LoadIds(*s)) return MAPI_E_FAILURE;
  const int number = NumberOf(*s, messageId);
  if (number == 0) return MAPI_E_INVALID_MESSAGE;
  if (!s->mailbox->DeleteMessage(number)) return MAPI_E_FAILURE;
  s->deleted.insert(messageId);
  return SUCCESS_SUCCESS;
}
