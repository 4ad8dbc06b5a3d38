// The wrappers of IZovFTP and IZovRas, and the creation of Wirrow's objects.
#include "quorvane/filesystem/wirrow_objects.h"

#include "quorvane/filesystem/report.h"

namespace zov::quorvane {

namespace {

// IZovFTP
constexpr DISPID kServer = 0x60020000;
constexpr DISPID kPort = 0x60020002;
constexpr DISPID kUserName = 0x60020004;
constexpr DISPID kPassword = 0x60020006;
constexpr DISPID kPassive = 0x60020008;
constexpr DISPID kLastErrorMessage = 0x6002000A;
constexpr DISPID kConnect = 0x6002000B;
constexpr DISPID kSendCommand = 0x6002000C;
constexpr DISPID kPutFile = 0x6002000D;
constexpr DISPID kGetFile = 0x6002000E;
constexpr DISPID kFindFirst = 0x6002000F;
constexpr DISPID kFindNext = 0x60020010;
constexpr DISPID kDisconnect = 0x60020011;
constexpr DISPID kLongFileInfo = 0x60020012;
constexpr DISPID kParseLongFileInfo = 0x60020014;
constexpr DISPID kPutFileAppend = 0x60020015;
constexpr DISPID kRename = 0x60020022;
constexpr DISPID kSecureLogin = 0x60020017;
constexpr DISPID kSecureTransfer = 0x60020019;
constexpr DISPID kVerifyServerCertificate = 0x6002001B;
constexpr DISPID kPathPrefix = 0x6002001D;
constexpr DISPID kLoadPrivateKeyPathFilename = 0x60020026;

// IZovRas
constexpr DISPID kInstalled = 0x60020000;
constexpr DISPID kGetFirstEntry = 0x60020001;
constexpr DISPID kGetNextEntry = 0x60020002;
constexpr DISPID kGetFirstConnection = 0x60020003;
constexpr DISPID kGetNextConnection = 0x60020004;
constexpr DISPID kDial = 0x60020005;
constexpr DISPID kHangUp = 0x60020006;
constexpr DISPID kGetResultString = 0x6002000B;

bool IsTrue(const Variant& v) { return v.Get()->vt == VT_BOOL && v.Get()->boolVal != VARIANT_FALSE; }

std::string Text(const Variant& v) { return v.Get()->vt == VT_BSTR ? Utf8FromBstr(v.Get()->bstrVal) : std::string(); }

long Long(const Variant& v) {
  Variant converted;
  if (FAILED(VariantChangeType(converted.Put(), v.Get(), 0, VT_I4))) return 0;
  return converted.Get()->lVal;
}

template <class Wrapper>
std::unique_ptr<Wrapper> Create(std::string_view progId) {
  auto wrapper = std::make_unique<Wrapper>();
  if (!CreateWirrowObject(progId, wrapper.get())) return nullptr;
  return wrapper;
}

}  // namespace

// ---- IZovFTP ----------------------------------------------------------------------

void IZovFTP::PutValue(DISPID id, const Variant& value) {
  VARIANT arg = *value.Get();
  Invoke(id, DISPATCH_PROPERTYPUT, &arg, 1);
}

bool IZovFTP::CallBool(DISPID id, std::vector<Variant> args) { return IsTrue(Call(id, std::move(args))); }

std::string IZovFTP::CallText(DISPID id, std::vector<Variant> args) { return Text(Call(id, std::move(args))); }

void IZovFTP::SetServer(const std::string& server) { PutValue(kServer, Variant::FromString(server)); }
void IZovFTP::SetPort(int16_t port) { PutValue(kPort, Variant::FromShort(port)); }
void IZovFTP::SetUserName(const std::string& user) { PutValue(kUserName, Variant::FromString(user)); }
void IZovFTP::SetPassword(const std::string& password) { PutValue(kPassword, Variant::FromString(password)); }
void IZovFTP::SetPassive(bool passive) { PutValue(kPassive, Variant::FromBool(passive)); }
std::string IZovFTP::GetLastErrorMessage() { return Text(Invoke(kLastErrorMessage, DISPATCH_PROPERTYGET, nullptr, 0)); }
bool IZovFTP::Connect() { return CallBool(kConnect, {}); }
bool IZovFTP::SendCommand(const std::string& command) {
  return CallBool(kSendCommand, {Variant::FromString(command)});
}
bool IZovFTP::PutFile(const std::string& source, const std::string& dest) {
  return CallBool(kPutFile, {Variant::FromString(source), Variant::FromString(dest)});
}
bool IZovFTP::GetFile(const std::string& source, const std::string& dest) {
  return CallBool(kGetFile, {Variant::FromString(source), Variant::FromString(dest)});
}
std::string IZovFTP::FindFirst(const std::string& mask) { return CallText(kFindFirst, {Variant::FromString(mask)}); }
std::string IZovFTP::FindNext() { return CallText(kFindNext, {}); }
void IZovFTP::Disconnect() { Call(kDisconnect, {}); }
void IZovFTP::SetLongFileInfo(bool longFormat) { PutValue(kLongFileInfo, Variant::FromBool(longFormat)); }

bool IZovFTP::ParseLongFileInfo(const std::string& line, std::string* name, int32_t* size, double* dateTime,
                                bool* isDir) {
  Bstr text(line);
  BSTR fileName = nullptr;
  LONG fileSize = 0;
  DATE date = 0.0;
  VARIANT_BOOL dir = VARIANT_FALSE;
  VARIANT args[5];
  for (VARIANT& a : args) VariantInit(&a);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = text.Get();
  args[1].vt = VT_BYREF | VT_BSTR;
  args[1].pbstrVal = &fileName;
  args[2].vt = VT_BYREF | VT_I4;
  args[2].plVal = &fileSize;
  args[3].vt = VT_BYREF | VT_DATE;
  args[3].pdate = &date;
  args[4].vt = VT_BYREF | VT_BOOL;
  args[4].pboolVal = &dir;
  const Variant result = Invoke(kParseLongFileInfo, DISPATCH_METHOD, args, 5);
  const Bstr owned = Bstr::Attach(fileName);
  *name = owned.Utf8();
  *size = fileSize;
  *dateTime = date;
  *isDir = dir != VARIANT_FALSE;
  return IsTrue(result);
}

bool IZovFTP::PutFileAppend(const std::string& source, const std::string& dest) {
  return CallBool(kPutFileAppend, {Variant::FromString(source), Variant::FromString(dest)});
}
bool IZovFTP::Rename(const std::string& source, const std::string& dest) {
  return CallBool(kRename, {Variant::FromString(source), Variant::FromString(dest)});
}

void IZovFTP::SetSecureLogin(bool secure) { PutValue(kSecureLogin, Variant::FromBool(secure)); }
void IZovFTP::SetSecureTransfer(bool secure) { PutValue(kSecureTransfer, Variant::FromBool(secure)); }
void IZovFTP::SetVerifyServerCertificate(bool verify) {
  PutValue(kVerifyServerCertificate, Variant::FromBool(verify));
}
void IZovFTP::SetPathPrefix(const std::string& prefix) { PutValue(kPathPrefix, Variant::FromString(prefix)); }
bool IZovFTP::LoadPrivateKeyPathFilename(const std::string& path, const std::string& passPhrase) {
  return CallBool(kLoadPrivateKeyPathFilename, {Variant::FromString(path), Variant::FromString(passPhrase)});
}

// ---- IZovRas ----------------------------------------------------------------------

bool IZovRas::GetInstalled() { return IsTrue(Invoke(kInstalled, DISPATCH_PROPERTYGET, nullptr, 0)); }

long IZovRas::CallWithText(DISPID id, std::string* text) {
  BSTR value = nullptr;
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BYREF | VT_BSTR;
  arg.pbstrVal = &value;
  const Variant result = Invoke(id, DISPATCH_METHOD, &arg, 1);
  *text = Bstr::Attach(value).Utf8();
  return Long(result);
}

long IZovRas::GetFirstEntry(std::string* entry) { return CallWithText(kGetFirstEntry, entry); }
long IZovRas::GetNextEntry(std::string* entry) { return CallWithText(kGetNextEntry, entry); }
long IZovRas::GetFirstConnection(std::string* connection) { return CallWithText(kGetFirstConnection, connection); }
long IZovRas::GetNextConnection(std::string* connection) { return CallWithText(kGetNextConnection, connection); }

long IZovRas::Dial(const std::string& entry, const std::string& phoneNumber, const std::string& callbackNumber,
                   const std::string& userName, const std::string& password, const std::string& domain) {
  return Long(Call(kDial, {Variant::FromString(entry), Variant::FromString(phoneNumber),
                           Variant::FromString(callbackNumber), Variant::FromString(userName),
                           Variant::FromString(password), Variant::FromString(domain)}));
}

long IZovRas::HangUp() { return Long(Call(kHangUp, {})); }

std::string IZovRas::GetResultString(long result) {
  return Text(Call(kGetResultString, {Variant::FromLong(static_cast<LONG>(result))}));
}

// ---- Creation ---------------------------------------------------------------------

bool CreateWirrowObject(std::string_view progId, DispatchDriver* driver) {
  try {
    driver->CreateDispatch(progId);
    return true;
  } catch (const ComError& error) {
    const std::string id(progId);
    Report(ReportSink::kError,
           "Unable to create object %s.  Make sure WIRROW.DLL is in the Windows System directory and registered.",
           id.c_str());
    Report(ReportSink::kError, "Exception: %s", std::string(error.what()).substr(0, 255).c_str());
  } catch (const std::exception& error) {
    Report(ReportSink::kError, "Exception: %s", std::string(error.what()).substr(0, 255).c_str());
  }
  driver->Attach(nullptr);
  return false;
}

std::unique_ptr<IZovFTP> CreateFTPObject() { return Create<IZovFTP>("Ledgrin.FTP"); }
std::unique_ptr<IZovFTP> CreateIEFTPObject() { return Create<IZovFTP>("Wirrow.IEFTP"); }
std::unique_ptr<IZovFTP> CreateSFTPObject() { return Create<IZovFTP>("Wirrow.SFTP"); }

std::shared_ptr<IZovRas> CreateRasObject() { return Create<IZovRas>("Ledgrin.Ras"); }

}  // namespace zov::quorvane
