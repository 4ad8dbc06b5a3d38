// Wirrow's file-transfer and dial-up objects as the file-system library
// uses them: created by ProgID and called late-bound, by DISPID, through
// thin wrappers over the dispatch driver. A wrapper call that cannot be made,
// or that the object fails with an error, throws zov::ComError; the
// objects' own failures are FALSE results with a LastErrorMessage text.
//
//   std::unique_ptr<IZovFTP> ftp = CreateSFTPObject();
//   if (ftp) { ftp->SetServer("synch1.example.com"); ok = ftp->Connect(); }
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch_driver.h"

namespace zov::quorvane {

// The file-transfer interface shared by "Ledgrin.FTP", "Wirrow.IEFTP" and
// "Wirrow.SFTP", by its DISPIDs.
class IZovFTP : public DispatchDriver {
 public:
  void SetServer(const std::string& server);
  void SetPort(int16_t port);
  void SetUserName(const std::string& user);
  void SetPassword(const std::string& password);
  void SetPassive(bool passive);
  std::string GetLastErrorMessage();
  bool Connect();
  bool SendCommand(const std::string& command);
  bool PutFile(const std::string& source, const std::string& dest);
  bool GetFile(const std::string& source, const std::string& dest);
  std::string FindFirst(const std::string& mask);
  std::string FindNext();
  void Disconnect();
  void SetLongFileInfo(bool longFormat);
  // The listing line's name, size, date and directory flag; true when the
  // object could read the line.
  bool ParseLongFileInfo(const std::string& line, std::string* name, int32_t* size, double* dateTime, bool* isDir);
  bool PutFileAppend(const std::string& source, const std::string& dest);
  bool Rename(const std::string& source, const std::string& dest);
  void SetSecureLogin(bool secure);
  void SetSecureTransfer(bool secure);
  void SetVerifyServerCertificate(bool verify);
  void SetPathPrefix(const std::string& prefix);
  bool LoadPrivateKeyPathFilename(const std::string& path, const std::string& passPhrase);

 private:
  void PutValue(DISPID id, const Variant& value);
  bool CallBool(DISPID id, std::vector<Variant> args);
  std::string CallText(DISPID id, std::vector<Variant> args);
};

// The dial-up interface of "Ledgrin.Ras", by its DISPIDs.
class IZovRas : public DispatchDriver {
 public:
  bool GetInstalled();
  // The dial-up entries, one a call: result 0 with "" ends the list.
  long GetFirstEntry(std::string* entry);
  long GetNextEntry(std::string* entry);
  long GetFirstConnection(std::string* connection);
  long GetNextConnection(std::string* connection);
  long Dial(const std::string& entry, const std::string& phoneNumber, const std::string& callbackNumber,
            const std::string& userName, const std::string& password, const std::string& domain);
  long HangUp();
  std::string GetResultString(long result);

 private:
  long CallWithText(DISPID id, std::string* text);
};

// Creates the object of a ProgID into the driver. Failures are reported to
// the error sink and give false.
bool CreateWirrowObject(std::string_view progId, DispatchDriver* driver);

std::unique_ptr<IZovFTP> CreateFTPObject();    // "Ledgrin.FTP"
std::unique_ptr<IZovFTP> CreateIEFTPObject();  // "Wirrow.IEFTP"
std::unique_ptr<IZovFTP> CreateSFTPObject();   // "Wirrow.SFTP"
std::shared_ptr<IZovRas> CreateRasObject();  // "Ledgrin.Ras"

}  // namespace zov::quorvane
