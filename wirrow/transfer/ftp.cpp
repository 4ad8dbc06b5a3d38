// The FTP automation object: properties kept for the next connection, and
// members of a few lines each on the engine.
#include "wirrow/transfer/ftp.h"

#include <climits>
#include <cstring>

#include "platform/com/ptr.h"
#include "wirrow/module.h"
#include "wirrow/transfer/listing_parser.h"
#include "wirrow/transfer/server_list.h"

namespace zov {

namespace {

VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

HRESULT ReturnText(BSTR* out, const std::string& text) {
  if (!out) return E_POINTER;
  *out = BstrFromUtf8(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::string Trim(const std::string& s) {
  static const char kSpace[] = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

bool HasLineBreak(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

CFTP::CFTP(IUnknown* outer) : GenericDispatchObject(outer, g_wirrowModule, u"Wirrow.FTP", IID_IZovFTP) {}

CFTP::~CFTP() { engine_.Quit(); }

HRESULT CFTP::put_Server(BSTR newVal) {
  server_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CFTP::get_Server(BSTR* pVal) { return ReturnText(pVal, server_); }

HRESULT CFTP::put_Port(SHORT newVal) {
  port_ = newVal;
  return S_OK;
}
HRESULT CFTP::get_Port(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = port_;
  return S_OK;
}

HRESULT CFTP::put_UserName(BSTR newVal) {
  userName_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CFTP::get_UserName(BSTR* pVal) { return ReturnText(pVal, userName_); }

HRESULT CFTP::put_Password(BSTR newVal) {
  password_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CFTP::get_Password(BSTR* pVal) { return ReturnText(pVal, password_); }

HRESULT CFTP::put_Passive(VARIANT_BOOL newVal) {
  passive_ = newVal != 0;
  return S_OK;
}
HRESULT CFTP::get_Passive(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(passive_);
  return S_OK;
}

HRESULT CFTP::get_LastErrorMessage(BSTR* pVal) { return ReturnText(pVal, engine_.ReplyText); }

HRESULT CFTP::Connect(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  return ConnectToServerList(
      server_, [this](const std::string& host, VARIANT_BOOL* result) { return ConnectOneServer(host, result); }, pVal);
}

HRESULT CFTP::ConnectOneServer(const std::string& host, VARIANT_BOOL* result) {
  FtpLogon logon;
  logon.host = host;
  logon.port = port_;  // sign-extended; the engine takes the low 16 bits
  logon.user = userName_;
  logon.password = password_;
  *result = VARIANT_FALSE;
  if (!engine_.Logon(logon)) return S_OK;
  SendTransferType();
  *result = VARIANT_TRUE;
  return S_OK;
}

void CFTP::SendTransferType() {
  lastTypeAscii_ = ascii_;
  engine_.ExecuteCommand(ascii_ ? "TYPE A" : "TYPE I");
}

void CFTP::EnsureTransferType() {
  if (ascii_ != lastTypeAscii_) SendTransferType();
}

HRESULT CFTP::SendCommand(BSTR Command, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(engine_.ExecuteCommand(Utf8FromBstr(Command)));
  return S_OK;
}

HRESULT CFTP::Transfer(BSTR remote, BSTR local, bool download, bool append, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  EnsureTransferType();
  *pVal = Bool(engine_.TransferFile(Utf8FromBstr(remote), Utf8FromBstr(local), passive_, download, append));
  return S_OK;
}

HRESULT CFTP::PutFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) { return Transfer(Dest, Source, false, false, pVal); }
HRESULT CFTP::GetFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) { return Transfer(Source, Dest, true, false, pVal); }
HRESULT CFTP::PutFileAppend(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  return Transfer(Dest, Source, false, true, pVal);
}
HRESULT CFTP::GetFileAppend(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  return Transfer(Source, Dest, true, true, pVal);
}

HRESULT CFTP::FindFirst(BSTR FileMask, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  lines_.clear();
  position_ = 0;
  std::string command = longFileInfo_ ? "LIST" : "NLST";
  std::string mask = Utf8FromBstr(FileMask);
  if (!mask.empty()) command += " " + mask;
  std::string text;
  if (!engine_.ListDirectory(command, passive_, text)) return ReturnText(pVal, "");
  // Every line, the last one too when the server ended it without a line end.
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (longFileInfo_ && lines_.empty() && line.size() >= 6 && strncasecmp(line.c_str(), "total ", 6) == 0) continue;
    lines_.push_back(std::move(line));
  }
  return ReturnText(pVal, lines_.empty() ? std::string() : lines_[0]);
}

HRESULT CFTP::FindNext(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (position_ < INT32_MAX) ++position_;
  bool within = position_ >= 0 && static_cast<size_t>(position_) < lines_.size();
  return ReturnText(pVal, within ? lines_[position_] : std::string());
}

HRESULT CFTP::Disconnect() {
  engine_.Quit();
  return S_OK;
}

HRESULT CFTP::put_LongFileInfo(VARIANT_BOOL newVal) {
  longFileInfo_ = newVal != 0;
  return S_OK;
}
HRESULT CFTP::get_LongFileInfo(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(longFileInfo_);
  return S_OK;
}

HRESULT CFTP::ParseLongFileInfo(BSTR Line, BSTR* Filename, LONG* FileSize, DATE* DateTime, VARIANT_BOOL* Dir,
                                VARIANT_BOOL* pVal) {
  if (!Filename || !FileSize || !DateTime || !Dir || !pVal) return E_POINTER;
  *Filename = nullptr;
  *FileSize = 0;
  *DateTime = 0.0;
  *Dir = VARIANT_FALSE;
  *pVal = VARIANT_FALSE;
  std::string line = Trim(Utf8FromBstr(Line));
  ListingEntry entry;
  bool ok = ParseUnixListingLine(line, entry) || ParseDosListingLine(line, entry);
  if (ok) {
    *FileSize = static_cast<LONG>(entry.size);
    *DateTime = entry.dateTime;
    *Dir = Bool(entry.directory);
    *pVal = VARIANT_TRUE;
  }
  return ReturnText(Filename, entry.name);
}

HRESULT CFTP::get_SecureLogin(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = Bool(engine_.SecureLogin);
  return S_OK;
}
HRESULT CFTP::put_SecureLogin(VARIANT_BOOL Value) {
  engine_.SecureLogin = Value != 0;
  return S_OK;
}
HRESULT CFTP::get_SecureTransfer(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = Bool(engine_.SecureTransfer);
  return S_OK;
}
HRESULT CFTP::put_SecureTransfer(VARIANT_BOOL Value) {
  engine_.SecureTransfer = Value != 0;
  return S_OK;
}
HRESULT CFTP::get_VerifyServerCertificate(VARIANT_BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = Bool(engine_.VerifyServerCertificate);
  return S_OK;
}
HRESULT CFTP::put_VerifyServerCertificate(VARIANT_BOOL Value) {
  engine_.VerifyServerCertificate = Value != 0;
  return S_OK;
}

HRESULT CFTP::put_PathPrefix(BSTR newVal) {
  pathPrefix_ = Utf8FromBstr(newVal);
  return S_OK;
}
HRESULT CFTP::get_PathPrefix(BSTR* pVal) { return ReturnText(pVal, pathPrefix_); }

HRESULT CFTP::SendArgumentCommand(const char* verb, BSTR argument, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  std::string text = Utf8FromBstr(argument);
  if (HasLineBreak(text)) {
    engine_.ReplyText = kBadArgumentText;
    *pVal = VARIANT_FALSE;
    return S_OK;
  }
  Bstr command(std::string(verb) + " " + text);
  return SendCommand(command.Get(), pVal);
}

HRESULT CFTP::DeleteFile(BSTR File, VARIANT_BOOL* pVal) { return SendArgumentCommand("DELE", File, pVal); }
HRESULT CFTP::MakeDir(BSTR Path, VARIANT_BOOL* pVal) { return SendArgumentCommand("MKD", Path, pVal); }
HRESULT CFTP::RemoveDir(BSTR Path, VARIANT_BOOL* pVal) { return SendArgumentCommand("RMD", Path, pVal); }

HRESULT CFTP::Rename(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  if (HasLineBreak(Utf8FromBstr(Source)) || HasLineBreak(Utf8FromBstr(Dest))) {  // before RNFR goes out
    engine_.ReplyText = kBadArgumentText;
    return S_OK;
  }
  // The server's 350 makes RNFR's result FALSE: only a failed call stops here.
  VARIANT_BOOL first = VARIANT_FALSE;
  if (FAILED(SendArgumentCommand("RNFR", Source, &first))) return S_OK;
  return SendArgumentCommand("RNTO", Dest, pVal);
}

HRESULT CFTP::put_ASCII(VARIANT_BOOL newVal) {
  ascii_ = newVal != 0;
  return S_OK;
}
HRESULT CFTP::get_ASCII(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = Bool(ascii_);
  return S_OK;
}

HRESULT CFTP::GenerateKeys(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  return S_OK;
}

HRESULT CFTP::LoadPrivateKeyPathFilename(BSTR, BSTR, VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = VARIANT_FALSE;
  return S_OK;
}

HRESULT CreateFTP(IUnknown* outer, CUnknown** object) { return CreateObject<CFTP>(outer, object); }

}  // namespace zov
