// The WinInet-style FTP object: properties, members of a few lines each on
// platform/inet, and the listing lines built from directory entries.
#include "wirrow/transfer/ieftp.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "wirrow/module.h"
#include "wirrow/transfer/ftp_client.h"
#include "wirrow/transfer/object_helpers.h"
#include "wirrow/transfer/server_list.h"
#include "wirrow/util/text_helpers.h"

namespace zov {

using transfer::Bool;
using transfer::ReturnText;
using transfer::Trim;

namespace {

constexpr char16_t kSource[] = u"Wirrow.IEFTP";
constexpr char kUnableToOpenLocal[] = "Unable to open file on local machine";

}  // namespace

CIEFTP::CIEFTP(IUnknown* outer) : GenericDispatchObject(outer, g_wirrowModule, kSource, IID_IZovFTP) {}

CIEFTP::~CIEFTP() { Disconnect(); }

// ---- properties ----

HRESULT CIEFTP::put_Server(BSTR newVal) {
  server_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CIEFTP::get_Server(BSTR* pVal) { return ReturnText(pVal, server_); }

HRESULT CIEFTP::put_Port(SHORT newVal) {
  port_ = newVal;
  return S_OK;
}
HRESULT CIEFTP::get_Port(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = port_;
  return S_OK;
}

HRESULT CIEFTP::put_UserName(BSTR newVal) {
  userName_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CIEFTP::get_UserName(BSTR* pVal) { return ReturnText(pVal, userName_); }

HRESULT CIEFTP::put_Password(BSTR newVal) {
  password_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CIEFTP::get_Password(BSTR* pVal) { return ReturnText(pVal, password_); }

HRESULT CIEFTP::put_Passive(VARIANT_BOOL newVal) {
  passive_ = newVal != 0;
  return S_OK;
}
HRESULT CIEFTP::get_Passive(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(passive_);
  return S_OK;
}

HRESULT CIEFTP::get_LastErrorMessage(BSTR* pVal) { return ReturnText(pVal, lastErrorMessage_); }

HRESULT CIEFTP::put_LongFileInfo(VARIANT_BOOL newVal) {
  longFileInfo_ = newVal != 0;
  return S_OK;
}
HRESULT CIEFTP::get_LongFileInfo(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(longFileInfo_);
  return S_OK;
}

HRESULT CIEFTP::put_ASCII(VARIANT_BOOL newVal) {
  ascii_ = newVal != 0;
  return S_OK;
}
HRESULT CIEFTP::get_ASCII(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(ascii_);
  return S_OK;
}

HRESULT CIEFTP::put_PathPrefix(BSTR newVal) {
  pathPrefix_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CIEFTP::get_PathPrefix(BSTR* pVal) { return ReturnText(pVal, pathPrefix_); }

// No TLS here: the three security properties stay FALSE.
HRESULT CIEFTP::get_SecureLogin(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = VARIANT_FALSE;
  return S_OK;
}
HRESULT CIEFTP::put_SecureLogin(VARIANT_BOOL Value) {
  if (!Value) return S_OK;
  return SetComErrorInfoText(kSource, "Secure login not support for IEFTP.", kErrSetup);
}
HRESULT CIEFTP::get_SecureTransfer(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = VARIANT_FALSE;
  return S_OK;
}
HRESULT CIEFTP::put_SecureTransfer(VARIANT_BOOL Value) {
  if (!Value) return S_OK;
  return SetComErrorInfoText(kSource, "Secure transfer not support for IEFTP.", kErrSetup);
}
HRESULT CIEFTP::get_VerifyServerCertificate(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = VARIANT_FALSE;
  return S_OK;
}
HRESULT CIEFTP::put_VerifyServerCertificate(VARIANT_BOOL Value) {
  if (!Value) return S_OK;
  return SetComErrorInfoText(kSource, "Certificate verification not supported for IEFTP.", kErrSetup);
}

// ---- connection ----

void CIEFTP::WinInetErrorText() {
  uint32_t number = connection_ ? connection_->LastError() : inet::kErrIncorrectHandleState;
  std::string response = connection_ ? connection_->LastResponse() : std::string();
  if (response.size() > 511) response.resize(511);
  lastErrorMessage_ = SystemMessageText(static_cast<int>(number)) + "  " + response;
}

HRESULT CIEFTP::Connect(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  return ConnectToServerList(
      server_, [this](const std::string& host, VARIANT_BOOL* result) { return ConnectOneWinInetServer(host, result); },
      pVal);
}

HRESULT CIEFTP::ConnectOneWinInetServer(const std::string& host, VARIANT_BOOL* result) {
  *result = VARIANT_FALSE;
  Disconnect();
  auto connection = std::make_unique<inet::FtpConnection>();
  inet::FtpLogin login;
  login.host = host;
  login.port = static_cast<uint16_t>(port_);
  login.user = userName_;
  login.password = password_;
  login.passive = passive_;
  connection_ = std::move(connection);
  if (connection_->Connect(login)) {
    *result = VARIANT_TRUE;
  } else {
    WinInetErrorText();
    connection_.reset();
  }
  return S_OK;
}

HRESULT CIEFTP::Disconnect() {
  find_.reset();
  connection_.reset();
  return S_OK;
}

// ---- commands and files ----

HRESULT CIEFTP::SendCommand(BSTR Command, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  if (!connection_) return E_POINTER;
  std::string command = Utf8FromBstr(Command);
  if (transfer::HasLineBreak(command)) {
    lastErrorMessage_ = kBadArgumentText;
    return S_OK;
  }
  if (connection_->Command(command))
    *pVal = VARIANT_TRUE;
  else
    WinInetErrorText();
  return S_OK;
}

HRESULT CIEFTP::PutFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  if (!connection_) return E_POINTER;
  const std::string local = Utf8FromBstr(Source);
  struct stat st {};
  if (stat(local.c_str(), &st) != 0) {
    lastErrorMessage_ = kUnableToOpenLocal;
    return S_OK;
  }
  if (connection_->PutFile(local, Utf8FromBstr(Dest), ascii_))
    *pVal = VARIANT_TRUE;
  else
    WinInetErrorText();
  return S_OK;
}

HRESULT CIEFTP::GetFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  if (!connection_) return E_POINTER;
  if (connection_->GetFile(Utf8FromBstr(Source), Utf8FromBstr(Dest), ascii_))
    *pVal = VARIANT_TRUE;
  else
    WinInetErrorText();
  return S_OK;
}

HRESULT CIEFTP::PutFileAppend(BSTR, BSTR, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  return SetComErrorInfoText(kSource, "IEFTP doesn't currently support Put FTP Append operations.", kErrReceive);
}

HRESULT CIEFTP::GetFileAppend(BSTR, BSTR, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  return SetComErrorInfoText(kSource, "IEFTP doesn't currently support Get FTP Append operations.", kErrReceive);
}

HRESULT CIEFTP::SendArgumentCommand(const char* verb, BSTR argument, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  std::string text = Utf8FromBstr(argument);
  if (transfer::HasLineBreak(text)) {
    lastErrorMessage_ = kBadArgumentText;
    return S_OK;
  }
  Bstr command(std::string(verb) + " " + text);
  return SendCommand(command.Get(), pVal);
}

HRESULT CIEFTP::DeleteFile(BSTR File, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  SendArgumentCommand("DELE", File, pVal);
  return S_OK;  // also when SendCommand found no connection
}

HRESULT CIEFTP::MakeDir(BSTR Path, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  SendArgumentCommand("MKD", Path, pVal);
  return S_OK;
}

HRESULT CIEFTP::RemoveDir(BSTR Path, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  SendArgumentCommand("RMD", Path, pVal);
  return S_OK;
}

HRESULT CIEFTP::Rename(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  if (transfer::HasLineBreak(Utf8FromBstr(Source)) || transfer::HasLineBreak(Utf8FromBstr(Dest))) {
    lastErrorMessage_ = kBadArgumentText;  // before RNFR goes out
    return S_OK;
  }
  // RNTO follows whatever the server said to RNFR; only a failed call stops.
  VARIANT_BOOL first = VARIANT_FALSE;
  if (FAILED(SendArgumentCommand("RNFR", Source, &first))) return S_OK;
  SendArgumentCommand("RNTO", Dest, pVal);
  return S_OK;
}

// ---- listings ----

HRESULT CIEFTP::FindFirst(BSTR FileMask, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  find_.reset();
  if (!connection_) {
    ReturnText(pVal, "");
    return E_POINTER;
  }
  std::vector<std::string> lines;
  if (!connection_->List(Utf8FromBstr(FileMask), &lines)) {
    lastErrorMessage_ = SystemMessageText(static_cast<int>(connection_->LastError()));
    return ReturnText(pVal, "");
  }
  auto find = std::make_unique<FindState>();
  find->entries = FindDataEntries(lines);
  if (find->entries.empty()) {
    lastErrorMessage_ = SystemMessageText(static_cast<int>(inet::kErrNoMoreFiles));
    return ReturnText(pVal, "");
  }
  find_ = std::move(find);
  find_->next = 1;
  return ReturnText(pVal, FindDataLine(find_->entries[0], longFileInfo_));
}

HRESULT CIEFTP::FindNext(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!find_) {
    ReturnText(pVal, "");
    return E_POINTER;
  }
  if (find_->next >= find_->entries.size()) {
    lastErrorMessage_ = SystemMessageText(static_cast<int>(inet::kErrNoMoreFiles));
    return ReturnText(pVal, "");
  }
  return ReturnText(pVal, FindDataLine(find_->entries[find_->next++], longFileInfo_));
}

HRESULT CIEFTP::ParseLongFileInfo(BSTR Line, BSTR* Filename, LONG* FileSize, DATE* DateTime, VARIANT_BOOL* Dir,
                                  VARIANT_BOOL* pVal) {
  if (!Filename || !FileSize || !DateTime || !Dir || !pVal) return E_POINTER;
  *Filename = nullptr;
  *FileSize = 0;
  *DateTime = 0.0;
  *Dir = VARIANT_FALSE;
  *pVal = VARIANT_FALSE;
  std::string line = Trim(Utf8FromBstr(Line));
  ListingEntry entry;
  if (ParseUnixListingLine(line, entry) || ParseDosListingLine(line, entry)) {
    *FileSize = static_cast<LONG>(entry.size);
    *DateTime = entry.dateTime;
    *Dir = Bool(entry.directory);
    *pVal = VARIANT_TRUE;
  }
  return ReturnText(Filename, entry.name);
}

// ---- keys: not this object's ----

HRESULT CIEFTP::GenerateKeys(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  lastErrorMessage_ = "This object doesn't support GenerateKeys";
  return S_OK;
}

HRESULT CIEFTP::LoadPrivateKeyPathFilename(BSTR, BSTR, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  lastErrorMessage_ = "This object doesn't support LoadPrivateKeyPathFilename";
  return S_OK;
}

HRESULT CreateIEFTP(IUnknown* outer, CUnknown** object) { return CreateObject<CIEFTP>(outer, object); }

}  // namespace zov
