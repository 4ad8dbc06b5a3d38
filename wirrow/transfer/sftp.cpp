// The SFTP object: properties kept for the next connection, members of a few
// lines each on platform/ssh, the listing filter, and the key pair.
#include "wirrow/transfer/sftp.h"

#include <stdlib.h>
#include <strings.h>

#include <cctype>
#include <climits>

#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "wirrow/module.h"
#include "wirrow/transfer/listing_parser.h"
#include "wirrow/transfer/object_helpers.h"
#include "wirrow/transfer/server_list.h"
#include "wirrow/util/text_helpers.h"

namespace zov {

using transfer::Bool;
using transfer::ReturnText;
using transfer::Trim;

namespace {

constexpr char16_t kSource[] = u"Wirrow.SFTPwod";
constexpr ULONG kErrNotConnectedCode = 8225;
constexpr ULONG kErrNotImplementedCode = 8226;
constexpr char kNotConnectedText[] = "SFTP not allocated and connected.";
constexpr char kGetFileAppendText[] = "CSFTPwod::GetFileAppend not implemented";

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// A name a caller may join to its folder.
bool IsSafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '\\' || c == '/' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// One of our listing lines: the Unix form, whose name is everything after
// the blank that follows the date, blanks included, as the server named the
// entry (the generic parser trims it); a link's line may go on with " -> "
// and the target, which is no part of the link's name. False when the line
// is not of that form, or (with *unsafe set and the name kept) when the name
// is not one a caller may join to its folder.
bool ParseSftpLine(const std::string& line, ListingEntry& entry, bool* unsafe) {
  *unsafe = false;
  std::string rest = line;
  const std::string separators = " \t";
  std::string tokens[5];
  for (std::string& token : tokens) token = NextToken(rest, separators);
  // Eight columns before the name, or seven without the group's.
  const int more = !tokens[4].empty() && isdigit(static_cast<unsigned char>(tokens[4][0])) ? 3 : 2;
  for (int i = 0; i < more; ++i) NextToken(rest, separators);
  if (rest.size() < 2 || rest[0] != ' ') return false;
  const std::string columns = line.substr(0, line.size() - rest.size() + 1);
  std::string name = rest.substr(1);
  if (tokens[0][0] == 'l') {
    const size_t arrow = name.find(" -> ");
    if (arrow != std::string::npos) name.erase(arrow);
  }
  // The columns are read by the generic parser, with a plain name for ours.
  if (!ParseUnixListingLine(columns + "x", entry)) return false;
  entry.name = name;
  *unsafe = !IsSafeName(name);
  return !*unsafe;
}

// A new host key is taken on first use only when the setting asks for it.
bool AcceptNewHostKeys() {
  const char* value = getenv("ZOV_SSH_ACCEPT_NEW");
  return value && std::string(value) == "1";
}

}  // namespace

CSFTPwod::CSFTPwod(IUnknown* outer) : GenericDispatchObject(outer, g_wirrowModule, kSource, IID_IZovFTP) {}

CSFTPwod::~CSFTPwod() { Disconnect(); }

// ---- notifications ----

void CSFTPwod::HostFingerprint(const ssh::HostKeyCheck& check, bool* accept) {
  // Kept and equal: accepted (preset). Not kept yet: only by the setting, and
  // the layer then keeps it. A different key is refused by the layer.
  if (check.state == ssh::HostKeyCheck::State::kUnknown && AcceptNewHostKeys()) *accept = true;
}

void CSFTPwod::ListItems(const std::string& fileInfo) {
  size_t start = 0;
  for (size_t nl; (nl = fileInfo.find('\n', start)) != std::string::npos; start = nl + 1) {
    // Blanks are part of a name: the line is kept as it came.
    std::string piece = fileInfo.substr(start, nl - start);
    if (Trim(piece).empty()) continue;
    ListingEntry entry;
    bool unsafe = false;
    // A name that cannot be used still reaches a long listing, where
    // ParseLongFileInfo refuses it by name, so that the caller can say what
    // it leaves out; a short listing has no way to say so.
    if (!ParseSftpLine(piece, entry, &unsafe) && !(unsafe && longFileInfo_)) continue;
    if (entry.name == "." || entry.name == "..") continue;
    if (!sftpListingFilter_.empty() && sftpListingFilter_ != entry.name &&
        !(HasWildcard(sftpListingFilter_) && WildcardMatch(entry.name, sftpListingFilter_) == 1))
      continue;
    lines_.push_back(longFileInfo_ ? piece : entry.name);
  }
}

void CSFTPwod::Done(int, const std::string& errorText) { lastErrorMessage_ = errorText; }

// ---- properties ----

HRESULT CSFTPwod::put_Server(BSTR newVal) {
  server_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CSFTPwod::get_Server(BSTR* pVal) { return ReturnText(pVal, server_); }

HRESULT CSFTPwod::put_Port(SHORT newVal) {
  port_ = newVal;
  return S_OK;
}
HRESULT CSFTPwod::get_Port(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = port_;
  return S_OK;
}

HRESULT CSFTPwod::put_UserName(BSTR newVal) {
  userName_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CSFTPwod::get_UserName(BSTR* pVal) { return ReturnText(pVal, userName_); }

HRESULT CSFTPwod::put_Password(BSTR newVal) {
  password_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CSFTPwod::get_Password(BSTR* pVal) { return ReturnText(pVal, password_); }

HRESULT CSFTPwod::put_Passive(VARIANT_BOOL newVal) {
  passive_ = newVal != 0;
  return S_OK;
}
HRESULT CSFTPwod::get_Passive(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(passive_);
  return S_OK;
}

HRESULT CSFTPwod::get_LastErrorMessage(BSTR* pVal) { return ReturnText(pVal, lastErrorMessage_); }

HRESULT CSFTPwod::put_LongFileInfo(VARIANT_BOOL newVal) {
  longFileInfo_ = newVal != 0;
  return S_OK;
}
HRESULT CSFTPwod::get_LongFileInfo(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(longFileInfo_);
  return S_OK;
}

// SSH always signs in and moves data encrypted; there is no certificate.
HRESULT CSFTPwod::get_SecureLogin(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = VARIANT_TRUE;
  return S_OK;
}
HRESULT CSFTPwod::put_SecureLogin(VARIANT_BOOL) { return S_OK; }
HRESULT CSFTPwod::get_SecureTransfer(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = VARIANT_TRUE;
  return S_OK;
}
HRESULT CSFTPwod::put_SecureTransfer(VARIANT_BOOL) { return S_OK; }
HRESULT CSFTPwod::get_VerifyServerCertificate(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = VARIANT_FALSE;
  return S_OK;
}
HRESULT CSFTPwod::put_VerifyServerCertificate(VARIANT_BOOL) { return S_OK; }

HRESULT CSFTPwod::put_PathPrefix(BSTR newVal) {
  pathPrefix_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CSFTPwod::get_PathPrefix(BSTR* pVal) { return ReturnText(pVal, pathPrefix_); }

HRESULT CSFTPwod::put_ASCII(VARIANT_BOOL newVal) {
  ascii_ = newVal != 0;
  return S_OK;
}
HRESULT CSFTPwod::get_ASCII(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(ascii_);
  return S_OK;
}

// ---- connection ----

HRESULT CSFTPwod::NotConnected() { return SetComErrorInfoText(kSource, kNotConnectedText, kErrNotConnectedCode); }

HRESULT CSFTPwod::Finish(bool ok, VARIANT_BOOL* pVal) {
  if (!ok) lastErrorMessage_ = client_->LastError();
  *pVal = Bool(ok);
  return S_OK;
}

HRESULT CSFTPwod::Connect(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  return ConnectToServerList(
      server_, [this](const std::string& host, VARIANT_BOOL* result) { return ConnectOneSftpServer(host, result); },
      pVal);
}

HRESULT CSFTPwod::ConnectOneSftpServer(const std::string& host, VARIANT_BOOL* result) {
  *result = VARIANT_FALSE;
  Disconnect();
  // The new connection stays held after a failed attempt, as a component
  // would: later calls then fail on it with its own text.
  ssh::SftpEvents* events = this;
  client_ = std::make_unique<ssh::SftpClient>(events);
  client_->SetLogin(userName_, password_);
  client_->SetPrivateKey(privateKey_);
  if (client_->Connect(host, static_cast<uint16_t>(port_))) {
    *result = VARIANT_TRUE;
  } else {
    lastErrorMessage_ = client_->LastError();
  }
  return S_OK;
}

HRESULT CSFTPwod::Disconnect() {
  client_.reset();  // the goodbye's failure is not reported
  return S_OK;
}

// ---- files ----

HRESULT CSFTPwod::PutFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  // Only the remote path takes the prefix: a local path here may start with
  // "/" as well.
  std::string local = Utf8FromBstr(Source), remote = ApplyPathPrefix(Utf8FromBstr(Dest));
  if (!client_) return NotConnected();
  return Finish(client_->Upload(local, remote), pVal);
}

HRESULT CSFTPwod::GetFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  std::string remote = ApplyPathPrefix(Utf8FromBstr(Source)), local = Utf8FromBstr(Dest);
  if (!client_) return NotConnected();
  return Finish(client_->Download(remote, local), pVal);
}

HRESULT CSFTPwod::PutFileAppend(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  if (!client_) return NotConnected();
  return Finish(client_->UploadAppend(Utf8FromBstr(Source), Utf8FromBstr(Dest)), pVal);
}

HRESULT CSFTPwod::GetFileAppend(BSTR, BSTR, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  return SetComErrorInfoText(kSource, kGetFileAppendText, kErrNotImplementedCode);
}

HRESULT CSFTPwod::DeleteFile(BSTR File, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  std::string path = ApplyPathPrefix(Utf8FromBstr(File));
  if (!client_) return NotConnected();
  return Finish(client_->Delete(path), pVal);
}

HRESULT CSFTPwod::MakeDir(BSTR Path, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  std::string path = ApplyPathPrefix(Utf8FromBstr(Path));
  if (!client_) return NotConnected();
  return Finish(client_->MakeDirectory(path), pVal);
}

HRESULT CSFTPwod::RemoveDir(BSTR Path, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  std::string path = ApplyPathPrefix(Utf8FromBstr(Path));
  if (!client_) return NotConnected();
  return Finish(client_->RemoveDirectory(path), pVal);
}

HRESULT CSFTPwod::Rename(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  if (!client_) return NotConnected();
  return Finish(client_->Rename(Utf8FromBstr(Source), Utf8FromBstr(Dest)), pVal);
}

HRESULT CSFTPwod::SendCommand(BSTR Command, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  std::string command = Trim(Utf8FromBstr(Command));
  size_t blank = command.find(' ');
  if (blank == std::string::npos) return S_OK;
  std::string word = command.substr(0, blank);
  Bstr argument(command.substr(blank + 1));
  if (strcasecmp(word.c_str(), "DELE") == 0) return DeleteFile(argument.Get(), pVal);
  if (strcasecmp(word.c_str(), "MKD") == 0) return MakeDir(argument.Get(), pVal);
  if (strcasecmp(word.c_str(), "RMD") == 0) return RemoveDir(argument.Get(), pVal);
  return S_OK;
}

// ---- listings ----

HRESULT CSFTPwod::FindFirst(BSTR FileMask, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  position_ = 0;
  lines_.clear();
  if (!client_) {
    HRESULT hr = NotConnected();
    ReturnText(pVal, "");
    return hr;
  }
  std::string mask = ApplyPathPrefix(Utf8FromBstr(FileMask));
  sftpListingFilter_.clear();
  std::string directory = mask;
  if (HasWildcard(mask)) {
    size_t cut = mask.rfind('/');
    if (cut == std::string::npos) cut = mask.rfind('\\');
    if (cut == std::string::npos) {
      directory.assign(1, '.');  // the login folder
      sftpListingFilter_ = mask;
    } else {
      directory = cut == 0 ? "/" : mask.substr(0, cut);
      sftpListingFilter_ = mask.substr(cut + 1);
    }
  }
  if (!client_->ListDirectory(directory)) {
    lastErrorMessage_ = client_->LastError();
    // A path of one file: list its folder and keep that name.
    size_t cut = directory.rfind('/');
    if (sftpListingFilter_.empty() && cut != std::string::npos) {
      sftpListingFilter_ = directory.substr(cut + 1);
      directory = cut == 0 ? "/" : directory.substr(0, cut);
      if (!client_->ListDirectory(directory)) {
        lastErrorMessage_ = client_->LastError();
        return ReturnText(pVal, "");
      }
    }
  }
  return ReturnText(pVal, lines_.empty() ? std::string() : lines_[0]);
}

HRESULT CSFTPwod::FindNext(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (position_ < INT32_MAX) ++position_;
  bool within = position_ >= 1 && static_cast<size_t>(position_) < lines_.size();
  return ReturnText(pVal, within ? lines_[position_] : std::string());
}

HRESULT CSFTPwod::ParseLongFileInfo(BSTR Line, BSTR* Filename, LONG* FileSize, DATE* DateTime, VARIANT_BOOL* Dir,
                                    VARIANT_BOOL* pVal) {
  if (!Filename || !FileSize || !DateTime || !Dir || !pVal) return E_POINTER;
  *Filename = nullptr;
  *FileSize = 0;
  *DateTime = 0.0;
  *Dir = VARIANT_FALSE;
  *pVal = VARIANT_FALSE;
  ListingEntry entry;
  bool unsafe = false;
  if (ParseSftpLine(Utf8FromBstr(Line), entry, &unsafe)) {  // the Unix form only
    *FileSize = static_cast<LONG>(entry.size);
    *DateTime = entry.dateTime;
    *Dir = Bool(entry.directory);
    *pVal = VARIANT_TRUE;
  }
  return ReturnText(Filename, entry.name);
}

// ---- keys ----

HRESULT CSFTPwod::GenerateKeys(BSTR PrivateKeyPathFilename, BSTR PublicKeyPathFilename, BSTR Passcode,
                               BSTR PublicKeyUserAndHostname, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  const std::string comment = Utf8FromBstr(PublicKeyUserAndHostname);
  // The public key file is appended to a server's authorised keys: a line
  // break in the comment would add a line of its own there.
  if (transfer::HasLineBreak(comment)) {
    lastErrorMessage_ = "The key's comment holds a line break.";
    return S_OK;
  }
  std::string error;
  auto key = ssh::SshKey::GenerateEcdsaP521(&error);
  if (!key || !key->SavePrivate(Utf8FromBstr(PrivateKeyPathFilename), Utf8FromBstr(Passcode), &error)) {
    lastErrorMessage_ = error;
    return S_OK;
  }
  // A public key file that cannot be written fails the call: a caller would
  // otherwise install a key it does not have.
  const std::string line = key->PublicKeyText() + " " + comment + "\n";
  if (!ssh::WriteFileReplacing(Utf8FromBstr(PublicKeyPathFilename), line, 0644, &error)) {
    lastErrorMessage_ = error;
    return S_OK;
  }
  *pVal = VARIANT_TRUE;
  return S_OK;
}

HRESULT CSFTPwod::LoadPrivateKeyPathFilename(BSTR PrivateKeyPathFilename, BSTR Passcode, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  const std::string path = Utf8FromBstr(PrivateKeyPathFilename), passcode = Utf8FromBstr(Passcode);
  if (path.empty() && passcode.empty()) {
    privateKey_.reset();  // password logons from the next Connect on
    *pVal = VARIANT_TRUE;
    return S_OK;
  }
  std::string error;
  std::shared_ptr<const ssh::SshKey> key = ssh::SshKey::LoadPrivate(path, passcode, &error);
  if (!key) {
    lastErrorMessage_ = error;  // the key held before stays
    return S_OK;
  }
  privateKey_ = std::move(key);
  *pVal = VARIANT_TRUE;
  return S_OK;
}

HRESULT CreateSFTPwod(IUnknown* outer, CUnknown** object) { return CreateObject<CSFTPwod>(outer, object); }

}  // namespace zov
