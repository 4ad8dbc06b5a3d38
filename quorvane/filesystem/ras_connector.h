// One dial-up connection for a file system behind it, through "Ledgrin.Ras":
// a connection the entry already has is used and left up; one dialled here
// is hung up by Disconnect and when the last holder lets go.
//
//   auto ras = std::make_shared<RasConnector>(CreateRasObject());
//   ras->SetEntry("office");
//   RasFTPFileSystem server(ras, false, true, 22);
//
// The connector is shared (std::shared_ptr) between the file system and the
// engine. Without a dial-up object Connect gives false.
#pragma once

#include <memory>
#include <string>

#include "quorvane/filesystem/ftp_file_system.h"

namespace zov::quorvane {

class RasConnector {
 public:
  explicit RasConnector(std::shared_ptr<IZovRas> ras);
  virtual ~RasConnector();
  RasConnector(const RasConnector&) = delete;
  RasConnector& operator=(const RasConnector&) = delete;

  // Uses the entry's connection when it is up, else dials; false with the
  // reason in the error text (a cancelled dial keeps the text before).
  virtual bool Connect();
  virtual std::string GetLastErrorText() const { return errorText_; }
  // Hangs up a connection dialled here; true when there is nothing to do.
  virtual bool Disconnect();

  bool AlreadyConnected() const { return alreadyConnected_; }
  void SetEntry(const std::string& text) { entry_ = text; }
  void SetPhoneNumber(const std::string& text) { phoneNumber_ = text; }
  void SetCallbackNumber(const std::string& text) { callbackNumber_ = text; }
  void SetUserName(const std::string& text) { userName_ = text; }
  void SetPassword(const std::string& text) { password_ = text; }
  void SetDomain(const std::string& text) { domain_ = text; }

 private:
  std::shared_ptr<IZovRas> ras_;
  bool alreadyConnected_ = false;
  std::string errorText_;
  std::string entry_, phoneNumber_, callbackNumber_, userName_, password_, domain_;
};

// A server folder behind a dial-up connection: Connect dials first,
// Disconnect hangs up after logging out.
class RasFTPFileSystem : public FTPFileSystem {
 public:
  RasFTPFileSystem(std::shared_ptr<RasConnector> connector, bool useIE, bool useSFTP, int16_t port);
  ~RasFTPFileSystem() override;
  bool Connect() override;
  void Disconnect() override;
  // The last error text becomes the connector's.
  virtual void RefreshRasError();

 protected:
  std::shared_ptr<RasConnector> connector_;
};

// The kind the engine makes when dial-up is on: the listings of
// SyncFTPFileSystem.
class SyncRasFTPFileSystem : public RasFTPFileSystem {
 public:
  using RasFTPFileSystem::RasFTPFileSystem;
  bool ListDirectory(DirFileList& list, const std::string& directory, const std::string& mask,
                     bool longFormat) override;
};

}  // namespace zov::quorvane
